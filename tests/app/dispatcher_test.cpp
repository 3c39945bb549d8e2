#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/dispatcher.hpp"
#include "app/language.hpp"

namespace brindlecote {
namespace {

struct Resposta_capturada {
    bool respondida = false;
    bool ok = false;
    json valor;
};

Call chamada(std::string nome, std::variant<json, Bytes> carga, App &app,
                Resposta_capturada &saida) {
    return Call{Request{std::move(nome), std::move(carga), {}},
                   Reply([&saida](bool ok, std::string corpo) {
                       EXPECT_FALSE(saida.respondida) << "answered twice";
                       saida = {true, ok, json::parse(corpo)};
                   }),
                   &app};
}

TEST(Despacho, NomesDesconhecidosSaoRespondidosPeloShell) {
    App app;
    for (const char *nome : {"Token_save", "token_save ", "token", "", "app_idioma\n"}) {
        SCOPED_TRACE(nome);
        Resposta_capturada r;
        serve_request(chamada(nome, json::object(), app, r));
        ASSERT_TRUE(r.respondida);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.valor, std::string("Command ") + nome + " not found");
    }
}

TEST(Despacho, GitHubRowsAndUpdateAvailableAreInTheTable) {
    for (const char *name : {"token_save", "token_load", "token_clear", "github_config",
                             "github_device_start", "github_device_poll", "github_cli_status",
                             "github_cli_token", "update_available"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(find_command(name), nullptr);
    }
    App app;
    Resposta_capturada r;
    serve_request(chamada("update_available", json::object(), app, r));
    ASSERT_TRUE(r.respondida);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.valor, json(true));
}

TEST(Despacho, AppIdiomaGuardaPtOuEn) {
    Idioma idioma;
    App app;
    app.language = &idioma;
    const std::pair<const char *, const char *> casos[] = {
        {"pt", "pt"}, {"en", "en"}, {"", "en"}, {"pt-BR", "en"}, {"PT", "en"}};
    for (auto [entrada, guardado] : casos) {
        SCOPED_TRACE(entrada);
        Resposta_capturada r;
        serve_request(chamada("app_idioma", json{{"lang", entrada}}, app, r));
        ASSERT_TRUE(r.respondida);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.valor.is_null());
        EXPECT_EQ(idioma.atual(), guardado);
    }
}

TEST(Despacho, AppIdiomaRecusaArgumentoRuim) {
    Idioma idioma;
    App app;
    app.language = &idioma;
    const std::pair<std::variant<json, Bytes>, const char *> casos[] = {
        {json::object(), "invalid args `lang` for command `app_idioma`: command app_idioma "
                         "missing required key lang"},
        {json{{"lang", nullptr}},
         "invalid args `lang` for command `app_idioma`: invalid type: null, expected a string"},
        {json{{"lang", 5}},
         "invalid args `lang` for command `app_idioma`: invalid type: integer `5`, expected a "
         "string"},
        {json::array({"pt"}), "invalid args `lang` for command `app_idioma`: command app_idioma "
                              "missing required key lang"},
        {Bytes{"pt"}, "invalid args `lang` for command `app_idioma`: command app_idioma expected "
                      "a value for key lang but the IPC call used a bytes payload"},
    };
    for (const auto &[carga, texto] : casos) {
        SCOPED_TRACE(texto);
        Resposta_capturada r;
        serve_request(chamada("app_idioma", carga, app, r));
        ASSERT_TRUE(r.respondida);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.valor, texto);
        EXPECT_EQ(idioma.atual(), std::nullopt);
    }
}

// The argument kinds against the serde-style texts the page matches on.
TEST(Args, TiposEFaixas) {
    auto pedido = [](json carga) { return Request{"cmd", std::move(carga), {}}; };
    auto erro = [](const auto &ou) {
        return ou ? std::string("<ok>") : ou.error().code;
    };
    const std::string p = "invalid args `k` for command `cmd`: ";
    {
        auto pd = pedido({{"k", -1}});
        EXPECT_EQ(erro(Args(pd).index("k")),
                  p + "invalid value: integer `-1`, expected usize");
    }
    {
        auto pd = pedido({{"k", 70000}});
        EXPECT_EQ(erro(Args(pd).u16_or_null("k")),
                  p + "invalid value: integer `70000`, expected u16");
    }
    {
        auto pd = pedido({{"k", 4294967296LL}});
        EXPECT_EQ(erro(Args(pd).u32_or_null("k")),
                  p + "invalid value: integer `4294967296`, expected u32");
    }
    {
        auto pd = pedido(json::parse(R"({"k": 1.5})"));
        EXPECT_EQ(erro(Args(pd).u64("k")),
                  p + "invalid type: floating point `1.5`, expected u64");
    }
    {
        auto pd = pedido(json::parse(R"({"k": 5e2})"));
        EXPECT_EQ(erro(Args(pd).index("k")),
                  p + "invalid type: floating point `500.0`, expected usize");
    }
    {
        auto pd = pedido({{"k", 5}});
        EXPECT_EQ(erro(Args(pd).boolean("k")),
                  p + "invalid type: integer `5`, expected a boolean");
    }
    {
        auto pd = pedido({{"k", "x"}});
        EXPECT_EQ(erro(Args(pd).u64("k")), p + "invalid type: string \"x\", expected u64");
    }
    {
        auto pd = pedido(json::parse(R"({"k": 18446744073709551615})"));
        auto r = Args(pd).u64("k");
        ASSERT_EQ(erro(r), "<ok>");
        EXPECT_EQ(*r, UINT64_MAX);
    }
    {
        // Null and absence are the same for optional kinds.
        auto nulo = pedido({{"k", nullptr}});
        auto ausente = pedido(json::object());
        EXPECT_EQ(*Args(nulo).u16_or_null("k"), std::nullopt);
        EXPECT_EQ(*Args(ausente).u16_or_null("k"), std::nullopt);
        EXPECT_EQ(*Args(nulo).text_or_null("k"), std::nullopt);
        EXPECT_EQ(*Args(ausente).any_or_null("k"), std::nullopt);
    }
    {
        auto pd = pedido({{"k", {"admin", "chefe"}}});
        EXPECT_NE(erro(Args(pd).role_list("k")), "<ok>");
        auto bom = pedido({{"k", {"admin", "vendedor"}}});
        EXPECT_EQ(erro(Args(bom).role_list("k")), "<ok>");
    }
}

