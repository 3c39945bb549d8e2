/*
 * Checks which requests the local server lets in, by handing hand-written requests to decide()
 * with no socket involved. The tests follow a browser's path: the first address carries the token,
 * the redirect trades it for a cookie, and later requests are admitted by that cookie, commands
 * needing the right origin too. One test compares verdicts alone, the other what a redirect
 * carries. Each builds its own Access, so they share no state.
 */
#include <gtest/gtest.h>

#include "access.hpp"

namespace brindlecote::test {
namespace {

TEST(Access, TokenHostOriginAndCookie) {
    const Access a("abc123", 4100);
    // The port is part of the cookie's name because browsers don't separate cookies by port: a
    // server on 4101 would otherwise share this one's cookie.
    const std::string cookie = "brindlecote_4100=abc123";
    const std::string origin = "http://127.0.0.1:4100";
    struct Case {
        const char *name;
        // Filled by position: method, target, Host, Origin, Cookie, Sec-Fetch-Site. An empty
        // string stands for an absent header.
        AccessRequest request;
        Decision::Kind expected;
    };
    // Most refusals differ from an accepted row in one or two fields, so a failure points at the
    // rule that broke. For example, abc124 and abc12 catch a comparison that stops early or
    // accepts a prefix.
    const Case cases[] = {
        {"first navigation",
         {"GET", "/studio?token=abc123", "127.0.0.1:4100", "", "", ""},
         Decision::redirect},
        {"wrong token",
         {"GET", "/studio?token=abc124", "127.0.0.1:4100", "", "", ""},
         Decision::refuse},
        {"token prefix",
         {"GET", "/studio?token=abc12", "127.0.0.1:4100", "", "", ""},
         Decision::refuse},
        {"no token, no cookie", {"GET", "/studio", "127.0.0.1:4100", "", "", ""}, Decision::refuse},
        {"file with cookie",
         {"GET", "/assets/a.js", "127.0.0.1:4100", "", cookie, ""},
         Decision::serve},
        {"cookie among others",
         {"GET", "/", "127.0.0.1:4100", "", "x=1; brindlecote_4100=abc123; y=2", ""},
         Decision::serve},
        {"cookie of another port",
         {"GET", "/", "127.0.0.1:4100", "", "brindlecote_4101=abc123", ""},
         Decision::refuse},
        {"other host name", {"GET", "/", "localhost:4100", "", cookie, ""}, Decision::refuse},
        {"rebinding host", {"GET", "/", "evil.example:4100", "", cookie, ""}, Decision::refuse},
        {"command",
         {"POST", "/ipc/app_idioma", "127.0.0.1:4100", origin, cookie, "same-origin"},
         Decision::serve},
        {"command without origin",
         {"POST", "/ipc/app_idioma", "127.0.0.1:4100", "", cookie, ""},
         Decision::refuse},
        {"command from another port",
         {"POST", "/ipc/app_idioma", "127.0.0.1:4100", "http://127.0.0.1:4101", cookie,
          "same-site"},
         Decision::refuse},
        {"command from null origin",
         {"POST", "/ipc/app_idioma", "127.0.0.1:4100", "null", cookie, ""},
         Decision::refuse},
        {"command claiming same origin cross-site",
         {"POST", "/ipc/app_idioma", "127.0.0.1:4100", origin, cookie, "cross-site"},
         Decision::refuse},
        // The stored GitHub token is read only by the page of our own origin.
        {"token_load",
         {"POST", "/ipc/token_load", "127.0.0.1:4100", origin, cookie, "same-origin"},
         Decision::serve},
        {"token_load from another port",
         {"POST", "/ipc/token_load", "127.0.0.1:4100", "http://127.0.0.1:4101", cookie,
          "same-site"},
         Decision::refuse},
        {"token_load from null origin",
         {"POST", "/ipc/token_load", "127.0.0.1:4100", "null", cookie, ""},
         Decision::refuse},
        {"command without cookie",
         {"POST", "/ipc/app_idioma", "127.0.0.1:4100", origin, "", "same-origin"},
         Decision::refuse},
        {"command token in query",
         {"POST", "/ipc/app_idioma?token=abc123", "127.0.0.1:4100", origin, "", ""},
         Decision::refuse},
        {"preflight",
         {"OPTIONS", "/ipc/app_idioma", "127.0.0.1:4100", origin, cookie, ""},
         Decision::refuse},
        {"GET on the channel",
         {"GET", "/ipc/app_idioma", "127.0.0.1:4100", origin, cookie, ""},
         Decision::refuse},
        {"POST to a file",
         {"POST", "/studio", "127.0.0.1:4100", origin, cookie, ""},
         Decision::refuse},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a.decide(c.request).kind, c.expected);
    }
}

TEST(Access, FirstNavigationTakesTheTokenOutOfTheAddress) {
    const Access a("abc123", 4100);
    // Only the token parameter goes: x=1 and y=2 keep their order, and a query left empty loses
    // its question mark too.
    const std::pair<const char *, const char *> cases[] = {
        {"/studio?token=abc123", "/studio"},
        {"/studio?x=1&token=abc123&y=2", "/studio?x=1&y=2"},
        {"/?token=abc123", "/"},
    };
    for (auto [target, local] : cases) {
        SCOPED_TRACE(target);
        const Decision d = a.decide({"GET", target, "127.0.0.1:4100", "", "", ""});
        // Stops the test here on another verdict, since the address and cookie below matter only
        // for a redirect.
        ASSERT_EQ(d.kind, Decision::redirect);
        EXPECT_EQ(d.local, local);
        // Compared whole, so losing an attribute fails: Path=/ makes the cookie reach /assets and
        // /ipc, HttpOnly hides it from page scripts, and SameSite=Strict withholds it from
        // cross-site requests.
        EXPECT_EQ(d.set_cookie, "brindlecote_4100=abc123; Path=/; HttpOnly; SameSite=Strict");
    }
}

} // namespace
} // namespace brindlecote::test
