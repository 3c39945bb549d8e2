// Many clients at once against one server: join races and a publish storm while the members
// and their invitations change.
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "cliente_http.hpp"
#include "empresa/store/banco.hpp"
#include "presentation/presentation.hpp"
#include "servidor_teste.hpp"

using namespace brindlecote::test;
using brindlecote::empresa::Papel;
using json = nlohmann::json;

namespace {

// Runs `n` calls of `f(i)` at once, released together.
template <class F> void ao_mesmo_tempo(int n, F f) {
    // Each thread spins here until the flag is set, so the calls overlap instead of following the
    // order in which the threads were created.
    std::atomic<bool> largada = false;
    std::vector<std::thread> ts;
    for (int i = 0; i < n; ++i)
        ts.emplace_back([&, i] {
            while (!largada)
                std::this_thread::yield();
            f(i);
        });
    // Set only after the last thread exists. The joins below mean that no call outlives this
    // function, so `f` may capture the caller's locals by reference and the caller may read the
    // results without a lock.
    largada = true;
    for (auto &t : ts)
        t.join();
}

// The `erro` field of a refused answer. Any status below 400 gives an empty string, so a success
// is counted under "200 " with its trailing space. An error answer whose body is not JSON makes
// the parse throw.
std::string codigo_erro(const RespostaHttp &r) {
    if (r.status < 400)
        return "";
    return json::parse(r.corpo).value("erro", "");
}

} // namespace

// A hundred different wrong codes arrive together. Which of them are refused as invalid depends on
// scheduling, so only the totals are compared: 30 tries reach the code check and the other 100 -
// 30 = 70 are turned away.
TEST(Concorrencia, WrongCodesAtOnceHitTheWindow) {
    ServidorDeTeste s;
    std::mutex m;
    std::map<std::string, int> contagem;
    ao_mesmo_tempo(100, [&](int i) {
        // "ZZZZ-" and four digits take 9 characters and the terminator; i = 7 gives ZZZZ-0007, so
        // no two requests share a code.
        char codigo[16];
        std::snprintf(codigo, sizeof codigo, "ZZZZ-%04d", i);
        auto r = pedir(s.porta, "POST", "/v1/entrar",
                       json{{"codigo", codigo}, {"nome", "X"}}.dump());
        // The request runs outside the lock; holding it during `pedir` would send the requests one
        // after another and end the race.
        std::lock_guard l(m);
        ++contagem[std::to_string(r.status) + " " + codigo_erro(r)];
    });
    EXPECT_EQ(contagem, (std::map<std::string, int>{{"400 invalido", 30}, {"429 tentativas", 70}}));
}

// Ten clients redeem the same code under different names. Exactly one may win, and the losers must
// be told that the code is used rather than get a server error.
TEST(Concorrencia, OneCodeRacedTenTimesMakesOneMember) {
    ServidorDeTeste s;
    const std::string codigo = s.convite({Papel::dev});
    std::mutex m;
    std::map<std::string, int> contagem;
    ao_mesmo_tempo(10, [&](int i) {
        auto r = pedir(s.porta, "POST", "/v1/entrar",
                       json{{"codigo", codigo}, {"nome", "N" + std::to_string(i)}}.dump());
        std::lock_guard l(m);
        ++contagem[std::to_string(r.status) + " " + codigo_erro(r)];
    });
    EXPECT_EQ(contagem, (std::map<std::string, int>{{"200 ", 1}, {"400 usado", 9}}));
    // The administrator made by the server fixture and the one winner; a join that was stored but
    // answered with an error would show up here.
    EXPECT_EQ(brindlecote::empresa::contar_membros_ativos(s.host).value(), 2u);
}

