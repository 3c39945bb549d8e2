/*
 * Keeps one copy of the program running per directory and name, and passes a later copy's
 * arguments and working directory to the first. An exclusive file lock decides who is first; its
 * holder binds a Unix socket, while a copy that finds the lock taken connects there, sends one
 * message and waits for a one-byte answer. The guard owns the lock, the socket and the listening
 * thread, and its thread starts only with `listen_for`. Until then connections wait in the
 * socket's backlog, so senders get no answer.
 */
#include "platform/linux/single_instance.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace brindlecote {

namespace {

// The length is given because the prefix ends in a NUL that a plain literal conversion would drop:
// 13 characters and the NUL make 14.
constexpr std::string_view message_prefix{"brindlecote-1\0", 14};
constexpr std::size_t message_limit = 1u << 20;

// Fails when the path and its terminator do not fit in `sun_path`: with Linux's 108 bytes, 107
// characters pass and 108 are refused.
bool fill_address(const std::filesystem::path &file_path, sockaddr_un &address) {
    const std::string &text = file_path.native();
    if (text.size() >= sizeof(address.sun_path))
        return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Asks the kernel who is at the other end, so the answer does not depend on anything the peer
// sends. Both sides use it: the sender before it writes, the listener before it reads.
bool same_user(int fd) {
    ucred cred{};
    socklen_t byte_count = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &byte_count) == 0 && cred.uid == getuid();
}

// Waits until `fd` is readable; false on time-out or error.
bool wait_read(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, static_cast<int>(wait.count()));
    } while (r < 0 && errno == EINTR);
    // A hang-up also counts as readable, so the read that follows may still return 0 bytes.
    return r > 0;
}

// A stream socket may take only part of the bytes, so the rest is sent again. MSG_NOSIGNAL turns a
// closed peer into an error return; without it SIGPIPE would by default end the process.
bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Connects to the running copy, sends the message and waits up to `answer` for its one-byte
// answer.
bool deliver(const sockaddr_un &address, std::string_view msg, std::chrono::milliseconds answer) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The shutdown of the writing side is what marks the end of the message: `serve` reads until
    // end of file, so without it both sides would wait until a time-out.
    bool ok = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0 &&
              same_user(fd) && send_all(fd, msg) && shutdown(fd, SHUT_WR) == 0 &&
              wait_read(fd, answer);
    if (ok) {
        char response = 0;
        ok = read(fd, &response, 1) == 1 && response == '1';
    }
    close(fd);
    return ok;
}

