#include <gtest/gtest.h>

#include "github/post_form.hpp"
#include "support.hpp"

namespace brindlecote::test {
namespace {

GitHubSettings fake_settings(const FakeDevice &fake, std::string client_id) {
    return {fake.url(), std::move(client_id)};
}

// How many requests the fake has received so far.
std::size_t requests_seen(const FakeDevice &fake) {
    const auto list = post_form(fake.url() + "/_requests", {});
    return list.is_array() ? list.size() : 9999;
}

TEST(DeviceFlow, BlankClientIdIsDisabledAndSendsNothing) {
    FakeDevice fake;
    ASSERT_FALSE(fake.url().empty()) << "the fake did not start";
    for (const char *id : {"", "   ", " \t\n"}) {
        SCOPED_TRACE(std::string("client id '") + id + "'");
        GitHubApp app(nullptr, fake_settings(fake, id));
        EXPECT_EQ(app.call("github_config").text, R"({"enabled":false})");
        EXPECT_EQ(app.call("github_device_start").text, R"({"error":"login-disabled"})");
        EXPECT_EQ(app.call("github_device_poll", {{"deviceCode", "abcdefgh"}}).text,
                  R"({"error":"login-disabled"})");
    }
    EXPECT_EQ(requests_seen(fake), 0u);
    GitHubApp on(nullptr, fake_settings(fake, " id "));
    EXPECT_EQ(on.call("github_config").text, R"({"enabled":true})");
}

TEST(DeviceFlow, DeviceCodeForm) {
    FakeDevice fake;
    ASSERT_FALSE(fake.url().empty());
    GitHubApp app(nullptr, fake_settings(fake, "Iv1.client"));
    const std::pair<std::string, bool> cases[] = {
        {"abcdefg", false},             // 7
        {"abcdefgh", true},             // 8
        {std::string(128, 'x'), true},  // 128
        {std::string(129, 'x'), false}, // 129
        {"AZaz09-_", true},
        {"abcd efgh", false},
        {"abcd.efgh", false},
        {"abcdefg\xc3\xa9", false},
        {"", false},
    };
    std::size_t sent = 0;
    for (const auto &[code, valid] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(device_code_form(code), valid);
        const auto r = app.call("github_device_poll", {{"deviceCode", code}});
        EXPECT_TRUE(r.ok);
        if (valid) {
            ++sent;
            EXPECT_FALSE(r.value.contains("error") && r.value["error"] == "incorrect_device_code");
        } else {
            EXPECT_EQ(r.text, R"({"error":"incorrect_device_code"})");
        }
    }
    EXPECT_EQ(requests_seen(fake), sent) << "an invalid code reached the service";
    // A missing or non-text argument is the dispatcher's refusal.
    EXPECT_FALSE(app.call("github_device_poll").ok);
    EXPECT_FALSE(app.call("github_device_poll", {{"deviceCode", 5}}).ok);
}

TEST(DeviceFlow, ExactFormBodiesThenTheServiceAnswersAsTheyStand) {
    FakeDevice fake;
    ASSERT_FALSE(fake.url().empty());
    GitHubApp app(nullptr, fake_settings(fake, "  Iv1.a b&c  "));
    const auto start = app.call("github_device_start");
    ASSERT_TRUE(start.ok);
    EXPECT_EQ(start.value["device_code"], "dc_0123456789abcdef");
    EXPECT_EQ(start.value["user_code"], "WDJB-MJHT");
    const auto &sent = start.value["_request"];
    EXPECT_EQ(sent["method"], "POST");
    EXPECT_EQ(sent["path"], "/login/device/code");
    EXPECT_EQ(sent["body"], "client_id=Iv1.a+b%26c&scope=repo");
    EXPECT_EQ(sent["accept"], "application/json");
    EXPECT_EQ(sent["userAgent"], "brindlecote-desktop");
    EXPECT_EQ(sent["contentType"], "application/x-www-form-urlencoded");

    // Pending, slow down, then the token: each answer passed on unchanged.
    const char *expected[] = {R"("error":"authorization_pending")",
                              R"("error":"slow_down","interval":10)",
                              R"("access_token":"gho_fakeTokenFromTheDeviceFlow01")"};
    for (const char *part : expected) {
        const auto poll = app.call("github_device_poll", {{"deviceCode", "dc_0123456789abcdef"}});
        ASSERT_TRUE(poll.ok);
        EXPECT_NE(poll.text.find(part), std::string::npos) << poll.text;
        EXPECT_EQ(poll.value["_request"]["path"], "/login/oauth/access_token");
        EXPECT_EQ(poll.value["_request"]["body"],
                  "client_id=Iv1.a+b%26c&device_code=dc_0123456789abcdef&grant_type=urn%3Aietf%"
                  "3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
    }
}

TEST(DeviceFlow, FailuresAreUnavailableButAJsonErrorPassesThrough) {
    FakeDevice fake;
    ASSERT_FALSE(fake.url().empty());
    // An HTML error page is no answer.
    GitHubApp html(nullptr, fake_settings(fake, "html"));
    EXPECT_EQ(html.call("github_device_start").text, R"({"error":"unavailable"})");
    // A 400 with a JSON body is the service's answer.
    GitHubApp bad(nullptr, fake_settings(fake, "bad"));
    EXPECT_EQ(bad.call("github_device_poll", {{"deviceCode", "abcdefgh"}}).text,
              R"({"error":"unsupported_grant_type","error_description":"bad grant"})");
    // Nobody listening, a scheme other than http(s), a redirect (never followed).
    GitHubApp closed(nullptr, {"http://127.0.0.1:9", "id"});
    EXPECT_EQ(closed.call("github_device_start").text, R"({"error":"unavailable"})");
    GitHubApp file(nullptr, {"file:///etc", "id"});
    EXPECT_EQ(file.call("github_device_start").text, R"({"error":"unavailable"})");
    EXPECT_EQ(post_form(fake.url() + "/redirect", {{"client_id", "id"}}),
              nlohmann::json({{"error", "unavailable"}}));
}

TEST(DeviceFlow, FormBodyEncoding) {
    EXPECT_EQ(form_body({}), "");
    EXPECT_EQ(form_body({{"a", "1"}, {"b c", "x=y&z"}, {"u", "\xc3\xa9~*"}}),
              "a=1&b+c=x%3Dy%26z&u=%C3%A9%7E*");
}

} // namespace
} // namespace brindlecote::test
