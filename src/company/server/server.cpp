// The only translation unit that includes Beast. One coroutine per connection, on its own
// strand, reads a request, answers it, and loops while the client keeps the connection.
#include "company/server/server.hpp"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "company/server/api.hpp"
#include "util/exception_log.hpp"
#include "util/fd.hpp"
#include "util/json_compact.hpp"

namespace brindlecote::company {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
// A connection's work runs on its own strand, named by its concrete type rather than through
// the type-erased executor, which every resumption and every operation would otherwise copy.
using Strand = asio::strand<asio::io_context::executor_type>;
template <class T> using awaitable = asio::awaitable<T, Strand>;
constexpr asio::use_awaitable_t<Strand> use_awaitable;
using Socket = asio::basic_stream_socket<tcp, Strand>;
using Timer = asio::basic_waitable_timer<std::chrono::steady_clock,
                                         asio::wait_traits<std::chrono::steady_clock>, Strand>;
using namespace std::chrono_literals;

constexpr std::size_t max_header_bytes = 64 * 1024;
// A connection keeps the room of its request and answer texts up to this size between requests.
constexpr std::size_t kept_capacity = 64 * 1024;
constexpr int worker_threads = 2;
// Dispatch jobs all take the server lock, so only one ever runs: more blocking threads would
// only queue on the mutex and hand it over through the kernel after every request, which cost
// half the throughput of small requests. One thread takes the waiting jobs back to back.
constexpr int blocking_threads = 1;
// Large bodies are taken apart (parsed, a publication's file checked and written out again)
// on threads of their own before their dispatch job, so an 8 MB publication does not hold the
// blocking thread, and every small request queued behind it, for the time of its parse.
constexpr int body_threads = 2;
// Below this size a body is taken apart in the dispatch job itself: a second hand-over would
// cost more than the parse.
constexpr std::size_t body_thread_bytes = 64 * 1024;

bool visible_ascii(std::string_view v, bool allow_tab) {
    for (const char c : v) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 0x20 && u <= 0x7E) || (allow_tab && u == '\t')))
            return false;
    }
    return true;
}

// A Content-Length value, when it is visible ASCII reading as an unsigned decimal number.
std::optional<std::uint64_t> decimal_number(std::string_view v) {
    if (v.empty() || v.size() > 19 || !visible_ascii(v, false))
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
std::optional<std::string_view> bearer_token(std::string_view v) {
    if (v.size() < 7 || !visible_ascii(v, true) || v.substr(0, 7) != "Bearer ")
        return std::nullopt;
    return v.substr(7);
}

// The target's path without the query into `path`; the origin of an absolute target is
// dropped.
void path_of(std::string_view target, std::string &path) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (target.size() >= scheme.size() &&
            beast::iequals(target.substr(0, scheme.size()), scheme)) {
            target.remove_prefix(scheme.size());
            const auto slash = target.find_first_of("/?");
            target = slash == std::string_view::npos ? std::string_view() : target.substr(slash);
            break;
        }
    }
    target = target.substr(0, target.find('?'));
    path.assign(target.empty() ? std::string_view("/") : target);
}

using Clock = std::chrono::steady_clock;
constexpr Clock::time_point no_deadline = Clock::time_point::max();

// One connection: its socket, the timer that cuts a read at its deadline, and what its
// requests reuse from one to the next (the request's texts, the answer's header). Everything
// here runs on the connection's strand.
struct Client : std::enable_shared_from_this<Client> {
    explicit Client(Socket s) : socket(std::move(s)), timer(socket.get_executor()) {}
    Socket socket;
    Timer timer;
    // For the connection caps; `idle`, `idle_since` and `open_place` are kept under the
    // registry's lock.
    std::uint32_t address = 0;
    bool idle = true;
    bool open_place = false; // busy in one of the places open to requests without a session
    Clock::time_point idle_since;
    std::atomic<bool> evicted = false; // its place was given to a newer connection
    std::list<Client *>::iterator entry;
    // The deadline of the read in progress, or no_deadline. Moving it costs no timer work: a
    // started timer wakes at the time it was set for, then cuts the read when the deadline in
    // force has passed, sleeps again until that deadline, or stops when there is none. So the
    // requests of a kept connection set no timer each.
    Clock::time_point deadline = no_deadline;
    bool timer_running = false;
    std::uint64_t generation = 0;
    bool expired = false;
    RequisicaoApi request;
    std::string header;
    std::string response; // the answer's body

