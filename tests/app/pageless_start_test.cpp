// A build whose configuration cannot be made (a page table with no entry document) ends with
// the configuration's exit code, 101, also where no display exists: the configuration comes
// before GTK, which would end the process otherwise without a display, and before the
// single-instance guard, which would leave its socket behind in the runtime folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/temp_dir.hpp"
#include "util/process.hpp"

namespace brindlecote {
namespace {

namespace fs = std::filesystem;

TEST(DesktopStart, BrokenConfigurationEndsWith101WithoutADisplay) {
    test::TempDir root;
    const auto run = root / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(root / "home");
    ProcessOptions options;
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                         "XDG_CACHE_HOME"};
    options.set_env = {{"XDG_RUNTIME_DIR", run.string()}, {"HOME", (root / "home").string()}};
    options.time_limit = std::chrono::seconds(60);
    const auto r = run_process({BRINDLECOTE_PAGELESS_DESKTOP}, options);
    ASSERT_TRUE(r.has_value()) << r.error().code << " " << r.error().detail;
    EXPECT_EQ(r->status, 101) << r->error;
    EXPECT_NE(r->error.find("creating the configuration failed"), std::string::npos) << r->error;
    EXPECT_TRUE(fs::is_empty(run)) << "the single-instance guard ran before the configuration";
}

} // namespace
} // namespace brindlecote