TEST(Concorrencia, PublishStorm) {
    ServidorDeTeste s;
    // 8 clients with 25 publications each make 200 accepted publications, spread over three
    // projects.
    constexpr int clientes = 8, por_cliente = 25;
    const char *projetos[] = {"alfa", "beta", "gama"};
    // Filled before any thread starts and only read afterwards, so the threads use it without a
    // lock.
    std::vector<brindlecote::empresa::MembroESessao> publicadores;
    for (int c = 0; c < clientes; ++c)
        publicadores.push_back(s.membro("Pub" + std::to_string(c), {Papel::dev}));
    const auto gerente = s.membro("Gil", {Papel::gerente});

    struct Publicada {
        std::string projeto;
        unsigned numero;
        std::string esperado; // the rebuilt file's compact text
    };
    // Guards `respondidas`; the other two shared values are atomic.
    std::mutex m;
    std::vector<Publicada> respondidas;
    std::atomic<int> recusadas = 0;
    std::atomic<bool> fim = false;

    // Meanwhile an administrator invites people, they join, their roles change, some leave.
    std::thread mudancas([&] {
        // Runs until the publishers are done. `i` also advances after a failed step, so names stay
        // distinct and the odd/even choices below keep alternating.
        for (int i = 0; !fim; ++i) {
            auto c = pedir(s.porta, "POST", "/v1/convites", R"({"papeis":["vendedor"]})", s.admin.token);
            if (c.status != 200)
                continue;
            const std::string codigo = json::parse(c.corpo)["codigo"];
            auto e = pedir(s.porta, "POST", "/v1/entrar",
                           json{{"codigo", codigo}, {"nome", "Entrou" + std::to_string(i)}}.dump());
            if (e.status != 200)
                continue;
            // Half of the new members are promoted and kept, the odd ones are promoted and then
            // removed.
            const std::string id = json::parse(e.corpo)["membro"]["id"];
            pedir(s.porta, "PATCH", "/v1/membros/" + id, R"({"papeis":["dev","gerente"]})", s.admin.token);
            if (i % 2)
                pedir(s.porta, "DELETE", "/v1/membros/" + id, std::nullopt, s.admin.token);
            // Publishers' roles change too, without taking away the right to publish.
            pedir(s.porta, "PATCH", "/v1/membros/" + publicadores[i % clientes].membro.id,
                  i % 2 ? R"({"papeis":["dev","vendedor"]})" : R"({"papeis":["dev"]})", s.admin.token);
        }
    });

    ao_mesmo_tempo(clientes, [&](int c) {
        for (int k = 0; k < por_cliente; ++k) {
            // Neighbouring clients start on different projects and then rotate: client 0 goes
            // alfa, beta, gama and client 1 goes beta, gama, alfa. Each project therefore gets
            // publications from several clients at once.
            const std::string projeto = projetos[(c + k) % 3];
            json arquivo = arquivo_de_teste("cliente " + std::to_string(c) + " envio " + std::to_string(k));
            // Every fifth sender also tries a refused publication: a file with a patch, or a
            // member who may not publish.
            if (k % 5 == 4) {
                // Changed on a copy, because the sound `arquivo` is still published below and
                // compared with the stored text.
                json errado = arquivo;
                errado["commits"][0]["files"][0]["patch"] = "diff";
                auto r1 = pedir(s.porta, "POST", "/v1/projetos/" + projeto,
                                json{{"nome", projeto}, {"arquivo", errado}}.dump(),
                                publicadores[c].token);
                auto r2 = pedir(s.porta, "POST", "/v1/projetos/" + projeto,
                                json{{"nome", projeto}, {"arquivo", arquivo}}.dump(), gerente.token);
                // Adds 0, 1 or 2. This happens at k = 4, 9, 14, 19 and 24, five times for each
                // client.
                recusadas += (r1.status == 400) + (r2.status == 403);
            }
            auto r = pedir(s.porta, "POST", "/v1/projetos/" + projeto,
                           json{{"nome", projeto}, {"arquivo", arquivo}}.dump(),
                           publicadores[c].token);
            // A failed assertion leaves only this client's lambda, not the test; the size check
            // after the join then fails too.
            ASSERT_EQ(r.status, 200) << r.corpo;
            std::lock_guard l(m);
            // The number comes from the answer and the text from running the same check locally,
            // so the database can be compared with both later.
            respondidas.push_back({projeto, json::parse(r.corpo)["numero"].get<unsigned>(),
                                   brindlecote::verificar_arquivo(arquivo)->dump()});
        }
    });
    // Set only after every publisher has returned, so members keep changing during the whole
    // storm. The join must come before the checks, as the thread uses locals of this test.
    fim = true;
    mudancas.join();

    // 8 clients, 5 rounds, 2 refusals: 80.
    EXPECT_EQ(recusadas, clientes * (por_cliente / 5) * 2);
    ASSERT_EQ(respondidas.size(), static_cast<std::size_t>(clientes * por_cliente));
    // A number handed out twice within a project fails the insert. Distinct numbers that start at
    // 1 and whose largest equals their count leave no gap: {1, 2, 4} has three entries but ends in
    // 4.
    std::map<std::string, std::set<unsigned>> numeros;
    for (const auto &p : respondidas)
        EXPECT_TRUE(numeros[p.projeto].insert(p.numero).second) << p.projeto << " " << p.numero;
    for (const auto &[projeto, ns] : numeros) {
        SCOPED_TRACE(projeto);
        EXPECT_EQ(*ns.begin(), 1u);
        EXPECT_EQ(*ns.rbegin(), ns.size());
    }
    // Every stored file is the rebuilt file its sender sent, and nothing else was stored.
    auto contar = brindlecote::empresa::Consulta::preparar(s.host, "SELECT count(*) FROM versoes");
    // Equal counts show that the refused publications left no row behind.
    EXPECT_EQ(brindlecote::empresa::primeira_coluna_numero(*contar).value(), respondidas.size());
    for (const auto &p : respondidas) {
        auto q = brindlecote::empresa::Consulta::preparar(
            s.host, "SELECT arquivo FROM versoes WHERE projeto_id = ?1 AND numero = ?2");
        // The project is looked up by the last segment of the path it was posted to.
        q->texto(1, p.projeto).inteiro(2, p.numero);
        EXPECT_EQ(brindlecote::empresa::primeira_coluna_texto(*q).value(), p.esperado);
    }
}