    // Sets the read's deadline; when it passes first, the read is cancelled and `expired` set.
    void arm(Clock::time_point when, const std::shared_ptr<Client> &self) {
        deadline = when;
        expired = false;
        if (!timer_running || when < timer.expiry())
            start_wait(self);
    }
    void disarm() { deadline = no_deadline; }
    // At the connection's end: the timer lets go of the connection now, not at its deadline.
    void stop_timer() {
        deadline = no_deadline;
        ++generation;
        timer_running = false;
        timer.cancel();
    }

  private:
    void start_wait(const std::shared_ptr<Client> &self) {
        const auto g = ++generation;
        timer_running = true;
        timer.expires_at(deadline);
        timer.async_wait([self, g](beast::error_code ec) {
            if (g != self->generation)
                return; // superseded by a later wait
            self->timer_running = false;
            if (ec || self->deadline == no_deadline)
                return;
            if (self->deadline > self->timer.expiry()) {
                self->start_wait(self);
                return;
            }
            self->deadline = no_deadline;
            self->expired = true;
            beast::error_code ignored;
            self->socket.cancel(ignored);
        });
    }
};

// The connections being served, for the caps: from where each came and whether it waits for a
// request. Shared by the accept loop and every connection's strand, hence its lock.
class Registry {
  public:
    explicit Registry(ConnectionLimits limits)
        : m_limits(limits), m_open_places(limits.total - std::min(limits.reserved, limits.total)) {}

    // Registers a new connection when the caps leave room for it, taking the place of the
    // oldest idle connection that the full cap counts; that one is returned, to be closed on
    // its strand. False when the caps are full of busy connections.
    bool admit(Client &c, std::shared_ptr<Client> &evict) {
        std::lock_guard l(m_lock);
        const bool total_full = m_counted >= m_limits.total;
        const bool address_full = m_per_address[c.address] >= m_limits.per_address;
        if (total_full || address_full) {
            Client *oldest = nullptr;
            for (Client *o : m_clients) {
                if (!o->idle || o->evicted || (address_full && o->address != c.address))
                    continue;
                if (oldest == nullptr || o->idle_since < oldest->idle_since)
                    oldest = o;
            }
            if (oldest == nullptr) {
                drop_if_unused(c.address);
                return false;
            }
            oldest->evicted = true;
            uncount(oldest->address);
            evict = oldest->shared_from_this();
        }
        c.idle = true;
        c.idle_since = Clock::now();
        c.entry = m_clients.insert(m_clients.end(), &c);
        ++m_counted;
        ++m_per_address[c.address];
        return true;
    }
    // Marks a connection as waiting for its next request; it gives up its busy place.
    void set_idle(Client &c) {
        std::lock_guard l(m_lock);
        if (!c.idle)
            c.idle_since = Clock::now();
        c.idle = true;
        leave_open_place(c);
    }
    // Marks a connection as busy with a request, in one of the places open to any request when
    // one is free: true then. False when those are all busy, so that the request may go on
    // only in a place reserved for members, once its session is checked.
    [[nodiscard]] bool set_busy(Client &c) {
        std::lock_guard l(m_lock);
        c.idle = false;
        if (!c.open_place && m_open_busy < m_open_places) {
            c.open_place = true;
            ++m_open_busy;
        }
        return c.open_place;
    }
    [[nodiscard]] bool is_idle(const Client &c) {
        std::lock_guard l(m_lock);
        return c.idle;
    }
    // At a registered connection's end.
    void remove(Client &c) {
        std::lock_guard l(m_lock);
        m_clients.erase(c.entry);
        if (!c.evicted)
            uncount(c.address);
        leave_open_place(c);
    }

