// One page command in flight: the request as the web view handed it over, its one-shot reply,
// and the application it runs against. Headless, so every feature library can take commands.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace boost::asio {
class io_context;
class thread_pool;
} // namespace boost::asio

namespace brindlecote {

class Folders;
class Idioma;
class Plataforma;
class InicioComLogin;
class EmpresaHost;
class EmpresaMembro;
namespace mcp {
class MemoriaPedidos;
} // namespace mcp

using json = nlohmann::json;

// Raw bytes of a body command (file_save), distinct from a JSON string.
struct Bytes {
    std::string dados;
};

struct Pedido {
    std::string comando;
    std::variant<json, Bytes> carga;
    // Header names in lower case.
    std::map<std::string, std::string, std::less<>> cabecalhos;
};

// The reply handle: the first resolve or reject consumes it, later ones are ignored. Dropping
// an unanswered handle rejects with "failed", so a page call can never hang on a lost reply.
// Safe to use from any thread.
class Resposta {
  public:
    // `ok` says resolve (true) or reject (false); `corpo` is the JSON text of the value.
    using Entrega = std::function<void(bool ok, std::string corpo)>;

    Resposta() = default;
    explicit Resposta(Entrega entrega);
    Resposta(Resposta &&) noexcept = default;
    Resposta &operator=(Resposta &&) noexcept;
    Resposta(const Resposta &) = delete;
    Resposta &operator=(const Resposta &) = delete;
    ~Resposta();

    void resolver(const json &valor);
    // Delivers an already-serialised JSON text (a small object the body wrote itself).
    void resolver_texto(std::string corpo_json);
    void rejeitar(const json &valor);
    [[nodiscard]] bool respondida() const { return !m_entrega; }

  private:
    void entregar(bool ok, std::string corpo);
    Entrega m_entrega;
};

// What a command may take besides its arguments: the application handle and managed states.
// Everything here outlives every command.
struct App {
    std::filesystem::path pasta_dados; // empty when no data folder could be determined
    Folders *folders = nullptr;
    Idioma *idioma = nullptr;
    EmpresaHost *empresa_host = nullptr;
    EmpresaMembro *empresa_membro = nullptr;
    mcp::MemoriaPedidos *mcp = nullptr; // what mcp_requests remembers between calls
    Plataforma *plataforma = nullptr;
    InicioComLogin *inicio_login = nullptr; // start at login; none when no config folder
    boost::asio::io_context *runtime = nullptr;
    boost::asio::thread_pool *bloqueante = nullptr;
};

struct Chamada {
    Pedido pedido;
    Resposta resposta;
    App *app = nullptr;
};

// Argument extraction with the exact refusal texts the page relies on. Each getter returns the
// value, or the full refusal text ("invalid args `<key>` for command `<command>`: <reason>").
class Argumentos {
  public:
    explicit Argumentos(const Pedido &pedido) : m_pedido(pedido) {}

    template <class T> using Ou = std::expected<T, std::string>;

    [[nodiscard]] Ou<std::string> texto(std::string_view chave) const;
    [[nodiscard]] Ou<std::optional<std::string>> texto_ou_nulo(std::string_view chave) const;
    [[nodiscard]] Ou<bool> booleano(std::string_view chave) const;
    [[nodiscard]] Ou<std::uint64_t> indice(std::string_view chave) const; // "usize"
    [[nodiscard]] Ou<std::uint64_t> u64(std::string_view chave) const;
    [[nodiscard]] Ou<std::optional<std::uint32_t>> u32_ou_nulo(std::string_view chave) const;
    [[nodiscard]] Ou<std::optional<std::uint16_t>> u16_ou_nulo(std::string_view chave) const;
    [[nodiscard]] Ou<std::vector<std::string>> lista_textos(std::string_view chave) const;
    // Role names of a company member: "admin", "dev", "gerente", "vendedor".
    [[nodiscard]] Ou<std::vector<std::string>> lista_papeis(std::string_view chave) const;
    [[nodiscard]] Ou<json> qualquer(std::string_view chave) const;
    [[nodiscard]] Ou<std::optional<json>> qualquer_ou_nulo(std::string_view chave) const;

  private:
    // Finds the member or the refusal: null pointer means absent; for a bytes payload, the
    // refusal text.
    [[nodiscard]] Ou<const json *> membro(std::string_view chave) const;
    [[nodiscard]] std::unexpected<std::string> recusa(std::string_view chave,
                                                   std::string_view motivo) const;
    [[nodiscard]] Ou<std::optional<std::uint64_t>> inteiro(std::string_view chave,
                                                           std::uint64_t maximo,
                                                           std::string_view nome_tipo,
                                                           bool opcional) const;
    const Pedido &m_pedido;
};

// Takes one argument or answers the refusal and returns from the calling body.
#define BRINDLECOTE_ARG(var, expr, chamada)                                                        \
    auto var##_ou = (expr);                                                                        \
    if (!var##_ou) {                                                                               \
        (chamada).resposta.rejeitar(var##_ou.error());                                             \
        return;                                                                                    \
    }                                                                                              \
    auto var = std::move(*var##_ou)

// How serde-style readers describe a JSON value in "invalid type" texts ("integer `5`",
// "string \"x\"", "boolean `true`", "null", "sequence", "map", "floating point `1.5`").
[[nodiscard]] std::string descrever_json(const json &valor);

} // namespace brindlecote
