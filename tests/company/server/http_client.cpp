#include "http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace brindlecote::test {

// Returns a connected socket that the caller must close, or -1. Source is a local address in host
// byte order, and 0 leaves the choice to the system.
int connect_local(std::uint16_t port, std::uint32_t source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Binding has to come before connect to set the address the server sees. The port stays 0, so
    // the system picks a free one.
    if (source != 0) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(source);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // Turns off the delay for small packets, so a request sent in pieces leaves as it is written.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, so the loop drops what went out and goes on.
        // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would end
        // the test process.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// Reads more bytes into `buf`; false on EOF, error or time-out.
bool read_more(int fd, std::string &buf, int wait_ms) {
    // The time limit applies to each read, so an answer that trickles in can take longer than
    // wait_ms in total.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0)
        return false;
    char tmp[65536];
    const ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
    if (n <= 0)
        return false;
    buf.append(tmp, static_cast<std::size_t>(n));
    return true;
}

// One answer; `headers_only` for the answer to HEAD, which has no body whatever its length says.
HttpResponse read_answer(int fd, std::string &leftover, int wait_ms, bool headers_only) {
    HttpResponse r;
    // Bytes left from the previous answer come first. They may already hold the whole next one,
    // and then nothing is read from the socket.
    std::string buf = std::move(leftover);
    leftover.clear();
    std::size_t header_end;
    while ((header_end = buf.find("\r\n\r\n")) == std::string::npos)
        if (!read_more(fd, buf, wait_ms))
            return r;
    const std::string head = buf.substr(0, header_end);
    std::string rest = buf.substr(header_end + 4);
    const auto first_crlf = head.find("\r\n");
    const std::string line = head.substr(0, first_crlf);
    // "HTTP/1.1 200" is 12 characters, with the status in the three from position 9. A shorter
    // line can't hold one.
    if (line.size() < 12)
        return r;
    const int status = std::stoi(line.substr(9, 3));
    std::size_t pos = first_crlf == std::string::npos ? head.size() : first_crlf + 2;
    while (pos < head.size()) {
        auto eol = head.find("\r\n", pos);
        if (eol == std::string::npos)
            eol = head.size();
        const std::string l = head.substr(pos, eol - pos);
        const auto colon = l.find(':');
        if (colon != std::string::npos) {
            std::string nome = l.substr(0, colon);
            // Header names ignore case, so they are stored in lower case for the lookup of
            // "content-length" below. The cast matters because tolower isn't defined for negative
            // char values.
            for (char &c : nome)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = l.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            r.headers[nome] = value;
        }
        pos = eol + 2;
    }
    if (headers_only) {
        leftover = std::move(rest); // the answer to HEAD ends with its header
        rest.clear();
    } else if (auto it = r.headers.find("content-length"); it != r.headers.end()) {
        // With a length of 4 and 10 bytes at hand, 4 become the body and 6 go to leftover. If the
        // connection ends early, the response returns without a status, so a cut body doesn't pass
        // for a complete answer.
        const std::size_t n = std::stoul(it->second);
        while (rest.size() < n)
            if (!read_more(fd, rest, wait_ms))
                return r;
        leftover = rest.substr(n);
        rest.resize(n);
    } else if (status == 204 || status == 100 || status == 304) {
        leftover = std::move(rest); // no body: what follows is the next response
        rest.clear();
    } else {
        // With no length given, the body is whatever arrives until the peer closes or a read times
        // out.
        while (read_more(fd, rest, wait_ms)) {
        }
    }
    r.status = status;
    r.body = std::move(rest);
    return r;
}

} // namespace

HttpResponse read_response(int fd, int wait_ms) {
    // Anything received past the first answer is dropped here, so this form suits connections that
    // carry a single one.
    std::string leftover;
    return read_response(fd, leftover, wait_ms);
}

HttpResponse read_response(int fd, std::string &leftover, int wait_ms) {
    return read_answer(fd, leftover, wait_ms, false);
}

HttpResponse read_head_response(int fd, std::string &leftover, int wait_ms) {
    return read_answer(fd, leftover, wait_ms, true);
}
// Reads and discards what still arrives until the connection ends. A reset counts as closed too,
// and false means that nothing came for wait_ms.
bool closed_by_peer(int fd, int wait_ms) {
    std::string junk;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, wait_ms) <= 0)
            return false;
        char tmp[4096];
        const ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
        if (n <= 0)
            return true;
    }
}

HttpResponse send_request(std::uint16_t port, std::string_view method, std::string_view path,
                          std::optional<std::string_view> body,
                          std::optional<std::string_view> token, std::string_view extra_headers,
                          std::uint32_t source) {
    const int fd = connect_local(port, source);
    if (fd < 0)
        return {};
    std::string req = std::string(method) + " " + std::string(path) +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (token)
        req += "Authorization: Bearer " + std::string(*token) + "\r\n";
    // An empty body still sends a length of 0, while nullopt sends no length at all.
    if (body)
        req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body->size()) +
               "\r\n";
    // Added as it stands, so each extra header must bring its own line ending.
    req += extra_headers;
    req += "\r\n";
    if (body)
        req += *body;
    HttpResponse r;
    if (send_all(fd, req))
        r = read_response(fd);
    ::close(fd);
    return r;
}

} // namespace brindlecote::test
