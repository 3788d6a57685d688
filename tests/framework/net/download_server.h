/*
 * Runs a small httplib server on a background thread and lets a test steer what it answers. The
 * constructor registers the handlers, binds the port, starts the thread and waits until the server
 * reports that it is running. Handlers execute on the server's threads while the test calls
 * SetFile, SetHeaders and Requests from its own, so the files, headers, counts and stop flag share
 * one mutex. The destructor raises the stop flag and wakes a stalled handler before it stops the
 * server and joins the thread.
 */
#pragma once
// A real HTTP server on 127.0.0.1 (a free port) for the download tests, with routes that
// answer, stall part-way, cut the body short, fail, redirect, and send the Date and
// Cache-Control headers a test chooses. Each route counts its requests.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace nettest {

class DownloadServer {
public:
    DownloadServer() {
        // /file/<name>: the body set with SetFile, with the headers set with SetHeaders.
        _server.Get(R"(/file/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            // Count takes the same non-recursive mutex, so it has to run before the lock below;
            // the other way round the handler would block itself.
            Count(req.path);
            std::lock_guard lock(_mutex);
            // The match covers the path without its query, so /file/x.txt?n=1 looks up x.txt and
            // is counted under /file/x.txt.
            const auto it = _files.find(req.matches[1]);
            if (it == _files.end()) {
                res.status = 404;
                return;
            }
            // A multimap lets a test send the same header name twice. An unknown file has already
            // returned its 404 without these headers.
            for (const auto& [name, value] : _headers) res.set_header(name, value);
            res.set_content(it->second, "application/octet-stream");
        });
        _server.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            // Echoes what arrived as type|X-Game|body; a header the client left out gives an empty
            // part between the bars.
            std::string text =
                req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Game") + "|" + req.body;
            res.set_content(text, "text/plain");
        });
        _server.Get("/fail404", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.status = 404;
        });
        _server.Get("/fail500", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.status = 500;
        });
        _server.Get("/redirect", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.set_redirect("/file/a.txt");
        });
        // Sends nine tenths of its 10000 bytes, then stalls until released; from the
        // second request on it answers whole.
        _server.Get("/stall", [this](const httplib::Request& req, httplib::Response& res) {
            const int n = Count(req.path);
            const std::string body(10000, 's');
            if (n > 1) {
                res.set_content(body, "text/plain");
                return;
            }
            // The length is announced up front, so the client expects 10000 bytes. The provider
            // runs after this handler has returned, hence its own copy of the body. Its first
            // call, at offset 0, writes 9000 bytes; the next comes at offset 9000 and waits.
            res.set_content_provider(body.size(), "text/plain",
                                     [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) return sink.write(body.data(), 9000);
                                         std::unique_lock lock(_mutex);
                                         // Waiting gives up the mutex, so other routes keep
                                         // counting meanwhile. The predicate covers spurious
                                         // wakeups and a stop raised before the wait began.
                                         // Returning false afterwards ends the response with 1000
                                         // bytes missing.
                                         _released.wait_for(lock, std::chrono::seconds(20), [this] { return _stop; });
                                         return false;
                                     });
        });
        // Promises 10000 bytes, sends 100 and closes.
        _server.Get("/short", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req.path);
            res.set_content_provider(10000, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write(std::string(100, 'x').data(), 100);
                return false;
            });
        });
        _server.set_keep_alive_max_count(1);
        // Binding here rather than on the thread means the port is known before Url() can be
        // called.
        _port = _server.bind_to_any_port("127.0.0.1");
        if (_port <= 0) ADD_FAILURE() << "cannot listen on 127.0.0.1";
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Gives the thread about two seconds, in steps of 1 ms, to begin serving.
        for (int i = 0; i < 2000 && !_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~DownloadServer() {
        {
            // Setting the flag under the mutex keeps a stalled handler from testing it just before
            // the change and then sleeping through the notification.
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _released.notify_all();
        _server.stop();
        if (_thread.joinable()) _thread.join();
    }
    DownloadServer(const DownloadServer&) = delete;
    DownloadServer& operator=(const DownloadServer&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    int Port() const { return _port; }

    void SetFile(const std::string& name, const std::string& body) {
        std::lock_guard lock(_mutex);
        _files[name] = body;
    }
    void SetHeaders(std::multimap<std::string, std::string> headers) {
        std::lock_guard lock(_mutex);
        _headers = std::move(headers);
    }
    // A path not requested yet reads as 0; the lookup inserts that entry, which is why the method
    // is not const.
    int Requests(const std::string& path) {
        std::lock_guard lock(_mutex);
        return _counts[path];
    }

private:
    // Returns the count with the current request included, so the first request to a path gets 1;
    // the stalling route relies on that.
    int Count(const std::string& path) {
        std::lock_guard lock(_mutex);
        return ++_counts[path];
    }

    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::mutex _mutex;
    std::condition_variable _released;
    bool _stop = false;
    std::map<std::string, std::string> _files;
    std::multimap<std::string, std::string> _headers;
    std::map<std::string, int> _counts;
};

}  // namespace nettest
