#include <gtest/gtest.h>

#include "util/json_compact.hpp"

using namespace brindlecote;
using json = nlohmann::json;

// The text must be exactly what nlohmann's own dump() writes, for every kind of value.
TEST(JsonCompacto, WritesWhatDumpWrites) {
    const char *casos[] = {
        "null", "true", "false", "0", "-9223372036854775808", "18446744073709551615",
        "1.0", "0.1", "-2.5e-300", "1e100", "123456789012345678901234567890",
        R"("")", R"("aspas \" barra \\ / fim")", R"("\u0001\b\f\n\r\t\u001f\u007f")",
        R"("ação 日本 😀")", "[]", "{}", "[[],{},[[]]]", R"({"b":1,"a":[true,null,"x"],"":{}})",
        R"([{"z":{"y":{"x":[1,2,{"w":"v"}]}}},3,"t"])",
    };
    for (const char *texto : casos) {
        SCOPED_TRACE(texto);
        const json v = json::parse(texto);
        EXPECT_EQ(compact_json(v), v.dump());
        std::string antes = "prefixo:";
        append_compact_json(antes, v);
        EXPECT_EQ(antes, "prefixo:" + v.dump());
    }
}

TEST(JsonCompacto, DeepValuesDoNotUseTheCallStack) {
    constexpr int fundo = 100'000;
    json v = json::array();
    json *atual = &v;
    for (int i = 0; i < fundo; ++i) {
        atual->push_back(json::object({{"k", json::array()}}));
        atual = &(*atual)[0]["k"];
    }
    const std::string texto = compact_json(v, 16);
    std::string esperado;
    for (int i = 0; i < fundo; ++i)
        esperado += "[{\"k\":";
    esperado += "[]";
    for (int i = 0; i < fundo; ++i)
        esperado += "}]";
    EXPECT_EQ(texto, esperado);
}
