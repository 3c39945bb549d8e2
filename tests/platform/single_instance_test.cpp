/*
 * Checks that one copy of the program runs per folder and name, and that later copies pass their
 * arguments to it. InstanceGuard::take has three outcomes: an error, a guard for the first copy,
 * or a null pointer once another copy has accepted the message. The first copy must then call
 * listen_for, or later launches get no answer. The tests cover the message format alone, then real
 * locks and sockets in a temporary folder, including bad input, exec, leftover sockets and
 * simultaneous launches.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/temp_dir.hpp"
#include "platform/linux/single_instance.hpp"

namespace brindlecote {
namespace {

using test::TempDir;

// What the running copy received, for the test thread to wait on.
struct Received {
    // Runs as the guard's callback while the test thread may be waiting, so the list is changed
    // under the mutex.
    void note(SecondInstance s) {
        std::lock_guard l(mutex);
        list.push_back(std::move(s));
        cv.notify_all();
    }
    // `n` is the total received since the start, not the number of new ones. Checking the size in
    // the predicate means that a message which came before the call still counts. The result is
    // false after five seconds.
    bool wait(std::size_t n) {
        std::unique_lock l(mutex);
        return cv.wait_for(l, std::chrono::seconds(5), [&] { return list.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<SecondInstance> list;
};

// The path and its closing NUL must fit in sun_path, which holds 108 bytes on Linux.
sockaddr_un socket_address(const std::filesystem::path &file_path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, file_path.c_str(), file_path.native().size() + 1);
    return address;
}

TEST(SingleInstance, MessageRoundTripWithAnyBytes) {
    // No arguments at all and an empty last argument are both kept as they are, and bytes that are
    // not UTF-8 pass through unchanged.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"/usr/bin/brindlecote"},
        {"/usr/bin/brindlecote", "--background", ""},
        {"prog", "\xff\xfe not utf-8", "ç"},
    };
    for (const auto &arguments : cases) {
        SCOPED_TRACE(arguments.size());
        auto read_in = read_instance_message(write_instance_message(arguments, "/home/u a"));
        ASSERT_TRUE(read_in);
        EXPECT_EQ(read_in->arguments, arguments);
        EXPECT_EQ(read_in->work_dir, "/home/u a");
    }
}

TEST(SingleInstance, MessagesNotFromTheProgramAreRefused) {
    const std::string good = write_instance_message(std::vector<std::string>{"p", "x"}, "/w");
    // The literals holding NUL bytes are given an explicit length, since the string would
    // otherwise end at the first NUL: 14 covers `brindlecote-1` and its NUL, and 17 adds `/w` and
    // another.
    const std::string cases[] = {
        "",
        "hello\n",
        good.substr(0, good.size() - 1),        // last argument cut short
        std::string("brindlecote-1\0", 14),     // no working directory
        std::string("brindlecote-2\0/w\0", 17), // another protocol version
    };
    for (const auto &m : cases) {
        SCOPED_TRACE(m.size());
        EXPECT_FALSE(read_instance_message(m));
    }
}

TEST(SingleInstance, ASecondCopyHandsOverArgumentsAndFolder) {
    TempDir dir;
    const std::vector<std::string> firsts = {"/bin/prog"};
    auto first = InstanceGuard::take(dir.path, "app", firsts, "/");
    ASSERT_TRUE(first);
    // The outer check is for an error, the inner one for a guard that is not null.
    ASSERT_TRUE(*first) << "the first copy holds the guard";
    Received received;
    (*first)->listen_for([&](SecondInstance s) { received.note(std::move(s)); });

    const std::vector<std::string> secs = {"/bin/prog", "--background", "\xff"};
    auto second = InstanceGuard::take(dir.path, "app", secs, "/home/w");
    ASSERT_TRUE(second) << second.error().detail;
    EXPECT_FALSE(*second) << "the second copy handed over";
    ASSERT_TRUE(received.wait(1));
    EXPECT_EQ(received.list[0].arguments, secs);
    EXPECT_EQ(received.list[0].work_dir, "/home/w");

    // A connection that sends garbage gets no acknowledgement and reaches no one.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socket_address(dir.path / "app.sock");
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(write(fd, "garbage", 7), 7);
    // Closing the writing side marks the end of the message while leaving the other side open to
    // read an answer.
    shutdown(fd, SHUT_WR);
    char response = 0;
    EXPECT_EQ(read(fd, &response, 1), 0) << "closed without an answer";
    close(fd);

    // A launch after the bad connection shows that the listener still serves. The final count of
    // two shows that the garbage was not passed on as a message.
    auto third = InstanceGuard::take(dir.path, "app", firsts, "/");
    ASSERT_TRUE(third);
    EXPECT_FALSE(*third);
    ASSERT_TRUE(received.wait(2));
    EXPECT_EQ(received.list.size(), 2u);
}

// The descriptors this process has open, but the one that lists them.
std::set<int> open_descriptors() {
    std::set<int> out;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(e.path().filename().string());
        // The iterator's own descriptor links to a path ending in `/fd` and is left out. One whose
        // link cannot be read is skipped instead of throwing.
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(e.path(), ec);
        if (!ec && target.string().find("/fd") == std::string::npos)
            out.insert(fd);
    }
    return out;
}

// After an update the program executes its new image in place: the guard's lock, socket and
// pipe must not survive the exec, or the new image would find its own old guard taken, hand
// over to nobody and exit.
TEST(SingleInstance, EveryDescriptorOfTheGuardClosesOnExec) {
    TempDir dir;
    // Taken before the guard exists, so that descriptors the test process already had are not
    // blamed on it.
    const auto before = open_descriptors();
    auto first = InstanceGuard::take(dir.path, "app", std::vector<std::string>{"/bin/prog"}, "/");
    ASSERT_TRUE(first && *first);
    (*first)->listen_for([](SecondInstance) {});
    // Counted so that the test cannot pass by finding no new descriptors at all.
    int checked = 0;
    for (const int fd : open_descriptors()) {
        if (before.contains(fd))
            continue;
        SCOPED_TRACE(fd);
        const int flags = fcntl(fd, F_GETFD);
        ASSERT_GE(flags, 0);
        EXPECT_NE(flags & FD_CLOEXEC, 0);
        ++checked;
    }
    EXPECT_GE(checked, 2) << "the lock and the listening socket at least";
}

TEST(SingleInstance, AReleasedGuardOrAnAbandonedSocketAllowANewFirst) {
    TempDir dir;
    const std::vector<std::string> args = {"/bin/prog"};
    {
        auto first = InstanceGuard::take(dir.path, "app", args, "/");
        ASSERT_TRUE(first && *first);
    }
    auto after = InstanceGuard::take(dir.path, "app", args, "/");
    ASSERT_TRUE(after && *after) << "the lock went with the copy that held it";
    // Gives the lock back, otherwise the last launch would find it taken instead of free.
    after->reset();

    // A copy that crashed leaves its socket file: the lock is free, so it is replaced.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socket_address(dir.path / "app.sock");
    // bind fails if the path already exists, so this also shows that the released guard removed
    // its socket file. Closing the descriptor leaves the new file behind, as a crash would.
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    close(fd);
    ASSERT_TRUE(std::filesystem::exists(dir.path / "app.sock"));
    auto new_one = InstanceGuard::take(dir.path, "app", args, "/");
    ASSERT_TRUE(new_one) << new_one.error().detail;
    EXPECT_TRUE(*new_one);
}

TEST(SingleInstance, SimultaneousLaunchesHaveOneFirst) {
    TempDir dir;
    const std::vector<std::string> args = {"/bin/prog"};
    constexpr int n = 6;
    // Declared before `first_ones`, so it is destroyed after the guard whose callback refers to
    // it.
    Received received;
    std::mutex mutex;
    std::vector<std::unique_ptr<InstanceGuard>> first_ones;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&] {
            auto r = InstanceGuard::take(dir.path, "app", args, "/");
            ASSERT_TRUE(r) << r.error().detail;
            // The winner listens at once, because the other launches are waiting for its
            // acknowledgement.
            if (*r) {
                (*r)->listen_for([&](SecondInstance s) { received.note(std::move(s)); });
                std::lock_guard l(mutex);
                // Keeping the guard until all threads are joined holds the lock. If it died with
                // its thread, a late launch could become a second first copy.
                first_ones.push_back(std::move(*r));
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(first_ones.size(), 1u);
    // Each of the five other launches must have delivered its message.
    EXPECT_TRUE(received.wait(n - 1));
}

TEST(SingleInstance, ACopyHoldingTheLockButNotAnsweringIsAFailure) {
    TempDir dir;
    const std::vector<std::string> args = {"/bin/prog"};
    // Holds the guard but never serves: the lock is taken, nobody acknowledges. Short waits:
    // the launch gives up after them as it would after the defaults.
    using std::chrono::milliseconds;
    const InstanceWaits waits{milliseconds(300), milliseconds(100), milliseconds(100)};
    auto changes = InstanceGuard::take(dir.path, "app", args, "/", waits);
    // `changes` stays in scope, so its lock is still held when the second launch tries.
    ASSERT_TRUE(changes && *changes);
    auto r = InstanceGuard::take(dir.path, "app", args, "/", waits);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "no-answer");
}

} // namespace
} // namespace brindlecote
