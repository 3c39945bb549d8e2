// The MCP server of `brindlecote --mcp`: JSON-RPC 2.0 over standard input and output, one
// message a line, four methods and sixteen tools, all answered from the exchange directory.
// One thread, one message at a time; no window, no runtime.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/troca.hpp"

namespace brindlecote::mcp {

// How long the server waits for the app. The test setting BRINDLECOTE_MCP_ESPERA_MS (the long
// wait, in ms) shrinks all three in proportion, so suites need not sit through 55 s.
struct Esperas {
    std::uint64_t curta_ms = 15'000;
    std::uint64_t longa_ms = 55'000;
    std::chrono::milliseconds proposta{20'000};

    [[nodiscard]] static Esperas do_ambiente();
};

// A tool's answer: a value (sent as indented JSON) or a failure text (sent as it is).
using SaidaFerramenta = std::expected<json, std::string>;

// {id, jsonrpc: "2.0", result}.
[[nodiscard]] json montar_resposta(const json &id, json resultado);

// Two-space indented JSON, keys in ascending order, non-ASCII written as it is.
[[nodiscard]] std::string json_indentado(const json &valor);

// The sixteen tool definitions, in catalogue order.
[[nodiscard]] json listar_ferramentas();

// Runs one tool by name (the integration is known to be on and the call logged).
[[nodiscard]] SaidaFerramenta chamar_ferramenta(const fs::path &troca, std::string_view nome,
                                                const json &argumentos, const Esperas &esperas);

// Answers one input line (its line end already dropped): the answer's compact text, or none
// when the line gets no answer (blank, a notification, a batch, not an object).
[[nodiscard]] std::optional<std::string> responder_linha(std::string_view linha,
                                                         const fs::path &troca,
                                                         const Esperas &esperas);

// The loop: reads lines from `entrada`, writes answers to `saida`, flushing after each. Returns
// at end of input, on a read error or a line that is not UTF-8, or when a write fails.
void servir(int entrada, int saida, const fs::path &troca, const Esperas &esperas);

} // namespace brindlecote::mcp

namespace brindlecote {

// The `--mcp` role: finds the exchange directory, keeps standard output for protocol lines
// only (everything else printed goes to standard error), ignores SIGPIPE, serves until the
// assistant closes the pipe. Returns the exit code (0).
int servir_mcp();

} // namespace brindlecote
