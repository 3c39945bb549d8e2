// The exchange directory shared by the desktop program and every `--mcp` server process: where
// it is, its date rules, the request lock, the audit log and the project file names.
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

#include "util/clock.hpp"
#include "util/result.hpp"

namespace brindlecote::mcp {

using json = nlohmann::json;
namespace fs = std::filesystem;

// 128-bit integers for the calendar arithmetic, which must not overflow on hostile dates.
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// The folder `mcp` inside the application-data folder; none when that folder is unknown, or
// when the folder is there but may not be used (see usable_exchange).
[[nodiscard]] std::optional<fs::path> pasta_mcp(const fs::path &data_dir);

// Whether the exchange folder may be used: it and each of its subfolders `pedidos`, `propostas`
// and `projetos` absent (they are made 0700 when first needed), or a folder that is not a link,
// belongs to this user and that neither group nor others may write in. Anyone else could plant
// requests in it or send our files elsewhere, so otherwise it is not used at all and the
// integration counts as off; the first refusal in a process is written to standard error with
// its reason.
[[nodiscard]] bool usable_exchange(const fs::path &exchange);

// Reads the ISO-8601 UTC form ("2025-03-01T12:00:00.000Z") leniently: no range checks,
// fractions dropped, zone offsets not applied. None before 1970 or when a field does not parse.
[[nodiscard]] std::optional<u128> data_iso_para_ms(std::string_view text);

// True while the exchange folder is usable and its `ligado.json` holds an `ate` that is still
// in the future.
[[nodiscard]] bool integracao_ligada(const fs::path &exchange);

// True when the request's window [criadoEm, expiraEm] is sound, began after `since`, lasts at
// most 60 s, is at most 2 s in the future and has not ended at `now`.
[[nodiscard]] bool pedido_valido(const json &request, std::uint64_t since, std::uint64_t now);

// A non-negative JSON integer (no fraction, no exponent), or none.
[[nodiscard]] std::optional<std::uint64_t> non_negative_integer(const json &value);

// <id>.json in `pedidos`; fails with "invalid request id" unless the id is 32 hex digits.
[[nodiscard]] Result<fs::path> caminho_pedido(const fs::path &exchange, std::string_view id);

// Parses one JSON value with the depth cap of 256. Unlike the general reader, a leading
// byte-order mark is refused: it is not JSON white space.
[[nodiscard]] Result<json> parse_json_no_bom(std::string_view text);

// Reads a whole regular file and parses it with the depth cap; none when missing, a link, not a
// regular file (a FIFO or device is never waited on), over 64 MiB, unreadable, not UTF-8, too deep
// or not JSON. Never throws.
[[nodiscard]] std::optional<json> ler_json(const fs::path &path);

// ler_json of the file `name` in the folder open at `folder_fd`.
[[nodiscard]] std::optional<json> ler_json_at(int folder_fd, const char *name);

// A file's text parsed as ler_json parses it; none when not UTF-8, too deep or not JSON.
[[nodiscard]] std::optional<json> parse_json_text(std::string_view text);

// Runs `reader` over `text` with the acceptance of parse_json_no_bom (one value, nothing after it,
// the depth cap, no byte-order mark) without building the document. False when the text is
// refused or the reader stopped early.
[[nodiscard]] bool walk_json(std::string_view text, nlohmann::json_sax<json> &reader);

// The texts of the files in `folder` whose extension is exactly "json" (lower case; a name that
// only begins with a dot has none), in the order the listing gives them. Files that cannot be
// read are left out; none when the folder is missing or cannot be listed. Nothing is parsed.
[[nodiscard]] std::vector<std::string> read_json_files(const fs::path &folder);

// True when the extension of file name `name` is exactly "json" (lower case; a name that only
// begins with a dot has none).
[[nodiscard]] bool has_json_extension(std::string_view name);

// A copy of the member `key` of `value`; null when `value` is not an object or has no such
// member.
[[nodiscard]] json member_or_null(const json &value, std::string_view key);

// Compact JSON with keys in ascending byte order; invalid UTF-8 in texts becomes U+FFFD.
[[nodiscard]] std::string compact(const json &value);

// Creates `folder` and its missing parents with mode 0700. Fails with the system's error text.
[[nodiscard]] Result<void> create_folders(const fs::path &folder);

// Replaces `path` whole (mode 0600) so that no reader ever sees it half-written. Fails with
// the system's error text. `durable` false skips the disk flush (the audit log).
[[nodiscard]] Result<void> write_file(const fs::path &path, std::string_view data,
                                      bool durable = true);

// The readable stem of a project: ASCII letters lower-cased, digits kept, everything else
// "-", hyphens trimmed from both ends, at most 80 characters; "projeto" when nothing is left.
[[nodiscard]] std::string nome_arquivo_projeto(std::string_view name);

// The file stem actually used under `projetos` and `propostas`: the readable stem, "-" and a
// digest of the name with ASCII case folded. Names that the tools find as one project share a
// file; any two others never do, even when their readable stems are equal.
[[nodiscard]] std::string project_file_stem(std::string_view name);

// True when `a` and `b` are the same project name: equal bytes, ASCII letters without case.
[[nodiscard]] bool same_project(std::string_view a, std::string_view b);

// <stem>.json in `propostas` for the project `name`.
[[nodiscard]] fs::path caminho_proposta(const fs::path &exchange, std::string_view name);

// The project's proposal, only when its stored `projeto` is that project.
[[nodiscard]] std::optional<json> ler_proposta(const fs::path &exchange, std::string_view name);

// `entry` (an audit line) with every text member cut to max_log_text characters, a cut marked
// by "…", and every other member whose compact form is longer than that replaced by null: the
// names and projects an assistant sends are its own choice, and the log is read back whole.
[[nodiscard]] json capped_log_entry(const json &entry);

inline constexpr std::size_t max_log_text = 500;

// Appends `entry`, capped as capped_log_entry caps it, to `registro.jsonl`, keeping the newest
// 500 lines. Runs under the log's own lock (an flock of `registro.trava`), so concurrent writers
// in any number of processes lose no line: below the cap the line is appended whole in one
// write, at the cap the log is replaced atomically. Not flushed to disk. Nothing is written when
// the folder is not usable. Failures are swallowed: logging never fails a caller.
void registrar(const fs::path &exchange, const json &entry);

// The whole audit log as text (empty when missing or unreadable), read under the log's lock so
// that a rewrite in progress is never seen half-done.
[[nodiscard]] std::string read_log(const fs::path &exchange);

// Holds a request's lock directory (<id>.lock beside <id>.json) until destroyed.
class RequestLock {
  public:
    // Up to 20 attempts 5 ms apart; fails with the system's error text ("File exists" when
    // another holder kept it all that time).
    [[nodiscard]] static Result<RequestLock> take(const fs::path &request_path);
    RequestLock(RequestLock &&other) noexcept;
    RequestLock &operator=(RequestLock &&) = delete;
    RequestLock(const RequestLock &) = delete;
    ~RequestLock(); // removes the directory; a failure to remove is ignored

  private:
    explicit RequestLock(fs::path lock) : m_path(std::move(lock)) {}
    fs::path m_path;
};

} // namespace brindlecote::mcp
