/*
 * Gives the member tests a computer to run commands on and loopback servers that answer in ways a
 * real one would not. Commands go through one table to call_command, either on the computer's own
 * runtime or on one the caller passes in. Both fake servers accept on a background thread and read
 * HTTP with the same message reader: one replies from a script and closes, the other forwards
 * requests to a real server and can swallow the answer. Their destructors raise the stop flag and
 * join the threads before closing descriptors those threads use.
 */
#include "support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <span>
#include <utility>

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

// Reads one message, head and body (by Content-Length), from `fd` into `raw`; the method and the
// path (or, for an answer, the version and the status) are the first two words of its head.
// `pending` holds what was read past the message and starts the next one: a "100 Continue" and
// the answer after it can arrive in one read.
bool read_message(int fd, std::string &pending, std::string &raw, std::string &first,
                  std::string &second, bool answer_continue) {
    // Bytes left by the previous message come first, and the exchange empties `pending`, so a
    // failed read leaves nothing stale in it. The search below runs before the first recv, so a
    // message already held whole never waits on the socket.
    raw = std::exchange(pending, {});
    char buf[65536];
    std::size_t head_end = std::string::npos;
    while ((head_end = raw.find("\r\n\r\n")) == std::string::npos) {
        const auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        raw.append(buf, static_cast<std::size_t>(n));
    }
    const std::string head = raw.substr(0, head_end);
    const auto sp1 = head.find(' ');
    // "GET /x HTTP/1.1" gives "GET" and "/x". The '\r' ends the second word when a status line has
    // no reason text, as in "HTTP/1.1 204\r\n".
    const auto sp2 = head.find_first_of(" \r", sp1 + 1);
    first = head.substr(0, sp1);
    second = head.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t length = 0;
    std::string lower = head;
    for (auto &ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // 15 is the length of "content-length:", and stoul skips the space after it. Without the
    // header the length stays 0 and the message ends at its blank line.
    if (const auto at = lower.find("content-length:"); at != std::string::npos)
        length = std::stoul(lower.substr(at + 15));
    // A client that sent this header may hold its body back until told to go on, so the reply must
    // precede the body loop or both sides could wait.
    if (answer_continue && lower.find("expect: 100-continue") != std::string::npos) {
        static constexpr std::string_view go = "HTTP/1.1 100 Continue\r\n\r\n";
        (void)::send(fd, go.data(), go.size(), MSG_NOSIGNAL);
    }
    while (raw.size() - head_end - 4 < length) {
        const auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        raw.append(buf, static_cast<std::size_t>(n));
    }
    // With head_end 20 and length 5 the message is 29 bytes; if 40 were read, the last 11 go to
    // `pending`.
    pending = raw.substr(head_end + 4 + length);
    raw.resize(head_end + 4 + length);
    return true;
}

bool read_request(int fd, std::string &method, std::string &path) {
    std::string pending, raw;
    return read_message(fd, pending, raw, method, path, true);
}

bool send_all(int fd, std::string_view bytes) {
    // send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an error return
    // instead of a SIGPIPE that would end the test process.
    while (!bytes.empty()) {
        const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int listen_on_loopback(std::uint16_t &port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    // sin_port stays 0, so the kernel picks a free port, which getsockname reads back below.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0)
        ADD_FAILURE() << "cannot listen on 127.0.0.1";
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

// Hands each connection accepted on `listener` to `serve` until `stop` is set.
template <class F> void accept_until(int listener, const std::atomic<bool> &stop, F serve) {
    while (!stop) {
        pollfd p{listener, POLLIN, 0};
        // The 50 ms timeout lets an idle loop notice `stop`. `serve` runs on this same thread and
        // takes over the descriptor.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            serve(client);
    }
}

} // namespace

Answer Computer::call(std::string name, nlohmann::json payload) {
    return call_command(company_table, app, runtime, std::move(name), std::move(payload));
}

Answer Computer::call_on(boost::asio::io_context &own_runtime, std::string name,
                         nlohmann::json payload) {
    App own_app = app; // the command runs on the caller's runtime, not the shared one
    own_app.runtime = &own_runtime;
    return call_command(company_table, own_app, own_runtime, std::move(name), std::move(payload));
}

// `extra` holds whole header lines, each with its own "\r\n", because the blank line that ends the
// head follows it directly.
std::string http_answer(int status, const std::string &body, const std::string &extra) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extra + "\r\n" + body;
}

ScriptedServer::ScriptedServer(Script script) : m_script(std::move(script)) {
    m_fd = listen_on_loopback(port);
    m_thread = std::thread([this] {
        accept_until(m_fd, m_stop, [this](int client) {
            std::string method, path;
            if (read_request(client, method, path)) {
                ++requests;
                const std::string out = m_script(method, path);
                (void)::send(client, out.data(), out.size(), MSG_NOSIGNAL);
            }
            ::shutdown(client, SHUT_WR);
            // Closing a socket with unread input can reset the connection and cost the client its
            // answer, so input is drained until the client closes.
            char drain[256];
            while (::recv(client, drain, sizeof drain, 0) > 0) {
            }
            ::close(client);
        });
    });
}

ScriptedServer::~ScriptedServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
}

LossyRelay::LossyRelay(std::uint16_t target_port, Pick lose)
    : m_target(target_port), m_lose(std::move(lose)) {
    m_fd = listen_on_loopback(port);
    m_thread = std::thread([this] {
        accept_until(m_fd, m_stop, [this](int client) {
            const std::lock_guard hold(m_lock);
            m_clients.push_back(client);
            // Each connection gets its own thread, since a member may keep one open for several
            // requests while others connect.
            m_relays.emplace_back([this, client] { relay(client); });
        });
    });
}

// One member connection: each request goes to a connection of its own to the server, whose
// answer is passed back or, when picked, read and dropped along with the member's connection.
void LossyRelay::relay(int client) {
    std::string from_client, request, method, path;
    // The member's "100 Continue" comes from here, the server's is skipped below.
    while (read_message(client, from_client, request, method, path, true)) {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_target);
        std::string from_server, answer, version, status;
        bool answered = ::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
                        send_all(server, request);
        do {
            answered =
                answered && read_message(server, from_server, answer, version, status, false);
        } while (answered && status.starts_with('1'));
        ::close(server);
        // A failed exchange with the server also drops the member's connection, but does not count
        // in `lost`.
        if (!answered)
            break;
        // Asked only once the final answer is read, so the server has already handled the request
        // that the member sees fail.
        if (m_lose(method, path)) {
            ++lost;
            break;
        }
        if (!send_all(client, answer))
            break;
    }
    ::shutdown(client, SHUT_RDWR);
}

LossyRelay::~LossyRelay() {
    m_stop = true;
    // Once the accept thread is joined no client can be added. The shutdowns then wake relays
    // blocked reading from a member, and descriptors are closed only after the joins, so no relay
    // can touch a reused number.
    m_thread.join();
    const std::lock_guard hold(m_lock);
    for (const int client : m_clients)
        ::shutdown(client, SHUT_RDWR);
    for (auto &t : m_relays)
        t.join();
    for (const int client : m_clients)
        ::close(client);
    ::close(m_fd);
}

// The port is bound but never listened on, then released, so a connection to it finds no listener
// and is refused.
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
