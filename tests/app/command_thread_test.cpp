// The running application's command thread: an at-once command sent while a git command waits
// on its repository is answered at once, not after the git command.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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
#include "util/process.hpp"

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

void git(const fs::path &folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"git", "-C", folder.string(), "-c", "user.name=Ana", "-c",
                               "user.email=ana@example.com"});
    const auto r = run_process(args);
    ASSERT_TRUE(r && r->status == 0) << args[5];
}

TEST(CommandThread, AtOnceCommandsPassAWaitingGitCommand) {
    IsolatedHome isolated;
    // A repository whose packed refs are a FIFO: every git run on it waits until killed.
    test::TempDir repo;
    git(repo.path, {"init", "-q", "--template="});
    git(repo.path, {"commit", "-q", "--allow-empty", "-m", "um"});
    git(repo.path, {"pack-refs", "--all"});
    fs::remove(repo.path / ".git" / "packed-refs");
    ASSERT_EQ(::mkfifo((repo.path / ".git" / "packed-refs").c_str(), 0600), 0);

    OneFolderPlatform platform;
    platform.folder = repo.path;
    Application application(&platform);
    application.app().git_time_limit = std::chrono::seconds(5);
    const auto send = [&application](std::string name, nlohmann::json payload) {
        auto answer = std::make_shared<std::promise<Answer>>();
        auto future = answer->get_future();
        application.serve(Request{std::move(name), std::move(payload), {}},
                          [answer](bool ok, std::string body) {
                              answer->set_value({ok, std::move(body)});
                          });
        return future;
    };
    const auto picked = send("folder_pick", nlohmann::json::object()).get();
    ASSERT_TRUE(picked.first) << picked.second;
    const auto id = nlohmann::json::parse(picked.second)["id"];

    auto branches = send("git_branches", {{"id", id}});
    auto language = send("app_idioma", {{"lang", "en"}});
    EXPECT_EQ(language.get(), (Answer{true, "null"}));
    EXPECT_EQ(branches.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the at-once command waited for git";
    EXPECT_EQ(branches.get(), (Answer{false, "\"failed\""}));
}

} // namespace
} // namespace brindlecote
