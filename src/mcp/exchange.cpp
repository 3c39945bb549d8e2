#include "mcp/exchange.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "util/atomic_write.hpp"
#include "util/dir_listing.hpp"
#include "util/fd.hpp"
#include "util/hex.hpp"
#include "util/json_read.hpp"
#include "util/sha256.hpp"
#include "util/small_file.hpp"
#include "util/utf8.hpp"

namespace brindlecote::mcp {

namespace {

std::string system_error_text(int e) {
    return std::strerror(e);
}

// A signed 64-bit decimal: optional sign, at least one digit, nothing else.
std::optional<std::int64_t> parse_int64(std::string_view t) {
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-')
            return std::nullopt;
    }
    if (t.empty())
        return std::nullopt;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || end != t.data() + t.size())
        return std::nullopt;
    return v;
}

std::vector<std::string_view> split(std::string_view t, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto p = t.find(sep);
        parts.push_back(t.substr(0, p));
        if (p == std::string_view::npos)
            return parts;
        t.remove_prefix(p + 1);
    }
}

i128 floor_div(i128 a, i128 b) {
    i128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Lines of a text file; "\n" or "\r\n" ends, a final end makes no empty last line.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> output;
    while (!text.empty()) {
        auto p = text.find('\n');
        auto line = text.substr(0, p);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        output.push_back(line);
        if (p == std::string_view::npos)
            break;
        text.remove_prefix(p + 1);
    }
    return output;
}

// The most any file of the exchange directory is read to: far above what the two sides write
// (a snapshot is refused over 2,000,000 bytes); a larger file is not theirs and counts as absent.
constexpr std::size_t max_file_size = 64 * 1024 * 1024;

// Regular files only, opened without blocking and without following a link: a FIFO, a device
// or a link planted under a file's name is refused, never waited on, read without end or read
// through.
std::optional<std::string> read_file_at(int folder, const char *name) {
    return read_small_file(folder, name, max_file_size, false);
}

std::optional<std::string> read_file(const fs::path &path) {
    return read_file_at(-1, path.c_str());
}

// The audit log's own lock: flock(2) on a file of its own that is never replaced, so writers in
// every process exclude one another, and one that dies releases the lock with its descriptor.
// Polled rather than blocking: a writer stopped while holding it (a suspended server) must not
// silence the others for good, so after 5 s the caller goes on without it.
class LogLock {
  public:
    LogLock(const fs::path &path, int operation, bool make) {
        using namespace std::chrono;
        m_fd.reset(
            ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (make ? O_CREAT : 0), 0600));
        if (!m_fd)
            return;
        const auto deadline = steady_clock::now() + seconds(5);
        while (::flock(m_fd.get(), operation | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || steady_clock::now() >= deadline)
                return;
            std::this_thread::sleep_for(microseconds(200));
        }
    }
    [[nodiscard]] bool held() const { return static_cast<bool>(m_fd); }

  private:
    UniqueFd m_fd;
};

constexpr std::string_view log_lock_name = "registro.trava";

