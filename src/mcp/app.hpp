// The desktop program's side of the exchange directory: the integration's switch and status,
// publishing snapshots, taking and answering the assistant's requests and proposals. The page
// calls these through the mcp_* commands; a test "app" calls them directly. Headless.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mcp/exchange.hpp"

namespace brindlecote::mcp {

// What the app remembers between calls of `list_requests`: the request files already seen in a
// final or claimed state. Such a file never becomes pending again (only the server writes
// "pendente", once, when it creates the file), so the page's once-a-second listing need not
// read it again, however many finished requests pile up. Thread-safe.
class RequestMemory {
  public:
    struct Entry {
        std::uint64_t pass = 0;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::mutex lock;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> finished;
    std::uint64_t pass = 0;
};

// McpStatus: {ambiente, comando, ligado, registro}. `comando` is the running executable;
// `ambiente` holds the environment a server started from it needs to find this same exchange
// directory (assistants start servers with a stripped environment).
[[nodiscard]] json status(const std::optional<fs::path> &exchange, const fs::path &data_dir);

// Turns the integration on until `ate` (an ISO date-time) or off (removing every snapshot).
// Fails with "no data dir", "invalid" or the system's error text.
[[nodiscard]] Result<void> set_switch(const std::optional<fs::path> &exchange, bool on,
                                      const std::optional<std::string> &until);

// Writes a project's snapshot; false while the integration is off. Fails with "no data dir",
// "too-big" (over 2,000,000 bytes compact) or the system's error text.
[[nodiscard]] Result<bool> publish(const std::optional<fs::path> &exchange, std::string_view name,
                                   const json &snapshot);

// The pending requests inside their window, oldest first; pending ones outside it are turned
// into "erro" on the way. `memory` may be null (every file is then read).
[[nodiscard]] json list_requests(const std::optional<fs::path> &exchange, std::uint64_t since,
                                 RequestMemory *memory);

// Moves request `id` to "fazendo" (claim), "feito" or "erro" for the session `since`. True when
// it moved. Fails with "invalid request status", "invalid request id" or the system's error text
// (lock, write). The caller checks the exchange directory exists.
[[nodiscard]] Result<bool> atualizar_pedido(const fs::path &exchange, std::string_view id,
                                            std::uint64_t since, std::string_view status,
                                            const std::optional<json> &result,
                                            const std::optional<std::string> &message);

// The proposals waiting for a verdict or for the person ("pendente", "valido"), in listing order.
[[nodiscard]] json open_proposals(const std::optional<fs::path> &exchange);

// Writes a verdict into the project's proposal; does nothing when `id` is no longer the stored
// one. Fails with "invalid", "no data dir", "gone" or the system's error text.
[[nodiscard]] Result<void> atualizar_proposta(const std::optional<fs::path> &exchange,
                                              std::string_view project, std::string_view id,
                                              std::string_view status,
                                              const std::optional<json> &problems,
                                              const std::optional<std::string> &message);

inline constexpr std::string_view expired_request_message =
    "Pedido vencido, com data inválida, de antes da abertura do app ou integração desligada. "
    "Envie outro pedido com o app aberto.";

} // namespace brindlecote::mcp
