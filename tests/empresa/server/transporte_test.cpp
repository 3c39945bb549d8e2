// The real server on 127.0.0.1: size caps, deadlines, 100-continue, the token header, and
// what answers look like on the wire.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "cliente_http.hpp"
#include "servidor_teste.hpp"

using namespace brindlecote::test;
using brindlecote::empresa::Papel;
using json = nlohmann::json;

namespace {

std::string cabecalho(const std::string &linha, const std::string &token,
                      const std::string &extra) {
    return linha + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n" + extra +
           "\r\n";
}

// A publication body padded to exactly `tamanho` bytes.
std::string publicacao_de_tamanho(std::size_t tamanho) {
    json corpo{{"nome", "grande"}, {"arquivo", arquivo_de_teste("grande")}};
    corpo["arquivo"]["model"]["stats"]["enchimento"] = "";
    const std::size_t base = corpo.dump().size();
    corpo["arquivo"]["model"]["stats"]["enchimento"] = std::string(tamanho - base, 'x');
    return corpo.dump();
}

} // namespace

TEST(Transporte, SizeCaps) {
    ServidorDeTeste s;
    // A declared size over the cap is refused before any byte of the body is sent.
    {
        const int fd = conectar(s.porta);
        ASSERT_TRUE(enviar(fd, cabecalho("POST /v1/projetos/p", s.admin.token,
                                         "Content-Length: 8000001\r\n")));
        auto r = ler_resposta(fd);
        EXPECT_EQ(r.status, 413);
        EXPECT_EQ(r.corpo, R"({"erro":"tamanho"})");
        ::close(fd);
    }
    // Exactly the cap is read and dispatched.
    {
        const std::string corpo = publicacao_de_tamanho(8'000'000);
        ASSERT_EQ(corpo.size(), 8'000'000u);
        auto r = pedir(s.porta, "POST", "/v1/projetos/p", corpo, s.admin.token);
        EXPECT_EQ(r.status, 200) << r.corpo;
        EXPECT_EQ(r.corpo, R"({"numero":1})");
    }
    // A chunked body that grows past the cap.
    {
        const int fd = conectar(s.porta);
        ASSERT_TRUE(enviar(fd, cabecalho("POST /v1/projetos/p", s.admin.token,
                                         "Transfer-Encoding: chunked\r\n")));
        const std::string pedaco(1'000'000, 'x');
        char tamanho[32];
        std::snprintf(tamanho, sizeof tamanho, "%zx\r\n", pedaco.size());
        for (int i = 0; i < 9; ++i)
            if (!enviar(fd, std::string(tamanho) + pedaco + "\r\n"))
                break;
        auto r = ler_resposta(fd);
        EXPECT_EQ(r.status, 413);
        EXPECT_EQ(r.corpo, R"({"erro":"tamanho"})");
        ::close(fd);
    }
    // Malformed chunking is a failed body read.
    {
        const int fd = conectar(s.porta);
        ASSERT_TRUE(enviar(fd, cabecalho("POST /v1/convites", s.admin.token,
                                         "Transfer-Encoding: chunked\r\n") +
                                   "zz\r\nabc\r\n"));
        EXPECT_EQ(ler_resposta(fd).status, 413);
        ::close(fd);
    }
}

