/*
 * Checks the commands whose names begin with "plugin:", which the shell answers without the
 * dispatcher's table. Requests enter through serve_request like any other; a fake platform records
 * the addresses it is told to open, and the reply is captured for comparison. Between them the
 * tests cover which addresses pass, how a platform failure travels back and what unknown names
 * get.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/dispatcher.hpp"
#include "config.hpp"
#include "platform/platform.hpp"

namespace brindlecote {
namespace {

// open_ones keeps the addresses that were opened. With fail_with set, open_address fails before
// recording anything.
struct FakePlatform : Platform {
    std::vector<std::string> open_ones;
    bool fail_with = false;
    void mostrar_janela() override {}
    void quit(int) override {}
    Result<std::optional<std::filesystem::path>> pick_folder() override { return std::nullopt; }
    Result<std::optional<std::filesystem::path>> pick_save_path(std::string_view) override {
        return std::nullopt;
    }
    Result<void> open_address(std::string_view e) override {
        if (fail_with)
            return fail("failed");
        open_ones.emplace_back(e);
        return {};
    }
};

struct Output {
    bool was_answered = false;
    bool ok = false;
    json value;
};

// The callback writes to out by reference, so out must outlive the call. Unlike a counting
// callback, it lets a later answer replace an earlier one unnoticed.
void serve(App &app, std::string name, json payload, Output &out) {
    serve_request(Call{Request{std::move(name), std::move(payload), {}},
                       Reply([&out](bool ok, std::string body) {
                           out = {true, ok, json::parse(body)};
                       }),
                       &app});
}

TEST(ShellCommands, OpenerOnlyHttpsAndMailto) {
    struct Case {
        json payload;
        bool ok;
        json value;
    };
    const Case cases[] = {
        {{{"url", "https://example.org/a?b=1"}}, true, nullptr},
        {{{"url", "mailto:eu@example.org"}}, true, nullptr},
        {{{"url", "http://example.org/"}}, false, "not allowed to open http://example.org/"},
        {{{"url", "file:///etc/passwd"}}, false, "not allowed to open file:///etc/passwd"},
        {{{"url", "javascript:alert(1)"}}, false, "not allowed to open javascript:alert(1)"},
        {{{"url", "https://"}}, false, "not allowed to open https://"},
        {json::object(), false,
         "invalid args `url` for command `plugin:opener|open_url`: command "
         "plugin:opener|open_url missing required key url"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.payload.dump());
        // Made anew for each case, so the count at the end belongs to this address alone.
        FakePlatform platform_ptr;
        App app;
        app.platform = &platform_ptr;
        Output s;
        serve(app, "plugin:opener|open_url", c.payload, s);
        ASSERT_TRUE(s.was_answered);
        EXPECT_EQ(s.ok, c.ok);
        EXPECT_EQ(s.value, c.value);
        // A refused address must not reach the platform at all; an error reply alone would not
        // prove that.
        EXPECT_EQ(platform_ptr.open_ones.size(), c.ok ? 1u : 0u);
    }
}

TEST(ShellCommands, ASystemFailureReachesThePage) {
    FakePlatform platform_ptr;
    // The address below is an allowed one, so the failure can come from the platform alone, and
    // its code must arrive unchanged as the refusal.
    platform_ptr.fail_with = true;
    App app;
    app.platform = &platform_ptr;
    Output s;
    serve(app, "plugin:opener|open_url", {{"url", "https://example.org"}}, s);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.value, "failed");
}

TEST(ShellCommands, VersionAndUnknowns) {
    // No platform is set: neither the version nor an unknown name needs one.
    App app;
    Output s;
    serve(app, "plugin:app|version", json::object(), s);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.value, config::version);
    // A command that is not offered, the bare prefix, and a real name with one capital letter.
    // They get the same text as unknown names without the prefix.
    for (const char *name : {"plugin:opener|open_path", "plugin:", "plugin:app|Version"}) {
        SCOPED_TRACE(name);
        Output d;
        serve(app, name, json::object(), d);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.value, std::string("Command ") + name + " not found");
    }
    // Shell commands never reach the dispatcher's table.
    EXPECT_EQ(find_command("plugin:opener|open_url"), nullptr);
}

} // namespace
} // namespace brindlecote