  private:
    void leave_open_place(Client &c) {
        if (c.open_place)
            --m_open_busy;
        c.open_place = false;
    }
    void uncount(std::uint32_t address) {
        --m_counted;
        --m_per_address[address];
        drop_if_unused(address);
    }
    void drop_if_unused(std::uint32_t address) {
        if (const auto it = m_per_address.find(address);
            it != m_per_address.end() && it->second == 0)
            m_per_address.erase(it);
    }

    ConnectionLimits m_limits;
    std::size_t m_open_places; // of the total, those not reserved for members
    std::mutex m_lock;
    std::list<Client *> m_clients; // in the order they came
    std::size_t m_counted = 0;     // those not evicted
    std::size_t m_open_busy = 0;   // busy in the places open to requests without a session
    std::unordered_map<std::uint32_t, std::size_t> m_per_address;
};

struct Server {
    Server(ConnectionLimits limits, ReadDeadlines d) : connections(limits), deadlines(d) {}
    // First, so that it outlives the connections the runtime destroys with itself.
    Registry connections;
    ReadDeadlines deadlines;
    asio::io_context runtime{worker_threads};
    asio::thread_pool pool{blocking_threads};
    asio::thread_pool body_pool{body_threads};
    std::shared_ptr<EstadoServidor> state = std::make_shared<EstadoServidor>();
    Empresa company;
    tcp::acceptor listener{runtime};
};

// Reads one request straight into the connection's `RequisicaoApi`: the method, the path,
// the bearer token and the body, plus the two header values the transport checks itself.
// Other fields are parsed and dropped, so no header is stored and, once the connection's
// strings have grown, a request costs no allocation.
class RequestReader final : public http::basic_parser<true> {
  public:
    explicit RequestReader(RequisicaoApi &into) : m_req(into) { m_req.body.clear(); }
    std::optional<std::uint64_t> declared_length; // Content-Length, when it reads as a number
    bool expects_continue = false;                // Expect: 100-continue
    bool has_origin = false;                      // sent by browsers, never by the app's client

  private:
    void on_request_impl(http::verb, beast::string_view method, beast::string_view target, int,
                         beast::error_code &) override {
        m_req.method.assign(method);
        path_of(target, m_req.path);
    }
    void on_response_impl(int, beast::string_view, int, beast::error_code &) override {}
    void on_field_impl(http::field field, beast::string_view, beast::string_view value,
                       beast::error_code &) override {
        // Only the first of a repeated field counts, as a lookup by name would find it.
        if (field == http::field::authorization && !m_saw_authorization) {
            m_saw_authorization = true;
            const auto token = bearer_token(value);
            if (token && m_req.token)
                m_req.token->assign(*token); // keeps the room of the last request's token
            else if (token)
                m_req.token.emplace(*token);
            else
                m_req.token.reset();
        } else if (field == http::field::content_length && !m_saw_length) {
            m_saw_length = true;
            declared_length = decimal_number(value);
        } else if (field == http::field::origin) {
            has_origin = true;
        } else if (field == http::field::expect && !m_saw_expect) {
            m_saw_expect = true;
            expects_continue = beast::iequals(value, "100-continue");
        }
    }
    void on_header_impl(beast::error_code &) override {
        if (!m_saw_authorization)
            m_req.token.reset();
    }
    void on_body_init_impl(const boost::optional<std::uint64_t> &size,
                           beast::error_code &) override {
        if (size)
            m_req.body.reserve(static_cast<std::size_t>(*size));
    }
    std::size_t on_body_impl(beast::string_view part, beast::error_code &) override {
        m_req.body.append(part);
        return part.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code &) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view part,
                                   beast::error_code &) override {
        m_req.body.append(part);
        return part.size();
    }
    void on_finish_impl(beast::error_code &) override {}

    RequisicaoApi &m_req;
    bool m_saw_authorization = false;
    bool m_saw_length = false;
    bool m_saw_expect = false;
};