TEST(Transporte, ContinueTokensAndWireForm) {
    ServidorDeTeste s;
    // A client that waits for 100 Continue gets it, then its answer.
    {
        const std::string corpo = R"({"papeis":["dev"]})";
        const int fd = conectar(s.porta);
        ASSERT_TRUE(enviar(fd, cabecalho("POST /v1/convites", s.admin.token,
                                         "Expect: 100-continue\r\nContent-Length: " +
                                             std::to_string(corpo.size()) + "\r\n")));
        auto continuar = ler_resposta(fd);
        EXPECT_EQ(continuar.status, 100);
        ASSERT_TRUE(enviar(fd, corpo));
        auto r = ler_resposta(fd);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.cabecalhos["content-type"], "application/json");
        auto v = json::parse(r.corpo);
        EXPECT_EQ(r.corpo.rfind(R"({"codigo":")", 0), 0u); // keys in byte order
        EXPECT_TRUE(v.contains("expira_em"));
        ::close(fd);
    }
    struct Caso {
        const char *autorizacao; // the whole header line, or empty for none
        int status;
    };
    const std::string bom = "Authorization: Bearer " + s.admin.token + "\r\n";
    const Caso casos[] = {
        {"", 401},
        {"Authorization: bearer TOKEN\r\n", 401},
        {"Authorization: Bearer \r\n", 401},
        {"Authorization: Bearer  TOKEN\r\n", 401},
        {"Authorization: Basic TOKEN\r\n", 401},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.autorizacao);
        std::string linha = k.autorizacao;
        if (auto p = linha.find("TOKEN"); p != std::string::npos)
            linha.replace(p, 5, s.admin.token);
        auto r = pedir(s.porta, "GET", "/v1/eu", std::nullopt, std::nullopt, linha);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.corpo, R"({"erro":"sessao"})");
    }
    // The query never affects routing; an absolute target routes by its path.
    EXPECT_EQ(pedir(s.porta, "GET", "/v1/eu?x=1&y=/v2", std::nullopt, s.admin.token).status, 200);
    EXPECT_EQ(pedir(s.porta, "GET", "http://127.0.0.1/v1/eu", std::nullopt, s.admin.token).status,
              200);
    // 204 carries no body and no content type.
    auto alvo = s.membro("Alvo", {Papel::dev});
    auto r = pedir(s.porta, "DELETE", "/v1/membros/" + alvo.membro.id, std::nullopt, s.admin.token);
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(r.corpo, "");
    EXPECT_EQ(r.cabecalhos.count("content-type"), 0u);
    // Two requests on one kept-alive connection are answered in order.
    {
        const int fd = conectar(s.porta);
        const std::string um = cabecalho("GET /v1/eu", s.admin.token, "");
        const std::string dois = cabecalho("GET /v1/nada", s.admin.token, "");
        ASSERT_TRUE(enviar(fd, um + dois));
        std::string sobra; // both answers may come in one read
        EXPECT_EQ(ler_resposta(fd, sobra).status, 200);
        auto segunda = ler_resposta(fd, sobra);
        EXPECT_EQ(segunda.status, 404);
        EXPECT_EQ(segunda.corpo, R"({"erro":"nao-encontrado"})");
        ::close(fd);
    }
}

TEST(Transporte, KeptConnectionCarriesNothingOver) {
    // Requests on one connection share its buffers: a token, a body or a path of one request
    // never shows in the next.
    ServidorDeTeste s;
    auto gerente = s.membro("Gerente", {Papel::gerente});
    const std::string &admin = s.admin.token;
    struct Caso {
        std::string pedido;
        int status;
        const char *corpo; // the exact answer, or empty to skip the comparison
    };
    const std::string convite = R"({"papeis":["dev"]})";
    const Caso casos[] = {
        {cabecalho("GET /v1/eu", admin, ""), 200, ""},
        {"GET /v1/eu HTTP/1.1\r\nHost: x\r\n\r\n", 401, R"({"erro":"sessao"})"},
        {"GET /v1/eu HTTP/1.1\r\nHost: x\r\nAuthorization: bearer " + admin + "\r\n\r\n", 401,
         R"({"erro":"sessao"})"},
        {cabecalho("GET /v1/membros", gerente.token, ""), 403, R"({"erro":"papel"})"},
        {cabecalho("POST /v1/convites", admin,
                   "Content-Length: " + std::to_string(convite.size()) + "\r\n") +
             convite,
         200, ""},
        // The same route without a body: the last body is gone.
        {cabecalho("POST /v1/convites", admin, ""), 400, R"({"erro":"invalido"})"},
        {cabecalho("GET /v1/eu?x=/v1/membros", admin, ""), 200, ""},
        {cabecalho("GET /v1", admin, ""), 404, R"({"erro":"nao-encontrado"})"},
        {cabecalho("GET /v1/eu", admin, ""), 200, ""},
    };
    const int fd = conectar(s.porta);
    std::string sobra;
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.pedido);
        ASSERT_TRUE(enviar(fd, k.pedido));
        auto r = ler_resposta(fd, sobra);
        EXPECT_EQ(r.status, k.status);
        if (*k.corpo) {
            EXPECT_EQ(r.corpo, k.corpo);
        }
        if (k.status == 200) {
            EXPECT_EQ(r.cabecalhos["content-length"], std::to_string(r.corpo.size()));
        }
    }
    ::close(fd);
}

