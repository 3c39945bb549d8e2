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

#include "empresa/store/registros.hpp"
#include "empresa/store/sqlite.hpp"

namespace brindlecote::empresa {

// Shared by every request of one running server; `trava` is the server lock.
struct EstadoServidor {
    std::mutex trava;
    bool quebrada = false; // set when a job ended abnormally while holding the lock
    Conexao conexao;
    std::chrono::steady_clock::time_point inicio_janela;
    std::uint32_t falhas_entrada = 0;
    // Clocks, replaceable in tests: the join window's and the wall clock in milliseconds.
    std::chrono::steady_clock::time_point (*monotonico)() = &std::chrono::steady_clock::now;
    std::int64_t (*parede_ms)() = nullptr; // null: the system clock
};

struct RequisicaoApi {
    std::string metodo;               // as the HTTP layer gives it, e.g. "GET"
    std::string caminho;              // without the query; "/" when empty
    std::optional<std::string> token; // the bearer token, absent without a usable header
    std::string corpo;                // at most 8,000,000 bytes
};

struct ErroApi {
    unsigned status;
    std::string codigo; // sent as {"erro": codigo}
};

struct RespostaApi {
    unsigned status; // 204 is sent without a body
    nlohmann::json valor;
};

using SaidaApi = std::expected<RespostaApi, ErroApi>;

inline constexpr std::size_t limite_corpo = 8'000'000;
inline constexpr std::uint32_t limite_falhas_entrada = 30;

// Runs one request to its answer. Takes `estado.trava` for the whole work; when the lock is
// broken answers 500 "interno". An exception escaping the work breaks the lock and propagates
// (the server answers that job 500 "interno").
[[nodiscard]] SaidaApi despachar_requisicao(EstadoServidor &estado, const Empresa &empresa,
                                            const RequisicaoApi &req);

// One path segment percent-decoded; nothing when a "%" lacks two hex digits or the bytes are
// empty, hold a zero byte or are not UTF-8.
[[nodiscard]] std::optional<std::string> decodificar_segmento(std::string_view segmento);

} // namespace brindlecote::empresa
