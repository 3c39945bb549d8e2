// The page's mcp_* commands, through the dispatcher as the page reaches them.
#include <gtest/gtest.h>

#include "auxiliar.hpp"
#include "app/dispatcher.hpp"
#include "mcp/app.hpp"

namespace brindlecote {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

struct Saida {
    bool ok = false;
    json valor;
};

Saida chamar(App &app, std::string nome, json args = json::object()) {
    Saida s;
    bool respondida = false;
    serve_request(Call{Request{std::move(nome), std::move(args), {}},
                           Reply([&](bool ok, std::string corpo) {
                               respondida = true;
                               s = {ok, json::parse(corpo)};
                           }),
                           &app});
    EXPECT_TRUE(respondida);
    return s;
}

Saida ok(json v) { return {true, std::move(v)}; }
Saida recusa(json v) { return {false, std::move(v)}; }

void esperar(const Saida &obtida, const Saida &esperada) {
    EXPECT_EQ(obtida.ok, esperada.ok) << obtida.valor.dump();
    EXPECT_EQ(obtida.valor, esperada.valor);
}

class ComandosMcp : public ::testing::Test {
  protected:
    ComandosMcp() {
        app.data_dir = dados.path / "dev.tarvokine.brindlecote";
        app.mcp = &memoria;
        troca = app.data_dir / "mcp";
    }
    // A request file as the server writes it.
    std::string pedido(std::string id, std::uint64_t criado, std::uint64_t janela = 15'000,
                       std::string situacao = "pendente", json args = json::object()) {
        if (id.size() < 32)
            id = std::string(32 - id.size(), '0') + id;
        test::escrever(troca / "pedidos" / (id + ".json"),
                        json{{"acao", "ir_para"},
                             {"args", std::move(args)},
                             {"criadoEm", criado},
                             {"expiraEm", criado + janela},
                             {"id", id},
                             {"situacao", situacao}}
                            .dump());
        return id;
    }
    json ler_pedido(const std::string &id) {
        return test::ler_json(troca / "pedidos" / (id + ".json"));
    }
    TempDir dados;
    mcp::MemoriaPedidos memoria;
    App app;
    fs::path troca;
};

TEST_F(ComandosMcp, LigarEDesligar) {
    const std::pair<json, Saida> casos[] = {
        {json{{"on", true}, {"until", nullptr}}, recusa("invalid")},
        {json{{"on", true}}, recusa("invalid")},
        {json{{"on", true}, {"until", "2025-03-01"}}, recusa("invalid")},
        {json{{"on", false}}, ok(nullptr)}, // nothing to delete is no error
        {json{{"on", "sim"}},
         recusa("invalid args `on` for command `mcp_set`: invalid type: string \"sim\", "
                "expected a boolean")},
    };
    for (const auto &[args, esperado] : casos) {
        SCOPED_TRACE(args.dump());
        esperar(chamar(app, "mcp_set", args), esperado);
        EXPECT_FALSE(fs::exists(troca / "ligado.json"));
    }

    // On: the date is stored exactly as sent, in private folders and files.
    esperar(chamar(app, "mcp_set", {{"on", true}, {"until", "2999-01-01T00:00Z"}}), ok(nullptr));
    EXPECT_EQ(test::ler(troca / "ligado.json"), R"({"ate":"2999-01-01T00:00Z"})");
    EXPECT_EQ(fs::status(troca).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(troca / "projetos").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(troca / "ligado.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(chamar(app, "mcp_status").valor["ligado"], true);

    // Off: snapshots and the switch go, the log, requests and proposals stay.
    esperar(chamar(app, "mcp_publish", {{"name", "a"}, {"snapshot", {{"projeto", "a"}}}}),
            ok(true));
    test::escrever(troca / "registro.jsonl", "{}\n");
    test::escrever(troca / "pedidos" / "x.json", "{}");
    test::escrever(troca / "propostas" / "x.json", "{}");
    esperar(chamar(app, "mcp_set", {{"on", false}, {"until", nullptr}}), ok(nullptr));
    EXPECT_FALSE(fs::exists(troca / "projetos"));
    EXPECT_FALSE(fs::exists(troca / "ligado.json"));
    EXPECT_TRUE(fs::exists(troca / "registro.jsonl"));
    EXPECT_TRUE(fs::exists(troca / "pedidos" / "x.json"));
    EXPECT_TRUE(fs::exists(troca / "propostas" / "x.json"));
    EXPECT_EQ(chamar(app, "mcp_status").valor["ligado"], false);

    // A date in the past is accepted: the integration is simply off at once.
    esperar(chamar(app, "mcp_set", {{"on", true}, {"until", "2001-01-01T00:00:00Z"}}),
            ok(nullptr));
    EXPECT_EQ(chamar(app, "mcp_status").valor["ligado"], false);
}

TEST_F(ComandosMcp, SemPastaDeDados) {
    app.data_dir.clear();
    esperar(chamar(app, "mcp_set", {{"on", false}}), recusa("no data dir"));
    esperar(chamar(app, "mcp_publish", {{"name", "a"}, {"snapshot", 1}}), recusa("no data dir"));
    esperar(chamar(app, "mcp_requests", {{"desde", 0}}), ok(json::array()));
    esperar(chamar(app, "mcp_proposals"), ok(json::array()));
    esperar(chamar(app, "mcp_request_set", {{"id", "x"}, {"desde", 0}, {"situacao", "feito"}}),
            recusa("no data dir"));
    esperar(chamar(app, "mcp_proposal_set",
                   {{"projeto", "a"}, {"id", "1"}, {"situacao", "valido"}}),
            recusa("no data dir"));
    const auto s = chamar(app, "mcp_status").valor;
    EXPECT_EQ(s["ligado"], false);
    EXPECT_EQ(s["registro"], json::array());
    EXPECT_EQ(s["ambiente"], json::object());
}

TEST_F(ComandosMcp, PublicarRespeitaOLimiteEOsNomes) {
    esperar(chamar(app, "mcp_publish", {{"name", "a"}, {"snapshot", {{"x", 1}}}}), ok(false));
    EXPECT_FALSE(fs::exists(troca / "projetos"));
    test::ligar(troca);

    // {"p":"…"} of exactly 2,000,000 bytes compact is accepted; one byte more is not.
    const std::size_t envelope = json{{"p", ""}}.dump().size();
    const json exato{{"p", std::string(2'000'000 - envelope, 'x')}};
    const json demais{{"p", std::string(2'000'001 - envelope, 'x')}};
    esperar(chamar(app, "mcp_publish", {{"name", "grande"}, {"snapshot", exato}}), ok(true));
    esperar(chamar(app, "mcp_publish", {{"name", "grande2"}, {"snapshot", demais}}),
            recusa("too-big"));

    // Written compact with sorted keys; projects whose readable names clash keep their own file.
    esperar(chamar(app, "mcp_publish",
                   {{"name", "a/b"}, {"snapshot", json::parse(R"({"z": 1, "projeto": "a/b"})")}}),
            ok(true));
    esperar(chamar(app, "mcp_publish", {{"name", "a-b"}, {"snapshot", {{"projeto", "a-b"}}}}),
            ok(true));
    std::set<std::string> conteudos;
    for (const auto &e : fs::directory_iterator(troca / "projetos")) {
        if (e.path().filename().string().starts_with("a-b-"))
            conteudos.insert(test::ler(e.path()));
    }
    EXPECT_EQ(conteudos, (std::set<std::string>{R"({"projeto":"a/b","z":1})",
                                                 R"({"projeto":"a-b"})"}));
    // A later publish of the same project replaces its file.
    esperar(chamar(app, "mcp_publish", {{"name", "A/B"}, {"snapshot", {{"projeto", "A/B"}}}}),
            ok(true));
    std::size_t arquivos = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(troca / "projetos"))
        ++arquivos;
    EXPECT_EQ(arquivos, 3u); // grande, a/b (now A/B), a-b
}

TEST_F(ComandosMcp, StatusLeAsUltimas20LinhasDoRegistro) {
    test::ligar(troca);
    std::string texto;
    for (int i = 0; i < 30; ++i) {
        if (i == 15 || i == 25)
            texto += "{quebrada\r\n";
        else
            texto += json{{"em", i}}.dump() + "\r\n";
    }
    test::escrever(troca / "registro.jsonl", texto);
    const auto s = chamar(app, "mcp_status");
    ASSERT_TRUE(s.ok);
    const auto &registro = s.valor["registro"];
    ASSERT_EQ(registro.size(), 18u);
    EXPECT_EQ(registro.front(), json({{"em", 29}}));
    EXPECT_EQ(registro.back(), json({{"em", 10}}));
    EXPECT_EQ(s.valor["ligado"], true);
    EXPECT_EQ(s.valor["comando"], fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(s.valor["ambiente"], json({{"XDG_DATA_HOME", dados.path.string()}}));
}

TEST_F(ComandosMcp, ListarPedidos) {
    esperar(chamar(app, "mcp_requests", {{"desde", 0}}), ok(json::array()));
    test::ligar(troca);
    const std::uint64_t agora = mcp::agora_ms();
    const std::uint64_t desde = agora - 5'000;
    const auto velho = pedido("1", desde - 1);       // from before the session
    const auto novo = pedido("2", agora - 100);
    const auto antigo = pedido("3", agora - 2'000);
    pedido("4", agora - 50, 15'000, "feito");
    test::escrever(troca / "pedidos" / "lixo.json", "{");
    fs::create_directories(troca / "pedidos" / (novo + ".lock"));

    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        const auto r = chamar(app, "mcp_requests", {{"desde", desde}});
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.valor.size(), 2u);
        EXPECT_EQ(r.valor[0]["id"], antigo); // oldest first
        EXPECT_EQ(r.valor[1]["id"], novo);
        fs::remove(troca / "pedidos" / (novo + ".lock"));
    }
    const auto v = ler_pedido(velho);
    EXPECT_EQ(v["situacao"], "erro");
    EXPECT_EQ(v["mensagem"], mcp::mensagem_pedido_vencido);

    // Claimed requests drop out; new ones show up; finished files are remembered, not reread.
    esperar(chamar(app, "mcp_request_set", {{"id", antigo}, {"desde", desde}, {"situacao", "fazendo"}}),
            ok(true));
    const auto outro = pedido("5", agora);
    const auto r = chamar(app, "mcp_requests", {{"desde", desde}});
    ASSERT_EQ(r.valor.size(), 2u);
    EXPECT_EQ(r.valor[0]["id"], novo);
    EXPECT_EQ(r.valor[1]["id"], outro);
    EXPECT_EQ(memoria.encerrados.size(), 3u); // velho (now erro), feito, antigo (fazendo)
    // Files that are gone are forgotten.
    fs::remove(troca / "pedidos" / (velho + ".json"));
    (void)chamar(app, "mcp_requests", {{"desde", desde}});
    EXPECT_EQ(memoria.encerrados.size(), 2u);
}

TEST_F(ComandosMcp, PedidosComOMesmoCriadoEmFicamNaOrdemDaListagem) {
    test::ligar(troca);
    const std::uint64_t agora = mcp::agora_ms();
    for (const char *id : {"a1", "b2", "c3", "d4", "e5", "f6"})
        pedido(id, agora);
    std::vector<json> listagem;
    for (const auto &e : fs::directory_iterator(troca / "pedidos"))
        listagem.push_back(test::ler_json(e.path())["id"]);
    const auto r = chamar(app, "mcp_requests", {{"desde", 0}});
    ASSERT_EQ(r.valor.size(), listagem.size());
    for (std::size_t i = 0; i < listagem.size(); ++i)
        EXPECT_EQ(r.valor[i]["id"], listagem[i]);
}

TEST_F(ComandosMcp, MoverPedido) {
    test::ligar(troca);
    const std::uint64_t agora = mcp::agora_ms();
    const std::uint64_t desde = agora - 1'000;
    const auto id = pedido("abc", agora, 15'000, "pendente", {{"projeto", "octo/x"}, {"aba", "map"}});
    const auto original = test::ler(troca / "pedidos" / (id + ".json"));
    auto mover = [&](json extra) {
        json a{{"id", id}, {"desde", desde}};
        a.update(extra);
        return chamar(app, "mcp_request_set", a);
    };

    // Refusals that leave the file as it was.
    esperar(chamar(app, "mcp_request_set", {{"id", "mau"}, {"desde", 0}, {"situacao", "pendente"}}),
            recusa("invalid request status"));
    esperar(chamar(app, "mcp_request_set", {{"id", "mau"}, {"desde", 0}, {"situacao", "feito"}}),
            recusa("invalid request id"));
    esperar(mover({{"situacao", "feito"}}), ok(false));
    esperar(mover({{"id", std::string(32, 'f')}, {"situacao", "fazendo"}}), ok(false)); // no file
    EXPECT_EQ(test::ler(troca / "pedidos" / (id + ".json")), original);

    // A lock held by someone else: the system's text, nothing changed.
    fs::create_directories(troca / "pedidos" / (id + ".lock"));
    esperar(mover({{"situacao", "fazendo"}}), recusa(std::strerror(EEXIST)));
    fs::remove(troca / "pedidos" / (id + ".lock"));
    EXPECT_EQ(test::ler(troca / "pedidos" / (id + ".json")), original);

    // Claim, then a second claim and another session's finish are refused.
    esperar(mover({{"situacao", "fazendo"}}), ok(true));
    auto p = ler_pedido(id);
    EXPECT_EQ(p["situacao"], "fazendo");
    EXPECT_EQ(p["sessao"], desde);
    EXPECT_EQ(p["resultado"], nullptr);
    EXPECT_EQ(p["mensagem"], nullptr);
    esperar(mover({{"situacao", "fazendo"}}), ok(false));
    esperar(mover({{"situacao", "feito"}, {"desde", desde + 1}}), ok(false));

    // Finishing writes the answer and one audit line with all five keys.
    esperar(mover({{"situacao", "feito"}, {"resultado", {{"editado", true}}}}), ok(true));
    p = ler_pedido(id);
    EXPECT_EQ(p["situacao"], "feito");
    EXPECT_EQ(p["resultado"], json({{"editado", true}}));
    const auto linha = json::parse(test::ler(troca / "registro.jsonl"));
    EXPECT_EQ(linha["ferramenta"], "ir_para");
    EXPECT_EQ(linha["projeto"], "octo/x");
    EXPECT_EQ(linha["situacao"], "feito");
    EXPECT_EQ(linha["mensagem"], nullptr);
    EXPECT_EQ(linha.size(), 5u);
    esperar(mover({{"situacao", "erro"}}), ok(false)); // final
    // No lock directory is left behind by any of it.
    for (const auto &e : fs::directory_iterator(troca / "pedidos"))
        EXPECT_NE(e.path().extension(), ".lock");
}

TEST_F(ComandosMcp, ReivindicarComIntegracaoDesligadaViraErro) {
    test::ligar(troca, false);
    const std::uint64_t agora = mcp::agora_ms();
    const auto id = pedido("abc", agora);
    esperar(chamar(app, "mcp_request_set", {{"id", id}, {"desde", 0}, {"situacao", "fazendo"}}),
            ok(false));
    const auto p = ler_pedido(id);
    EXPECT_EQ(p["situacao"], "erro");
    EXPECT_EQ(p["mensagem"], mcp::mensagem_pedido_vencido);
    EXPECT_FALSE(p.contains("sessao"));
    EXPECT_FALSE(p.contains("resultado"));
}

TEST_F(ComandosMcp, PropostasEVeredictos) {
    esperar(chamar(app, "mcp_proposals"), ok(json::array()));
    auto proposta = [&](std::string projeto, std::string id, std::string situacao) {
        const json p{{"criadoEm", 1}, {"id", id}, {"projeto", projeto}, {"roteiro", "{}"},
                     {"situacao", situacao}};
        test::escrever(mcp::caminho_proposta(troca, projeto), p.dump());
        return p;
    };
    const auto aberta = proposta("octo/a", "10", "pendente");
    const auto valida = proposta("octo/b", "11", "valido");
    for (const char *s : {"aplicado", "problemas", "descartado"})
        proposta(std::string("octo/") + s, "12", s);
    test::escrever(troca / "propostas" / "quebrada.json", "{\"situacao\":\"pendente\"");
    fs::create_directories(troca / "propostas" / "pasta");
    auto lista = chamar(app, "mcp_proposals").valor;
    std::sort(lista.begin(), lista.end(), [](auto &a, auto &b) { return a["id"] < b["id"]; });
    EXPECT_EQ(lista, json::array({aberta, valida}));

    auto veredito = [&](json a) { return chamar(app, "mcp_proposal_set", a); };
    esperar(veredito({{"projeto", "octo/a"}, {"id", "10"}, {"situacao", "pendente"}}),
            recusa("invalid"));
    esperar(veredito({{"projeto", "octo/nada"}, {"id", "10"}, {"situacao", "valido"}}),
            recusa("gone"));
    // A project whose readable name clashes with octo/a does not reach octo/a's proposal.
    esperar(veredito({{"projeto", "octo-a"}, {"id", "10"}, {"situacao", "valido"}}),
            recusa("gone"));
    // The verdict on a replaced proposal lands nowhere.
    const auto antes = test::ler(mcp::caminho_proposta(troca, "octo/a"));
    esperar(veredito({{"projeto", "octo/a"}, {"id", "9"}, {"situacao", "aplicado"}}), ok(nullptr));
    EXPECT_EQ(test::ler(mcp::caminho_proposta(troca, "octo/a")), antes);

    esperar(veredito({{"projeto", "OCTO/A"},
                      {"id", "10"},
                      {"situacao", "problemas"},
                      {"problemas", {"cenas: faltam passos"}},
                      {"mensagem", "Corrija"}}),
            ok(nullptr));
    auto p = test::ler_json(mcp::caminho_proposta(troca, "octo/a"));
    EXPECT_EQ(p["situacao"], "problemas");
    EXPECT_EQ(p["problemas"], json::array({"cenas: faltam passos"}));
    EXPECT_EQ(p["mensagem"], "Corrija");
    EXPECT_EQ(p["roteiro"], "{}");
    // Any verdict may follow any state; absent values become null.
    esperar(veredito({{"projeto", "octo/a"}, {"id", "10"}, {"situacao", "valido"}}), ok(nullptr));
    p = test::ler_json(mcp::caminho_proposta(troca, "octo/a"));
    EXPECT_EQ(p["problemas"], nullptr);
    EXPECT_EQ(p["mensagem"], nullptr);
}

} // namespace
} // namespace brindlecote