// Replaces `out` with the error answer's body, keeping its room.
void write_error(std::string &out, std::string_view code) {
    out.clear();
    append_compact_json(out, nlohmann::json{{"erro", code}});
}

// The blocking job of one request: the dispatch, then, outside the server lock, the answer's
// text into `body` (left empty for 204). Returns the answer's status. So the answer's value
// is built, written and freed on this one thread, into room that the connection keeps.
// `read` is the request's body already taken apart on a body thread, or empty to take it apart
// here.
unsigned run_request(EstadoServidor &state, const Empresa &company, const RequisicaoApi &req,
                     std::optional<ReadBody> &read, std::string &body,
                     std::string &versao) noexcept {
    body.clear();
    versao.clear();
    try {
        auto out = read ? despachar_requisicao(state, company, req, std::move(*read))
                        : despachar_requisicao(state, company, req);
        if (!out) {
            write_error(body, out.error().code);
            return status_for(out.error().code);
        }
        if (out->status != 204)
            append_compact_json(body, out->value);
        versao = std::move(out->versao);
        return out->status;
    } catch (...) {
        log_current_exception("company request", req.path);
        try {
            write_error(body, "interno");
        } catch (...) {
            body.clear();
        }
        return 500;
    }
}

// Runs `job` on the blocking pool and completes with its result on the caller's executor (the
// connection's strand). The caller keeps what `job` refers to alive and untouched until then:
// its coroutine waits for this completion. The job hands its result to the runtime, and a
// worker enters the connection's strand: the blocking thread, which every request passes,
// does no more than it must. Jobs refer to the server by plain pointers: it outlives them, since
// the pool is joined before the server is released (a shared handle moved through the
// completion machinery with the job lost its count and freed the server state early).
// `where` is the pool to run on, the blocking pool unless given.
template <class R, class Job, class Token>
auto on_pool(Server &srv, Job job, Token &&token, asio::thread_pool *where = nullptr) {
    return asio::async_initiate<Token, void(R)>(
        [&srv, where](auto handler, Job job) {
            // The connection's coroutine keeps the runtime's work counted while it waits here.
            asio::post(where ? *where : srv.pool, [job = std::move(job),
                                                   home = srv.runtime.get_executor(),
                                                   handler = std::move(handler)]() mutable {
                R result = job();
                asio::post(home,
                           [handler = std::move(handler), result = std::move(result)]() mutable {
                               auto strand = asio::get_associated_executor(handler);
                               asio::dispatch(strand, [handler = std::move(handler),
                                                       result = std::move(result)]() mutable {
                                   std::move(handler)(std::move(result));
                               });
                           });
            });
        },
        token, std::move(job));
}

// The answer's header as the HTTP layer writes it: status line, "Connection: close" when the
// connection ends after it, then, except for 204 (which HTTP allows neither), the content
// type and the length.
void write_header(std::string &out, unsigned status, std::size_t size, bool keep_open,
                  std::string_view versao = {}) {
    char digits[24];
    out.assign("HTTP/1.1 ");
    out.append(digits, std::to_chars(digits, digits + sizeof digits, status).ptr);
    out += ' ';
    out += http::obsolete_reason(static_cast<http::status>(status));
    out += "\r\n";
    if (!keep_open)
        out += "Connection: close\r\n";
    if (!versao.empty()) {
        out += "Versao: ";
        out += versao;
        out += "\r\n";
    }
    if (status != 204) {
        out += "Content-Type: application/json\r\n";
        out += "Content-Length: ";
        out.append(digits, std::to_chars(digits, digits + sizeof digits, size).ptr);
        out += "\r\n";
    }
    out += "\r\n";
}

