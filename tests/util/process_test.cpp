#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "util/process.hpp"

namespace brindlecote {
namespace {

TEST(Process, LargeOutputOnBothStreamsWithoutBlocking) {
    // Fills standard error far past a pipe's buffer before writing standard output.
    auto r = run_process(
        {"sh", "-c", "head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; exit 3"});
    ASSERT_TRUE(r) << r.error().detail;
    EXPECT_EQ(r->status, 3);
    EXPECT_EQ(r->error.size(), 3000000u);
    EXPECT_EQ(r->out.size(), 2000000u);
}

TEST(Process, EmptyInputIntactArgumentsAndEnvironment) {
    ::setenv("BRINDLECOTE_TEST_UNSET", "1", 1);
    ::setenv("BRINDLECOTE_TEST_REPLACED", "old", 1);
    ProcessOptions o;
    o.unset_env = {"BRINDLECOTE_TEST_UNSET"};
    o.set_env = {{"BRINDLECOTE_TEST_REPLACED", "new"}};
    auto r = run_process({"sh", "-c",
                          "cat; printf '%s|' \"$1\" \"${BRINDLECOTE_TEST_UNSET-missing}\" "
                          "\"$BRINDLECOTE_TEST_REPLACED\"",
                          "sh", "a \"b\" $(c) 'd'"},
                         o);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "a \"b\" $(c) 'd'|missing|new|");
    ::unsetenv("BRINDLECOTE_TEST_UNSET");
    ::unsetenv("BRINDLECOTE_TEST_REPLACED");
}

TEST(Process, DescriptorsDoNotLeak) {
    const int leaked = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 3);
    auto r = run_process({"sh", "-c", "ls /proc/$$/fd"});
    ::close(leaked);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "0\n1\n2\n");
}

TEST(Process, TimeLimitKillsTheChildAndWhatItStarted) {
    ProcessOptions o;
    o.time_limit = std::chrono::milliseconds(200);
    // The grandchild would keep standard output open long after its parent is gone.
    auto hung = run_process({"sh", "-c", "sleep 300 & echo started; sleep 300"}, o);
    ASSERT_FALSE(hung);
    EXPECT_EQ(hung.error().code, "timeout");
    o.time_limit = std::chrono::seconds(60);
    auto quick = run_process({"sh", "-c", "echo done; exit 4"}, o);
    ASSERT_TRUE(quick) << quick.error().detail;
    EXPECT_EQ(quick->status, 4);
    EXPECT_EQ(quick->out, "done\n");
}

// A child that closes its output and goes on is waited for to the limit: it is reaped with its
// own status when it ends in time (by exit or by a signal) and killed when it does not.
TEST(Process, WaitAfterTheOutputEndsKeepsTheLimit) {
    struct Case {
        const char *name;
        const char *script;
        std::chrono::milliseconds limit;
        bool timeout;
        int status;
    };
    const Case cases[] = {
        {"exits after closing its output", "exec >&- 2>&-; sleep 0.2; exit 5",
         std::chrono::seconds(60), false, 5},
        {"killed by a signal after closing its output", "exec >&- 2>&-; sleep 0.2; kill -9 $$",
         std::chrono::seconds(60), false, -1},
        {"outlives the limit with its output closed", "exec >&- 2>&-; sleep 300",
         std::chrono::milliseconds(200), true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions o;
        o.time_limit = c.limit;
        auto r = run_process({"sh", "-c", c.script}, o);
        if (c.timeout) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().code, "timeout");
            continue;
        }
        ASSERT_TRUE(r) << r.error().detail;
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->out, "");
    }
}

// A child that prints past the cap is ended and reported cut, with no more than the cap kept;
// one that stays within it (exactly at it included) is whole. Endless printers among them, a
// grandchild too: the run returns only because the cap ends them.
TEST(Process, OutputCapEndsTheChildAndSaysSo) {
    struct Case {
        const char *name;
        const char *script;
        bool cut;
        std::size_t out, error; // bytes kept
    };
    constexpr std::size_t cap = 10000;
    const Case cases[] = {
        {"endless output", "yes", true, cap, 0},
        {"endless error", "yes >&2", true, 0, cap},
        {"endless grandchildren", "yes & yes >&2 & wait", true, 0, 0},
        {"one past the cap", "head -c 10001 /dev/zero", true, cap, 0},
        {"exactly the cap on both", "head -c 10000 /dev/zero; head -c 10000 /dev/zero >&2", false,
         cap, cap},
        {"small", "printf abc; exit 2", false, 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions o;
        o.max_output = cap;
        auto r = run_process({"sh", "-c", c.script}, o);
        ASSERT_TRUE(r) << r.error().detail;
        EXPECT_EQ(r->cut, c.cut);
        EXPECT_LE(r->out.size(), cap);
        EXPECT_LE(r->error.size(), cap);
        if (std::string_view(c.name) != "endless grandchildren") {
            EXPECT_EQ(r->out.size(), c.out);
            EXPECT_EQ(r->error.size(), c.error);
        }
    }
}

// Standard output handed over as it arrives keeps nothing in the result, and the receiver
// can end an endless child.
TEST(Process, OutputHandedOverAsItArrives) {
    ProcessOptions o;
    o.max_output = 100;
    std::size_t seen = 0;
    o.on_output = [&seen](std::string_view data) {
        seen += data.size();
        return true;
    };
    auto whole = run_process({"sh", "-c", "head -c 1000000 /dev/zero; echo e >&2"}, o);
    ASSERT_TRUE(whole) << whole.error().detail;
    EXPECT_FALSE(whole->cut);
    EXPECT_EQ(seen, 1000000u);
    EXPECT_EQ(whole->out, "");
    EXPECT_EQ(whole->error, "e\n");

    o.on_output = [&seen](std::string_view data) {
        seen += data.size();
        return seen < 300000;
    };
    seen = 0;
    auto stopped = run_process({"yes"}, o);
    ASSERT_TRUE(stopped) << stopped.error().detail;
    EXPECT_TRUE(stopped->cut);
    EXPECT_GE(seen, 300000u);
}

// Several runs can share one deadline: one that starts after it is killed at once.
TEST(Process, DeadlineSharedByRuns) {
    ProcessOptions o;
    o.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    o.time_limit = std::chrono::seconds(60);
    auto first = run_process({"sleep", "300"}, o);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().code, "timeout");
    auto second = run_process({"sleep", "300"}, o);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, "timeout");
}

TEST(Process, MissingProgram) {
    auto r = run_process({"brindlecote-program-that-does-not-exist"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "no-start");
    EXPECT_FALSE(run_process({}));
}

} // namespace
} // namespace brindlecote
