// The company API under /v1: the dispatcher that the HTTP server runs as a blocking job for
// each request, under the server lock, with the route table, the session and role checks and
// the window that limits failed join attempts. No Beast here: it takes plain request values.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "company/store/records.hpp"
#include "company/store/sqlite.hpp"
#include "util/result.hpp"

namespace brindlecote::company {

// Shared by every request of one running server; `lock` is the server lock.
struct EstadoServidor {
    std::mutex lock;
    bool broken = false; // set when a job ended abnormally while holding the lock
    Connection conexao;
    std::chrono::steady_clock::time_point inicio_janela;
    std::uint32_t falhas_entrada = 0;
    // Clocks, replaceable in tests: the join window's and the wall clock in milliseconds.
    std::chrono::steady_clock::time_point (*monotonic_now)() = &std::chrono::steady_clock::now;
    std::int64_t (*wall_ms)() = nullptr; // null: the system clock
};

struct RequisicaoApi {
    std::string method;               // as the HTTP layer gives it, e.g. "GET"
    std::string path;                 // without the query; "/" when empty
    std::optional<std::string> token; // the bearer token, absent without a usable header
    std::string body;                 // at most body_limit(*this) bytes
};

struct ApiAnswer {
    unsigned status; // 204 is sent without a body
    nlohmann::json value;
    // The `Versao` header of the latest-version answer: its `VersaoInfo` as ASCII JSON.
    std::string versao = {};
};

// An answer, or a refusal whose code is sent as {"erro": code} with the status `status_for`
// gives it.
using ApiOutcome = Result<ApiAnswer>;

// The HTTP status of an error code of the API or of its transport: 413 "tamanho", 408
// "tempo", 500 "interno", 404 "nao-encontrado", 429 "tentativas", 401 "sessao", 403 "papel"
// and "origem"; every other code is a 400.
[[nodiscard]] unsigned status_for(std::string_view code);

inline constexpr std::size_t max_body_bytes = 8'000'000;
// A join's body holds a code and a name of at most 200 characters each: room for both written
// wholly as escapes, and then some.
inline constexpr std::size_t max_join_body_bytes = 8 * 1024;
inline constexpr std::uint32_t max_join_failures = 30;

// The largest body the route of `req` takes (its method and path are read): max_join_body_bytes
// for a join, max_body_bytes for the others. Pure; takes no lock.
[[nodiscard]] std::size_t body_limit(const RequisicaoApi &req);

// A publication's file as checked and rebuilt, and the text it is stored as.
struct Publication {
    std::string nome;
    nlohmann::json file;
    std::string text;
};

// The body of a request taken apart before the server lock is taken: no request waits while
// another's text is parsed or, for a publication, its file checked and written out again.
// Each route reads the refusal of a bad body only after its own earlier checks, so the answers
// are those of reading the body in its turn.
struct ReadBody {
    Result<nlohmann::json> value = fail("invalido");
    Result<Publication> publication = fail("invalido"); // POST /v1/projetos/{id}
};

// Whether the route of `req` reads a body (a known POST or PATCH route). Pure; takes no lock.
[[nodiscard]] bool reads_body(const RequisicaoApi &req);

// The body of `req` taken apart as its route reads it (nothing for a route without a body).
// Touches no server state and takes no lock, so it may run on any thread beside other
// requests; for an 8 MB publication it is most of the request's time.
[[nodiscard]] ReadBody read_body(const RequisicaoApi &req);

// Runs one request to its answer. The body is parsed (and a publication's file checked) first;
// then takes `state.lock` for the rest of the work; when the lock is
// broken answers 500 "interno". An exception escaping the work breaks the lock and propagates
// (the server answers that job 500 "interno").
[[nodiscard]] ApiOutcome despachar_requisicao(EstadoServidor &state, const Empresa &company,
                                              const RequisicaoApi &req);
// The same with the body that `read_body(req)` took apart already, on whatever thread.
[[nodiscard]] ApiOutcome despachar_requisicao(EstadoServidor &state, const Empresa &company,
                                              const RequisicaoApi &req, ReadBody read);

// Whether the server may go on with `req` (whose body is not read yet) before its dispatch:
// the join route always; another route only when it exists and the token's member may use it.
// The server asks before it reads a body, and before a request takes a place reserved for
// members. A refusal is the code that the dispatch would answer. Takes `state.lock` like the
// dispatch, except for a join.
[[nodiscard]] Result<void> authorize_request(EstadoServidor &state, const RequisicaoApi &req);

// Whether `req` is a join (POST /v1/entrar), which anyone may call without a session. Pure.
[[nodiscard]] bool is_join(const RequisicaoApi &req);

// One path segment percent-decoded; nothing when a "%" lacks two hex digits or the bytes are
// empty, hold a zero byte or are not UTF-8.
[[nodiscard]] std::optional<std::string> decodificar_segmento(std::string_view segment);

} // namespace brindlecote::company