// Writes one answer, header and body in one gathered write; false when the connection failed.
// The answer to HEAD is its header alone, with the length the body would have: a body after
// it would be read as the start of the next answer on a kept connection.
awaitable<bool> respond(Client &c, unsigned status, std::string_view body, bool keep_open,
                        std::string_view versao = {}) {
    write_header(c.header, status, body.size(), keep_open, versao);
    const bool headers_only = c.request.method == "HEAD";
    const std::array<asio::const_buffer, 2> parts{
        asio::buffer(c.header), asio::buffer(body.data(), headers_only ? 0 : body.size())};
    auto [ec, n] = co_await asio::async_write(c.socket, parts, asio::as_tuple(use_awaitable));
    (void)n;
    co_return !ec;
}

// Answers an error and ends the connection.
awaitable<void> refuse(Client &c, const char *code) {
    std::string body;
    write_error(body, code);
    if (co_await respond(c, status_for(code), body, false)) {
        beast::error_code ec;
        c.socket.shutdown(tcp::socket::shutdown_send, ec);
    }
}

// Serves one connection's requests until it closes, fails or asks to close.
awaitable<void> serve_requests(const std::shared_ptr<Client> &c, Server *srv) {
    beast::flat_buffer buffer;
    for (;;) {
        // Read the header within its deadline, idle until it has come.
        if (c->evicted)
            co_return;
        srv->connections.set_idle(*c);
        RequestReader reader(c->request);
        reader.header_limit(max_header_bytes);
        reader.body_limit(max_body_bytes);
        c->arm(Clock::now() + srv->deadlines.header, c);
        auto [ec_header, n_header] = co_await http::async_read_header(
            c->socket, buffer, reader, asio::as_tuple(use_awaitable));
        (void)n_header;
        c->disarm();
        const bool open_place = srv->connections.set_busy(*c);
        if (ec_header) {
            // A declared size over the cap, or a size that cannot be read, is refused as such.
            if (ec_header == http::error::body_limit ||
                ec_header == http::error::bad_content_length)
                co_await refuse(*c, "tamanho");
            co_return;
        }
        // The route's own cap (a join's is a few KB), before any of the body is read.
        const std::size_t limit = body_limit(c->request);
        if (reader.declared_length && *reader.declared_length > limit) {
            co_await refuse(*c, "tamanho");
            co_return;
        }
        reader.body_limit(limit);
        // Only the app's own client may call: a web page on the network cannot drive joins or
        // spend the join counter, and every browser request names its page's origin.
        if (reader.has_origin) {
            co_await refuse(*c, "origem");
            co_return;
        }
        // Past the places open to anyone, a request goes on only with a session checked first:
        // busy joins and requests without a token from many hosts never fill every place.
        if (!open_place && (!c->request.token || is_join(c->request)))
            co_return;
        // A body is read only once the route and the token allow it (the join route has no
        // token to check), so nobody without a session makes the server take in megabytes;
        // a request past the open places is checked so even without a body.
        if (!reader.is_done() || !open_place) {
            std::string refused;
            try {
                refused = co_await on_pool<std::string>(
                    *srv,
                    [state = srv->state.get(), req = &c->request]() -> std::string {
                        try {
                            auto allowed = authorize_request(*state, *req);
                            return allowed ? std::string() : allowed.error().code;
                        } catch (...) {
                            log_current_exception("company request body check", req->path);
                            return "interno";
                        }
                    },
                    use_awaitable);
            } catch (...) {
                log_current_exception("company request body check", c->request.path);
                refused = "interno";
            }
            if (!refused.empty()) {
                co_await refuse(*c, refused.c_str());
                co_return;
            }
        }

        // Read the body, racing the deadline; a client waiting for 100 Continue gets it first.
        // A request without a body is complete with its header.
        if (!reader.is_done()) {
            const auto deadline = Clock::now() + srv->deadlines.body;
            if (reader.expects_continue) {
                static constexpr std::string_view continue_answer = "HTTP/1.1 100 Continue\r\n\r\n";
                auto [ec, n] = co_await asio::async_write(c->socket, asio::buffer(continue_answer),
                                                          asio::as_tuple(use_awaitable));
                (void)n;
                if (ec)
                    co_return;
            }
            c->arm(deadline, c);
            auto [ec_body, n_body] =
                co_await http::async_read(c->socket, buffer, reader, asio::as_tuple(use_awaitable));
            (void)n_body;
            const bool expired = c->expired;
            c->disarm();
            if (expired || ec_body) {
                co_await refuse(*c, expired ? "tempo" : "tamanho");
                co_return;
            }
        }
        const bool keep_open = reader.keep_alive();

        // A large body is taken apart on a body thread first, so that the blocking thread
        // goes on with other requests meanwhile; one that fails there is taken apart again in
        // the dispatch job, which answers its failure.
        std::optional<ReadBody> read;
        if (c->request.body.size() >= body_thread_bytes && reads_body(c->request)) {
            try {
                read = co_await on_pool<std::optional<ReadBody>>(
                    *srv,
                    [req = &c->request]() -> std::optional<ReadBody> {
                        try {
                            return read_body(*req);
                        } catch (...) {
                            log_current_exception("company request body", req->path);
                            return std::nullopt;
                        }
                    },
                    use_awaitable, &srv->body_pool);
            } catch (...) {
                log_current_exception("company request body", c->request.path);
            }
        }

        // Hand the request to the dispatcher as a blocking job and wait for it.
        unsigned status = 500;
        std::string versao;
        try {
            status = co_await on_pool<unsigned>(
                *srv,
                [state = srv->state.get(), company = &srv->company, req = &c->request, read = &read,
                 body = &c->response, versao = &versao] {
                    return run_request(*state, *company, *req, *read, *body, *versao);
                },
                use_awaitable);
        } catch (...) {
            log_current_exception("company request", c->request.path);
            write_error(c->response, "interno");
        }
        const bool sent = co_await respond(*c, status, c->response, keep_open, versao);
        // The room of a large body or answer is not kept for the connection's next requests.
        for (std::string *t : {&c->request.body, &c->response})
            if (t->capacity() > kept_capacity)
                std::string().swap(*t);
        if (!sent)
            co_return;
        // A connection whose place was taken while it was busy ends after its answer.
        if (!keep_open || c->evicted) {
            beast::error_code ec;
            c->socket.shutdown(tcp::socket::shutdown_send, ec);
            co_return;
        }
    }
}

