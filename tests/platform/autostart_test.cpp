/*
 * Checks the desktop entry that starts the program at login: how its command line is quoted, how
 * the entry and its icons are written and removed, and where the entry goes by default. An
 * XdgAutostart gets its paths through the constructor, so the tests point it into a temporary
 * folder and read the results back. Only the default-path test changes the process environment,
 * and it puts back the variables it found.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/temp_dir.hpp"
#include "platform/linux/autostart.hpp"

namespace brindlecote {
namespace {

using test::TempDir;

// A file that cannot be opened reads as empty text, so a missing icon shows up as a failed
// comparison.
std::string read(const std::filesystem::path &p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Two layers of escaping add up. Inside quotes, a quote, dollar or backslash gets a backslash
// before it, and then every backslash is doubled as a desktop entry string requires: `$` becomes
// `\\$`, and one backslash becomes four. A percent sign is doubled without needing quotes, since a
// single one starts a field code. An empty argument must be written as `""` or it would vanish.
TEST(Autostart, ExecArgumentsAreQuotedAsTheFormatAsks) {
    const std::pair<const char *, const char *> cases[] = {
        {"/usr/bin/brindlecote", "/usr/bin/brindlecote"},
        {"--background", "--background"},
        {"/home/a b/brindlecote", "\"/home/a b/brindlecote\""},
        {"/opt/x\"y", "\"/opt/x\\\\\"y\""},
        {"/opt/$HOME", "\"/opt/\\\\$HOME\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%", "/opt/100%%"},
        {"", "\"\""},
    };
    for (auto [argument, expected] : cases) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(quote_exec(argument), expected);
    }
}

// Walks the whole cycle on one object: off, on, on again, off. The `autostart` and icon folders do
// not exist at the start, so enabling has to create them.
TEST(Autostart, EnableQueryDisable) {
    TempDir dir;
    const auto entry = dir.path / "autostart" / "dev.tarvokine.brindlecote.desktop";
    const auto icons = dir.path / "icons" / "hicolor";
    XdgAutostart autostart(entry, "/opt/Brindle Cote/brindlecote", {"--background"},
                           {{32, "small"}, {256, "large"}}, icons);
    EXPECT_FALSE(autostart.enabled());
    EXPECT_TRUE(autostart.disable()) << "switching off what is off is not an error";

    ASSERT_TRUE(autostart.enable());
    EXPECT_TRUE(autostart.enabled());
    const std::string text = read(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    // Each argument is quoted on its own: the path holds a space and needs it, the flag does not.
    EXPECT_NE(text.find("\nExec=\"/opt/Brindle Cote/brindlecote\" --background\n"),
              std::string::npos)
        << text;
    // The entry names the icon, and the icon theme folder has it under that name.
    EXPECT_NE(text.find("\nIcon=dev.tarvokine.brindlecote\n"), std::string::npos) << text;
    EXPECT_EQ(read(icons / "32x32" / "apps" / "dev.tarvokine.brindlecote.png"), "small");
    EXPECT_EQ(read(icons / "256x256" / "apps" / "dev.tarvokine.brindlecote.png"), "large");

    ASSERT_TRUE(autostart.enable()) << "switching on twice rewrites the entry";
    // Enabling again must replace the file, not append to it.
    EXPECT_EQ(read(entry), text);

    ASSERT_TRUE(autostart.disable());
    EXPECT_FALSE(autostart.enabled());
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST(Autostart, FailsWhenTheFolderCannotBeCreated) {
    TempDir dir;
    std::ofstream(dir.path / "a-file") << "x"; // a file where the folder should be
    XdgAutostart autostart(dir.path / "a-file" / "x.desktop", "/usr/bin/brindlecote",
                           {"--background"});
    auto r = autostart.enable();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "failed");
    EXPECT_FALSE(autostart.enabled());
}

TEST(Autostart, DefaultEntryFollowsXdgConfigHome) {
    const char *before = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because a later setenv may invalidate the pointer that getenv returned.
    const std::string stored = before != nullptr ? before : "";
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(XdgAutostart::default_entry(),
              std::filesystem::path("/tmp/cfg/autostart/dev.tarvokine.brindlecote.desktop"));
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to `.config` under HOME.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/u", 1);
    // EXPECT rather than ASSERT, so that a failure still reaches the lines that restore the
    // environment.
    EXPECT_EQ(XdgAutostart::default_entry(),
              std::filesystem::path("/home/u/.config/autostart/dev.tarvokine.brindlecote.desktop"));
    setenv("HOME", home.c_str(), 1);
    if (before != nullptr)
        setenv("XDG_CONFIG_HOME", stored.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace brindlecote
