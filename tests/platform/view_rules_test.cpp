/*
 * Runs three string-based window rules over tables of literal inputs, without opening a window:
 * where a navigation goes, whether a page may issue a command, and whether an address may be
 * opened outside. The first rule has three outcomes, the other two a plain yes or no. Rows share
 * no state, so their order is free and a new case is one more row.
 */
#include <gtest/gtest.h>

#include "platform/linux/view_rules.hpp"
#include "platform/platform.hpp"

namespace brindlecote {
namespace {

TEST(ViewRules, OnlyTheOwnOriginNavigatesHttpsAndMailtoGoOut) {
    const std::pair<const char *, Navigation> cases[] = {
        {"brindlecote://localhost/studio", Navigation::allow},
        {"brindlecote://localhost/", Navigation::allow},
        {"brindlecote://localhost", Navigation::allow},
        {"brindlecote://localhost/studio?x=1#y", Navigation::allow},
        {"brindlecote://localhost.evil/studio", Navigation::refuse},
        {"brindlecote://localhost:8080/", Navigation::refuse},
        {"brindlecote://localhost@evil/", Navigation::refuse},
        {"brindlecote://other/", Navigation::refuse},
        {"https://github.com/x/y", Navigation::open_outside},
        {"mailto:someone@example.com", Navigation::open_outside},
        {"http://example.com/", Navigation::refuse},
        {"file:///etc/passwd", Navigation::refuse},
        {"data:text/html,<script>1</script>", Navigation::refuse},
        {"javascript:alert(1)", Navigation::refuse},
        {"about:blank", Navigation::refuse},
        {"https://", Navigation::refuse},
        {"", Navigation::refuse},
    };
    for (auto [uri, expected] : cases) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(decide_navigation(uri), expected);
    }
}

TEST(ViewRules, CommandsOnlyFromTheMainViewOnItsOwnOrigin) {
    struct Case {
        bool main;
        const char *view_uri;
        // An empty origin leaves the decision to view_uri, whereas the literal "null" is refused.
        const char *origin;
        bool accepted;
    };
    // Row three differs from row one only in `main`, row four only in `view_uri`, and the last
    // three only in `origin`, so each condition is shown to refuse by itself.
    const Case cases[] = {
        {true, "brindlecote://localhost/studio", "brindlecote://localhost", true},
        {true, "brindlecote://localhost/studio", "", true},
        {false, "brindlecote://localhost/studio", "brindlecote://localhost", false},
        {true, "https://evil.example/", "brindlecote://localhost", false},
        {true, "", "", false},
        // A document without an origin of its own (a sandboxed frame) or of another origin.
        {true, "brindlecote://localhost/studio", "null", false},
        {true, "brindlecote://localhost/studio", "https://evil.example", false},
        {true, "brindlecote://localhost/studio", "brindlecote://localhost.evil", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.view_uri) + " / " + c.origin);
        EXPECT_EQ(command_allowed(c.main, c.view_uri, c.origin), c.accepted);
    }
}

TEST(ViewRules, OpenerTakesOnlyHttpsAndMailto) {
    // Matching is exact: an upper-case scheme or a leading space is refused, and so is a scheme
    // with nothing after it.
    const std::pair<const char *, bool> cases[] = {
        {"https://github.com/", true},
        {"mailto:a@b.c", true},
        {"http://github.com/", false},
        {"file:///etc/passwd", false},
        {"HTTPS://github.com/", false},
        {"https://", false},
        {"mailto:", false},
        {"javascript:alert(1)", false},
        {" https://x", false},
        {"", false},
    };
    for (auto [address, allowed] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(address_allowed(address), allowed);
    }
}

} // namespace
} // namespace brindlecote