awaitable<void> serve_client(std::shared_ptr<Client> c, Server *srv) {
    // Leaves the registry however the connection ends, also when the runtime is torn down.
    struct Registered {
        Registry &registry;
        Client &client;
        ~Registered() { registry.remove(client); }
    } registered{srv->connections, *c};
    co_await serve_requests(c, srv);
    c->stop_timer();
}

// Ends a connection whose place a newer one took, on its own strand, unless it has begun a
// request meanwhile: then it ends after its answer.
void close_evicted(std::shared_ptr<Client> c, Server *srv) {
    auto executor = c->socket.get_executor();
    asio::post(executor, [c = std::move(c), srv] {
        if (!srv->connections.is_idle(*c))
            return;
        beast::error_code ignored;
        c->socket.shutdown(tcp::socket::shutdown_both, ignored);
        c->socket.close(ignored);
    });
}

asio::awaitable<void> accept_loop(Server *srv) {
    asio::steady_timer backoff(srv->runtime);
    for (;;) {
        auto [ec, socket] = co_await srv->listener.async_accept(
            asio::make_strand(srv->runtime.get_executor()), asio::as_tuple(asio::use_awaitable));
        if (ec) {
            if (!srv->listener.is_open())
                co_return;
            // Out of descriptors or a reset before accept: keep serving, without spinning.
            backoff.expires_after(10ms);
            co_await backoff.async_wait(asio::as_tuple(asio::use_awaitable));
            continue;
        }
        beast::error_code peer_error;
        const auto peer = socket.remote_endpoint(peer_error);
        if (peer_error)
            continue; // gone already
        auto client = std::make_shared<Client>(std::move(socket));
        client->address = peer.address().is_v4() ? peer.address().to_v4().to_uint() : 0;
        std::shared_ptr<Client> evicted;
        if (!srv->connections.admit(*client, evicted))
            continue; // every place is busy: closed at once
        if (evicted)
            close_evicted(std::move(evicted), srv);
        auto executor = client->socket.get_executor();
        asio::co_spawn(executor, serve_client(std::move(client), srv), asio::detached);
    }
}

