#include <gtest/gtest.h>

#include <chrono>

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
    ::setenv("BRINDLECOTE_TESTE_FORA", "1", 1);
    ::setenv("BRINDLECOTE_TESTE_TROCA", "velho", 1);
    ProcessOptions o;
    o.unset_env = {"BRINDLECOTE_TESTE_FORA"};
    o.set_env = {{"BRINDLECOTE_TESTE_TROCA", "novo"}};
    auto r = run_process({"sh", "-c",
                          "cat; printf '%s|' \"$1\" \"${BRINDLECOTE_TESTE_FORA-ausente}\" "
                          "\"$BRINDLECOTE_TESTE_TROCA\"",
                          "sh", "a \"b\" $(c) 'd'"},
                         o);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "a \"b\" $(c) 'd'|ausente|novo|");
    ::unsetenv("BRINDLECOTE_TESTE_FORA");
    ::unsetenv("BRINDLECOTE_TESTE_TROCA");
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

TEST(Process, MissingProgram) {
    auto r = run_process({"brindlecote-programa-que-nao-existe"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "no-start");
    EXPECT_FALSE(run_process({}));
}

} // namespace
} // namespace brindlecote