// Binds and listens on the socket; the caller holds the lock, so an old socket file is stale.
int open_listener(const std::filesystem::path &file_path, const sockaddr_un &address) {
    unlink(file_path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The mode is set between bind and listen, so the file already has it when the first
    // connection can be accepted.
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 ||
        chmod(file_path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Layout: prefix, then working directory and each argument, each ended by a NUL. "/tmp" with the
// single argument "a" gives 14 + 5 + 2 = 21 bytes. Empty arguments survive as a lone NUL.
std::string write_instance_message(std::span<const std::string> arguments,
                                   const std::string &work_dir) {
    std::string m(message_prefix);
    m += work_dir;
    m.push_back('\0');
    for (const auto &a : arguments) {
        m += a;
        m.push_back('\0');
    }
    return m;
}

std::optional<SecondInstance> read_instance_message(std::string_view msg) {
    if (!msg.starts_with(message_prefix))
        return std::nullopt;
    msg.remove_prefix(message_prefix.size());
    std::vector<std::string> parts;
    while (!msg.empty()) {
        const auto stop = msg.find('\0');
        if (stop == std::string_view::npos)
            return std::nullopt; // cut short: the last part lacks its terminator
        parts.emplace_back(msg.substr(0, stop));
        msg.remove_prefix(stop + 1);
    }
    // The prefix alone is refused, since the writer always adds a working directory part, even if
    // empty.
    if (parts.empty())
        return std::nullopt;
    SecondInstance s;
    s.work_dir = std::move(parts.front());
    s.arguments.assign(std::make_move_iterator(parts.begin() + 1),
                       std::make_move_iterator(parts.end()));
    return s;
}

// Takes the first variable that holds an absolute path; an unset, empty or relative one is passed
// over. The directory need not exist, as `take` creates it.
std::optional<std::filesystem::path> InstanceGuard::default_dir() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::filesystem::path(runtime);
    const char *cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return std::filesystem::path(cache);
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".cache";
    return std::nullopt;
}

// Three outcomes: a guard when this is the first copy, a null pointer when a running copy took the
// message, or an error. Callers must tell the null pointer from a failure.
Result<std::unique_ptr<InstanceGuard>> InstanceGuard::take(const std::filesystem::path &dir,
                                                           std::string_view name,
                                                           std::span<const std::string> arguments,
                                                           const std::string &work_dir,
                                                           InstanceWaits waits) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return fail("failed", "cannot create " + dir.string() + ": " + ec.message());
    const auto lock_path = dir / (std::string(name) + ".lock");
    const auto socket_path = dir / (std::string(name) + ".sock");
    sockaddr_un address{};
    if (!fill_address(socket_path, address))
        return fail("failed", "socket path too long: " + socket_path.string());

    // The lock belongs to this open descriptor and goes when it is closed, also when the process
    // dies. O_CLOEXEC keeps programs started later from inheriting it and holding it on.
    const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return fail("failed", "cannot open " + lock_path.string() + ": " + std::strerror(errno));
    const std::string msg = write_instance_message(arguments, work_dir);
    const auto limit = std::chrono::steady_clock::now() + waits.hand_over;
    // Either the lock is free (this is the first copy) or a running copy must take the message.
    // Between its lock and its listen the running copy is briefly unreachable: retry.
    for (;;) {
        if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
            const int listener = open_listener(socket_path, address);
            if (listener < 0) {
                const std::string error = std::strerror(errno);
                close(lock);
                return fail("failed", "cannot listen on " + socket_path.string() + ": " + error);
            }
            return std::unique_ptr<InstanceGuard>(
                new InstanceGuard(lock, listener, socket_path, waits));
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const std::string error = std::strerror(errno);
            close(lock);
            return fail("failed", "cannot lock " + lock_path.string() + ": " + error);
        }
        // Also reached when flock was interrupted; a failed delivery then just leads to another
        // round.
        if (deliver(address, msg, waits.answer)) {
            close(lock);
            return std::unique_ptr<InstanceGuard>{};
        }
        // Checked only after a failed delivery, so at least one attempt is made even with a zero
        // `hand_over`, and the last attempt may run past the limit.
        if (std::chrono::steady_clock::now() > limit) {
            close(lock);
            return fail("no-answer", "another copy is running but does not answer");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

InstanceGuard::InstanceGuard(int lock, int listener, std::filesystem::path socket,
                             InstanceWaits waits)
    : m_waits(waits), m_lock(lock), m_listener(listener), m_socket(std::move(socket)) {
    if (pipe2(m_stop, O_CLOEXEC) != 0)
        m_stop[0] = m_stop[1] = -1;
}

// Call it at most once: assigning to a thread that is still joinable terminates the program.
// `on_receive` runs on the new thread, not the caller's.
void InstanceGuard::listen_for(std::function<void(SecondInstance)> on_receive) {
    m_thread = std::thread([this, f = std::move(on_receive)] { serve(f); });
}

void InstanceGuard::serve(const std::function<void(SecondInstance)> &on_receive) {
    for (;;) {
        pollfd p[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        // Without a stop pipe only the first entry is polled, and `p[1].revents` keeps its initial
        // zero.
        if (poll(p, m_stop[0] >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents != 0)
            return;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Read the whole message (the sender shuts its side down), with an expiry per read.
        std::string msg;
        // A peer of another user skips the loop and is closed without an answer.
        bool complete = same_user(client);
        while (complete) {
            if (!wait_read(client, m_waits.read)) {
                complete = false;
                break;
            }
            char block[4096];
            const ssize_t n = read(client, block, sizeof(block));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                complete = false;
            // Zero is end of file, the normal end, and leaves `complete` true; an error has just
            // cleared it.
            if (n <= 0)
                break;
            msg.append(block, static_cast<std::size_t>(n));
            // Bounds the memory one sender can use: exactly 1048576 bytes still pass, and anything
            // above ends the loop.
            if (msg.size() > message_limit)
                complete = false;
        }
        auto read_in = complete ? read_instance_message(msg) : std::nullopt;
        // Answered before the callback runs, so a slow `on_receive` does not use up the sender's
        // wait. It does hold up the next connection, as clients are served one at a time.
        if (read_in)
            send_all(client, "1");
        close(client);
        if (read_in)
            on_receive(std::move(*read_in));
    }
}

// Must not run inside `on_receive`, because the thread would then join itself.
InstanceGuard::~InstanceGuard() {
    if (m_thread.joinable()) {
        if (m_stop[1] >= 0) {
            [[maybe_unused]] const auto n = write(m_stop[1], "x", 1);
        } else {
            shutdown(m_listener, SHUT_RDWR); // wakes the poll on Linux
        }
        // Joined before any descriptor is closed, since `serve` still uses the listener and the
        // pipe.
        m_thread.join();
    }
    for (int fd : m_stop)
        if (fd >= 0)
            close(fd);
    close(m_listener);
    // The socket file goes while the lock is still held; after the release it could already be a
    // new copy's socket. The lock file stays on disk: removing it could let two copies lock two
    // different files under the same name.
    unlink(m_socket.c_str());
    close(m_lock);
}

} // namespace brindlecote
