// One page command in flight: the request as the web view handed it over, its one-shot reply,
// and the application it runs against. Headless, so every feature library can take commands.
#pragma once

#include <chrono>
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

#include "util/result.hpp"

namespace boost::asio {
class io_context;
class thread_pool;
} // namespace boost::asio

namespace brindlecote {

class Folders;
class Idioma;
class Platform;
class LoginStart;
class EmpresaHost;
class EmpresaMembro;
class CredentialStore;
struct GitHubSettings;
namespace mcp {
class RequestMemory;
} // namespace mcp

using json = nlohmann::json;

// Raw bytes of a body command (file_save), distinct from a JSON string.
struct Bytes {
    std::string data;
};

struct Request {
    std::string command;
    std::variant<json, Bytes> payload;
    // Header names in lower case.
    std::map<std::string, std::string, std::less<>> headers;
};

// The reply handle: the first resolve or reject consumes it, later ones are ignored. Dropping
// an unanswered handle rejects with "failed", so a page call can never hang on a lost reply.
// Safe to use from any thread.
class Reply {
  public:
    // `ok` says resolve (true) or reject (false); `body` is the JSON text of the value.
    using Delivery = std::function<void(bool ok, std::string body)>;

    Reply() = default;
    explicit Reply(Delivery delivery);
    Reply(Reply &&) noexcept = default;
    Reply &operator=(Reply &&) noexcept;
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    ~Reply();

    void resolve(const json &value);
    // Delivers an already-serialised JSON text (a small object the body wrote itself).
    void resolve_text(std::string json_body);
    void reject(const json &value);
    [[nodiscard]] bool answered() const { return !m_delivery; }

  private:
    void deliver(bool ok, std::string body);
    Delivery m_delivery;
};

// What a command may take besides its arguments: the application handle and managed states.
// Everything here outlives every command.
struct App {
    std::filesystem::path data_dir; // empty when no data folder could be determined
    Folders *folders = nullptr;
    Idioma *language = nullptr;
    EmpresaHost *company_host = nullptr;
    EmpresaMembro *company_member = nullptr;
    mcp::RequestMemory *mcp = nullptr; // what mcp_requests remembers between calls
    Platform *platform = nullptr;
    LoginStart *login_start = nullptr;      // start at login; none when no config folder
    CredentialStore *credentials = nullptr; // the system credential store; none in some tests
    const GitHubSettings *github = nullptr; // none: the addresses the program was built with
    boost::asio::io_context *runtime = nullptr;
    boost::asio::thread_pool *blocking = nullptr;
    // The git runs' own pool: a repository that holds git until its time limit holds only other
    // git commands, never the company's or any other blocking job.
    boost::asio::thread_pool *git = nullptr;
    // How long the git runs of one command may take together.
    std::chrono::milliseconds git_time_limit{20'000};
};

struct Call {
    Request request;
    Reply reply;
    App *app = nullptr;
};

// Argument extraction with the exact refusal texts the page relies on. Each getter returns the
// value, or a failure whose code is the full refusal text ("invalid args `<key>` for command
// `<command>`: <reason>").
class Args {
  public:
    explicit Args(const Request &request) : m_request(request) {}

    [[nodiscard]] Result<std::string> text(std::string_view key) const;
    [[nodiscard]] Result<std::optional<std::string>> text_or_null(std::string_view key) const;
    [[nodiscard]] Result<bool> boolean(std::string_view key) const;
    [[nodiscard]] Result<std::uint64_t> index(std::string_view key) const; // "usize"
    [[nodiscard]] Result<std::uint64_t> u64(std::string_view key) const;
    [[nodiscard]] Result<std::optional<std::uint32_t>> u32_or_null(std::string_view key) const;
    [[nodiscard]] Result<std::optional<std::uint16_t>> u16_or_null(std::string_view key) const;
    [[nodiscard]] Result<std::vector<std::string>> text_list(std::string_view key) const;
    // Role names of a company member: "admin", "dev", "gerente", "vendedor".
    [[nodiscard]] Result<std::vector<std::string>> role_list(std::string_view key) const;
    [[nodiscard]] Result<json> any(std::string_view key) const;
    [[nodiscard]] Result<std::optional<json>> any_or_null(std::string_view key) const;

  private:
    // Finds the member or the refusal: null pointer means absent; for a bytes payload, the
    // refusal.
    [[nodiscard]] Result<const json *> member(std::string_view key) const;
    [[nodiscard]] std::unexpected<Failure> refusal(std::string_view key,
                                                   std::string_view reason) const;
    [[nodiscard]] Result<std::optional<std::uint64_t>> integer(std::string_view key,
                                                               std::uint64_t max,
                                                               std::string_view type_name,
                                                               bool optional) const;
    const Request &m_request;
};

// Takes one argument or answers the refusal and returns from the calling body.
#define BRINDLECOTE_ARG(var, expr, call)                                                           \
    auto var##_or = (expr);                                                                        \
    if (!var##_or) {                                                                               \
        (call).reply.reject(var##_or.error().code);                                                \
        return;                                                                                    \
    }                                                                                              \
    auto var = std::move(*var##_or)

// How serde-style readers describe a JSON value in "invalid type" texts ("integer `5`",
// "string \"x\"", "boolean `true`", "null", "sequence", "map", "floating point `1.5`").
[[nodiscard]] std::string describe_json(const json &value);

} // namespace brindlecote
