#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "common/temp_dir.hpp"
#include "github/gh_token.hpp"
#include "support.hpp"

namespace brindlecote::test {
namespace {

namespace fs = std::filesystem;

const char *const good_token = "gho_fromTheCli0123456789";

// PATH and HOME pointed at temporary folders for one test; fake `gh` scripts go there.
class FakeCli : public ::testing::Test {
  protected:
    TempDir dir;
    std::string old_path, old_home;

    void SetUp() override {
        old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "home");
        // The scripts need sh, sleep and printf; nothing else of the system's PATH.
        fs::create_directories(dir / "tools");
        for (const char *tool : {"sh", "sleep", "printf", "cat"})
            fs::create_symlink(fs::path("/bin") / tool, dir / "tools" / tool);
        ::setenv("PATH", ((dir / "bin").string() + ":" + (dir / "tools").string()).c_str(), 1);
        ::setenv("HOME", (dir / "home").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path.c_str(), 1);
        ::setenv("HOME", old_home.c_str(), 1);
    }
    void script(const fs::path &file, const std::string &body) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        ::chmod(file.c_str(), 0755);
    }
};

TEST_F(FakeCli, StatusAndTokenTable) {
    struct Case {
        const char *name;
        std::string on_path; // the body of bin/gh, empty for none
        std::string in_home; // the body of ~/.local/bin/gh, empty for none
        const char *status;
        const char *token; // null: rejected with the status
    };
    const std::string print_token = std::string("printf '%s\\n' ") + good_token;
    const Case cases[] = {
        {"none installed", "", "", "missing", nullptr},
        {"signed in", print_token, "", "ready", good_token},
        {"signed out", "echo 'no oauth token' >&2; exit 1", "", "logged-out", nullptr},
        {"token but exit code 1", print_token + "; exit 1", "", "logged-out", nullptr},
        {"a warning on stdout", "echo 'warning: update available'; " + print_token, "",
         "logged-out", nullptr},
        {"warning on stderr only", "echo 'warning' >&2; " + print_token, "", "ready", good_token},
        {"signed out on PATH, signed in at home", "exit 1", print_token, "ready", good_token},
        {"a token padded past a few KB", print_token + "; printf '%5000s' ''", "", "logged-out",
         nullptr},
        {"prints without end", "while :; do echo " + std::string(good_token) + "; done", "",
         "logged-out", nullptr},
        {"asked about the configured host",
         "[ \"$*\" = 'auth token --hostname 127.0.0.1:9' ] && printf gho_argsWereExactly01234", "",
         "ready", "gho_argsWereExactly01234"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "bin" / "gh");
        fs::remove_all(dir / "home" / ".local");
        if (!c.on_path.empty())
            script(dir / "bin" / "gh", c.on_path);
        if (!c.in_home.empty())
            script(dir / "home" / ".local" / "bin" / "gh", c.in_home);
        GitHubApp app(nullptr);
        EXPECT_EQ(app.call("github_cli_status").value, ojson({{"status", c.status}}));
        const auto token = app.call("github_cli_token");
        EXPECT_EQ(token.ok, c.token != nullptr) << token.text;
        EXPECT_EQ(token.value, c.token != nullptr ? ojson(c.token) : ojson(c.status));
    }
}

TEST_F(FakeCli, AHungToolIsKilledAfterItsLimit) {
    // The script starts a child of its own that would keep the output pipe open.
    script(dir / "bin" / "gh", "sleep 300 & sleep 300");
    // Without the limit this would wait five minutes (and the test's time-out fail it).
    const auto got = gh_token("github.com", std::chrono::milliseconds(300));
    ASSERT_TRUE(std::holds_alternative<CliStatus>(got));
    EXPECT_EQ(std::get<CliStatus>(got), CliStatus::logged_out);
}

} // namespace
} // namespace brindlecote::test
