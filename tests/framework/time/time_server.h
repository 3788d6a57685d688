#pragma once
// A real HTTP server on 127.0.0.1 (a free port) that answers every GET the way the test
// says: a status, a `Date` header or none, at once or only when the test lets it go.

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace timetest {

class TimeServer {
public:
    struct Answer {
        int status = 200;
        std::optional<std::string> date;  // nullopt: no Date header at all
    };

    TimeServer() {
        _server.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
            ++_requests;
            Answer answer;
            {
                std::unique_lock lock(_mutex);
                // Held answers wait for Release() (or the server's end; never past 20 s).
                _changed.wait_for(lock, std::chrono::seconds(20), [this] { return !_hold || _stopping; });
                answer = _answer;
            }
            response.status = answer.status;
            if (answer.date) response.set_header("Date", *answer.date);
            response.set_content("ok", "text/plain");
        });
        // One request per connection: a kept-alive one would hold stop() for its read time-out.
        _server.set_keep_alive_max_count(1);
        _port = _server.bind_to_any_port("127.0.0.1");
        if (_port <= 0) ADD_FAILURE() << "cannot listen on 127.0.0.1";
        _thread = std::thread([this] { _server.listen_after_bind(); });
        for (int i = 0; i < 2000 && !_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TimeServer() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _changed.notify_all();
        _server.stop();
        if (_thread.joinable()) _thread.join();
    }
    TimeServer(const TimeServer&) = delete;
    TimeServer& operator=(const TimeServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/"; }

    void Answers(Answer answer) {
        std::lock_guard lock(_mutex);
        _answer = std::move(answer);
    }
    // Answers wait until Release().
    void Hold() {
        std::lock_guard lock(_mutex);
        _hold = true;
    }
    void Release() {
        {
            std::lock_guard lock(_mutex);
            _hold = false;
        }
        _changed.notify_all();
    }
    // Requests that have arrived (answered or held).
    int Requests() const { return _requests; }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::mutex _mutex;
    std::condition_variable _changed;
    Answer _answer{200, "Mon, 01 Jan 2024 10:00:00 GMT"};
    bool _hold = false;
    bool _stopping = false;
    std::atomic<int> _requests{0};
};

// A port with nobody listening: connections to it are refused at once.
inline int ClosedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0) ::close(probe);  // bound, never listened on, now free: connections are refused
    return port;
}

}  // namespace timetest
