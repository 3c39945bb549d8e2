// The exchange directory shared by the desktop program and every `--mcp` server process: where
// it is, its clock and date rules, the request lock, the audit log and the project file names.
// Both roles use these same functions, so the two sides can never disagree on a rule.
// Headless and thread-safe (no state of its own); every call may block on the file system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace brindlecote::mcp {

using json = nlohmann::json;
namespace fs = std::filesystem;

// 128-bit integers for the calendar arithmetic, which must not overflow on hostile dates.
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// The folder `mcp` inside the application-data folder; none when that folder is unknown.
[[nodiscard]] std::optional<fs::path> pasta_mcp(const fs::path &pasta_dados);

// Milliseconds since the Unix epoch from the system clock; 0 before 1970.
[[nodiscard]] std::uint64_t agora_ms();

// Reads the ISO-8601 UTC form ("2025-03-01T12:00:00.000Z") leniently: no range checks,
// fractions dropped, zone offsets not applied. None before 1970 or when a field does not parse.
[[nodiscard]] std::optional<u128> data_iso_para_ms(std::string_view texto);

// True while `ligado.json` holds an `ate` that is still in the future.
[[nodiscard]] bool integracao_ligada(const fs::path &troca);

// True when the request's window [criadoEm, expiraEm] is sound, began after `desde`, lasts at
// most 60 s, is at most 2 s in the future and has not ended at `agora`.
[[nodiscard]] bool pedido_valido(const json &pedido, std::uint64_t desde, std::uint64_t agora);

// A non-negative JSON integer (no fraction, no exponent), or none.
[[nodiscard]] std::optional<std::uint64_t> inteiro_nao_negativo(const json &valor);

// <id>.json in `pedidos`; fails with "invalid request id" unless the id is 32 hex digits.
[[nodiscard]] Result<fs::path> caminho_pedido(const fs::path &troca, std::string_view id);

// Parses one JSON value with the depth cap of 256. Unlike the general reader, a leading
// byte-order mark is refused: it is not JSON white space.
[[nodiscard]] Result<json> analisar_json(std::string_view texto);

// Reads a whole file and parses it with the depth cap; none when missing, unreadable, not
// UTF-8, too deep or not JSON. Never throws.
[[nodiscard]] std::optional<json> ler_json_arquivo(const fs::path &caminho);

// A file's text parsed as ler_json_arquivo parses it; none when not UTF-8, too deep or not JSON.
[[nodiscard]] std::optional<json> ler_json_texto(std::string_view texto);

// Runs `leitor` over `texto` with the acceptance of analisar_json (one value, nothing after it,
// the depth cap, no byte-order mark) without building the document. False when the text is
// refused or the reader stopped early.
[[nodiscard]] bool percorrer_json(std::string_view texto, nlohmann::json_sax<json> &leitor);

// The texts of the files in `pasta` whose extension is exactly "json" (lower case; a name that
// only begins with a dot has none), in the order the listing gives them. Files that cannot be
// read are left out; none when the folder is missing or cannot be listed. Nothing is parsed.
[[nodiscard]] std::vector<std::string> ler_arquivos_json(const fs::path &pasta);

// Compact JSON with keys in ascending byte order; invalid UTF-8 in texts becomes U+FFFD.
[[nodiscard]] std::string compacto(const json &valor);

// Creates `pasta` and its missing parents with mode 0700. Fails with the system's error text.
[[nodiscard]] Result<void> criar_pastas(const fs::path &pasta);

// Replaces `caminho` whole (mode 0600) so that no reader ever sees it half-written. Fails with
// the system's error text. `duravel` false skips the disk flush (the audit log).
[[nodiscard]] Result<void> gravar_arquivo(const fs::path &caminho, std::string_view dados,
                                             bool duravel = true);

// The readable stem of a project: ASCII letters lower-cased, digits kept, everything else
// "-", hyphens trimmed from both ends, at most 80 characters; "projeto" when nothing is left.
[[nodiscard]] std::string nome_arquivo_projeto(std::string_view nome);

// The file stem actually used under `projetos` and `propostas`: the readable stem, "-" and a
// digest of the name with ASCII case folded. Names that the tools find as one project share a
// file; any two others never do, even when their readable stems are equal.
[[nodiscard]] std::string arquivo_projeto(std::string_view nome);

// True when `a` and `b` are the same project name: equal bytes, ASCII letters without case.
[[nodiscard]] bool mesmo_projeto(std::string_view a, std::string_view b);

// <stem>.json in `propostas` for the project `nome`.
[[nodiscard]] fs::path caminho_proposta(const fs::path &troca, std::string_view nome);

// The project's proposal, only when its stored `projeto` is that project.
[[nodiscard]] std::optional<json> ler_proposta(const fs::path &troca, std::string_view nome);

// Appends `entrada` to `registro.jsonl`, keeping the newest 500 lines. Runs under the log's own
// lock (an flock of `registro.trava`), so concurrent writers in any number of processes lose no
// line: below the cap the line is appended whole in one write, at the cap the log is replaced
// atomically. Not flushed to disk. Failures are swallowed: logging never fails a caller.
void registrar(const fs::path &troca, const json &entrada);

// The whole audit log as text (empty when missing or unreadable), read under the log's lock so
// that a rewrite in progress is never seen half-done.
[[nodiscard]] std::string ler_registro(const fs::path &troca);

// Holds a request's lock directory (<id>.lock beside <id>.json) until destroyed.
class TravaPedido {
  public:
    // Up to 20 attempts 5 ms apart; fails with the system's error text ("File exists" when
    // another holder kept it all that time).
    [[nodiscard]] static Result<TravaPedido> travar(const fs::path &caminho_pedido);
    TravaPedido(TravaPedido &&outra) noexcept;
    TravaPedido &operator=(TravaPedido &&) = delete;
    TravaPedido(const TravaPedido &) = delete;
    ~TravaPedido(); // removes the directory; a failure to remove is ignored

  private:
    explicit TravaPedido(fs::path trava) : m_trava(std::move(trava)) {}
    fs::path m_trava;
};

} // namespace brindlecote::mcp
