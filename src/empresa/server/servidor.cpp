// The only translation unit that includes Beast. One coroutine per connection, on its own
// strand, reads a request, answers it, and loops while the client keeps the connection.
#include "empresa/server/servidor.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "empresa/server/api.hpp"
#include "util/json_compacto.hpp"

namespace brindlecote::empresa {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using namespace std::chrono_literals;

constexpr auto prazo_cabecalho = 10s; // a client that dribbles its headers is cut
constexpr auto prazo_corpo = 10s;     // answered 408 {"erro":"tempo"}
constexpr std::size_t limite_cabecalho = 64 * 1024;
constexpr int trabalhadores = 2;
// Dispatch jobs all take the server lock, so only one ever runs: more blocking threads would
// only queue on the mutex and hand it over through the kernel after every request, which cost
// half the throughput of small requests. One thread takes the waiting jobs back to back.
constexpr int bloqueantes = 1;

struct Servidor {
    asio::io_context runtime{trabalhadores};
    asio::thread_pool pool{bloqueantes};
    std::shared_ptr<EstadoServidor> estado = std::make_shared<EstadoServidor>();
    Empresa empresa;
    tcp::acceptor ouvinte{runtime};
};

// One connection: its socket and the timer that cuts a read at its deadline. Everything here
// runs on the connection's strand.
struct Cliente {
    explicit Cliente(tcp::socket s) : socket(std::move(s)), relogio(socket.get_executor()) {}
    tcp::socket socket;
    asio::steady_timer relogio;
    std::uint64_t geracao = 0;
    bool expirou = false;

    // Arms the deadline: when it passes first, the pending read is cancelled and `expirou` set.
    void armar(std::chrono::steady_clock::time_point quando, const std::shared_ptr<Cliente> &eu) {
        const auto g = ++geracao;
        expirou = false;
        relogio.expires_at(quando);
        relogio.async_wait([eu, g](beast::error_code ec) {
            if (ec || g != eu->geracao)
                return;
            eu->expirou = true;
            beast::error_code ignorado;
            eu->socket.cancel(ignorado);
        });
    }
    void desarmar() {
        ++geracao;
        relogio.cancel();
    }
};

using Pedido = http::request<http::string_body>;
using Resposta = http::response<http::string_body>;

Resposta resposta_json(unsigned status, const nlohmann::json &valor, bool manter) {
    Resposta r{static_cast<http::status>(status), 11};
    r.keep_alive(manter);
    if (status != 204) {
        r.set(http::field::content_type, "application/json");
        r.body() = json_compacto(valor);
    }
    r.prepare_payload();
    return r;
}

Resposta resposta_erro(unsigned status, const char *codigo, bool manter) {
    return resposta_json(status, nlohmann::json{{"erro", codigo}}, manter);
}

bool ascii_visivel(std::string_view v, bool aceita_tab) {
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 0x20 && u <= 0x7E) || (aceita_tab && u == '\t')))
            return false;
    }
    return true;
}

