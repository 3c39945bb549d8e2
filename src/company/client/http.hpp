// The member side's HTTP client of the company API: one libcurl handle per command (so its two
// exchanges share a connection), http and https only, no redirects, a 5 s connect and a 30 s
// total time-out, no signals. Nothing of a request or an answer is logged, least of all the
// Authorization header. Blocking: run it on the blocking pool, never on the GTK main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brindlecote::company {

// The three outcomes of one exchange.
struct Resposta {
    enum class Kind { success, refusal, no_answer };
    Kind kind = Kind::no_answer;
    std::uint16_t status = 0; // the HTTP status when the server answered
    nlohmann::json body;      // the answer read as JSON; null when empty or not JSON
    // The answer's `Versao` header (the version record of a latest-version answer), as sent;
    // empty when absent.
    std::string versao;

    [[nodiscard]] bool ok() const { return kind == Kind::success; }
    [[nodiscard]] bool answered() const { return kind != Kind::no_answer; }
};

class HttpClient {
  public:
    struct Settings {
        long connect_timeout_ms = 5'000;
        long total_timeout_ms = 30'000;
    };
    HttpClient();
    explicit HttpClient(Settings settings);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // One exchange: `base` followed by `path` (no separator added), POST when `method` is
    // exactly "POST" and GET otherwise, the bearer `token` when given, `body` as compact JSON
    // when given. Any failure before the status line (bad address, no connection, time-out)
    // is no answer; a body that is empty, not JSON or cut short reads as null.
    [[nodiscard]] Resposta requisicao(std::string_view base, std::string_view method,
                                      std::string_view path,
                                      const std::optional<std::string> &token,
                                      const nlohmann::json *body);
    // The same with a body already written as JSON text.
    [[nodiscard]] Resposta request_with_body_text(std::string_view base, std::string_view method,
                                                  std::string_view path,
                                                  const std::optional<std::string> &token,
                                                  const std::string *body);

  private:
    struct Handle;
    Settings m_settings;
    std::unique_ptr<Handle> m_handle;
};

} // namespace brindlecote::company
