#include "support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <span>

#include "company/client/commands.hpp"
#include "company/host/commands.hpp"

namespace brindlecote::test {

namespace {

const auto company_table = [] {
    std::vector<Command> all(std::begin(company_member_commands),
                             std::end(company_member_commands));
    all.insert(all.end(), std::begin(company_host_commands), std::end(company_host_commands));
    return all;
}();

// Reads one request's head and body (by Content-Length) from `fd`.
bool read_request(int fd, std::string &method, std::string &path) {
    std::string data;
    char buf[65536];
    std::size_t head_end = std::string::npos;
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        const auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        data.append(buf, static_cast<std::size_t>(n));
    }
    const std::string head = data.substr(0, head_end);
    const auto sp1 = head.find(' ');
    const auto sp2 = head.find(' ', sp1 + 1);
    method = head.substr(0, sp1);
    path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t length = 0;
    std::string lower = head;
    for (auto &ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (const auto at = lower.find("content-length:"); at != std::string::npos)
        length = std::stoul(lower.substr(at + 15));
    if (lower.find("expect: 100-continue") != std::string::npos) {
        static constexpr std::string_view go = "HTTP/1.1 100 Continue\r\n\r\n";
        (void)::send(fd, go.data(), go.size(), MSG_NOSIGNAL);
    }
    std::size_t have = data.size() - head_end - 4;
    while (have < length) {
        const auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        have += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

Answer Computer::call(std::string name, nlohmann::json payload) {
    return call_command(company_table, app, runtime, std::move(name), std::move(payload));
}

std::string http_answer(int status, const std::string &body, const std::string &extra) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extra + "\r\n" + body;
}

ScriptedServer::ScriptedServer(Script script) : m_script(std::move(script)) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 16) != 0)
        ADD_FAILURE() << "scripted server cannot listen";
    socklen_t n = sizeof a;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n);
    port = ntohs(a.sin_port);
    m_thread = std::thread([this] {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string method, path;
            if (read_request(client, method, path)) {
                ++requests;
                const std::string out = m_script(method, path);
                (void)::send(client, out.data(), out.size(), MSG_NOSIGNAL);
            }
            ::shutdown(client, SHUT_WR);
            char drain[256];
            while (::recv(client, drain, sizeof drain, 0) > 0) {
            }
            ::close(client);
        }
    });
}

ScriptedServer::~ScriptedServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
}

std::uint16_t closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace brindlecote::test