// Content-Length, when it is visible ASCII reading as an unsigned decimal number.
std::optional<std::uint64_t> tamanho_declarado(const Pedido &p) {
    const auto it = p.find(http::field::content_length);
    if (it == p.end())
        return std::nullopt;
    const std::string_view v = it->value();
    if (v.empty() || v.size() > 19 || !ascii_visivel(v, false))
        return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

std::optional<std::string> token_portador(const Pedido &p) {
    const auto it = p.find(http::field::authorization);
    if (it == p.end())
        return std::nullopt;
    const std::string_view v = it->value();
    if (v.size() < 7 || !ascii_visivel(v, true) || v.substr(0, 7) != "Bearer ")
        return std::nullopt;
    return std::string(v.substr(7));
}

// The target's path without the query; the origin of an absolute target is dropped.
std::string caminho_de(std::string_view alvo) {
    for (std::string_view esquema : {"http://", "https://"}) {
        if (alvo.size() >= esquema.size() &&
            beast::iequals(alvo.substr(0, esquema.size()), esquema)) {
            alvo.remove_prefix(esquema.size());
            const auto barra = alvo.find_first_of("/?");
            alvo = barra == std::string_view::npos ? std::string_view() : alvo.substr(barra);
            break;
        }
    }
    alvo = alvo.substr(0, alvo.find('?'));
    return alvo.empty() ? std::string("/") : std::string(alvo);
}

template <class Mensagem>
awaitable<bool> escrever(Cliente &c, Mensagem &m) {
    auto [ec, n] = co_await http::async_write(c.socket, m, asio::as_tuple(use_awaitable));
    (void)n;
    co_return !ec;
}

awaitable<void> encerrar(Cliente &c) {
    beast::error_code ec;
    c.socket.shutdown(tcp::socket::shutdown_send, ec);
    co_return;
}

// The blocking job of one request. Its arguments live in its own frame (a coroutine lambda's
// captures would not).
awaitable<SaidaApi> trabalho(std::shared_ptr<EstadoServidor> estado, const Empresa *empresa,
                             RequisicaoApi req) {
    co_return despachar_requisicao(*estado, *empresa, req);
}

// Serves one connection until it closes, fails or asks to close.
awaitable<void> atender(std::shared_ptr<Cliente> c, Servidor *srv) {
    beast::flat_buffer buffer;
    for (;;) {
        // Read the header within its deadline.
        http::request_parser<http::string_body> leitor;
        leitor.header_limit(limite_cabecalho);
        leitor.body_limit(limite_corpo);
        c->armar(std::chrono::steady_clock::now() + prazo_cabecalho, c);
        auto [ec_cab, n_cab] =
            co_await http::async_read_header(c->socket, buffer, leitor, asio::as_tuple(use_awaitable));
        (void)n_cab;
        c->desarmar();
        if (ec_cab) {
            // A declared size over the cap, or a size that cannot be read, is refused as such.
            if (ec_cab == http::error::body_limit || ec_cab == http::error::bad_content_length) {
                auto r = resposta_erro(413, "tamanho", false);
                co_await escrever(*c, r);
                co_await encerrar(*c);
            }
            co_return;
        }
        const Pedido &cab = leitor.get();
        if (auto n = tamanho_declarado(cab); n && *n > limite_corpo) {
            auto r = resposta_erro(413, "tamanho", false);
            co_await escrever(*c, r);
            co_await encerrar(*c);
            co_return;
        }

        // Read the body, racing the deadline; a client waiting for 100 Continue gets it first.
        // A request without a body is complete with its header.
        if (!leitor.is_done()) {
            const auto prazo = std::chrono::steady_clock::now() + prazo_corpo;
            if (beast::iequals(cab[http::field::expect], "100-continue")) {
                http::response<http::empty_body> continuar{http::status::continue_, 11};
                if (!co_await escrever(*c, continuar))
                    co_return;
            }
            c->armar(prazo, c);
            auto [ec_corpo, n_corpo] =
                co_await http::async_read(c->socket, buffer, leitor, asio::as_tuple(use_awaitable));
            (void)n_corpo;
            const bool expirou = c->expirou;
            c->desarmar();
            if (expirou || ec_corpo) {
                auto r = expirou ? resposta_erro(408, "tempo", false)
                                 : resposta_erro(413, "tamanho", false);
                co_await escrever(*c, r);
                co_await encerrar(*c);
                co_return;
            }
        }

        Pedido pedido = leitor.release();
        const bool manter = pedido.keep_alive();
        RequisicaoApi req{std::string(pedido.method_string()), caminho_de(pedido.target()),
                          token_portador(pedido), std::move(pedido.body())};

        // Hand the request to the dispatcher as a blocking job and wait for it.
        Resposta resposta;
        try {
            auto saida = co_await asio::co_spawn(
                srv->pool, trabalho(srv->estado, &srv->empresa, std::move(req)), use_awaitable);
            resposta = saida ? resposta_json(saida->status, saida->valor, manter)
                             : resposta_erro(saida.error().status, saida.error().codigo.c_str(), manter);
        } catch (...) {
            resposta = resposta_erro(500, "interno", manter);
        }
        if (!co_await escrever(*c, resposta))
            co_return;
        if (!manter) {
            co_await encerrar(*c);
            co_return;
        }
    }
}

awaitable<void> aceitar(Servidor *srv) {
    asio::steady_timer pausa(srv->runtime);
    for (;;) {
        auto [ec, socket] = co_await srv->ouvinte.async_accept(asio::make_strand(srv->runtime),
                                                               asio::as_tuple(use_awaitable));
        if (ec) {
            if (!srv->ouvinte.is_open())
                co_return;
            // Out of descriptors or a reset before accept: keep serving, without spinning.
            pausa.expires_after(10ms);
            co_await pausa.async_wait(asio::as_tuple(use_awaitable));
            continue;
        }
        auto cliente = std::make_shared<Cliente>(std::move(socket));
        auto executor = cliente->socket.get_executor();
        asio::co_spawn(executor, atender(std::move(cliente), srv), asio::detached);
    }
}

// Coroutines hold a plain pointer to the server: it outlives them, since destroying the
// runtime (last, below) destroys every connection task still pending.
void servir(std::unique_ptr<Servidor> srv, CanalParada::Receptor parada) {
    asio::co_spawn(srv->runtime, aceitar(srv.get()), asio::detached);
    std::vector<std::thread> workers;
    for (int i = 0; i < trabalhadores; ++i)
        workers.emplace_back([r = &srv->runtime] { r->run(); });
    parada.esperar();
    // Stop accepting at once, then end the connections with the runtime. A job that holds the
    // server lock finishes its store work: the pool is joined before anything is released.
    srv->runtime.stop();
    for (auto &w : workers)
        w.join();
    beast::error_code fechado;
    srv->ouvinte.close(fechado);
    srv->pool.stop();
    srv->pool.join();
}

} // namespace

Ou<std::thread> iniciar_servidor(int ouvinte, Conexao conexao, Empresa empresa,
                                 CanalParada::Receptor parada) {
    std::unique_ptr<Servidor> srv;
    try {
        srv = std::make_unique<Servidor>();
    } catch (const std::exception &e) {
        ::close(ouvinte);
        return erro(e.what());
    }
    beast::error_code ec;
    srv->ouvinte.assign(tcp::v4(), ouvinte, ec);
    if (ec) {
        ::close(ouvinte);
        return erro(ec.message());
    }
    srv->ouvinte.non_blocking(true, ec);
    srv->estado->conexao = std::move(conexao);
    srv->estado->inicio_janela = std::chrono::steady_clock::now();
    srv->empresa = std::move(empresa);
    try {
        return std::thread([srv = std::move(srv), parada = std::move(parada)]() mutable {
            pthread_setname_np(pthread_self(), "empresa-http");
            servir(std::move(srv), std::move(parada));
        });
    } catch (const std::system_error &e) {
        return erro(e.what());
    }
}

} // namespace brindlecote::empresa
