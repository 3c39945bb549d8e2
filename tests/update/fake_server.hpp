// A one-connection-at-a-time HTTP server on 127.0.0.1 for the updater's tests: each path answers
// with a status and body, or stalls after the headers until the client gives up.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace brindlecote::test {

class FakeServer {
  public:
    struct Route {
        int status = 200;
        std::string body;
        bool stall = false; // send the headers and a first byte, then nothing
    };

    FakeServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &n);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    // Set every route before the first request.
    std::map<std::string, Route> routes;

    [[nodiscard]] std::string address(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    [[nodiscard]] int requests() const { return m_requests.load(); }

  private:
    // Waits up to 50 ms for `fd` to become readable.
    static bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }

    void serve() {
        while (!m_stop) {
            if (!readable(m_listener))
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        // The request head.
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && !m_stop) {
            if (!readable(client))
                continue;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        ++m_requests;
        const auto first = head.find(' ');
        const auto second = head.find(' ', first + 1);
        const std::string path = head.substr(first + 1, second - first - 1);
        const auto it = routes.find(path);
        const Route route = it != routes.end() ? it->second : Route{404, "not found", false};
        // The answer; a stalled one keeps the connection open until the client leaves.
        const std::string reply = "HTTP/1.1 " + std::to_string(route.status) +
                                  " X\r\nContent-Length: " + std::to_string(route.body.size()) +
                                  "\r\nConnection: close\r\n\r\n" +
                                  (route.stall ? route.body.substr(0, 1) : route.body);
        (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        if (!route.stall)
            return;
        while (!m_stop) {
            if (readable(client) && ::recv(client, buffer, sizeof buffer, 0) <= 0)
                return;
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

} // namespace brindlecote::test
