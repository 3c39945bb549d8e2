#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/temp_dir.hpp"
#include "fake_server.hpp"
#include "update/install.hpp"

namespace brindlecote {
namespace {

using namespace std::chrono_literals;

// release.tar holds a small "brindlecote" and "brindlecote-desktop.so"; both signatures were
// made with Debian's minisign by the key in release.pub (its secret half thrown away), naming
// version 0.4.3 and 0.4.1 in their trusted comments.
std::string fixture(const std::string &name) {
    std::ifstream in(std::filesystem::path(UPDATE_FIXTURES) / "release" / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string read_file(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string description(const std::string &version, const std::string &url,
                        const std::string &signature) {
    return nlohmann::json{
        {"version", version},
        {"notes", "notes"},
        {"pub_date", "2026-12-01T00:00:00Z"},
        {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}}
        .dump();
}

// An installed program in a folder of its own, a fake update server, and the updater's settings
// pointing at it with short limits.
struct Installed {
    test::TempDir dir;
    test::FakeServer server;
    UpdateSettings settings;
    int restarts = 0;

    Installed() {
        std::ofstream(dir.path / "brindlecote") << "old program";
        std::ofstream(dir.path / "brindlecote-desktop.so") << "old module";
        settings.endpoint = server.address("/downloads/latest.json");
        settings.public_key = fixture("release.pub");
        settings.running_version = "0.4.2";
        settings.platform = "linux-x86_64";
        settings.package.total = 3s;
        settings.package.stall = 1s;
    }

    void offer(const std::string &version, const std::string &signature,
               const std::string &package) {
        server.routes["/downloads/latest.json"] = {
            200, description(version, server.address("/brindlecote.tar"), signature)};
        server.routes["/brindlecote.tar"] = {200, package};
    }

    Result<bool> run() {
        return update_and_restart(settings, dir.path, [this]() -> Result<void> {
            ++restarts;
            return {};
        });
    }

    [[nodiscard]] bool untouched() const {
        return read_file(dir.path / "brindlecote") == "old program" &&
               read_file(dir.path / "brindlecote-desktop.so") == "old module" &&
               std::distance(std::filesystem::directory_iterator(dir.path),
                             std::filesystem::directory_iterator()) == 2;
    }
};

TEST(Update, NewerSignedReleaseReplacesBothFilesAndRestarts) {
    Installed p;
    p.offer("0.4.3", fixture("release-0.4.3.minisig"), fixture("release.tar"));
    auto r = p.run();
    ASSERT_TRUE(r) << r.error().code;
    EXPECT_EQ(p.restarts, 1);
    EXPECT_EQ(read_file(p.dir.path / "brindlecote"), "#!/bin/sh\necho new program\n");
    EXPECT_EQ(read_file(p.dir.path / "brindlecote-desktop.so"), "new desktop module\n");
    const auto mode = std::filesystem::status(p.dir.path / "brindlecote").permissions();
    EXPECT_NE(mode & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(p.dir.path),
                            std::filesystem::directory_iterator()),
              2)
        << "no temporary file left";
}

TEST(Update, NothingNewerAnswersFalseWithoutDownloading) {
    for (const std::string version : {"0.4.2", "0.4.1", "0.4.2-rc.1", "not a version"}) {
        SCOPED_TRACE(version);
        Installed p;
        p.offer(version, fixture("release-0.4.3.minisig"), fixture("release.tar"));
        auto r = p.run();
        ASSERT_TRUE(r) << r.error().code;
        EXPECT_FALSE(*r);
        EXPECT_EQ(p.server.requests(), 1) << "only the release description";
        EXPECT_TRUE(p.untouched());
        EXPECT_EQ(p.restarts, 0);
    }
}

// Every failure answers a text, replaces nothing and does not restart.
TEST(Update, FailuresReplaceNothing) {
    std::string tampered = fixture("release.tar");
    tampered[600] ^= 1;
    struct Case {
        std::string name;
        std::function<void(Installed &)> arrange;
        std::string text; // the start of the answer
    };
    const std::vector<Case> cases{
        {"package not found",
         [](Installed &p) {
             p.offer("0.4.3", fixture("release-0.4.3.minisig"), "");
             p.server.routes["/brindlecote.tar"] = {404, "gone"};
         },
         "Download request failed with status: 404"},
        {"no release description", [](Installed &p) { p.server.routes.clear(); },
         "Could not fetch a valid release JSON from the remote"},
        {"release description not JSON",
         [](Installed &p) {
             p.server.routes["/downloads/latest.json"] = {200, "<html>"};
         },
         "Could not fetch a valid release JSON from the remote"},
        {"no url for this platform",
         [](Installed &p) {
             p.server.routes["/downloads/latest.json"] = {
                 200, R"({"version":"0.4.3","platforms":{"linux-x86_64":{"signature":"x"}}})"};
         },
         "the `url` field was not set on the updater response"},
        {"bad signature",
         [&tampered](Installed &p) {
             p.offer("0.4.3", fixture("release-0.4.3.minisig"), tampered);
         },
         "the package's signature does not match"},
        {"wrong key",
         [](Installed &p) {
             p.offer("0.4.3", fixture("release-0.4.3.minisig"), fixture("release.tar"));
             std::ifstream in(std::filesystem::path(UPDATE_FIXTURES) / "other.pub");
             std::ostringstream key;
             key << in.rdbuf();
             p.settings.public_key = key.str();
         },
         "the package was signed with a different key"},
        // A genuine older package, offered again under a newer version.
        {"replayed older version",
         [](Installed &p) {
             p.offer("0.4.3", fixture("release-0.4.1.minisig"), fixture("release.tar"));
         },
         "the package is signed as version 0.4.1"},
        {"too large",
         [](Installed &p) {
             p.offer("0.4.3", fixture("release-0.4.3.minisig"), fixture("release.tar"));
             p.settings.package.max_bytes = 4096;
         },
         "the download is larger than 4096 bytes"},
        {"slow server",
         [](Installed &p) {
             p.offer("0.4.3", fixture("release-0.4.3.minisig"), fixture("release.tar"));
             p.server.routes["/brindlecote.tar"].stall = true;
         },
         "the update server did not answer in time"},
        {"plain http to another host",
         [](Installed &p) {
             p.server.routes["/downloads/latest.json"] = {
                 200, description("0.4.3", "http://example.invalid/b.tar",
                                  fixture("release-0.4.3.minisig"))};
         },
         "the update address is not https"},
        {"folder gone",
         [](Installed &p) {
             p.offer("0.4.3", fixture("release-0.4.3.minisig"), fixture("release.tar"));
         },
         "cannot install the update: the program's folder is not writable"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Installed p;
        c.arrange(p);
        auto folder = p.dir.path;
        if (c.name == "folder gone")
            folder /= "missing";
        auto r = update_and_restart(p.settings, folder, [&p]() -> Result<void> {
            ++p.restarts;
            return {};
        });
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().code.starts_with(c.text)) << r.error().code;
        EXPECT_TRUE(p.untouched());
        EXPECT_EQ(p.restarts, 0);
    }
}

TEST(Update, PackageMustHoldExactlyTheTwoFiles) {
    const std::string good = fixture("release.tar");
    ASSERT_TRUE(unpack_package(good));
    std::string renamed = good;
    renamed[0] = 'X'; // "Xrindlecote": a member the program does not have
    std::string cut = good.substr(0, 512 + 10);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"empty", ""}, {"unknown member", renamed}, {"cut short", cut}, {"not tar", "hello"}};
    for (const auto &[name, archive] : cases) {
        SCOPED_TRACE(name);
        auto r = unpack_package(archive);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, "the update package is damaged");
    }
}

TEST(Update, AddressRule) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"https://brindlecote.tarvokine.dev/downloads/latest.json", true},
        {"http://127.0.0.1:8080/downloads/latest.json", true},
        {"http://brindlecote.tarvokine.dev/downloads/latest.json", false},
        {"http://127.0.0.1.example.com/x", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"http://127.0.0.1:1@brindlecote.tarvokine.dev/latest.json", false},
        {"http://127.0.0.1@brindlecote.tarvokine.dev/latest.json", false},
        {"http://user:secret@127.0.0.1:8080/latest.json", false},
        {"https://user@brindlecote.tarvokine.dev/latest.json", false},
        {"http://127.0.0.1/latest.json#@brindlecote.tarvokine.dev", true},
        {"HTTP://127.0.0.1/latest.json", true},
        {"http://[::1]:8080/latest.json", false},
        {"http://localhost/latest.json", false},
        {"ftp://127.0.0.1/latest.json", false},
        {"http://127.0.0.1", true},
    };
    for (const auto &[address, allowed] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(update_address_allowed(address), allowed);
    }
    EXPECT_EQ(update_endpoint("https://h.example/"), "https://h.example/downloads/latest.json");
}

} // namespace
} // namespace brindlecote
