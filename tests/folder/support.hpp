// Test support shared by the folder and git suites: temporary folders outside the checkout, a
// fake desktop, and a way to call a page command and read its answer with key order kept.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/command_call.hpp"
#include "common/temp_dir.hpp"
#include "folder/commands.hpp"
#include "folder/folders.hpp"
#include "ipc/dispatch.hpp"
#include "platform/platform.hpp"
#include "util/process.hpp"

namespace brindlecote::test {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

inline void write_file(const fs::path &file, std::string_view content) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The desktop with a folder dialog that answers what the test put in it.
class FakeDesktop : public Platform {
  public:
    std::optional<fs::path> choice;
    std::optional<std::string> dialog_error; // what the dialog fails with, when set
    int dialogs = 0;
    void mostrar_janela() override {}
    void quit(int) override {}
    Result<std::optional<fs::path>> pick_folder() override {
        ++dialogs;
        if (dialog_error)
            return fail(*dialog_error);
        return choice;
    }
    Result<std::optional<fs::path>> pick_save_path(std::string_view) override {
        return std::nullopt;
    }
    Result<void> open_address(std::string_view) override { return {}; }
};

// The application as the commands see it, with its own data folder and registry, and the
// command-table rows under test (the folder commands, and whatever a suite adds).
struct TestApp {
    TempDir data_home;
    Folders folders;
    FakeDesktop desktop;
    boost::asio::io_context runtime;
    App app;
    std::vector<std::span<const Command>> tables = {folder_commands};
    TestApp() {
        app.data_dir = data_home.path / "data";
        app.folders = &folders;
        app.platform = &desktop;
        app.runtime = &runtime;
    }

    // Sends one command through the dispatcher's rules over the rows under test and waits for
    // its answer (task commands run on the test's runtime, their blocking part inline).
    Answer call(std::string name, nlohmann::json payload = nlohmann::json::object()) {
        for (const auto table : tables)
            if (find_in(table, name) != nullptr)
                return call_command(table, app, runtime, std::move(name), std::move(payload));
        ADD_FAILURE() << "no command " << name;
        return {};
    }

    // Registers `folder` as the dialog's choice and answers its id.
    std::uint64_t pick(const fs::path &folder) {
        desktop.choice = folder;
        auto r = call("folder_pick");
        EXPECT_TRUE(r.ok) << r.text;
        return r.value.value("id", std::uint64_t{0});
    }
};

// Runs a program for a fixture and fails the test when it does not exit 0.
inline std::string run_checked(const std::vector<std::string> &argv) {
    auto r = run_process(argv);
    EXPECT_TRUE(r.has_value()) << argv[0];
    if (!r)
        return {};
    EXPECT_EQ(r->status, 0) << argv.back() << ": " << r->error;
    return r->out;
}

// HOME and XDG_CONFIG_HOME pointed at an empty temporary folder for the whole test, so that
// neither our walker nor git reads the user's own configuration.
struct IsolatedConfig {
    TempDir home;
    std::string old_home, old_xdg;
    bool had_home, had_xdg;
    IsolatedConfig() {
        const char *h = std::getenv("HOME");
        const char *x = std::getenv("XDG_CONFIG_HOME");
        had_home = h != nullptr;
        had_xdg = x != nullptr;
        old_home = h ? h : "";
        old_xdg = x ? x : "";
        fs::create_directories(home / "config");
        ::setenv("HOME", home.path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    }
    ~IsolatedConfig() {
        had_home ? ::setenv("HOME", old_home.c_str(), 1) : ::unsetenv("HOME");
        had_xdg ? ::setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("GIT_CONFIG_NOSYSTEM");
    }
};

} // namespace brindlecote::test
