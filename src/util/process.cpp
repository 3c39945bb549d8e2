#include "util/process.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace brindlecote {

namespace {

// Closes a descriptor once, whatever path leaves the function.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { close_fd(); }
    void close_fd() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

bool name_of(const char *entry, std::string_view name) {
    return std::strncmp(entry, name.data(), name.size()) == 0 && entry[name.size()] == '=';
}

std::vector<std::string> child_env(const ProcessOptions &options) {
    std::vector<std::string> out;
    for (char **e = environ; e != nullptr && *e != nullptr; ++e) {
        bool outside = false;
        for (const auto &name : options.unset_env)
            outside = outside || name_of(*e, name);
        for (const auto &[name, value] : options.set_env)
            outside = outside || name_of(*e, name);
        if (!outside)
            out.emplace_back(*e);
    }
    for (const auto &[name, value] : options.set_env)
        out.push_back(name + "=" + value);
    return out;
}

// Waits until child `pid` has ended, without reaping it, or `deadline` passes; true when it
// ended. `end_fd` is its pidfd, or -1 where the kernel gives none (before Linux 5.3, or a
// sandbox that filters the call): then the child is checked at short, growing intervals.
bool wait_for_end(pid_t pid, int end_fd, std::chrono::steady_clock::time_point deadline) {
    auto nap = std::chrono::microseconds(100);
    while (true) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   deadline - std::chrono::steady_clock::now())
                                   .count();
        if (end_fd >= 0) {
            struct pollfd end = {end_fd, POLLIN, 0};
            const int wait_ms = static_cast<int>(std::clamp<long long>(remaining + 1, 0, 1 << 30));
            const int ready = ::poll(&end, 1, wait_ms);
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                end_fd = -1; // checked at intervals from here on
        } else {
            siginfo_t info{};
            const int r =
                ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if (r != 0 || info.si_pid == pid)
                return true;
            if (remaining > 0) {
                ::usleep(static_cast<useconds_t>(nap.count()));
                nap = std::min(nap * 2, std::chrono::microseconds(10000));
            }
        }
        if (remaining <= 0)
            return false;
    }
}

} // namespace

Result<ProcessOutput> run_process(const std::vector<std::string> &argv,
                                  const ProcessOptions &options) {
    if (argv.empty())
        return fail("no-start", "empty argument list");
    // Pipes are close-on-exec: only the dup2'd ends reach the child.
    std::array<Descriptor, 2> out, error;
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0)
        return fail("no-start", std::strerror(errno));
    out[0].fd = p[0];
    out[1].fd = p[1];
    if (::pipe2(p, O_CLOEXEC) != 0)
        return fail("no-start", std::strerror(errno));
    error[0].fd = p[0];
    error[1].fd = p[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1].fd, 1);
    posix_spawn_file_actions_adddup2(&actions, error[1].fd, 2);
    // Descriptors another thread opened without O_CLOEXEC must not reach the child either.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t empty_value, default_value;
    sigemptyset(&empty_value);
    sigemptyset(&default_value);
    sigaddset(&default_value, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &empty_value);
    posix_spawnattr_setsigdefault(&attributes, &default_value);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // The child gets a process group of its own, so that when it is killed (time limit, output
    // cap) whatever it started (a shell's children) goes with it and no grandchild keeps our
    // pipes open.
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    auto environment = child_env(options);
    std::vector<char *> env;
    for (auto &e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);

    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (r != 0)
        return fail("no-start", std::strerror(r));
    out[1].close_fd();
    error[1].close_fd();

    // The moment the child is killed, if any: the earlier of the time limit and the deadline.
    std::optional<std::chrono::steady_clock::time_point> deadline = options.deadline;
    if (options.time_limit) {
        const auto by_limit = std::chrono::steady_clock::now() + *options.time_limit;
        deadline = deadline ? std::min(*deadline, by_limit) : by_limit;
    }
    // Readable once the child ends, so that the wait with a deadline sleeps until whichever comes
    // first instead of checking at intervals. The child is ours and not yet reaped, so its pid
    // cannot name another process here. (Called through syscall: glibc 2.36 declares pidfd_open
    // without C linkage.)
    Descriptor child_end;
    if (deadline)
        child_end.fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto remaining_ms = [&deadline]() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   *deadline - std::chrono::steady_clock::now())
            .count();
    };

    // Read both pipes as data arrives until both reach end of file, the deadline passes or a
    // stream goes past its cap.
    ProcessOutput result;
    std::array<char, 65536> buf;
    struct pollfd fds[2] = {{out[0].fd, POLLIN, 0}, {error[0].fd, POLLIN, 0}};
    std::string *target[2] = {&result.out, &result.error};
    int open_ones = 2;
    bool timed_out = false;
    while (open_ones > 0 && !result.cut) {
        int wait_ms = -1;
        if (deadline) {
            const auto remaining = remaining_ms();
            if (remaining <= 0) {
                timed_out = true;
                break;
            }
            wait_ms = static_cast<int>(remaining) + 1;
        }
        const int ready = ::poll(fds, 2, wait_ms);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2 && ready > 0 && !result.cut; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buf.data(), buf.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fds[i].fd = -1;
                --open_ones;
                continue;
            }
            const std::string_view chunk(buf.data(), static_cast<std::size_t>(n));
            if (i == 0 && options.on_output) {
                result.cut = !options.on_output(chunk);
                continue;
            }
            std::string &kept = *target[i];
            const std::size_t room = options.max_output - std::min(options.max_output, kept.size());
            kept.append(chunk.substr(0, room));
            result.cut = chunk.size() > room;
        }
    }
    out[0].close_fd();
    error[0].close_fd();

    // Reap the child; one that outlived its deadline or was cut is killed with its group first.
    // An early end of both pipes does not mean the child ended, so the wait also keeps the
    // deadline.
    if (!timed_out && !result.cut && deadline && !wait_for_end(pid, child_end.fd, *deadline))
        timed_out = true;
    if (timed_out || result.cut)
        ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) != pid) {
        if (errno != EINTR)
            return fail("no-start", std::strerror(errno));
    }
    if (timed_out)
        return fail("timeout", "the program outlived its time limit");
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace brindlecote
