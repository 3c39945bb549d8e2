// Who may call what: every route against every kind of caller, over the real server.
#include <gtest/gtest.h>

#include "cliente_http.hpp"
#include "servidor_teste.hpp"

using namespace brindlecote::test;
using brindlecote::empresa::Papel;
using json = nlohmann::json;

// Expected answers show the order of the checks: an unknown route is 404 for everyone, then a
// missing or dead session gives 401, then a lacking role gives 403, and only then does the route
// do its work.
TEST(Acesso, RouteTokenRoleTable) {
    ServidorDeTeste s;
    const auto gerente = s.membro("Gil", {Papel::gerente});
    const auto dev = s.membro("Dev", {Papel::dev});
    const auto admin2 = s.membro("Ada", {Papel::admin, Papel::dev});
    // Made as an admin and then removed, so the token was once valid and the role would have been
    // enough. A 401 can then only come from the removal.
    const auto removido = s.membro("Rui", {Papel::admin});
    ASSERT_TRUE(brindlecote::empresa::remover_membro(s.host, removido.membro.id));
    const json arquivo = arquivo_de_teste("acesso");
    const std::string publicacao = json{{"nome", "Projeto"}, {"arquivo", arquivo}}.dump();
    // p0 must have a version before the table runs, or reading its latest one could not answer
    // 200.
    ASSERT_EQ(pedir(s.porta, "POST", "/v1/projetos/p0", publicacao, s.admin.token).status, 200);

    // The values index nomes, tokens and esperado, so all four lists must keep the same order.
    // quem_total comes last and therefore equals the number of callers, 6.
    enum Quem { sem_token, desconhecido, removida, g, d, a, quem_total };
    const char *nomes[] = {"no token", "unknown token", "removed member", "gerente", "dev", "admin"};
    // The unknown token has the 64 characters of a real one, so it is refused for belonging to
    // nobody and not for its length.
    const std::optional<std::string> tokens[] = {std::nullopt, std::string(64, 'f'), removido.token,
                                                 gerente.token, dev.token, admin2.token};

    // Each route builds its own fresh target, so a success does not change the next call.
    struct Rota {
        const char *descricao;
        // Runs once for each caller, not once for each route. Method and path are joined by one
        // space, and an empty body means that none is sent.
        std::function<std::pair<std::string, std::string>()> preparar; // method+path, body
        const char *esperado[quem_total];
    };
    auto alvo = [&] { return s.membro("Alvo", {Papel::vendedor}).membro.id; };
    // The id comes from the last entry of the listing, not from the creation call. That entry must
    // still be open to revocation, or the admin's DELETE would not give 204.
    auto convite_id = [&] {
        s.convite({Papel::dev});
        auto lista = brindlecote::empresa::listar_convites(s.host).value();
        return lista.back().id;
    };
    const char *sessao = "401 sessao";
    // Columns follow the enum: the first three callers have no live session, the last three differ
    // only in role. Publishing is the one row where dev and gerente part ways.
    const Rota rotas[] = {
        {"GET /v1/eu", [] { return std::pair{std::string("GET /v1/eu"), std::string()}; },
         {sessao, sessao, sessao, "200", "200", "200"}},
        {"GET /v1/membros", [] { return std::pair{std::string("GET /v1/membros"), std::string()}; },
         {sessao, sessao, sessao, "403 papel", "403 papel", "200"}},
        {"PATCH /v1/membros/{id}",
         [&] { return std::pair{"PATCH /v1/membros/" + alvo(), std::string(R"({"papeis":["dev"]})")}; },
         {sessao, sessao, sessao, "403 papel", "403 papel", "204"}},
        {"DELETE /v1/membros/{id}", [&] { return std::pair{"DELETE /v1/membros/" + alvo(), std::string()}; },
         {sessao, sessao, sessao, "403 papel", "403 papel", "204"}},
        {"GET /v1/convites", [] { return std::pair{std::string("GET /v1/convites"), std::string()}; },
         {sessao, sessao, sessao, "403 papel", "403 papel", "200"}},
        {"POST /v1/convites",
         [] { return std::pair{std::string("POST /v1/convites"), std::string(R"({"papeis":["dev"]})")}; },
         {sessao, sessao, sessao, "403 papel", "403 papel", "200"}},
        {"DELETE /v1/convites/{id}",
         [&] { return std::pair{"DELETE /v1/convites/" + convite_id(), std::string()}; },
         {sessao, sessao, sessao, "403 papel", "403 papel", "204"}},
        {"GET /v1/projetos", [] { return std::pair{std::string("GET /v1/projetos"), std::string()}; },
         {sessao, sessao, sessao, "200", "200", "200"}},
        {"POST /v1/projetos/{id}",
         [&] { return std::pair{std::string("POST /v1/projetos/p1"), publicacao}; },
         {sessao, sessao, sessao, "403 papel", "200", "200"}},
        {"GET /v1/projetos/{id}/ultima",
         [] { return std::pair{std::string("GET /v1/projetos/p0/ultima"), std::string()}; },
         {sessao, sessao, sessao, "200", "200", "200"}},
        {"POST /v1/entrar with an unknown code",
         [] {
             // Joining needs no session, so all six callers get the same answer. These six failed
             // redemptions stay below the thirty after which the join window answers 429.
             return std::pair{std::string("POST /v1/entrar"),
                              std::string(R"({"codigo":"ZZZZ-ZZZZ","nome":"X"})")};
         },
         {"400 invalido", "400 invalido", "400 invalido", "400 invalido", "400 invalido", "400 invalido"}},
        {"unknown route", [] { return std::pair{std::string("GET /v1/nada"), std::string()}; },
         {"404 nao-encontrado", "404 nao-encontrado", "404 nao-encontrado", "404 nao-encontrado",
          "404 nao-encontrado", "404 nao-encontrado"}},
    };
    for (const Rota &rota : rotas) {
        for (int quem = 0; quem < quem_total; ++quem) {
            SCOPED_TRACE(std::string(rota.descricao) + " by " + nomes[quem]);
            const auto [linha, corpo] = rota.preparar();
            // Only the first space splits the line: "GET /v1/eu" gives GET and /v1/eu.
            const auto espaco = linha.find(' ');
            auto r = pedir(s.porta, linha.substr(0, espaco), linha.substr(espaco + 1),
                           corpo.empty() ? std::nullopt : std::optional<std::string_view>(corpo),
                           tokens[quem] ? std::optional<std::string_view>(*tokens[quem]) : std::nullopt);
            // Successes are compared by status alone and errors by status plus code, as in "403
            // papel". The body is parsed for errors only, because a 204 has none.
            std::string obtido = std::to_string(r.status);
            if (r.status >= 400)
                obtido += " " + json::parse(r.corpo).at("erro").get<std::string>();
            EXPECT_EQ(obtido, rota.esperado[quem]);
            // An error body must hold the erro key and nothing beside it.
            if (r.status >= 400) {
                EXPECT_EQ(json::parse(r.corpo).size(), 1u);
            }
        }
    }
}
