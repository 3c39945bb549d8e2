// Test-only host: serves the embedded page and the command channel over HTTP on 127.0.0.1, so the
// browser suite drives the real dispatcher in an ordinary browser. It injects the same bridge
// script as the desktop window, so the page boots as it does there. Never part of the program.
//
// Prints one line, the address of the first navigation (it carries the run's token), then serves
// until its standard input closes or it gets SIGTERM. Opened addresses are recorded instead of
// opened; GET /__test/opened lists them, GET /__test/commands lists the command names that reached
// the application, so a test can show that a refused request ran nothing; GET
// /__test/saved-names lists the names the save dialog proposed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <openssl/rand.h>
#include <unistd.h>

#include "access.hpp"
#include "app/application.hpp"
#include "embedded/embedded_files.hpp"
#include "ipc/http.hpp"
#include "embedded/bridge.hpp"
#include "github/settings.hpp"
#include "platform/platform.hpp"
#include "common/memory_store.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace brindlecote::test {

namespace {

// The desktop's operations, recorded: nothing leaves the machine, no dialog opens. The folder
// and save dialogs answer what the test wrote in $HOME/test-dialogs.json ({"folder": path,
// "save": path}; a missing file or key cancels), and the save dialog remembers the names it
// was asked to propose.
class PlataformaDeTeste : public Platform {
  public:
    void mostrar_janela() override {}
    void quit(int codigo) override { _exit(codigo); }
    std::optional<std::filesystem::path> pick_folder() override {
        return test_answer("folder");
    }
    std::optional<std::filesystem::path> pick_save_path(std::string_view name) override {
        std::lock_guard l(m_mutex);
        m_proposed.emplace_back(name);
        return test_answer("save");
    }
    json proposed_names() const {
        std::lock_guard l(m_mutex);
        return m_proposed;
    }
    Result<void> open_address(std::string_view endereco) override {
        std::lock_guard l(m_mutex);
        m_abertos.emplace_back(endereco);
        return {};
    }
    json abertos() const {
        std::lock_guard l(m_mutex);
        return m_abertos;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_abertos;
    std::vector<std::string> m_proposed;

    static std::optional<std::filesystem::path> test_answer(const char *key) {
        const char *home = std::getenv("HOME");
        if (home == nullptr)
            return std::nullopt;
        std::ifstream in(std::filesystem::path(home) / "test-dialogs.json");
        const json answers = json::parse(in, nullptr, false);
        if (!answers.is_object() || !answers.contains(key) || !answers[key].is_string())
            return std::nullopt;
        return std::filesystem::path(answers[key].get<std::string>());
    }
};

class Registro {
  public:
    void anotar(std::string nome) {
        std::lock_guard l(m_mutex);
        m_nomes.push_back(std::move(nome));
    }
    json nomes() const {
        std::lock_guard l(m_mutex);
        return m_nomes;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_nomes;
};

// The GitHub addresses of the build, or the fake's that a browser test names in
// BRINDLECOTE_TEST_GITHUB_WEB (and the client id in BRINDLECOTE_TEST_GITHUB_CLIENT_ID).
GitHubSettings test_github_settings() {
    GitHubSettings s = built_github_settings();
    if (const char *web = std::getenv("BRINDLECOTE_TEST_GITHUB_WEB"))
        s.web_url = web;
    if (const char *id = std::getenv("BRINDLECOTE_TEST_GITHUB_CLIENT_ID"))
        s.client_id = id;
    return s;
}

struct Host {
    explicit Host(Acesso a) : acesso(std::move(a)) {
        aplicacao.app().credentials = &credenciais;
        aplicacao.app().github = &github;
    }
    Acesso acesso;
    PlataformaDeTeste plataforma;
    // In memory, so the browser suite never reaches the keyring of whoever runs it.
    MemoryStore credenciais;
    GitHubSettings github = test_github_settings();
    Application aplicacao{&plataforma};
    Registro registro;
};

using Resposta_http = http::response<http::string_body>;

Resposta_http resposta(unsigned versao, http::status status, std::string_view tipo,
                       std::string corpo) {
    Resposta_http r{status, versao};
    r.set(http::field::content_type, tipo);
    r.set(http::field::cache_control, "no-store");
    r.set("x-content-type-options", "nosniff");
    r.body() = std::move(corpo);
    r.prepare_payload();
    return r;
}

Resposta_http recusado(unsigned versao) {
    return resposta(versao, http::status::forbidden, "text/plain; charset=utf-8", "forbidden\n");
}

// The entry document with the bridge script as the first thing the parser runs.
std::string com_ponte(std::string documento) {
    const std::string script = "<script>" + std::string(bridge_script()) + "</script>";
    auto cabeca = documento.find("<head");
    if (cabeca != std::string::npos)
        cabeca = documento.find('>', cabeca);
    if (cabeca == std::string::npos)
        return script + documento;
    documento.insert(cabeca + 1, script);
    return documento;
}

Resposta_http arquivo(unsigned versao, std::string_view caminho, bool cabecalho_so) {
    ServedFile s = serve_file(caminho);
    if (s.caminho.empty())
        return resposta(versao, http::status::internal_server_error, "text/plain", "broken\n");
    if (s.documento)
        s.bytes = com_ponte(std::move(s.bytes));
    Resposta_http r = resposta(versao, http::status::ok, s.mime, std::move(s.bytes));
    if (s.documento)
        r.set("content-security-policy", document_policy());
    if (cabecalho_so) {
        r.body().clear();
        r.prepare_payload();
    }
    return r;
}

class Sessao : public std::enable_shared_from_this<Sessao> {
  public:
    Sessao(tcp::socket socket, Host &host) : m_stream(std::move(socket)), m_host(host) {}

