/*
 * Checks that the text helpers treat UTF-8 by whole characters, and that the strict JSON parser
 * refuses a key repeated within one object.
 */
#include <gtest/gtest.h>

#include "common/failure_code.hpp"
#include "util/json_strict.hpp"
#include "util/utf8.hpp"

using namespace brindlecote;

TEST(Utf8Text, CuttingCountsCharactersNotBytes) {
    struct Case {
        const char *entry;
        std::size_t n;
        const char *out;
    };
    const Case cases[] = {
        {"abc", 2, "ab"}, {"abc", 5, "abc"},     {"", 3, ""},    {"ação", 2, "aç"},
        {"ação", 0, ""},  {"日本語", 2, "日本"}, {"😀x", 1, "😀"}, // four bytes, one character
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.entry);
        // The marker must survive in front of the result, which shows that the cut text is
        // appended.
        std::string out = ">";
        primeiros_caracteres(out, k.entry, k.n);
        EXPECT_EQ(out, std::string(">") + k.out);
    }
    // Five characters take ten bytes here: 1 + 2 + 2 + 1 + 4.
    EXPECT_EQ(count_chars("ação😀"), 5u);
}

TEST(Utf8Text, Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The refused rows cover a lead byte with nothing after it, an overlong form, a surrogate, a
    // value above U+10FFFF, a stray continuation byte and a sequence cut short.
    const Case cases[] = {
        {"plain", true},     {"ação", true},          {"\xF0\x9F\x98\x80", true},  {"\xC3", false},
        {"\xC0\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\x80", false},
        {"\xE2\x82", false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.bytes);
        EXPECT_EQ(utf8_valid(k.bytes), k.valid);
    }
}

TEST(Utf8Text, TrimmingUnicodeWhiteSpace) {
    EXPECT_EQ(trim_spaces(" \t\n a b \r"), "a b");
    // These spaces take two or three bytes each, so trimming has to remove whole characters at
    // both ends.
    EXPECT_EQ(trim_spaces("\u00A0\u3000nome\u2029"), "nome");
    EXPECT_EQ(trim_spaces("   "), "");
    EXPECT_EQ(trim_spaces("ção"), "ção");
    EXPECT_EQ(trim_spaces("\u200Bx"), "\u200Bx"); // zero-width space is not white space
}

TEST(JsonStrict, RefusesARepeatedKeyAtAnyDepth) {
    struct Case {
        const char *text;
        const char *status_code; // empty: accepted
    };
    // The first row repeats "d", but in two separate objects, so it is accepted.
    const Case cases[] = {
        {R"({"a":1,"b":{"c":[{"d":1},{"d":2}]}})", ""},
        {R"({"a":1,"a":1})", "duplicate-key"},
        {R"([{"x":{"y":1,"y":2}}])", "duplicate-key"},
        {R"({"a":1,)", "invalid"},
        {R"({"a":1} x)", "invalid"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        auto r = parse_json_unique_keys(k.text);
        if (*k.status_code) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().code, k.status_code);
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(*r, nlohmann::json::parse(k.text));
        }
    }
    // The brackets balance here, so depth is the only reason left to refuse the text.
    EXPECT_EQ(
        test::failure_code(parse_json_unique_keys(std::string(300, '[') + std::string(300, ']'))),
        "too-deep");
}
