// The only translation unit that includes Beast. One coroutine per connection, on its own
// strand, reads a request, answers it, and loops while the client keeps the connection.
#include "empresa/server/servidor.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <memory>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "empresa/server/api.hpp"
#include "util/json_compact.hpp"

namespace brindlecote::empresa {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
// A connection's work runs on its own strand, named by its concrete type rather than through
// the type-erased executor, which every resumption and every operation would otherwise copy.
using Fio = asio::strand<asio::io_context::executor_type>;
template <class T> using awaitable = asio::awaitable<T, Fio>;
constexpr asio::use_awaitable_t<Fio> use_awaitable;
using Socket = asio::basic_stream_socket<tcp, Fio>;
using Temporizador = asio::basic_waitable_timer<std::chrono::steady_clock,
                                                asio::wait_traits<std::chrono::steady_clock>, Fio>;
using namespace std::chrono_literals;

constexpr auto prazo_cabecalho = 10s; // a client that dribbles its headers is cut
constexpr auto prazo_corpo = 10s;     // answered 408 {"erro":"tempo"}
constexpr std::size_t limite_cabecalho = 64 * 1024;
// A connection keeps the room of its request and answer texts up to this size between requests.
constexpr std::size_t reserva_mantida = 64 * 1024;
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

bool ascii_visivel(std::string_view v, bool aceita_tab) {
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 0x20 && u <= 0x7E) || (aceita_tab && u == '\t')))
            return false;
    }
    return true;
}

// A Content-Length value, when it is visible ASCII reading as an unsigned decimal number.
std::optional<std::uint64_t> numero_decimal(std::string_view v) {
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

// The bearer token of an Authorization value, if it carries one.
std::optional<std::string_view> token_portador(std::string_view v) {
    if (v.size() < 7 || !ascii_visivel(v, true) || v.substr(0, 7) != "Bearer ")
        return std::nullopt;
    return v.substr(7);
}

// The target's path without the query into `caminho`; the origin of an absolute target is
// dropped.
void caminho_de(std::string_view alvo, std::string &caminho) {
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
    caminho.assign(alvo.empty() ? std::string_view("/") : alvo);
}

using relogio = std::chrono::steady_clock;
constexpr relogio::time_point sem_prazo = relogio::time_point::max();

// One connection: its socket, the timer that cuts a read at its deadline, and what its
// requests reuse from one to the next (the request's texts, the answer's header). Everything
// here runs on the connection's strand.
struct Cliente {
    explicit Cliente(Socket s) : socket(std::move(s)), temporizador(socket.get_executor()) {}
    Socket socket;
    Temporizador temporizador;
    // The deadline of the read in progress, or sem_prazo. Moving it costs no timer work: a
    // started timer wakes at the time it was set for, then cuts the read when the deadline in
    // force has passed, sleeps again until that deadline, or stops when there is none. So the
    // requests of a kept connection set no timer each.
    relogio::time_point prazo = sem_prazo;
    bool temporizador_ativo = false;
    std::uint64_t geracao = 0;
    bool expirou = false;
    RequisicaoApi pedido;
    std::string cabecalho;
    std::string resposta; // the answer's body

    // Sets the read's deadline; when it passes first, the read is cancelled and `expirou` set.
    void armar(relogio::time_point quando, const std::shared_ptr<Cliente> &eu) {
        prazo = quando;
        expirou = false;
        if (!temporizador_ativo || quando < temporizador.expiry())
            esperar(eu);
    }
    void desarmar() { prazo = sem_prazo; }
    // At the connection's end: the timer lets go of the connection now, not at its deadline.
    void parar_temporizador() {
        prazo = sem_prazo;
        ++geracao;
        temporizador_ativo = false;
        temporizador.cancel();
    }

  private:
    void esperar(const std::shared_ptr<Cliente> &eu) {
        const auto g = ++geracao;
        temporizador_ativo = true;
        temporizador.expires_at(prazo);
        temporizador.async_wait([eu, g](beast::error_code ec) {
            if (g != eu->geracao)
                return; // superseded by a later wait
            eu->temporizador_ativo = false;
            if (ec || eu->prazo == sem_prazo)
                return;
            if (eu->prazo > eu->temporizador.expiry()) {
                eu->esperar(eu);
                return;
            }
            eu->prazo = sem_prazo;
            eu->expirou = true;
            beast::error_code ignorado;
            eu->socket.cancel(ignorado);
        });
    }
};

// Reads one request straight into the connection's `RequisicaoApi`: the method, the path,
// the bearer token and the body, plus the two header values the transport checks itself.
// Other fields are parsed and dropped, so no header is stored and, once the connection's
// strings have grown, a request costs no allocation.
class Leitor final : public http::basic_parser<true> {
  public:
    explicit Leitor(RequisicaoApi &destino) : m_req(destino) { m_req.corpo.clear(); }
    std::optional<std::uint64_t> tamanho_declarado; // Content-Length, when it reads as a number
    bool espera_continuar = false;                  // Expect: 100-continue

  private:
    void on_request_impl(http::verb, beast::string_view metodo, beast::string_view alvo, int,
                         beast::error_code &) override {
        m_req.metodo.assign(metodo);
        caminho_de(alvo, m_req.caminho);
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code &) override {}
    void on_field_impl(http::field campo, beast::string_view, beast::string_view valor,
                       beast::error_code &) override {
        // Only the first of a repeated field counts, as a lookup by name would find it.
        if (campo == http::field::authorization && !m_autorizacao) {
            m_autorizacao = true;
            const auto token = token_portador(valor);
            if (token && m_req.token)
                m_req.token->assign(*token); // keeps the room of the last request's token
            else if (token)
                m_req.token.emplace(*token);
            else
                m_req.token.reset();
        } else if (campo == http::field::content_length && !m_tamanho) {
            m_tamanho = true;
            tamanho_declarado = numero_decimal(valor);
        } else if (campo == http::field::expect && !m_expect) {
            m_expect = true;
            espera_continuar = beast::iequals(valor, "100-continue");
        }
    }
    void on_header_impl(beast::error_code &) override {
        if (!m_autorizacao)
            m_req.token.reset();
    }
    void on_body_init_impl(const boost::optional<std::uint64_t> &tamanho,
                           beast::error_code &) override {
        if (tamanho)
            m_req.corpo.reserve(static_cast<std::size_t>(*tamanho));
    }
    std::size_t on_body_impl(beast::string_view parte, beast::error_code &) override {
        m_req.corpo.append(parte);
        return parte.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code &) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view parte,
                                   beast::error_code &) override {
        m_req.corpo.append(parte);
        return parte.size();
    }
    void on_finish_impl(beast::error_code &) override {}

    RequisicaoApi &m_req;
    bool m_autorizacao = false;
    bool m_tamanho = false;
    bool m_expect = false;
};