    void iniciar() {
        asio::dispatch(m_stream.get_executor(),
                       beast::bind_front_handler(&Sessao::ler, shared_from_this()));
    }

  private:
    // Reads one request, with an expiry and a body limit large enough for saved files.
    void ler() {
        m_parser.emplace();
        m_parser->body_limit(256u << 20);
        m_stream.expires_after(std::chrono::seconds(120));
        http::async_read(m_stream, m_buffer, *m_parser,
                         beast::bind_front_handler(&Sessao::ao_ler, shared_from_this()));
    }

    void ao_ler(beast::error_code ec, std::size_t) {
        if (ec) {
            fechar();
            return;
        }
        m_pedido = m_parser->release();
        tratar();
    }

    // Decides access, then answers a file, a test listing or a command.
    void tratar() {
        const auto &p = m_pedido;
        const unsigned v = p.version();
        PedidoAcesso acesso{std::string_view(p.method_string()), std::string_view(p.target()),
                            std::string_view(p[http::field::host]),
                            std::string_view(p[http::field::origin]),
                            std::string_view(p[http::field::cookie]),
                            std::string_view(p["sec-fetch-site"])};
        const Decisao d = m_host.acesso.decidir(acesso);
        if (d.tipo == Decisao::recusar) {
            escrever(recusado(v));
            return;
        }
        if (d.tipo == Decisao::redirecionar) {
            Resposta_http r = resposta(v, http::status::see_other, "text/plain", "");
            r.set(http::field::location, d.local);
            r.set(http::field::set_cookie, d.set_cookie);
            escrever(std::move(r));
            return;
        }
        const std::string_view caminho = caminho_de(acesso.alvo);
        if (caminho == "/__test/opened") {
            escrever(resposta(v, http::status::ok, "application/json",
                              m_host.plataforma.abertos().dump()));
            return;
        }
        if (caminho == "/__test/saved-names") {
            escrever(resposta(v, http::status::ok, "application/json",
                              m_host.plataforma.proposed_names().dump()));
            return;
        }
        if (caminho == "/__test/commands") {
            escrever(resposta(v, http::status::ok, "application/json",
                              m_host.registro.nomes().dump()));
            return;
        }
        if (!is_ipc_path(caminho)) {
            escrever(arquivo(v, caminho, p.method() == http::verb::head));
            return;
        }
        comando(std::string(caminho));
    }

    // Hands the command to the application; the answer comes back on this connection's strand.
    void comando(std::string caminho) {
        const unsigned v = m_pedido.version();
        HttpRequest h;
        h.metodo = std::string(m_pedido.method_string());
        h.caminho = std::move(caminho);
        for (const auto &campo : m_pedido) {
            std::string nome(campo.name_string());
            for (auto &c : nome)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            h.cabecalhos[nome] = std::string(campo.value());
        }
        h.corpo = std::move(m_pedido.body());
        auto pedido = request_from_http(std::move(h));
        if (!pedido) {
            escrever(resposta(v, http::status::bad_request, "application/json",
                              json(pedido.error()).dump()));
            return;
        }
        m_host.registro.anotar(pedido->command);
        auto eu = shared_from_this();
        m_host.aplicacao.atender(std::move(*pedido), [eu, v](bool ok, std::string corpo) {
            asio::post(eu->m_stream.get_executor(), [eu, v, ok, corpo = std::move(corpo)]() mutable {
                eu->escrever(resposta(v,
                                      ok ? http::status(status_resolved)
                                         : http::status(status_rejected),
                                      "application/json", std::move(corpo)));
            });
        });
    }

    // Writes one answer, then reads the next request on a kept-alive connection.
    void escrever(Resposta_http r) {
        r.keep_alive(m_pedido.keep_alive());
        m_resposta = std::make_shared<Resposta_http>(std::move(r));
        http::async_write(m_stream, *m_resposta,
                          beast::bind_front_handler(&Sessao::ao_escrever, shared_from_this()));
    }

    void ao_escrever(beast::error_code ec, std::size_t) {
        const bool manter = m_resposta->keep_alive();
        m_resposta.reset();
        if (ec || !manter) {
            fechar();
            return;
        }
        ler();
    }

    void fechar() {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    http::request<http::string_body> m_pedido;
    std::shared_ptr<Resposta_http> m_resposta;
    Host &m_host;
};

void aceitar(tcp::acceptor &aceitador, asio::io_context &io, Host &host) {
    aceitador.async_accept(asio::make_strand(io), [&](beast::error_code ec, tcp::socket s) {
        if (!ec)
            std::make_shared<Sessao>(std::move(s), host)->iniciar();
        aceitar(aceitador, io, host);
    });
}

std::string token_aleatorio() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::fputs("brindlecote-test-host: no random source\n", stderr);
        std::exit(1);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string t;
    for (unsigned char b : bytes) {
        t += hex[b >> 4];
        t += hex[b & 15];
    }
    return t;
}

} // namespace

int principal() {
    asio::io_context io;
    tcp::acceptor aceitador(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const unsigned porta = aceitador.local_endpoint().port();
    Host host(Acesso(token_aleatorio(), porta));
    aceitar(aceitador, io, host);

    asio::signal_set sinais(io, SIGTERM, SIGINT);
    sinais.async_wait([](beast::error_code, int) { _exit(0); });
    // The runner holds our standard input; when it goes away, so do we.
    std::thread([] {
        char c;
        while (std::cin.get(c)) {
        }
        _exit(0);
    }).detach();

    std::cout << host.acesso.origem() << "/studio?token=" << host.acesso.token() << std::endl;
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&io] { io.run(); });
    for (auto &t : threads)
        t.join();
    return 0;
}

} // namespace brindlecote::test

int main() { return brindlecote::test::principal(); }
