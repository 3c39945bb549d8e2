// The MCP server of `brindlecote --mcp`: JSON-RPC 2.0 over standard input and output, one
// message a line, four methods and sixteen tools, all answered from the exchange directory.
// One thread, one message at a time; no window, no runtime.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/exchange.hpp"

namespace brindlecote::mcp {

// How long the server waits for the app. The test setting BRINDLECOTE_MCP_WAIT_MS (the long
// wait, in ms) shrinks all three in proportion, so suites need not sit through 55 s.
struct Waits {
    std::uint64_t short_ms = 15'000;
    std::uint64_t long_ms = 55'000;
    std::chrono::milliseconds proposal{20'000};

    [[nodiscard]] static Waits from_environment();
};

// {id, jsonrpc: "2.0", result}.
[[nodiscard]] json montar_resposta(const json &id, json result);

// Two-space indented JSON, keys in ascending order, non-ASCII written as it is.
[[nodiscard]] std::string json_indentado(const json &value);

// The sixteen tool definitions, in catalogue order.
[[nodiscard]] json listar_ferramentas();

// Runs one tool by name (the integration is known to be on and the call logged). Answers a value
// (sent as indented JSON) or a failure whose code is the text the assistant reads (sent as it
// is: a sentence in Portuguese, or the system's text of a failed file operation).
[[nodiscard]] Result<json> chamar_ferramenta(const fs::path &exchange, std::string_view name,
                                             const json &arguments, const Waits &waits);

// Answers one input line (its line end already dropped): the answer's compact text, or none
// when the line gets no answer (blank, a notification, a batch, not an object).
[[nodiscard]] std::optional<std::string> answer_line(std::string_view line,
                                                     const fs::path &exchange, const Waits &waits);

// The longest line the loop reads: what the largest request can take, its 200 KB of
// arguments with every byte written as a six-byte escape, plus room for the envelope.
inline constexpr std::size_t max_line_bytes = 6 * 204'800 + 65'536;

// The loop: reads lines from `input`, writes answers to `output`, flushing after each. A line
// longer than max_line_bytes is answered with the parse error and dropped up to its end
// without being kept. Returns at end of input, on a read error or a line that is not UTF-8,
// or when a write fails.
void servir(int input, int output, const fs::path &exchange, const Waits &waits);

} // namespace brindlecote::mcp

namespace brindlecote {

// The `--mcp` role: finds the exchange directory, keeps standard output for protocol lines
// only (everything else printed goes to standard error), ignores SIGPIPE, serves until the
// assistant closes the pipe. Returns the exit code (0).
int servir_mcp();

} // namespace brindlecote