TEST(Transporte, StopRefusesNewConnections) {
    auto s = std::make_unique<ServidorDeTeste>();
    const auto porta = s->porta;
    EXPECT_EQ(pedir(porta, "GET", "/v1/eu", std::nullopt, s->admin.token).status, 200);
    s->parar();
    EXPECT_LT(conectar(porta), 0);
}

TEST(Transporte, SlowClientsDoNotHoldUpOthers) {
    ServidorDeTeste s;
    // 100 connections that dribble their headers, 20 that stall their bodies.
    std::vector<int> gotejando, parados;
    for (int i = 0; i < 100; ++i) {
        const int fd = conectar(s.porta);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(enviar(fd, "GET /v1/eu HTTP/1.1\r\n"));
        gotejando.push_back(fd);
    }
    for (int i = 0; i < 20; ++i) {
        const int fd = conectar(s.porta);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(enviar(fd, cabecalho("POST /v1/convites", s.admin.token,
                                         "Content-Length: 100\r\n") +
                                   R"({"papeis":)"));
        parados.push_back(fd);
    }
    std::atomic<bool> fim = false;
    std::thread gotejador([&] {
        while (!fim) {
            for (const int fd : gotejando)
                enviar(fd, "X");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    // A kept connection that asks again every half second, for longer than the deadline of its
    // first request: it is never cut while it keeps asking.
    std::atomic<int> mantidas_ok = 0, mantidas_falhas = 0;
    std::thread mantida([&] {
        const int fd = conectar(s.porta);
        const auto ate = std::chrono::steady_clock::now() + std::chrono::milliseconds(11'500);
        std::string sobra;
        while (!fim || std::chrono::steady_clock::now() < ate) {
            if (enviar(fd, cabecalho("GET /v1/eu", s.admin.token, "")) &&
                ler_resposta(fd, sobra, 5'000).status == 200)
                ++mantidas_ok;
            else
                ++mantidas_falhas;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        ::close(fd);
    });
    // Meanwhile, quick requests keep being answered, before any stalled body is timed out.
    int respondidas = 0;
    for (int i = 0; i < 20; ++i) {
        if (pedir(s.porta, "GET", "/v1/eu", std::nullopt, s.admin.token).status == 200)
            ++respondidas;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(respondidas, 20);
    for (const int fd : parados) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 0), 0) << "a stalled body was answered early";
    }
    // Stalled bodies get 408 once their deadline passes.
    for (const int fd : parados) {
        auto r = ler_resposta(fd, 20'000);
        EXPECT_EQ(r.status, 408);
        EXPECT_EQ(r.corpo, R"({"erro":"tempo"})");
        ::close(fd);
    }
    // Dribbling clients are cut at the header deadline.
    int cortadas = 0;
    for (const int fd : gotejando) {
        if (fechada_pelo_outro_lado(fd, 20'000))
            ++cortadas;
    }
    fim = true;
    gotejador.join();
    mantida.join();
    EXPECT_EQ(mantidas_falhas, 0);
    EXPECT_GE(mantidas_ok, 20);
    for (const int fd : gotejando)
        ::close(fd);
    EXPECT_EQ(cortadas, 100);
    EXPECT_EQ(pedir(s.porta, "GET", "/v1/eu", std::nullopt, s.admin.token).status, 200);
}
