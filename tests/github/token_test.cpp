/*
 * Drives token_save, token_load and token_clear through GitHubApp, with a MemoryStore standing
 * behind it. Each test builds its own store and hands the app its address, so the store is
 * declared first and outlives the app. Checks look both at the answer of a call and at the store's
 * "github" entry, which carries state from one call to the next within a test.
 */
#include <gtest/gtest.h>

#include "support.hpp"

namespace brindlecote::test {
namespace {

const std::string token20 = std::string(20, 'a');

TEST(TokenCommands, TokenFormTable) {
    MemoryStore store;
    GitHubApp app(&store);
    // The pairs sit on both sides of each limit: 19 and 256 characters are refused, 20 and 255
    // accepted. A hyphen passes, while a space, a dot, a non-ASCII letter or a trailing newline
    // does not. The non-ASCII literal is split because a hex escape would otherwise take the
    // following A to F as more digits.
    const std::pair<std::string, bool> cases[] = {
        {std::string(19, 'a'), false},
        {token20, true},
        {std::string(255, 'Z'), true},
        {std::string(256, 'Z'), false},
        {"ghp_0123456789-ABCDEFxyz", true},
        {"ghp_0123456789 ABCDEFxyz", false},
        {"ghp_0123456789.ABCDEFxyz", false},
        {"ghp_0123456789\xc3\xa9"
         "ABCDEFxy",
         false},
        {" " + token20, false},
        {token20 + " ", false},
        {token20 + "\n", false},
    };
    for (const auto &[token, stored] : cases) {
        SCOPED_TRACE("length " + std::to_string(token.size()) + ": " + token);
        // Without this, an entry saved by an earlier accepted case would make a refused one look
        // stored.
        store.entries.clear();
        const auto r = app.call("token_save", {{"token", token}, {"own", true}});
        EXPECT_EQ(r.ok, stored) << r.text;
        if (!stored) {
            EXPECT_EQ(r.text, R"("not a GitHub token")");
        }
        EXPECT_EQ(store.entries.contains("github"), stored);
    }
    // The arguments are the dispatcher's to refuse.
    EXPECT_FALSE(app.call("token_save", {{"token", token20}}).ok);
    // The first call lacks "own" and the second gives a number as the token; both must fail.
    EXPECT_FALSE(app.call("token_save", {{"token", 5}, {"own", true}}).ok);
}

// Both rounds share one store, so the second also shows that saving works after a clear.
TEST(TokenCommands, SaveLoadClearTwice) {
    MemoryStore store;
    GitHubApp app(&store);
    EXPECT_EQ(app.call("token_load").text, "null");
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own);
        const std::string token = own ? "github_pat_own0123456789" : "gho_device0123456789ab";
        ASSERT_TRUE(app.call("token_save", {{"token", token}, {"own", own}}).ok);
        // Compact JSON, members in ascending order.
        EXPECT_EQ(store.entries["github"], std::string(R"({"own":)") + (own ? "true" : "false") +
                                               R"(,"token":")" + token + "\"}");
        const auto loaded = app.call("token_load");
        EXPECT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.value, ojson({{"own", own}, {"token", token}}));
        EXPECT_EQ(app.call("token_clear").text, "null");
        EXPECT_EQ(app.call("token_load").text, "null");
        EXPECT_EQ(app.call("token_clear").text, "null"); // clearing again succeeds
        EXPECT_TRUE(store.entries.empty());
    }
}

// The failures set here stay set, so later steps run with the earlier ones still in force.
TEST(TokenCommands, DamagedEntriesAndStoreFailures) {
    MemoryStore store;
    GitHubApp app(&store);
    // A secret that is not JSON reads as no entry; a JSON value of another shape as it stands.
    store.entries["github"] = "not json {";
    EXPECT_EQ(app.call("token_load").text, "null");
    store.entries["github"] = "[1,2]";
    EXPECT_EQ(app.call("token_load").text, "[1,2]");
    // A store that refuses the write: its own text, never a silent success.
    store.fail_write = "The name org.freedesktop.secrets was not provided by any .service files";
    const auto saved = app.call("token_save", {{"token", token20}, {"own", false}});
    EXPECT_FALSE(saved.ok);
    // The answer's value must equal the store's message exactly, with nothing added around it.
    EXPECT_EQ(saved.value, *store.fail_write);
    // Reading and clearing never fail.
    store.fail_read = "no bus";
    store.fail_erase = "no bus";
    EXPECT_EQ(app.call("token_load").text, "null");
    EXPECT_EQ(app.call("token_clear").text, "null");
    // No store at all.
    GitHubApp none(nullptr);
    // With a null store only saving is refused; loading and clearing still answer null.
    EXPECT_FALSE(none.call("token_save", {{"token", token20}, {"own", false}}).ok);
    EXPECT_EQ(none.call("token_load").text, "null");
    EXPECT_EQ(none.call("token_clear").text, "null");
}

} // namespace
} // namespace brindlecote::test
