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

#include "mcp/troca.hpp"

namespace brindlecote::mcp {

// What the app remembers between calls of `listar_pedidos`: the request files already seen in a
// final or claimed state. Such a file never becomes pending again (only the server writes
// "pendente", once, when it creates the file), so the page's once-a-second listing need not
// read it again, however many finished requests pile up. Thread-safe.
class MemoriaPedidos {
  public:
    struct Entrada {
        std::uint64_t passagem = 0;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::mutex trava;
    std::unordered_map<std::string, Entrada, Hash, std::equal_to<>> encerrados;
    std::uint64_t passagem = 0;
};

// McpStatus: {ambiente, comando, ligado, registro}. `comando` is the running executable;
// `ambiente` holds the environment a server started from it needs to find this same exchange
// directory (assistants start servers with a stripped environment).
[[nodiscard]] json status(const std::optional<fs::path> &troca, const fs::path &pasta_dados);

// Turns the integration on until `ate` (an ISO date-time) or off (removing every snapshot).
// Fails with "no data dir", "invalid" or the system's error text.
[[nodiscard]] Result<void> ligar(const std::optional<fs::path> &troca, bool on,
                                    const std::optional<std::string> &ate);

// Writes a project's snapshot; false while the integration is off. Fails with "no data dir",
// "too-big" (over 2,000,000 bytes compact) or the system's error text.
[[nodiscard]] Result<bool> publicar(const std::optional<fs::path> &troca, std::string_view nome,
                                       const json &snapshot);

// The pending requests inside their window, oldest first; pending ones outside it are turned
// into "erro" on the way. `memoria` may be null (every file is then read).
[[nodiscard]] json listar_pedidos(const std::optional<fs::path> &troca, std::uint64_t desde,
                                  MemoriaPedidos *memoria);

// Moves request `id` to "fazendo" (claim), "feito" or "erro" for the session `desde`. True when
// it moved. Fails with "invalid request status", "invalid request id" or the system's error text
// (lock, write). The caller checks the exchange directory exists.
[[nodiscard]] Result<bool> atualizar_pedido(const fs::path &troca, std::string_view id,
                                               std::uint64_t desde, std::string_view situacao,
                                               const std::optional<json> &resultado,
                                               const std::optional<std::string> &mensagem);

// The proposals waiting for a verdict or for the person ("pendente", "valido"), in listing order.
[[nodiscard]] json propostas_abertas(const std::optional<fs::path> &troca);

// Writes a verdict into the project's proposal; does nothing when `id` is no longer the stored
// one. Fails with "invalid", "no data dir", "gone" or the system's error text.
[[nodiscard]] Result<void> atualizar_proposta(const std::optional<fs::path> &troca,
                                                 std::string_view projeto, std::string_view id,
                                                 std::string_view situacao,
                                                 const std::optional<json> &problemas,
                                                 const std::optional<std::string> &mensagem);

inline constexpr std::string_view mensagem_pedido_vencido =
    "Pedido vencido, com data inválida, de antes da abertura do app ou integração desligada. "
    "Envie outro pedido com o app aberto.";

} // namespace brindlecote::mcp
