/*
 * Accepts connections on a background thread, parses each into a TestRequest, records a copy and
 * sends back whatever string the handler returns. The socket is already listening when the
 * constructor ends, so a test may use Url() at once. Handlers run on the server thread, and the
 * mutex guards only the list of recorded requests, so state that a handler shares with its test
 * needs its own protection. Destruction releases waiting handlers, wakes the accept loop and joins
 * the thread before it closes the socket.
 */
#pragma once
// A small real HTTP/1.1 server on 127.0.0.1 (ephemeral port) for the HTTP tests, served
// from its own thread, one connection at a time, each answered and closed. The handler
// returns the exact response bytes, so tests can also send responses that a well-behaved
// server would not (a body cut short, headers in a chosen order and case).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace services_test {

struct TestRequest {
    std::string method;
    std::string target;  // as sent: path and query
    // In order of arrival, with names spelled as sent and repeated headers kept as separate
    // entries.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Ignores case and returns the first match. A missing header gives "", just like one with an
    // empty value.
    std::string Header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            // Sizes are compared first because this form of std::equal assumes that the second
            // range is at least as long as the first.
            if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                return value;
            }
        }
        return {};
    }
    // Compares the exact spelling, unlike Header(): if the client sent "content-type", asking for
    // "Content-Type" gives false here although Header() finds it.
    bool HasHeader(std::string_view name) const {
        for (const auto& header : headers) {
            if (header.first == name) return true;
        }
        return false;
    }
};

// A complete response with Content-Length and "Connection: close".
inline std::string MakeResponse(int code, const std::string& reason, const std::string& body,
                                const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    std::string text = "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    // The length counts bytes, not characters: a body of "Zoë" in UTF-8 gives 4.
    text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return text;
}

class TestHttpServer {
public:
    using Handler = std::function<std::string(const TestRequest&)>;

    explicit TestHttpServer(Handler handler) : _handler(std::move(handler)) {
        _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero-initialised, so the port stays 0 and bind() lets the system pick a free one;
        // getsockname() then tells which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (_socket < 0 || ::bind(_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(_socket, 8) != 0 || ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            // No thread is started on this path, which is why the destructor checks joinable().
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
            return;
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { Serve(); });
    }

    // The order matters: waiting handlers are let go first, the stop flag is set before accept()
    // is woken, and the socket is closed only after the join, so the thread never uses a
    // descriptor number that was already given to something else.
    ~TestHttpServer() {
        release = true;
        _stopping = true;
        ::shutdown(_socket, SHUT_RDWR);  // wakes the accept()
        if (_thread.joinable()) _thread.join();
        ::close(_socket);
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(_port) + target; }

    // Requests received so far (copies; safe to call while serving).
    std::vector<TestRequest> Received() const {
        std::lock_guard lock(_mutex);
        return _received;
    }

    // Set when the server stops; slow handlers wait on it (see WaitForRelease).
    std::atomic<bool> release{false};

    // Blocks a handler until the test lets it go (or two seconds passed).
    void WaitForRelease() const {
        // 200 rounds of 10 ms, so a forgotten release delays a test but cannot hang it.
        for (int i = 0; i < 200 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    void Serve() {
        while (!_stopping) {
            const int client = ::accept4(_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                // A call interrupted by a signal is tried again; any other failure, including the
                // one caused by the destructor's shutdown, ends the thread.
                if (_stopping || errno != EINTR) return;
                continue;
            }
            // Connections are served one by one, so a silent client would otherwise block the
            // rest; after two seconds recv() fails and the request is dropped.
            timeval timeout{2, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            TestRequest request;
            if (ReadRequest(client, request)) {
                {
                    // Recorded before the handler runs, so a test that has its response already
                    // finds the request in Received(). The lock is dropped first, so a handler may
                    // call Received() itself.
                    std::lock_guard lock(_mutex);
                    _received.push_back(request);
                }
                const std::string response = _handler(request);
                size_t sent = 0;
                while (sent < response.size()) {
                    // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns
                    // writing to a client that has left into an error instead of a SIGPIPE that
                    // would kill the test program.
                    const ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<size_t>(n);
                }
            }
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }

    static bool ReadRequest(int client, TestRequest& request) {
        std::string data;
        char buffer[4096];
        size_t headEnd;
        // Searches all the data again after each read, so an end marker split between two reads is
        // still found.
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            data.append(buffer, static_cast<size_t>(got));
        }
        const std::string head = data.substr(0, headEnd);
        // The last read may have gone past the headers; those bytes are the start of the body.
        request.body = data.substr(headEnd + 4);
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const size_t space1 = requestLine.find(' ');
        // Takes the first and last space, so "GET /a b HTTP/1.1" gives the target "/a b". With a
        // single space both positions are equal and the request is refused.
        const size_t space2 = requestLine.rfind(' ');
        if (space1 == std::string::npos || space2 <= space1) return false;
        request.method = requestLine.substr(0, space1);
        request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line =
                head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            // A line without a colon is skipped and does not fail the request.
            if (colon == std::string::npos) continue;
            size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
            request.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
        }
        const std::string length = request.Header("Content-Length");
        // Without a Content-Length the body is whatever arrived along with the headers.
        const size_t expected = length.empty() ? 0 : std::stoul(length);
        while (request.body.size() < expected) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            request.body.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    Handler _handler;
    int _socket = -1;
    int _port = 0;
    // Atomic because the destructor sets it on the test's thread while Serve() reads it on its
    // own.
    std::atomic<bool> _stopping{false};
    std::thread _thread;
    // Mutable so that the const Received() can lock it.
    mutable std::mutex _mutex;
    std::vector<TestRequest> _received;
};

}  // namespace services_test
