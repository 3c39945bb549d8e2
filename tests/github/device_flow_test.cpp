#include <gtest/gtest.h>

#include "github/post_form.hpp"
#include "support.hpp"

namespace brindlecote::test {
namespace {

const char *const device_code = "fakedevicecode0001";

// The requests to the device flow's two endpoints that the fake received.
nlohmann::json device_requests(const FakeGitHub &fake) {
    auto out = nlohmann::json::array();
    for (const auto &r : fake.requests())
        if (r.value("path", "").starts_with("/login/"))
            out.push_back(r);
    return out;
}

TEST(DeviceFlow, BlankClientIdIsDisabledAndSendsNothing) {
    FakeGitHub fake;
    ASSERT_FALSE(fake.url().empty()) << "the fake did not start";
    for (const char *id : {"", "   ", " \t\n"}) {
        SCOPED_TRACE(std::string("client id '") + id + "'");
        GitHubApp app(nullptr, {fake.url(), id});
        EXPECT_EQ(app.call("github_config").text, R"({"enabled":false})");
        EXPECT_EQ(app.call("github_device_start").text, R"({"error":"login-disabled"})");
        EXPECT_EQ(app.call("github_device_poll", {{"deviceCode", "abcdefgh"}}).text,
                  R"({"error":"login-disabled"})");
    }
    EXPECT_EQ(device_requests(fake).size(), 0u);
    GitHubApp on(nullptr, {fake.url(), " id "});
    EXPECT_EQ(on.call("github_config").text, R"({"enabled":true})");
}

TEST(DeviceFlow, DeviceCodeForm) {
    FakeGitHub fake;
    ASSERT_FALSE(fake.url().empty());
    GitHubApp app(nullptr, {fake.url(), "Iv1.client"});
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
        // A sent code that the service does not know is its own answer, not ours.
        EXPECT_EQ(r.text, R"({"error":"incorrect_device_code"})");
        sent += valid ? 1 : 0;
    }
    EXPECT_EQ(device_requests(fake).size(), sent) << "an invalid code reached the service";
    // A missing or non-text argument is the dispatcher's refusal.
    EXPECT_FALSE(app.call("github_device_poll").ok);
    EXPECT_FALSE(app.call("github_device_poll", {{"deviceCode", 5}}).ok);
}

TEST(DeviceFlow, ExactFormBodiesThenTheServiceAnswersAsTheyStand) {
    FakeGitHub fake;
    ASSERT_FALSE(fake.url().empty());
    GitHubApp app(nullptr, {fake.url(), "  Iv1.a b&c  "});
    const auto start = app.call("github_device_start");
    ASSERT_TRUE(start.ok);
    EXPECT_EQ(start.value["device_code"], device_code);
    EXPECT_EQ(start.value["user_code"], "WDJB-MJHT");
    EXPECT_EQ(start.value["verification_uri"], fake.url() + "/login/device");

    // Pending, slow down, then the token: each answer passed on unchanged (as a JSON value).
    const char *expected[] = {R"({"error":"authorization_pending"})",
                              R"({"error":"slow_down","interval":6})",
                              R"({"access_token":"gho_fakeDeviceToken000000000000000001",)"
                              R"("token_type":"bearer","scope":"repo","expires_in":28800})"};
    for (const char *answer : expected) {
        const auto poll = app.call("github_device_poll", {{"deviceCode", device_code}});
        ASSERT_TRUE(poll.ok);
        EXPECT_EQ(nlohmann::json::parse(poll.text), nlohmann::json::parse(answer));
    }

    const auto sent = device_requests(fake);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0]["method"], "POST");
    EXPECT_EQ(sent[0]["path"], "/login/device/code");
    EXPECT_EQ(sent[0]["body"], "client_id=Iv1.a+b%26c&scope=repo");
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i]["path"], "/login/oauth/access_token");
        EXPECT_EQ(sent[i]["body"],
                  "client_id=Iv1.a+b%26c&device_code=fakedevicecode0001&grant_type=urn%3Aietf%"
                  "3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
    }
    for (const auto &r : sent) {
        EXPECT_EQ(r["headers"]["accept"], "application/json");
        EXPECT_EQ(r["headers"]["user-agent"], "brindlecote-desktop");
        EXPECT_EQ(r["headers"]["content-type"], "application/x-www-form-urlencoded");
        EXPECT_FALSE(r["headers"].contains("authorization"));
    }
}

TEST(DeviceFlow, FailuresAreUnavailableButAJsonErrorPassesThrough) {
    FakeGitHub fake;
    ASSERT_FALSE(fake.url().empty());
    GitHubApp app(nullptr, {fake.url(), "Iv1.client"});
    // An HTML page is no answer.
    fake.control("/__fake/switch", {{"answer", "html"}, {"path", "/login/"}, {"times", 1}});
    EXPECT_EQ(app.call("github_device_start").text, R"({"error":"unavailable"})");
    // A 400 with a JSON body is the service's answer.
    fake.control("/__fake/switch", {{"answer", 400}, {"path", "/login/"}, {"times", 1}});
    EXPECT_EQ(app.call("github_device_poll", {{"deviceCode", device_code}}).text,
              R"({"message":"switched to 400"})");
    // Nobody listening, a scheme other than http(s).
    GitHubApp closed(nullptr, {"http://127.0.0.1:9", "id"});
    EXPECT_EQ(closed.call("github_device_start").text, R"({"error":"unavailable"})");
    GitHubApp file(nullptr, {"file:///etc", "id"});
    EXPECT_EQ(file.call("github_device_start").text, R"({"error":"unavailable"})");
}

TEST(DeviceFlow, FormBodyEncoding) {
    EXPECT_EQ(form_body({}), "");
    EXPECT_EQ(form_body({{"a", "1"}, {"b c", "x=y&z"}, {"u", "\xc3\xa9~*"}}),
              "a=1&b+c=x%3Dy%26z&u=%C3%A9%7E*");
}

} // namespace
} // namespace brindlecote::test
