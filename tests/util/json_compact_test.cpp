/*
 * Holds the compact JSON writer to the output of dump() over a table of values, then to a
 * hand-built text for a value nested too deep to compare that way.
 */
#include <gtest/gtest.h>

#include "util/json_compact.hpp"

using namespace brindlecote;
using json = nlohmann::json;

// The text must be exactly what nlohmann's own dump() writes, for every kind of value.
TEST(JsonCompact, WritesWhatDumpWrites) {
    const char *cases[] = {
        "null",
        "true",
        "false",
        "0",
        "-9223372036854775808",
        "18446744073709551615",
        "1.0",
        "0.1",
        "-2.5e-300",
        "1e100",
        "123456789012345678901234567890",
        R"("")",
        R"("aspas \" barra \\ / fim")",
        R"("\u0001\b\f\n\r\t\u001f\u007f")",
        R"("ação 日本 😀")",
        "[]",
        "{}",
        "[[],{},[[]]]",
        R"({"b":1,"a":[true,null,"x"],"":{}})",
        R"([{"z":{"y":{"x":[1,2,{"w":"v"}]}}},3,"t"])",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        const json v = json::parse(text);
        EXPECT_EQ(compact_json(v), v.dump());
        // Text already in the string must stay in front, which shows that the writer appends and
        // does not overwrite.
        std::string before = "prefixo:";
        append_compact_json(before, v);
        EXPECT_EQ(before, "prefixo:" + v.dump());
    }
}

TEST(JsonCompact, DeepValuesDoNotUseTheCallStack) {
    constexpr int background = 100'000;
    json v = json::array();
    json *current = &v;
    for (int i = 0; i < background; ++i) {
        current->push_back(json::object({{"k", json::array()}}));
        // Each round puts {"k":[]} into the innermost array and steps into the new empty one, so
        // one round gives [{"k":[]}]. The pointer stays valid because no array receives a second
        // element.
        current = &(*current)[0]["k"];
    }
    const std::string text = compact_json(v, 16);
    // The expected text comes from loops because dump() recurses once per level, and this value
    // has two levels for each round.
    std::string expected;
    for (int i = 0; i < background; ++i)
        expected += "[{\"k\":";
    expected += "[]";
    for (int i = 0; i < background; ++i)
        expected += "}]";
    EXPECT_EQ(text, expected);
}