// Coroutines hold a plain pointer to the server: it outlives them, since destroying the
// runtime (last, below) destroys every connection task still pending.
void servir(std::unique_ptr<Server> srv, StopChannel::Receiver stop) {
    asio::co_spawn(srv->runtime, accept_loop(srv.get()), asio::detached);
    std::vector<std::thread> workers;
    for (int i = 0; i < worker_threads; ++i)
        workers.emplace_back([r = &srv->runtime] { r->run(); });
    stop.wait();
    // Stop accepting at once, then end the connections with the runtime. A job that holds the
    // server lock finishes its store work: the pool is joined before anything is released.
    srv->runtime.stop();
    for (auto &w : workers)
        w.join();
    beast::error_code closed;
    srv->listener.close(closed);
    srv->pool.stop();
    srv->body_pool.join();
    srv->pool.join();
}

// The descriptors kept out of the connection caps: the store's files, the runtime's own, and
// the rest of the program's.
constexpr rlim_t reserved_descriptors = 256;
constexpr std::size_t most_connections = 4096;
constexpr std::size_t most_from_one_address = 8;

} // namespace

ConnectionLimits connection_limits(std::size_t total) {
    // A member's app needs a few connections at a time.
    return {total, std::clamp<std::size_t>(total / 8, 1, most_from_one_address), total / 4};
}

ConnectionLimits default_connection_limits() {
    // The default soft limit (often 1,024) is the first thing idle connections exhaust, while
    // the hard limit is there to be taken.
    static std::once_flag raised;
    std::call_once(raised, [] {
        rlimit r{};
        if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == r.rlim_max)
            return;
        rlimit wanted = r;
        wanted.rlim_cur = r.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &wanted) != 0 && r.rlim_max == RLIM_INFINITY) {
            wanted.rlim_cur = rlim_t{1} << 20; // the kernel's usual ceiling
            (void)::setrlimit(RLIMIT_NOFILE, &wanted);
        }
    });
    rlimit r{};
    rlim_t soft = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0)
        soft = r.rlim_cur;
    const rlim_t room = soft > 2 * reserved_descriptors ? soft - reserved_descriptors : soft / 2;
    return connection_limits(
        std::clamp<std::size_t>(static_cast<std::size_t>(room), 16, most_connections));
}

Result<std::thread> start_server(int listener, Connection conexao, Empresa company,
                                 StopChannel::Receiver stop, std::optional<ConnectionLimits> limits,
                                 ReadDeadlines deadlines) {
    // Closed on every way out until the runtime's acceptor has taken it.
    UniqueFd owned(listener);
    std::unique_ptr<Server> srv;
    try {
        srv = std::make_unique<Server>(limits ? *limits : default_connection_limits(), deadlines);
    } catch (const std::exception &e) {
        return fail(e.what());
    }
    beast::error_code ec;
    srv->listener.assign(tcp::v4(), owned.get(), ec);
    if (ec)
        return fail(ec.message());
    (void)owned.release();
    srv->listener.non_blocking(true, ec);
    srv->state->conexao = std::move(conexao);
    srv->state->inicio_janela = std::chrono::steady_clock::now();
    srv->company = std::move(company);
    try {
        return std::thread([srv = std::move(srv), stop = std::move(stop)]() mutable {
            pthread_setname_np(pthread_self(), "empresa-http");
            servir(std::move(srv), std::move(stop));
        });
    } catch (const std::system_error &e) {
        return fail(e.what());
    }
}

} // namespace brindlecote::company
