// The running application's threads: an at-once command sent while a git command waits on its
// repository is answered at once, not after the git command, and waiting git commands hold
// none of the blocking pool's jobs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "app/application.hpp"
#include "common/temp_dir.hpp"
#include "platform/platform.hpp"

namespace brindlecote {
namespace {

namespace fs = std::filesystem;
using Answer = std::pair<bool, std::string>;

// The desktop with a folder dialog that always picks one folder.
struct OneFolderPlatform : Platform {
    fs::path folder;
    void mostrar_janela() override {}
    void quit(int) override {}
    Result<std::optional<fs::path>> pick_folder() override { return folder; }
    Result<std::optional<fs::path>> pick_save_path(std::string_view) override {
        return std::nullopt;
    }
    Result<void> open_address(std::string_view) override { return {}; }
};

// HOME and the XDG folders pointed at a temporary folder, and no system git configuration,
// for the test's lifetime.
struct IsolatedHome {
    test::TempDir home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    IsolatedHome() {
        for (const char *name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "GIT_CONFIG_NOSYSTEM"}) {
            const char *value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::setenv(name, std::string(name) == "GIT_CONFIG_NOSYSTEM" ? "1" : home.path.c_str(), 1);
        }
    }
    ~IsolatedHome() {
        for (const auto &[name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
};

// A git first on PATH that waits, whatever it is asked, until the test opens its gate, as a git
// held by its repository would, and then prints nothing and succeeds. For the test's lifetime.
class GatedGit {
  public:
    GatedGit() {
        m_gate = m_bin / "gate";
        EXPECT_EQ(::mkfifo(m_gate.c_str(), 0600), 0);
        const auto git = m_bin / "git";
        std::ofstream(git) << "#!/bin/sh\nexec cat '" << m_gate.string() << "' >/dev/null\n";
        fs::permissions(git, fs::perms::owner_all);
        const char *path = std::getenv("PATH");
        m_old_path = path ? path : "";
        ::setenv("PATH", (m_bin.path.string() + ":" + m_old_path).c_str(), 1);
    }
    ~GatedGit() {
        open_gate();
        ::setenv("PATH", m_old_path.c_str(), 1);
    }
    GatedGit(const GatedGit &) = delete;
    GatedGit &operator=(const GatedGit &) = delete;

    // Lets every waiting git end, and every later one end at once: the FIFO gets a writer (which
    // wakes the readers blocked in open), a regular empty file takes its name for the runs
    // still to come, and the writer closes (end of input for those reading).
    void open_gate() {
        if (m_open)
            return;
        m_open = true;
        const int writer = ::open(m_gate.c_str(), O_RDWR | O_CLOEXEC);
        std::ofstream(m_bin / "gate.file").flush();
        fs::rename(m_bin / "gate.file", m_gate);
        if (writer >= 0)
            ::close(writer);
    }

  private:
    test::TempDir m_bin;
    fs::path m_gate;
    std::string m_old_path;
    bool m_open = false;
};

// The running application with a folder picked, and a way to send it a page command. The gate
// opens before the application stops, which waits for its git runs.
struct RunningApp {
    GatedGit &git;
    IsolatedHome isolated;
    test::TempDir folder;
    OneFolderPlatform platform;
    std::optional<Application> application;
    nlohmann::json id;
    explicit RunningApp(GatedGit &gated) : git(gated) {
        platform.folder = folder.path;
        application.emplace(&platform);
        // Far beyond the test: only the gate ends a waiting git.
        application->app().git_time_limit = std::chrono::minutes(10);
        const auto picked = send("folder_pick", nlohmann::json::object()).get();
        EXPECT_TRUE(picked.first) << picked.second;
        id = nlohmann::json::parse(picked.second).value("id", nlohmann::json());
    }
    ~RunningApp() {
        git.open_gate();
        application.reset();
    }
    RunningApp(const RunningApp &) = delete;
    RunningApp &operator=(const RunningApp &) = delete;
    std::future<Answer> send(std::string name, nlohmann::json payload) {
        auto answer = std::make_shared<std::promise<Answer>>();
        auto future = answer->get_future();
        application->serve(Request{std::move(name), std::move(payload), {}},
                           [answer](bool ok, std::string body) {
                               answer->set_value({ok, std::move(body)});
                           });
        return future;
    }
};

TEST(CommandThread, AtOnceCommandsPassAWaitingGitCommand) {
    GatedGit git;
    RunningApp app(git);
    auto branches = app.send("git_branches", {{"id", app.id}});
    auto language = app.send("app_idioma", {{"lang", "en"}});
    EXPECT_EQ(language.get(), (Answer{true, "null"}));
    EXPECT_EQ(branches.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the at-once command waited for git";
    git.open_gate();
    EXPECT_EQ(branches.get(), (Answer{true, "[]"}));
}

// More waiting git commands than either pool has threads: the jobs of the blocking pool (the
// folder dialog, the folder walk, every company command) still run.
TEST(CommandThread, WaitingGitCommandsHoldNoOtherPoolJob) {
    GatedGit git;
    RunningApp app(git);
    std::vector<std::future<Answer>> waiting;
    for (int i = 0; i < 12; ++i)
        waiting.push_back(app.send("git_log", {{"id", app.id}, {"page", 1}}));
    auto pick = app.send("folder_pick", nlohmann::json::object());
    auto tree = app.send("folder_tree", {{"id", app.id}});
    // Generous: these are answered in a moment unless they queue behind git.
    ASSERT_EQ(pick.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(pick.get().first);
    ASSERT_EQ(tree.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(tree.get(), (Answer{true, "[[],false]"}));
    for (const auto &w : waiting)
        EXPECT_EQ(w.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    git.open_gate();
    for (auto &w : waiting)
        EXPECT_EQ(w.get(), (Answer{true, R"({"commits":[],"next":null})"}));
}

} // namespace
} // namespace brindlecote