// Task commands run on the runtime and answer as they finish: a slow task sent first answers
// after a quick one sent second. At-once commands answer inside the dispatcher's call.
std::promise<void> *rapido_terminou = nullptr;

void corpo_lento(Call &c) {
    rapido_terminou->get_future().wait();
    c.reply.resolve("lento");
}
void corpo_rapido(Call &c) {
    BRINDLECOTE_ARG(n, Args(c.request).u16_or_null("n"), c);
    c.reply.resolve(n ? json(*n) : json("rapido"));
    rapido_terminou->set_value();
}
void corpo_agora(Call &c) { c.reply.resolve("agora"); }

TEST(Despacho, TarefasRespondemForaDeOrdem) {
    constexpr Command tabela_teste[] = {
        {"lento", Mode::task, &corpo_lento},
        {"rapido", Mode::task, &corpo_rapido},
        {"agora", Mode::now, &corpo_agora},
    };
    boost::asio::io_context runtime;
    auto guarda = boost::asio::make_work_guard(runtime);
    std::thread t1([&] { runtime.run(); });
    std::thread t2([&] { runtime.run(); });
    App app;
    app.runtime = &runtime;

    std::promise<void> sinal;
    rapido_terminou = &sinal;
    std::mutex m;
    std::vector<json> ordem;
    std::promise<void> ambos;
    auto chamada_de = [&](std::string nome, json carga) {
        return Call{Request{std::move(nome), std::move(carga), {}},
                       Reply([&](bool, std::string corpo) {
                           std::lock_guard l(m);
                           ordem.push_back(json::parse(corpo));
                           if (ordem.size() == 2)
                               ambos.set_value();
                       }),
                       &app};
    };
    auto lento = chamada_de("lento", json::object());
    auto rapido = chamada_de("rapido", json::object());
    EXPECT_TRUE(dispatch_with_table(tabela_teste, lento));
    EXPECT_TRUE(dispatch_with_table(tabela_teste, rapido));
    ASSERT_EQ(ambos.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(ordem, (std::vector<json>{"rapido", "lento"}));

    // At once: answered before the call returns; unknown names are left unanswered.
    bool respondida = false;
    Call agora{Request{"agora", json::object(), {}},
                  Reply([&](bool ok, std::string corpo) {
                      respondida = ok && json::parse(corpo) == "agora";
                  }),
                  &app};
    EXPECT_TRUE(dispatch_with_table(tabela_teste, agora));
    EXPECT_TRUE(respondida);
    Call outra{Request{"Agora", json::object(), {}}, Reply([](bool, std::string) {}), &app};
    EXPECT_FALSE(dispatch_with_table(tabela_teste, outra));
    EXPECT_FALSE(outra.reply.answered());

    guarda.reset();
    t1.join();
    t2.join();
    rapido_terminou = nullptr;
}

// A task's arguments are taken inside the task, with the same refusal texts.
TEST(Despacho, TarefaRecusaArgumentoRuim) {
    constexpr Command tabela_teste[] = {{"rapido", Mode::task, &corpo_rapido}};
    boost::asio::io_context runtime;
    App app;
    app.runtime = &runtime;
    std::string recebido;
    Call c{Request{"rapido", json{{"n", 70000}}, {}},
              Reply([&](bool ok, std::string corpo) {
                  EXPECT_FALSE(ok);
                  recebido = json::parse(corpo).get<std::string>();
              }),
              &app};
    EXPECT_TRUE(dispatch_with_table(tabela_teste, c));
    EXPECT_TRUE(recebido.empty()) << "a task must not run inside the dispatcher's call";
    runtime.run();
    EXPECT_EQ(recebido,
              "invalid args `n` for command `rapido`: invalid value: integer `70000`, expected u16");
}

TEST(Reply, UmaSoVezEPerdidaViraFalha) {
    int entregas = 0;
    std::string ultimo;
    {
        Reply r([&](bool, std::string corpo) {
            ++entregas;
            ultimo = std::move(corpo);
        });
        r.resolve(1);
        r.reject("x");
    }
    EXPECT_EQ(entregas, 1);
    EXPECT_EQ(ultimo, "1");
    {
        Reply perdida([&](bool ok, std::string corpo) {
            ++entregas;
            EXPECT_FALSE(ok);
            ultimo = std::move(corpo);
        });
    }
    EXPECT_EQ(entregas, 2);
    EXPECT_EQ(ultimo, "\"failed\"");
}

} // namespace
} // namespace brindlecote