// Writes `a` then `b` from the start of the file open at `fd`, in one call when it takes them
// whole. False when the system refuses a write.
bool write_two_parts(int fd, std::string_view a, std::string_view b) {
    iovec parts[2] = {{const_cast<char *>(a.data()), a.size()},
                      {const_cast<char *>(b.data()), b.size()}};
    ssize_t n;
    do {
        n = ::pwritev(fd, parts, 2, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return false;
    const auto written = static_cast<std::size_t>(n);
    if (written >= a.size())
        return write_all(fd, b.substr(written - a.size()), static_cast<off_t>(written));
    return write_all(fd, a.substr(written), static_cast<off_t>(written)) &&
           write_all(fd, b, static_cast<off_t>(a.size()));
}

// Replaces the log whole by writing a spare file beside it and swapping the two names in one
// step, so readers and writers see the old log or the new one, never a mix. The spare is a
// fresh file every time: after a swap it is the old log, which a reader may still hold open,
// and writing into it would change what that reader sees. The new log is `head` followed by
// `tail`, written in one call without joining them.
// Returns false when the swap cannot be made (the caller then uses a plain atomic write).
bool swap_with_spare(const fs::path &path, std::string_view head, std::string_view tail) {
    static std::atomic<bool> cannot_swap{false};
    if (cannot_swap.load(std::memory_order_relaxed))
        return false;
    const auto spare = path.parent_path() / ".registro.jsonl.reserva";
    if (::unlink(spare.c_str()) != 0 && errno != ENOENT)
        return false;
    UniqueFd fd(::open(spare.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!fd)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
              ((st.st_mode & 07777) == 0600 || ::fchmod(fd.get(), 0600) == 0) &&
              write_two_parts(fd.get(), head, tail);
    ok = fd.close() && ok;
    if (!ok)
        return false;
    if (::renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno == ENOENT) // no log yet: the spare becomes it
        return ::rename(spare.c_str(), path.c_str()) == 0;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        cannot_swap.store(true, std::memory_order_relaxed); // this file system cannot swap names
    return false;
}

constexpr std::size_t max_log_lines = 500;

std::size_t count_line_ends(std::string_view text) {
    std::size_t n = 0;
    for (auto p = text.find('\n'); p != std::string_view::npos; p = text.find('\n', p + 1))
        ++n;
    return n;
}

} // namespace

std::optional<fs::path> pasta_mcp(const fs::path &data_dir) {
    if (data_dir.empty())
        return std::nullopt;
    auto exchange = data_dir / "mcp";
    if (!usable_exchange(exchange))
        return std::nullopt;
    return exchange;
}

namespace {

// Why `folder` may not be used, as words that follow its name ("is a link"), or null when it is
// fine or absent.
const char *unusable_because(const fs::path &folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? nullptr : "cannot be read";
    if (S_ISLNK(st.st_mode))
        return "is a link";
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (st.st_uid != ::geteuid())
        return "belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "may be written by its group or other users";
    return nullptr;
}

} // namespace

bool usable_exchange(const fs::path &exchange) {
    // The subfolders are held to the same rule: a `pedidos` that others may write in (or a
    // link to one) would take requests they planted as well as the folder itself would.
    fs::path folder = exchange;
    const char *reason = unusable_because(folder);
    for (const char *sub : {"pedidos", "propostas", "projetos"}) {
        if (reason != nullptr)
            break;
        folder = exchange / sub;
        reason = unusable_because(folder);
    }
    if (reason == nullptr)
        return true;
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        std::fprintf(stderr,
                     "brindlecote: the AI integration is off: the exchange folder %s is not "
                     "used, as %s%s %s\n",
                     exchange.c_str(), folder == exchange ? "it" : "its subfolder ",
                     folder == exchange ? "" : folder.filename().c_str(), reason);
    return false;
}

std::optional<u128> data_iso_para_ms(std::string_view text) {
    const auto t = text.find('T');
    if (t == std::string_view::npos)
        return std::nullopt;
    const auto date_parts = split(text.substr(0, t), '-');
    if (date_parts.size() < 3)
        return std::nullopt;
    const auto year = parse_int64(date_parts[0]);
    const auto month = parse_int64(date_parts[1]);
    const auto day = parse_int64(date_parts[2]);
    if (!year || !month || !day)
        return std::nullopt;

    auto time_text = text.substr(t + 1);
    while (!time_text.empty() && time_text.back() == 'Z')
        time_text.remove_suffix(1);
    const auto time_parts = split(time_text, ':');
    if (time_parts.size() < 2)
        return std::nullopt;
    const auto hour = parse_int64(time_parts[0]);
    const auto minute = parse_int64(time_parts[1]);
    if (!hour || !minute)
        return std::nullopt;
    std::int64_t sec = 0;
    if (time_parts.size() >= 3) {
        const auto s = time_parts[2].substr(0, time_parts[2].find('.'));
        sec = parse_int64(s).value_or(0);
    }

    // Days from the civil date, in 400-year eras of March-based years.
    const i128 m = *month;
    const i128 y = m < 3 ? static_cast<i128>(*year) - 1 : static_cast<i128>(*year);
    const i128 era = floor_div(y, 400);
    const i128 yoe = y - 400 * era;
    const i128 mp = m >= 3 ? m - 3 : m + 9;
    const i128 days = 146097 * era + 365 * yoe + floor_div(yoe, 4) - floor_div(yoe, 100) +
                      (153 * mp + 2) / 5 + *day;
    const i128 total_sec = 86400 * days + 3600 * static_cast<i128>(*hour) +
                           60 * static_cast<i128>(*minute) + sec - 62162121600;
    if (total_sec < 0)
        return std::nullopt;
    return static_cast<u128>(total_sec) * 1000;
}

bool integracao_ligada(const fs::path &exchange) {
    if (!usable_exchange(exchange))
        return false;
    const auto switch_json = ler_json(exchange / "ligado.json");
    if (!switch_json || !switch_json->is_object())
        return false;
    const auto until = switch_json->find("ate");
    if (until == switch_json->end() || !until->is_string())
        return false;
    const auto ends_at = data_iso_para_ms(until->get_ref<const std::string &>());
    return ends_at && static_cast<u128>(wall_clock_ms()) < *ends_at;
}

std::optional<std::uint64_t> non_negative_integer(const json &value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

bool pedido_valido(const json &request, std::uint64_t since, std::uint64_t now) {
    if (!request.is_object())
        return false;
    const auto c = request.find("criadoEm");
    const auto e = request.find("expiraEm");
    if (c == request.end() || e == request.end())
        return false;
    const auto created = non_negative_integer(*c);
    const auto expires = non_negative_integer(*e);
    if (!created || !expires)
        return false;
    return *created >= since && *expires > *created && *expires - *created <= 60'000 &&
           static_cast<u128>(*created) <= static_cast<u128>(now) + 2'000 && *expires > now;
}

Result<fs::path> caminho_pedido(const fs::path &exchange, std::string_view id) {
    bool ok = id.size() == 32;
    for (const char ch : id)
        ok = ok &&
             ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'));
    if (!ok)
        return fail("invalid request id");
    return exchange / "pedidos" / (std::string(id) + ".json");
}

Result<json> parse_json_no_bom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        return fail("invalid", "byte-order mark");
    return parse_json(text);
}

std::optional<json> ler_json(const fs::path &path) {
    const auto text = read_file(path);
    if (!text)
        return std::nullopt;
    return parse_json_text(*text);
}

std::optional<json> ler_json_at(int folder_fd, const char *name) {
    const auto text = read_file_at(folder_fd, name);
    if (!text)
        return std::nullopt;
    return parse_json_text(*text);
}

std::optional<json> parse_json_text(std::string_view text) {
    if (!utf8_valid(text))
        return std::nullopt;
    auto value = parse_json_no_bom(text);
    if (!value)
        return std::nullopt;
    return std::move(*value);
}

bool walk_json(std::string_view text, nlohmann::json_sax<json> &reader) {
    if (text.starts_with("\xEF\xBB\xBF") || json_depth(text, max_json_depth) > max_json_depth)
        return false;
    return json::sax_parse(text.begin(), text.end(), &reader);
}

std::vector<std::string> read_json_files(const fs::path &folder) {
    std::vector<std::string> texts;
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return texts;
    // Each file opened beside its entry: no full path walked again per file.
    std::vector<char> list;
    read_listing(fd.get(), list);
    for (std::size_t pos = 0; const dirent64 *e = next_entry(list, pos);) {
        if (!has_json_extension(e->d_name))
            continue;
        if (auto text = read_file_at(fd.get(), e->d_name))
            texts.push_back(std::move(*text));
    }
    return texts;
}

bool has_json_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && dot != 0 && name.substr(dot) == ".json";
}

json member_or_null(const json &value, std::string_view key) {
    const json *m = json_member(value, key);
    return m != nullptr ? *m : json(nullptr);
}

std::string compact(const json &value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<void> create_folders(const fs::path &folder) {
    fs::path current;
    for (const auto &part : folder) {
        current /= part;
        if (current == current.root_path())
            continue;
        if (::mkdir(current.c_str(), 0700) == 0)
            continue;
        const int e = errno;
        struct stat st {};
        if (e == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        return fail(system_error_text(e));
    }
    return {};
}

Result<void> write_file(const fs::path &path, std::string_view data, bool durable) {
    auto r = write_atomic(path, data, 0600, durable);
    if (!r) {
        const auto &d = r.error().detail;
        const auto p = d.find(": ");
        return fail(p == std::string::npos ? d : d.substr(p + 2), d);
    }
    return {};
}

std::string nome_arquivo_projeto(std::string_view name) {
    std::string s;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if ((b & 0xC0) == 0x80)
            continue; // rest of a multi-byte character, already mapped
        if (b >= 'A' && b <= 'Z')
            s += static_cast<char>(b - 'A' + 'a');
        else if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
            s += static_cast<char>(b);
        else
            s += '-';
    }
    const auto first = s.find_first_not_of('-');
    if (first == std::string::npos)
        return "projeto";
    const auto end = s.find_last_not_of('-');
    s = s.substr(first, end - first + 1);
    if (s.size() > 80)
        s.resize(80);
    return s;
}

std::string project_file_stem(std::string_view name) {
    std::string folded(name);
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    const auto digest = sha256(folded);
    return nome_arquivo_projeto(name) + "-" + to_hex(std::span(digest).first(16));
}

bool same_project(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

fs::path caminho_proposta(const fs::path &exchange, std::string_view name) {
    return exchange / "propostas" / (project_file_stem(name) + ".json");
}

std::optional<json> ler_proposta(const fs::path &exchange, std::string_view name) {
    auto proposal = ler_json(caminho_proposta(exchange, name));
    if (!proposal || !proposal->is_object())
        return std::nullopt;
    const auto p = proposal->find("projeto");
    if (p == proposal->end() || !p->is_string() ||
        !same_project(p->get_ref<const std::string &>(), name))
        return std::nullopt;
    return proposal;
}

json capped_log_entry(const json &entry) {
    if (!entry.is_object())
        return entry;
    json capped = json::object();
    for (const auto &[key, value] : entry.items()) {
        if (value.is_string()) {
            const auto &text = value.get_ref<const std::string &>();
            const std::string valid = utf8_valid(text) ? text : utf8_lossy(text);
            if (count_chars(valid) <= max_log_text) {
                capped[key] = valid;
                continue;
            }
            std::string cut;
            primeiros_caracteres(cut, valid, max_log_text - 1);
            capped[key] = cut + "…";
        } else if (value.is_structured() && compact(value).size() > max_log_text) {
            capped[key] = nullptr;
        } else {
            capped[key] = value;
        }
    }
    return capped;
}

void registrar(const fs::path &exchange, const json &entry) {
    if (!usable_exchange(exchange))
        return;
    const LogLock lock(exchange / log_lock_name, LOCK_EX, true);
    if (!lock.held())
        return;
    const auto path = exchange / "registro.jsonl";
    std::string new_line = compact(capped_log_entry(entry));
    new_line += '\n';

    // Read the log through the descriptor that may append to it.
    std::optional<std::string> old_log;
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    const int open_error = fd ? 0 : errno;
    struct stat st {};
    const bool is_regular = fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
    if (is_regular)
        old_log = read_small_fd(fd.get(), max_file_size);
    else if (!fd && open_error != ENOENT)
        old_log = read_file(path); // none for a link, which the rewrite then replaces
    // The form a rewrite gives: every line ended by a lone "\n". In it the lines can be counted
    // and cut as they stand; below the cap the new line simply goes on the end, one write.
    const bool well_formed = old_log && (old_log->empty() || old_log->back() == '\n') &&
                             old_log->find("\r\n") == std::string::npos;
    const std::size_t n = well_formed ? count_line_ends(*old_log) : 0;
    if (well_formed && n < max_log_lines && (st.st_mode & 07777) == 0600) {
        (void)write_all(fd.get(), new_line, -1);
        return;
    }
    fd.reset();

    // The new log is `head` then `tail`: the kept lines where they were read, then the new one.
    std::string text;
    std::string_view head, tail;
    if (well_formed) {
        std::size_t first = 0;
        for (std::size_t drop = n >= max_log_lines ? n - max_log_lines + 1 : 0; drop > 0; --drop)
            first = old_log->find('\n', first) + 1;
        head = std::string_view(*old_log).substr(first);
        tail = new_line;
    } else {
        const std::string_view old = old_log ? *old_log : std::string_view{};
        auto list = lines(old);
        new_line.pop_back();
        list.push_back(new_line);
        const std::size_t first = list.size() > max_log_lines ? list.size() - max_log_lines : 0;
        text.reserve(old.size() + new_line.size() + 1);
        for (std::size_t i = first; i < list.size(); ++i) {
            text += list[i];
            text += '\n';
        }
        head = text;
    }
    // Rewritten at every tool call once full: atomic for the other writers, not flushed to disk.
    if (!swap_with_spare(path, head, tail)) {
        std::string whole(head);
        whole += tail;
        (void)write_file(path, whole, false);
    }
}

std::string read_log(const fs::path &exchange) {
    const LogLock lock(exchange / log_lock_name, LOCK_SH, false);
    return read_file(exchange / "registro.jsonl").value_or(std::string{});
}

Result<RequestLock> RequestLock::take(const fs::path &request_path) {
    auto lock = request_path;
    lock.replace_extension(".lock");
    for (int attempt = 1;; ++attempt) {
        if (::mkdir(lock.c_str(), 0700) == 0)
            return RequestLock(std::move(lock));
        const int e = errno;
        if (e != EEXIST || attempt >= 20)
            return fail(system_error_text(e));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

RequestLock::RequestLock(RequestLock &&other) noexcept : m_path(std::move(other.m_path)) {
    other.m_path.clear();
}

RequestLock::~RequestLock() {
    if (!m_path.empty())
        ::rmdir(m_path.c_str());
}

} // namespace brindlecote::mcp