// Replaces `saida` with the error answer's body, keeping its room.
void escrever_erro(std::string &saida, std::string_view codigo) {
    saida.clear();
    append_compact_json(saida, nlohmann::json{{"erro", codigo}});
}

// The blocking job of one request: the dispatch, then, outside the server lock, the answer's
// text into `corpo` (left empty for 204). Returns the answer's status. So the answer's value
// is built, written and freed on this one thread, into room that the connection keeps.
unsigned executar(EstadoServidor &estado, const Empresa &empresa, const RequisicaoApi &req,
                  std::string &corpo) noexcept {
    corpo.clear();
    try {
        auto saida = despachar_requisicao(estado, empresa, req);
        if (!saida) {
            escrever_erro(corpo, saida.error().codigo);
            return saida.error().status;
        }
        if (saida->status != 204)
            append_compact_json(corpo, saida->valor);
        return saida->status;
    } catch (...) {
        try {
            escrever_erro(corpo, "interno");
        } catch (...) {
            corpo.clear();
        }
        return 500;
    }
}

// Hands `req` to the blocking pool and completes with the job's status on the caller's
// executor (the connection's strand), the answer's text in `corpo`. The caller keeps `req` and
// `corpo` alive and untouched until then: its coroutine waits for this completion. The job
// hands its result to the runtime, and a worker enters the connection's strand: the blocking
// thread, which every request passes, does no more than it must.
template <class Token>
auto no_pool(Servidor &srv, const RequisicaoApi &req, std::string &corpo, Token &&token) {
    return asio::async_initiate<Token, void(unsigned)>(
        [&srv, &req, &corpo](auto tratador) {
            // The connection's coroutine keeps the runtime's work counted while it waits here.
            asio::post(srv.pool, [estado = srv.estado, empresa = &srv.empresa, &req, &corpo,
                                  volta = srv.runtime.get_executor(),
                                  tratador = std::move(tratador)]() mutable {
                const unsigned status = executar(*estado, *empresa, req, corpo);
                asio::post(volta, [tratador = std::move(tratador), status]() mutable {
                    auto fio = asio::get_associated_executor(tratador);
                    asio::dispatch(fio, [tratador = std::move(tratador), status]() mutable {
                        std::move(tratador)(status);
                    });
                });
            });
        },
        token);
}

// The answer's header as the HTTP layer writes it: status line, "Connection: close" when the
// connection ends after it, the content type (not for 204) and the length.
void escrever_cabecalho(std::string &saida, unsigned status, std::size_t tamanho, bool manter) {
    char numero[24];
    saida.assign("HTTP/1.1 ");
    saida.append(numero, std::to_chars(numero, numero + sizeof numero, status).ptr);
    saida += ' ';
    saida += http::obsolete_reason(static_cast<http::status>(status));
    saida += "\r\n";
    if (!manter)
        saida += "Connection: close\r\n";
    if (status != 204)
        saida += "Content-Type: application/json\r\n";
    saida += "Content-Length: ";
    saida.append(numero, std::to_chars(numero, numero + sizeof numero, tamanho).ptr);
    saida += "\r\n\r\n";
}

