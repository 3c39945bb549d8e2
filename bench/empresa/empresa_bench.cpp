// Helper of bench/empresa/medir.sh. Modes:
//   servir <pasta>                     serve a prepared company, print "port token", run until stdin closes
//   referencia <pasta> eu|projetos <s> the same store work as a request, in a tight loop: ops/s
//   publicacao <vezes>                 an 8 MB publication through the dispatcher against parsing
//                                      and dumping the same JSON alone: medians in ms and ratio
//   corpo <arquivo>                    write an 8 MB publication body to a file, for curl
//   piso <arquivo>                     the HTTP floor: on the same two worker threads, answer
//                                      every request with the bytes of <arquivo> (no parsing
//                                      beyond finding the header's end, no store); print "port"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

#include "empresa/server/api.hpp"
#include "empresa/server/servidor.hpp"
#include "empresa/store/banco.hpp"
#include "empresa/store/operacoes.hpp"
#include "presentation/presentation.hpp"
#include "util/fd.hpp"
#include "util/json_compact.hpp"
#include "util/json_read.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

using namespace brindlecote;
using namespace brindlecote::empresa;
using json = nlohmann::json;
using relogio = std::chrono::steady_clock;

namespace {

std::string preparar(const std::filesystem::path &pasta) {
    Conexao c = std::move(abrir_banco(pasta).value());
    auto t = Transacao::iniciar(c);
    auto admin = criar_membro_e_sessao(c, "Admin", {Papel::admin}, 1).value();
    (void)t->confirmar();
    for (int i = 0; i < 20; ++i)
        (void)publicar_versao(c, "p" + std::to_string(i), "Projeto " + std::to_string(i),
                              admin.membro.id, R"({"kind":"brindlecote-presentation"})", 2);
    return admin.token;
}

// A sound presentation file of about `bytes` bytes: many components, commits with files.
json arquivo_grande(std::size_t bytes) {
    json modelo{{"version", 1},
                {"repo", {{"owner", "acme"}, {"name", "grande"}}},
                {"summary", {{"pt", "Grande"}, {"en", "Large"}}},
                {"components", json::array()},
                {"dependencies", json::array()},
                {"externals", json::array()},
                {"endpoints", json::array()},
                {"agents", json::array()},
                {"flows", json::array()}};
    json commits = json::array();
    for (int i = 0; i < 60; ++i) {
        json arquivos = json::array();
        for (int f = 0; f < 300; ++f)
            arquivos.push_back({{"path", "src/modulo/" + std::to_string(f) + ".ts"},
                                {"status", "modified"}, {"additions", f}, {"deletions", 1}, {"patch", nullptr}});
        commits.push_back({{"sha", std::string(40, 'a')}, {"headline", "Mudança " + std::to_string(i)},
                           {"body", std::string(500, 'b')}, {"author", {{"name", "Ana"}, {"login", "ana"}}},
                           {"date", "2026-01-01T00:00:00Z"}, {"parents", 1},
                           {"url", "https://github.com/acme/grande/commit/" + std::to_string(i)},
                           {"stats", {{"additions", 1}, {"deletions", 1}, {"total", 2}}},
                           {"files", arquivos}, {"filesTruncated", false}});
    }
    json arquivo{{"kind", "brindlecote-presentation"}, {"version", 1}, {"model", modelo},
                 {"edits", {{"actors", json::object()}, {"steps", json::object()}, {"titles", json::object()}, {"hidden", json::array()}}},
                 {"commits", commits}};
    std::size_t tamanho = arquivo.dump().size();
    for (int i = 0; tamanho < bytes; ++i) {
        json c{{"id", "c" + std::to_string(i)}, {"name", "Componente " + std::to_string(i)},
               {"summary", {{"pt", std::string(2000, 'p')}, {"en", std::string(2000, 'e')}}}};
        tamanho += c.dump().size() + 1;
        arquivo["model"]["components"].push_back(std::move(c));
    }
    return arquivo;
}

std::string corpo_publicacao() {
    return json{{"nome", "Grande"}, {"arquivo", arquivo_grande(7'800'000)}}.dump();
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int servir(const std::filesystem::path &pasta) {
    const std::string token = preparar(pasta);
    auto c = abrir_banco(pasta);
    std::string id;
    {
        // Reset before the connection goes to the server: a statement left stepped would keep
        // its read open, and the server's requests would skip starting their own.
        auto q = Consulta::preparar(*c, "SELECT id FROM empresa");
        id = primeira_coluna_texto(*q).value();
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, SOMAXCONN);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    auto [emissor, receptor] = CanalParada::criar();
    auto t = iniciar_servidor(fd, std::move(*c), Empresa{id, "Firma"}, std::move(receptor));
    std::cout << ntohs(a.sin_port) << " " << token << std::endl;
    std::string lixo;
    while (std::getline(std::cin, lixo)) {
    }
    emissor.enviar();
    t->join();
    return 0;
}

int referencia(const std::filesystem::path &pasta, const std::string &rota, double segundos) {
    const std::string token = preparar(pasta);
    EstadoServidor estado;
    estado.conexao = std::move(abrir_banco(pasta).value());
    const Empresa empresa{"e", "Firma"};
    const RequisicaoApi req{"GET", "/v1/" + rota, token, ""};
    std::size_t feitas = 0;
    const auto inicio = relogio::now();
    const auto fim = inicio + std::chrono::duration<double>(segundos);
    while (relogio::now() < fim) {
        for (int i = 0; i < 100; ++i) {
            // Only the work done under the server lock: the answer's text is written outside it.
            auto s = despachar_requisicao(estado, empresa, req);
            if (!s)
                return 1;
        }
        feitas += 100;
    }
    std::printf("%.0f\n", feitas / std::chrono::duration<double>(relogio::now() - inicio).count());
    return 0;
}

int publicacao(int vezes) {
    const std::string corpo = corpo_publicacao();
    const auto pasta = std::filesystem::temp_directory_path() / ("brindlecote-bench-" + std::to_string(::getpid()));
    const std::string token = preparar(pasta);
    EstadoServidor estado;
    estado.conexao = std::move(abrir_banco(pasta).value());
    const std::string membro = sessao_por_token(estado.conexao, token).value()->id;
    const Empresa empresa{"e", "Firma"};
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::vector<double> pub, ref, ref_nosso, ler, verificar, escrever, gravar, disco;
    // Interleaved, so that the machine's load falls on every measure alike.
    for (int i = 0; i < vezes; ++i) {
        auto t0 = relogio::now();
        auto s = despachar_requisicao(estado, empresa, RequisicaoApi{"POST", "/v1/projetos/grande", token, corpo});
        auto t1 = relogio::now();
        if (!s) {
            std::fprintf(stderr, "publication refused: %s\n", s.error().codigo.c_str());
            return 1;
        }
        {
            auto v = parse_json(corpo);
            volatile auto tamanho = v->dump().size();
            (void)tamanho;
        }
        auto t2 = relogio::now();
        {
            auto v = parse_json(corpo);
            volatile auto tamanho = compact_json(*v, corpo.size()).size();
            (void)tamanho;
        }
        auto t3 = relogio::now();
        pub.push_back(ms(t0, t1));
        ref.push_back(ms(t1, t2));
        ref_nosso.push_back(ms(t2, t3));

        // Where a publication's time goes.
        auto e0 = relogio::now();
        auto v = parse_json(corpo);
        auto e1 = relogio::now();
        auto f = brindlecote::verificar_arquivo(std::move((*v)["arquivo"]));
        auto e2 = relogio::now();
        const std::string texto = compact_json(*f, corpo.size() + corpo.size() / 4 + 4096);
        auto e3 = relogio::now();
        (void)publicar_versao(estado.conexao, "partes", "Partes", membro, texto, 3);
        auto e4 = relogio::now();
        ler.push_back(ms(e0, e1));
        verificar.push_back(ms(e1, e2));
        escrever.push_back(ms(e2, e3));
        gravar.push_back(ms(e3, e4));

        // The disk's floor for a durable WAL commit and its checkpoint: the same bytes written
        // and synced twice, into the company folder.
        auto d0 = relogio::now();
        for (const char *nome : {"piso-wal", "piso-db"}) {
            const int fd = ::open((pasta / nome).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            (void)write_all(fd, texto);
            ::fsync(fd);
            ::close(fd);
        }
        disco.push_back(ms(d0, relogio::now()));
    }
    std::filesystem::remove_all(pasta);
    std::printf("stages_ms parse %.1f check_rebuild %.1f dump %.1f store %.1f (disk floor %.1f)\n",
                mediana(ler), mediana(verificar), mediana(escrever), mediana(gravar), mediana(disco));
    const double p = mediana(pub), r = mediana(ref);
    std::printf("bytes %zu publication_ms %.1f parse_dump_ms %.1f ratio %.2f\n", corpo.size(), p, r, p / r);
    // The same reference with our own writer in place of nlohmann's dump, for the record.
    const double rn = mediana(ref_nosso);
    std::printf("against parse + our writer: %.1f ms, ratio %.2f\n", rn, p / rn);
    return 0;
}

// The least an HTTP/1.1 server on two asio threads can do per request: one read, find the
// end of each request's header, one write of a fixed answer. Requests without a body only.
int piso(const std::string &arquivo) {
    namespace asio = boost::asio;
    using asio::ip::tcp;
    std::ifstream f(arquivo, std::ios::binary);
    const std::string corpo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string resposta = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
    asio::io_context io{2};
    tcp::acceptor ouvinte(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    auto atender = [&resposta](tcp::socket s) -> asio::awaitable<void> {
        std::string entrada;
        std::string saida;
        char bloco[16384];
        for (;;) {
            auto [ec, n] = co_await s.async_read_some(asio::buffer(bloco), asio::as_tuple(asio::use_awaitable));
            if (ec)
                co_return;
            entrada.append(bloco, n);
            saida.clear();
            for (auto fim = entrada.find("\r\n\r\n"); fim != std::string::npos; fim = entrada.find("\r\n\r\n")) {
                saida += resposta;
                entrada.erase(0, fim + 4);
            }
            if (!saida.empty()) {
                auto [ew, m] = co_await asio::async_write(s, asio::buffer(saida), asio::as_tuple(asio::use_awaitable));
                (void)m;
                if (ew)
                    co_return;
            }
        }
    };
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        for (;;) {
            auto s = co_await ouvinte.async_accept(asio::use_awaitable);
            asio::co_spawn(io, atender(std::move(s)), asio::detached);
        }
    }, asio::detached);
    std::cout << ouvinte.local_endpoint().port() << std::endl;
    std::thread outra([&] { io.run(); });
    std::thread fim([&] {
        std::string lixo;
        while (std::getline(std::cin, lixo)) {
        }
        io.stop();
    });
    io.run();
    outra.join();
    fim.join();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 2 && a[0] == "servir")
        return servir(a[1]);
    if (a.size() == 4 && a[0] == "referencia")
        return referencia(a[1], a[2], std::stod(a[3]));
    if (a.size() == 2 && a[0] == "publicacao")
        return publicacao(std::stoi(a[1]));
    if (a.size() == 2 && a[0] == "piso")
        return piso(a[1]);
    if (a.size() == 2 && a[0] == "corpo") {
        std::ofstream(a[1]) << corpo_publicacao();
        return 0;
    }
    std::fprintf(stderr, "usage: see the top of empresa_bench.cpp\n");
    return 2;
}
