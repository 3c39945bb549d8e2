/*
 * Tests the rules for presentation files through two calls: apresentacao_valida, which gives a
 * verdict, and verificar_arquivo, which gives the rebuilt file or nothing. Most tests load a small
 * fixture, alter it in memory, and compare the verdict or the rebuilt parts with recorded values.
 * Checking is strict about the model and the top-level keys, while odd values in edits and many
 * commit fields are replaced by defaults in the rebuild. Expected commit addresses follow the
 * configured web address, so the tests hold under another setting too.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "config.hpp"
#include "presentation/presentation.hpp"
#include "util/json_read.hpp"

using namespace brindlecote;
using json = nlohmann::json;

namespace {

// Reads the whole file into memory before parsing. A missing file leaves the text empty, which
// json::parse rejects by throwing, so a wrong fixture name fails the test instead of yielding a
// null value.
json fixture(const std::string &name) {
    std::ifstream in(std::string(BRINDLECOTE_FIXTURES) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// A change to the sound fixture: set the value at a JSON pointer, or remove it.
struct Change {
    const char *description;
    const char *pointer;
    const char *val; // JSON text; nullptr removes the key
    bool accepted;
};

// Takes base by value, so each case starts again from the untouched fixture.
json apply(json base, const Change &m) {
    const json::json_pointer p(m.pointer);
    // Writing through a JSON pointer creates an absent object member, which is how "/extra" adds a
    // key. Removal goes through the parent and erases by key text, so a removing pointer must end
    // in an object member, not a list index.
    if (m.val)
        base[p] = json::parse(m.val);
    else
        base[p.parent_pointer()].erase(p.back());
    return base;
}

} // namespace

TEST(Presentation, CheckRules) {
    const json base = fixture("presentation/minimal.json");
    // The unchanged fixture must pass first; otherwise a refusal below would not show that the one
    // change caused it.
    ASSERT_TRUE(apresentacao_valida(base));
    // Values are JSON text so that the number type survives: 1.0 parses as a floating-point value
    // that compares equal to the integer 1, so refusing it takes a check of the type as well. The
    // last cases fix the rule for sensitive keys: text under such a key is refused at any depth
    // and in any letter case, while an object or number under the same key passes, unless the
    // object itself holds such text.
    const Change cases[] = {
        {"version written as 1.0", "/version", "1.0", false},
        {"version 2", "/version", "2", false},
        {"version as text", "/version", "\"1\"", false},
        {"other kind", "/kind", "\"brindlecote\"", false},
        {"extra top-level key", "/extra", "1", false},
        {"no edits", "/edits", nullptr, true},
        {"no commits", "/commits", nullptr, true},
        {"commits not a list", "/commits", "{}", false},
        {"no model", "/model", nullptr, false},
        {"extra model key", "/model/extra", "1", false},
        {"model version 1.0", "/model/version", "1.0", false},
        {"repo owner a number", "/model/repo/owner", "5", false},
        {"summary one-sided", "/model/summary", R"({"pt":"a"})", false},
        {"externals not a list", "/model/externals", "null", false},
        {"component without name", "/model/components/0/name", nullptr, false},
        {"flow step without text", "/model/flows/0/steps/0/text", nullptr, false},
        {"automatic null", "/model/automatic", "null", false},
        {"automatic with a sound flow", "/model/automatic", R"([])", true},
        {"automatic with a bad flow", "/model/automatic", R"([{"id":"x"}])", false},
        {"authored null", "/model/authored", "null", false},
        {"authored sound", "/model/authored",
         R"({"problems":[{"where":"a","message":{"pt":"p","en":"e"}}]})", true},
        {"authored problem without message", "/model/authored", R"({"problems":[{"where":"a"}]})",
         false},
        {"requirements not sound are kept", "/model/requirements", "7", true},
        {"patch text", "/commits/0/files/0/patch", "\"diff\"", false},
        {"patch missing", "/commits/0/files/0/patch", nullptr, true},
        {"commit without sha", "/commits/0/sha", nullptr, false},
        {"commit files not a list", "/commits/0/files", "{}", false},
        {"token text deep in the model", "/model/components/0/token", "\"ghp_x\"", false},
        {"Authorization text in edits", "/edits/titles/Authorization", "\"Bearer x\"", false},
        {"source_code text in a commit", "/commits/0/Source_Code", "\"int x;\"", false},
        {"token object", "/model/components/0/token", R"({"pt":"a","en":"b"})", true},
        {"capital Token number", "/model/components/0/Token", "5", true},
        {"token text inside a token object", "/model/components/0/token", R"({"access_token":"s"})",
         false},
        {"token text inside a list", "/model/stats/x", R"([[{"githubToken":"s"}]])", false},
    };
    for (const Change &m : cases) {
        SCOPED_TRACE(m.description);
        const json file = apply(base, m);
        // Both calls must agree on every case: a refused file gives no rebuilt value.
        EXPECT_EQ(apresentacao_valida(file), m.accepted);
        EXPECT_EQ(verificar_arquivo(file).has_value(), m.accepted);
    }
    // A top level that is not an object must give a refusal, not an exception.
    EXPECT_FALSE(apresentacao_valida(json::array()));
    EXPECT_FALSE(apresentacao_valida(json("x")));
}

TEST(Presentation, TheStudiosSoundModelIsPublishedUnchanged) {
    // The model as the page's analysis writes it, inside a file as the studio saves it.
    const json model = fixture("project-model/sound.json");
    // This file already has the exact shape the rebuild produces, with no optional naming and no
    // commits, so the comparison below can demand equality with the input.
    const json file{{"kind", "brindlecote-presentation"},
                    {"version", 1},
                    {"model", model},
                    {"edits",
                     {{"actors", json::object()},
                      {"steps", json::object()},
                      {"titles", json::object()},
                      {"hidden", json::array()}}},
                    {"commits", json::array()}};
    ASSERT_TRUE(apresentacao_valida(file));
    EXPECT_EQ(verificar_arquivo(file).value(), file);
    json extra = file;
    // Even inside a model that is otherwise sound, one unknown key is enough for refusal.
    extra["model"]["notes"] = "x";
    EXPECT_FALSE(apresentacao_valida(extra));
}

TEST(Presentation, RebuildKeepsOnlyKnownParts) {
    const json base = fixture("presentation/minimal.json");
    auto r = verificar_arquivo(base);
    ASSERT_TRUE(r);
    // The additions count is 2^64 - 1, the largest unsigned 64-bit value, which the JSON library
    // parses as an unsigned integer and a double could not hold exactly.
    json expected = json::parse(R"({
      "kind": "brindlecote-presentation", "version": 1,
      "edits": {"actors": {"cliente": {"pt": "Freguês"}}, "steps": {"compra:0": {}}, "titles": {},
                "hidden": ["x", "y"], "naming": {"parts": "plain", "tools": "code", "services": "plain"}},
      "commits": [{
        "sha": "0123456789012345678901234567890123456789", "headline": "Ajusta o caixa", "body": "",
        "author": {"name": "Ana", "login": "ana", "avatarUrl": null},
        "date": "2026-01-01T00:00:00Z", "parents": 1,
        "url": "",
        "stats": {"additions": 3, "deletions": 0, "total": 0},
        "files": [{"path": "caixa.ts", "previousPath": null, "status": "changed",
                   "additions": 18446744073709551615, "deletions": 2, "patch": null, "truncated": false}],
        "filesTruncated": false}]})");
    // The model is expected exactly as it came in; only the edits and commits are normalised.
    expected["model"] = base["model"];
    const std::string web = config::github_web;
    // The fixture's commit address survives only if it belongs to the configured web address;
    // under another setting the rebuild falls back to that setting.
    expected["commits"][0]["url"] =
        web == "https://github.com" ? "https://github.com/acme/loja/commit/0123" : web;
    EXPECT_EQ(*r, expected);
    // Taking the model over gives the same file as copying it.
    EXPECT_EQ(verificar_arquivo(json(base)), r);
    // Written compact with keys in byte order.
    EXPECT_EQ(r->dump().rfind(
                  R"({"commits":[{"author":{"avatarUrl":null,"login":"ana","name":"Ana"},)", 0),
              0u);
}

TEST(Presentation, RebuildOfMissingAndOddParts) {
    json base = fixture("presentation/minimal.json");
    base.erase("edits");
    base.erase("commits");
    auto r = verificar_arquivo(base);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["edits"], json::parse(R"({"actors":{},"steps":{},"titles":{},"hidden":[]})"));
    EXPECT_EQ((*r)["commits"], json::array());

    // Parts of the wrong type become empty ones, and absent parts are filled in. One unknown word,
    // "fancy", drops the whole naming object, although its other two values are accepted
    // elsewhere.
    base["edits"] = json::parse(R"({"actors":[1],"hidden":"x",
                                   "naming":{"parts":"plain","tools":"code","services":"fancy"}})");
    r = verificar_arquivo(base);
    EXPECT_EQ((*r)["edits"], json::parse(R"({"actors":{},"steps":{},"titles":{},"hidden":[]})"));
}

TEST(Presentation, CommitLimitsAndNormalising) {
    json base = fixture("presentation/minimal.json");
    const json model = base["commits"][0];
    base["commits"] = json::array();
    // Each copy gets its index as sha, so the result shows which ones were kept: of 75 commits the
    // first 60 remain, and the last of them is "59".
    for (int i = 0; i < 75; ++i) {
        json c = model;
        c["sha"] = std::to_string(i);
        base["commits"].push_back(c);
    }
    auto r = verificar_arquivo(base);
    ASSERT_TRUE(r);
    ASSERT_EQ((*r)["commits"].size(), 60u);
    EXPECT_EQ((*r)["commits"][59]["sha"], "59");

    struct Case {
        const char *description;
        const char *pointer;
        const char *val;
        const char *field; // pointer into the rebuilt commit
        // JSON text. A null val and a null expected go together and mark the headline case, whose
        // texts are built in the loop.
        const char *expected;
    };
    const std::string web = config::github_web;
    // The counts pin down rounding to the nearest whole number, with 2.5 going up to 3. Adding 0.5
    // and rounding down would fail twice: 0.49999999999999994 + 0.5 rounds to 1.0 in a double,
    // giving 1 instead of 0, and 4503599627370497 + 0.5 rounds to 4503599627370498. Negative
    // numbers and text count as 0.
    const Case cases[] = {
        {"login empty", "/author/login", "\"\"", "/author/login", "null"},
        {"login number", "/author/login", "7", "/author/login", "null"},
        {"author not an object", "/author", "\"Ana\"", "/author/name", "\"\""},
        {"headline cut in characters", "/headline", nullptr, "/headline", nullptr},
        {"filesTruncated true", "/filesTruncated", "true", "/filesTruncated", "true"},
        {"count 2.5", "/parents", "2.5", "/parents", "3"},
        {"count just under a half", "/parents", "0.49999999999999994", "/parents", "0"},
        {"count 2^52 + 1 as a double", "/parents", "4503599627370497.0", "/parents",
         "4503599627370497"},
        {"count -4", "/parents", "-4", "/parents", "0"},
        {"count as text", "/parents", "\"2\"", "/parents", "0"},
        {"status kept", "/files/0/status", "\"renamed\"", "/files/0/status", "\"renamed\""},
        {"non-object file dropped", "/files/0", "5", "/files", "[]"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.description);
        json file = fixture("presentation/minimal.json");
        json &c = file["commits"][0];
        if (k.val) {
            c[json::json_pointer(k.pointer)] = json::parse(k.val);
        } else {
            // This makes 301 characters in 303 bytes. Keeping 300 characters leaves the "ç" whole,
            // whereas a cut at 300 bytes would split it in half.
            c["headline"] = std::string(299, 'a') + "çé";
        }
        auto rr = verificar_arquivo(file);
        ASSERT_TRUE(rr);
        const json &obtained = (*rr)["commits"][0][json::json_pointer(k.field)];
        if (k.expected)
            EXPECT_EQ(obtained, json::parse(k.expected));
        else
            EXPECT_EQ(obtained, std::string(299, 'a') + "ç");
    }

    // Commit addresses: only the service's own pages survive, cut to 300 characters.
    const std::string long_url = web + "/" + std::string(400, 'x');
    // The fourth address starts with the web address but carries on without a slash, which makes
    // it a different host, so a plain prefix comparison would wrongly keep it. Refused and empty
    // addresses become the bare web address.
    const std::pair<std::string, std::string> addresses[] = {
        {web + "/acme/loja", web + "/acme/loja"},
        {long_url, long_url.substr(0, 300)},
        {"https://elsewhere.example/acme", web},
        {web + "evil.example/x", web},
        {web, web},
        {"", web},
    };
    for (const auto &[url, expected] : addresses) {
        SCOPED_TRACE(url);
        json file = fixture("presentation/minimal.json");
        file["commits"][0]["url"] = url;
        EXPECT_EQ(verificar_arquivo(file).value()["commits"][0]["url"], expected);
    }
    // An absent address gets the same fallback as an empty one.
    json without_url = fixture("presentation/minimal.json");
    without_url["commits"][0].erase("url");
    EXPECT_EQ(verificar_arquivo(without_url).value()["commits"][0]["url"], web);
}

TEST(Presentation, DeepNestingIsRefusedNotACrash) {
    // The parser's cap refuses a deep file; a deep value built in memory is walked safely.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(parse_json(deep));
    json base = fixture("presentation/minimal.json");
    json background = json::array();
    json *p = &background;
    // Indexing element 0 of an empty array adds a null there, and indexing a null turns it into an
    // array, so each step goes one level deeper and 200 arrays end up around the object. The
    // pointer stays valid because no array grows after its only element is taken.
    for (int i = 0; i < 200; ++i)
        p = &(*p)[0];
    *p = json{{"token", "s"}};
    // The assignment copies the nested value, so the innermost object has to be in place before
    // this.
    base["model"]["stats"]["background"] = background;
    EXPECT_FALSE(apresentacao_valida(base));
}
