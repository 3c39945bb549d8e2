#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "config.hpp"
#include "presentation/presentation.hpp"
#include "util/json_read.hpp"

using namespace brindlecote;
using json = nlohmann::json;

namespace {

json fixture(const std::string &nome) {
    std::ifstream in(std::string(BRINDLECOTE_FIXTURES) + "/" + nome);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// A change to the sound fixture: set the value at a JSON pointer, or remove it.
struct Mudanca {
    const char *descricao;
    const char *ponteiro;
    const char *valor; // JSON text; nullptr removes the key
    bool aceito;
};

json aplicar(json base, const Mudanca &m) {
    const json::json_pointer p(m.ponteiro);
    if (m.valor)
        base[p] = json::parse(m.valor);
    else
        base[p.parent_pointer()].erase(p.back());
    return base;
}

} // namespace

TEST(Apresentacao, CheckRules) {
    const json base = fixture("apresentacao/minima.json");
    ASSERT_TRUE(apresentacao_valida(base));
    const Mudanca casos[] = {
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
    for (const Mudanca &m : casos) {
        SCOPED_TRACE(m.descricao);
        const json arquivo = aplicar(base, m);
        EXPECT_EQ(apresentacao_valida(arquivo), m.aceito);
        EXPECT_EQ(verificar_arquivo(arquivo).has_value(), m.aceito);
    }
    EXPECT_FALSE(apresentacao_valida(json::array()));
    EXPECT_FALSE(apresentacao_valida(json("x")));
}

TEST(Apresentacao, TheStudiosSoundModelIsPublishedUnchanged) {
    // The model as the page's analysis writes it, inside a file as the studio saves it.
    const json modelo = fixture("project-model/sound.json");
    const json arquivo{{"kind", "brindlecote-presentation"},
                       {"version", 1},
                       {"model", modelo},
                       {"edits",
                        {{"actors", json::object()},
                         {"steps", json::object()},
                         {"titles", json::object()},
                         {"hidden", json::array()}}},
                       {"commits", json::array()}};
    ASSERT_TRUE(apresentacao_valida(arquivo));
    EXPECT_EQ(verificar_arquivo(arquivo).value(), arquivo);
    json extra = arquivo;
    extra["model"]["notes"] = "x";
    EXPECT_FALSE(apresentacao_valida(extra));
}

TEST(Apresentacao, RebuildKeepsOnlyKnownParts) {
    const json base = fixture("apresentacao/minima.json");
    auto r = verificar_arquivo(base);
    ASSERT_TRUE(r);
    json esperado = json::parse(R"({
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
    esperado["model"] = base["model"];
    const std::string web = config::github_web;
    esperado["commits"][0]["url"] =
        web == "https://github.com" ? "https://github.com/acme/loja/commit/0123" : web;
    EXPECT_EQ(*r, esperado);
    // Taking the model over gives the same file as copying it.
    EXPECT_EQ(verificar_arquivo(json(base)), r);
    // Written compact with keys in byte order.
    EXPECT_EQ(r->dump().rfind(
                  R"({"commits":[{"author":{"avatarUrl":null,"login":"ana","name":"Ana"},)", 0),
              0u);
}

TEST(Apresentacao, RebuildOfMissingAndOddParts) {
    json base = fixture("apresentacao/minima.json");
    base.erase("edits");
    base.erase("commits");
    auto r = verificar_arquivo(base);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["edits"], json::parse(R"({"actors":{},"steps":{},"titles":{},"hidden":[]})"));
    EXPECT_EQ((*r)["commits"], json::array());

    base["edits"] = json::parse(R"({"actors":[1],"hidden":"x",
                                   "naming":{"parts":"plain","tools":"code","services":"fancy"}})");
    r = verificar_arquivo(base);
    EXPECT_EQ((*r)["edits"], json::parse(R"({"actors":{},"steps":{},"titles":{},"hidden":[]})"));
}

TEST(Apresentacao, CommitLimitsAndNormalising) {
    json base = fixture("apresentacao/minima.json");
    const json modelo = base["commits"][0];
    base["commits"] = json::array();
    for (int i = 0; i < 75; ++i) {
        json c = modelo;
        c["sha"] = std::to_string(i);
        base["commits"].push_back(c);
    }
    auto r = verificar_arquivo(base);
    ASSERT_TRUE(r);
    ASSERT_EQ((*r)["commits"].size(), 60u);
    EXPECT_EQ((*r)["commits"][59]["sha"], "59");

    struct Caso {
        const char *descricao;
        const char *ponteiro;
        const char *valor;
        const char *campo; // pointer into the rebuilt commit
        const char *esperado;
    };
    const std::string web = config::github_web;
    const Caso casos[] = {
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
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.descricao);
        json arquivo = fixture("apresentacao/minima.json");
        json &c = arquivo["commits"][0];
        if (k.valor) {
            c[json::json_pointer(k.ponteiro)] = json::parse(k.valor);
        } else {
            c["headline"] = std::string(299, 'a') + "çé";
        }
        auto rr = verificar_arquivo(arquivo);
        ASSERT_TRUE(rr);
        const json &obtido = (*rr)["commits"][0][json::json_pointer(k.campo)];
        if (k.esperado)
            EXPECT_EQ(obtido, json::parse(k.esperado));
        else
            EXPECT_EQ(obtido, std::string(299, 'a') + "ç");
    }

    // Commit addresses: only the service's own pages survive, cut to 300 characters.
    const std::string longo = web + "/" + std::string(400, 'x');
    const std::pair<std::string, std::string> enderecos[] = {
        {web + "/acme/loja", web + "/acme/loja"},
        {longo, longo.substr(0, 300)},
        {"https://elsewhere.example/acme", web},
        {web + "evil.example/x", web},
        {web, web},
        {"", web},
    };
    for (const auto &[url, esperado] : enderecos) {
        SCOPED_TRACE(url);
        json arquivo = fixture("apresentacao/minima.json");
        arquivo["commits"][0]["url"] = url;
        EXPECT_EQ(verificar_arquivo(arquivo).value()["commits"][0]["url"], esperado);
    }
    json sem_url = fixture("apresentacao/minima.json");
    sem_url["commits"][0].erase("url");
    EXPECT_EQ(verificar_arquivo(sem_url).value()["commits"][0]["url"], web);
}

TEST(Apresentacao, DeepNestingIsRefusedNotACrash) {
    // The parser's cap refuses a deep file; a deep value built in memory is walked safely.
    const std::string profundo = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(parse_json(profundo));
    json base = fixture("apresentacao/minima.json");
    json fundo = json::array();
    json *p = &fundo;
    for (int i = 0; i < 200; ++i)
        p = &(*p)[0];
    *p = json{{"token", "s"}};
    base["model"]["stats"]["fundo"] = fundo;
    EXPECT_FALSE(apresentacao_valida(base));
}
