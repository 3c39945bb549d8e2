// Who may call what: every route against every kind of caller, over the real server.
#include <gtest/gtest.h>

#include "http_client.hpp"
#include "test_server.hpp"

using namespace brindlecote::test;
using brindlecote::company::Papel;
using json = nlohmann::json;

// Runs each route once per kind of caller against one running server and compares a short text
// made of the status and, for errors, the code in the body. State built by earlier calls stays in
// the store, so a row must hold whatever earlier rows left there. The expected texts also fix the
// order of the checks: a caller without a valid session gets 401 even on routes where a valid
// session with the wrong role gets 403.
TEST(Access, RouteTokenRoleTable) {
    TestServer s;
    const auto gerente = s.member("Gil", {Papel::gerente});
    const auto dev = s.member("Dev", {Papel::dev});
    // Ada holds both roles, so the admin column shows what the pair admin and dev may do,
    // publishing included.
    const auto admin2 = s.member("Ada", {Papel::admin, Papel::dev});
    const auto removed = s.member("Rui", {Papel::admin});
    // Rui was an administrator and his token is kept after the removal, so the 401 in his column
    // shows that removal ends access whatever the role was.
    ASSERT_TRUE(brindlecote::company::remover_membro(s.host, removed.member.id));
    const json file = test_file("acesso");
    const std::string publication = json{{"nome", "Projeto"}, {"arquivo", file}}.dump();
    // Project p0 must exist before the table runs, because the row for its latest publication
    // expects 200.
    ASSERT_EQ(send_request(s.port, "POST", "/v1/projetos/p0", publication, s.admin.token).status,
              200);

    // The values index names, tokens and expected alike, so a new caller goes before caller_count
    // and at the same position in all three.
    enum Caller { no_token, unknown, removed_member, g, d, a, caller_count };
    const char *names[] = {"no token", "unknown token", "removed member",
                           "gerente",  "dev",           "admin"};
    const std::optional<std::string> tokens[] = {
        std::nullopt, std::string(64, 'f'), removed.token, gerente.token, dev.token, admin2.token};

    // Each route builds its own fresh target, so a success does not change the next call.
    struct Route {
        const char *description;
        // Called again for each caller, refused ones included, so one row can create six members
        // or invitations.
        std::function<std::pair<std::string, std::string>()> prepare; // method+path, body
        const char *expected[caller_count];
    };
    // The target is a vendedor, so changing or removing it cannot touch the rule that one
    // administrator must remain.
    auto target = [&] { return s.member("Alvo", {Papel::vendedor}).member.id; };
    auto invitation_id = [&] {
        s.invitation({Papel::dev});
        auto list = brindlecote::company::listar_convites(s.host).value();
        return list.back().id;
    };
    const char *session = "401 sessao";
    const Route routes[] = {
        {"GET /v1/eu",
         [] {
             return std::pair{std::string("GET /v1/eu"), std::string()};
         },
         {session, session, session, "200", "200", "200"}},
        {"GET /v1/membros",
         [] {
             return std::pair{std::string("GET /v1/membros"), std::string()};
         },
         {session, session, session, "403 papel", "403 papel", "200"}},
        {"PATCH /v1/membros/{id}",
         [&] {
             return std::pair{"PATCH /v1/membros/" + target(),
                              std::string(R"({"papeis":["dev"]})")};
         },
         {session, session, session, "403 papel", "403 papel", "204"}},
        {"DELETE /v1/membros/{id}",
         [&] {
             return std::pair{"DELETE /v1/membros/" + target(), std::string()};
         },
         {session, session, session, "403 papel", "403 papel", "204"}},
        {"GET /v1/convites",
         [] {
             return std::pair{std::string("GET /v1/convites"), std::string()};
         },
         {session, session, session, "403 papel", "403 papel", "200"}},
        {"POST /v1/convites",
         [] {
             return std::pair{std::string("POST /v1/convites"),
                              std::string(R"({"papeis":["dev"]})")};
         },
         {session, session, session, "403 papel", "403 papel", "200"}},
        {"DELETE /v1/convites/{id}",
         [&] {
             return std::pair{"DELETE /v1/convites/" + invitation_id(), std::string()};
         },
         {session, session, session, "403 papel", "403 papel", "204"}},
        {"GET /v1/projetos",
         [] {
             return std::pair{std::string("GET /v1/projetos"), std::string()};
         },
         {session, session, session, "200", "200", "200"}},
        {"POST /v1/projetos/{id}",
         [&] {
             // Both accepted callers publish to p1: dev creates it, then admin sends the same body
             // to the existing project, and each expects 200.
             return std::pair{std::string("POST /v1/projetos/p1"), publication};
         },
         {session, session, session, "403 papel", "200", "200"}},
        {"GET /v1/projetos/{id}/ultima",
         [] {
             return std::pair{std::string("GET /v1/projetos/p0/ultima"), std::string()};
         },
         {session, session, session, "200", "200", "200"}},
        {"POST /v1/entrar with an unknown code",
         [] {
             // The answer is the same in all six columns because joining needs no session; only
             // the code decides.
             return std::pair{std::string("POST /v1/entrar"),
                              std::string(R"({"codigo":"ZZZZ-ZZZZ","nome":"X"})")};
         },
         {"400 invalido", "400 invalido", "400 invalido", "400 invalido", "400 invalido",
          "400 invalido"}},
        {"unknown route",
         [] {
             // An unknown path gives 404 even without a token, so it is not hidden behind the 401.
             return std::pair{std::string("GET /v1/nada"), std::string()};
         },
         {"404 nao-encontrado", "404 nao-encontrado", "404 nao-encontrado", "404 nao-encontrado",
          "404 nao-encontrado", "404 nao-encontrado"}},
    };
    for (const Route &route : routes) {
        for (int caller = 0; caller < caller_count; ++caller) {
            SCOPED_TRACE(std::string(route.description) + " by " + names[caller]);
            const auto [line, body] = route.prepare();
            // Splits at the first space: "GET /v1/eu" gives the method "GET" and the path
            // "/v1/eu".
            const auto space = line.find(' ');
            auto r = send_request(
                s.port, line.substr(0, space), line.substr(space + 1),
                body.empty() ? std::nullopt : std::optional<std::string_view>(body),
                tokens[caller] ? std::optional<std::string_view>(*tokens[caller]) : std::nullopt);
            std::string got = std::to_string(r.status);
            // A refusal by role becomes "403 papel", while a success stays a bare number such as
            // "204", whose body is never parsed.
            if (r.status >= 400)
                got += " " + json::parse(r.body).at("erro").get<std::string>();
            EXPECT_EQ(got, route.expected[caller]);
            if (r.status >= 400) {
                // An error object carries the code under erro and no other field.
                EXPECT_EQ(json::parse(r.body).size(), 1u);
            }
        }
    }
}