// Writes one answer, header and body in one gathered write; false when the connection failed.
awaitable<bool> responder(Cliente &c, unsigned status, std::string_view corpo, bool manter) {
    escrever_cabecalho(c.cabecalho, status, corpo.size(), manter);
    const std::array<asio::const_buffer, 2> partes{asio::buffer(c.cabecalho), asio::buffer(corpo)};
    auto [ec, n] = co_await asio::async_write(c.socket, partes, asio::as_tuple(use_awaitable));
    (void)n;
    co_return !ec;
}

// Answers an error and ends the connection.
awaitable<void> recusar(Cliente &c, unsigned status, const char *codigo) {
    std::string corpo;
    escrever_erro(corpo, codigo);
    if (co_await responder(c, status, corpo, false)) {
        beast::error_code ec;
        c.socket.shutdown(tcp::socket::shutdown_send, ec);
    }
}

// Serves one connection's requests until it closes, fails or asks to close.
awaitable<void> atender_pedidos(const std::shared_ptr<Cliente> &c, Servidor *srv) {
    beast::flat_buffer buffer;
    for (;;) {
        // Read the header within its deadline.
        Leitor leitor(c->pedido);
        leitor.header_limit(limite_cabecalho);
        leitor.body_limit(limite_corpo);
        c->armar(relogio::now() + prazo_cabecalho, c);
        auto [ec_cab, n_cab] = co_await http::async_read_header(c->socket, buffer, leitor,
                                                                asio::as_tuple(use_awaitable));
        (void)n_cab;
        c->desarmar();
        if (ec_cab) {
            // A declared size over the cap, or a size that cannot be read, is refused as such.
            if (ec_cab == http::error::body_limit || ec_cab == http::error::bad_content_length)
                co_await recusar(*c, 413, "tamanho");
            co_return;
        }
        if (leitor.tamanho_declarado && *leitor.tamanho_declarado > limite_corpo) {
            co_await recusar(*c, 413, "tamanho");
            co_return;
        }

        // Read the body, racing the deadline; a client waiting for 100 Continue gets it first.
        // A request without a body is complete with its header.
        if (!leitor.is_done()) {
            const auto prazo = relogio::now() + prazo_corpo;
            if (leitor.espera_continuar) {
                static constexpr std::string_view continuar = "HTTP/1.1 100 Continue\r\n\r\n";
                auto [ec, n] = co_await asio::async_write(c->socket, asio::buffer(continuar),
                                                          asio::as_tuple(use_awaitable));
                (void)n;
                if (ec)
                    co_return;
            }
            c->armar(prazo, c);
            auto [ec_corpo, n_corpo] =
                co_await http::async_read(c->socket, buffer, leitor, asio::as_tuple(use_awaitable));
            (void)n_corpo;
            const bool expirou = c->expirou;
            c->desarmar();
            if (expirou || ec_corpo) {
                co_await recusar(*c, expirou ? 408 : 413, expirou ? "tempo" : "tamanho");
                co_return;
            }
        }
        const bool manter = leitor.keep_alive();

        // Hand the request to the dispatcher as a blocking job and wait for it.
        unsigned status = 500;
        try {
            status = co_await no_pool(*srv, c->pedido, c->resposta, use_awaitable);
        } catch (...) {
            escrever_erro(c->resposta, "interno");
        }
        const bool enviado = co_await responder(*c, status, c->resposta, manter);
        // The room of a large body or answer is not kept for the connection's next requests.
        for (std::string *t : {&c->pedido.corpo, &c->resposta})
            if (t->capacity() > reserva_mantida)
                std::string().swap(*t);
        if (!enviado)
            co_return;
        if (!manter) {
            beast::error_code ec;
            c->socket.shutdown(tcp::socket::shutdown_send, ec);
            co_return;
        }
    }
}

awaitable<void> atender(std::shared_ptr<Cliente> c, Servidor *srv) {
    co_await atender_pedidos(c, srv);
    c->parar_temporizador();
}

asio::awaitable<void> aceitar(Servidor *srv) {
    asio::steady_timer pausa(srv->runtime);
    for (;;) {
        auto [ec, socket] = co_await srv->ouvinte.async_accept(
            asio::make_strand(srv->runtime.get_executor()), asio::as_tuple(asio::use_awaitable));
        if (ec) {
            if (!srv->ouvinte.is_open())
                co_return;
            // Out of descriptors or a reset before accept: keep serving, without spinning.
            pausa.expires_after(10ms);
            co_await pausa.async_wait(asio::as_tuple(asio::use_awaitable));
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
