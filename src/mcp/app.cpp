#include "mcp/app.hpp"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "util/dir_listing.hpp"
#include "util/fd.hpp"
#include "util/json_read.hpp"
#include "util/utf8.hpp"

namespace brindlecote::mcp {

namespace {

// The running executable's path, with bytes that are not UTF-8 replaced by U+FFFD.
std::string executable_path() {
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return "";
    path.resize(static_cast<std::size_t>(n));
    if (utf8_valid(path))
        return path;
    // The JSON writer's replacing mode does the U+FFFD substitution.
    return json::parse(json(path).dump(-1, ' ', false, json::error_handler_t::replace))
        .get<std::string>();
}

std::string_view file_name_of(const fs::path &p) {
    std::string_view s = p.native();
    const auto slash = s.rfind('/');
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

// True when the member `key` of `obj` is a string equal to `text`.
bool string_is(const json &obj, std::string_view key, std::string_view text) {
    const std::string *s = json_string_member(obj, key);
    return s != nullptr && *s == text;
}

// Rewrites pending `request` at `path` as refused: "erro" with the expired-request message, its
// other keys unchanged. The caller holds the request's lock.
Result<void> write_expired(const fs::path &path, json &request) {
    request["situacao"] = "erro";
    request["mensagem"] = expired_request_message;
    return write_file(path, compact(request));
}

} // namespace

json status(const std::optional<fs::path> &exchange, const fs::path &data_dir) {
    json s = json::object();
    s["ligado"] = exchange && integracao_ligada(*exchange);
    s["comando"] = executable_path();
    // app_data_dir() is $XDG_DATA_HOME/<id> (or ~/.local/share/<id>): handing the server the
    // parent as XDG_DATA_HOME makes it find this exact folder whatever else it inherits.
    s["ambiente"] = json::object();
    if (!data_dir.empty())
        s["ambiente"]["XDG_DATA_HOME"] = data_dir.parent_path().string();
    json log_entries = json::array();
    if (exchange) {
        const std::string text = read_log(*exchange);
        std::string_view rest = text;
        if (!rest.empty() && rest.back() == '\n')
            rest.remove_suffix(1);
        // Newest first, at most 20 lines looked at; unparsable ones still count.
        for (int seen_by_writer = 0; seen_by_writer < 20 && !text.empty(); ++seen_by_writer) {
            const auto p = rest.rfind('\n');
            auto line = p == std::string_view::npos ? rest : rest.substr(p + 1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // Capped as they are written now: a log from before the cap may hold longer lines.
            if (auto v = parse_json_text(line))
                log_entries.push_back(capped_log_entry(*v));
            if (p == std::string_view::npos)
                break;
            rest = rest.substr(0, p);
        }
    }
    s["registro"] = std::move(log_entries);
    return s;
}

Result<void> set_switch(const std::optional<fs::path> &exchange, bool on,
                        const std::optional<std::string> &until) {
    if (!exchange)
        return fail("no data dir");
    if (!on) {
        std::error_code ec;
        fs::remove(*exchange / "ligado.json", ec);
        fs::remove_all(*exchange / "projetos", ec);
        return {};
    }
    if (!until || !data_iso_para_ms(*until))
        return fail("invalid");
    if (auto r = create_folders(*exchange / "projetos"); !r)
        return r;
    return write_file(*exchange / "ligado.json", compact(json{{"ate", *until}}));
}

Result<bool> publish(const std::optional<fs::path> &exchange, std::string_view name,
                     const json &snapshot) {
    if (!exchange)
        return fail("no data dir");
    if (!integracao_ligada(*exchange))
        return false;
    const std::string text = compact(snapshot);
    if (text.size() > 2'000'000)
        return fail("too-big");
    if (auto r = create_folders(*exchange / "projetos"); !r)
        return std::unexpected(r.error());
    if (auto r = write_file(*exchange / "projetos" / (project_file_stem(name) + ".json"), text); !r)
        return std::unexpected(r.error());
    return true;
}

namespace {

using steady = std::chrono::steady_clock;

// What one look at a request file found.
struct Examined {
    enum { pending, again, remembered } outcome = remembered;
    json request;                                               // pending: the whole request
    RequestMemory::Kind kind = RequestMemory::Kind::unreadable; // remembered: as what
    std::uint64_t window_end = 0;
};

std::uint64_t window_end_of(const json &request) {
    const json *e = json_member(request, "expiraEm");
    return e != nullptr ? non_negative_integer(*e).value_or(0) : 0;
}

// What a request in state `status` is remembered as: claimed ("fazendo") or answered ("feito",
// "erro"); none for any other state.
std::optional<RequestMemory::Kind> settled_kind(std::string_view status) {
    if (status == "fazendo")
        return RequestMemory::Kind::claimed;
    if (status == "feito" || status == "erro")
        return RequestMemory::Kind::answered;
    return std::nullopt;
}

// Reads the request file `name` of the folder open at `folder_fd` and sorts it: a pending
// request inside its window for `since` is handed back; a pending one outside it becomes
// "erro" and is read again by the next listing (as is one whose lock was busy); anything else
// is to be remembered, as claimed, answered or (never removed) unreadable.
Examined examine(const fs::path &exchange, int folder_fd, const char *name, std::uint64_t since) {
    Examined x;
    auto request = ler_json_at(folder_fd, name);
    const std::string *status =
        request && request->is_object() ? json_string_member(*request, "situacao") : nullptr;
    if (status == nullptr)
        return x;
    if (const auto kind = settled_kind(*status)) {
        x.kind = *kind;
        x.window_end = window_end_of(*request);
        return x;
    }
    if (*status != "pendente")
        return x; // a state of no one's: left alone, never read again
    if (pedido_valido(*request, since, wall_clock_ms())) {
        x.outcome = Examined::pending;
        x.request = std::move(*request);
        return x;
    }
    // Outside its window: turned into "erro" so that the server answers at once.
    const std::string *id = json_string_member(*request, "id");
    if (id == nullptr)
        return x; // left alone
    const auto expired = expire_pedido(exchange, *id, since);
    // Left alone until it changes: an id that names no request file, or names another file
    // than this one, or a request that moved on meanwhile (then it is a new file).
    if ((expired && !*expired) || (!expired && expired.error().code == "invalid request id"))
        return x;
    x.outcome = Examined::again; // rewritten, or its lock was busy
    return x;
}

// Whether a remembered request may be removed now (see RequestMemory).
bool removal_due(const RequestMemory &memory, const RequestMemory::Entry &e, std::uint64_t now,
                 steady::time_point now_steady) {
    using Kind = RequestMemory::Kind;
    if (e.kind == Kind::unreadable)
        return false;
    const auto keep = e.kind == Kind::answered ? memory.keep_answered : memory.keep_claimed;
    const auto keep_ms = static_cast<std::uint64_t>(keep.count());
    return now >= e.window_end && now - e.window_end >= keep_ms &&
           now_steady - e.first_seen >= keep;
}

void sort_by_creation(json &requests) {
    auto created = [](const json &p) {
        const auto it = p.find("criadoEm");
        return it == p.end() ? 0 : non_negative_integer(*it).value_or(0);
    };
    std::stable_sort(requests.begin(), requests.end(),
                     [&](const json &a, const json &b) { return created(a) < created(b); });
}

UniqueFd open_request_folder(const fs::path &exchange) {
    return UniqueFd(
        ::open((exchange / "pedidos").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
}

// A request file not remembered: its place in the listing and what fstatat says of it.
struct Unseen {
    std::size_t order;
    const char *name;
    ino_t inode;
    std::int64_t modified_ns = 0;
    std::int64_t size = -1;
};

// The modification time (ns) and size of `name` in the folder open at `folder_fd`, not
// following a link; size -1 when it cannot be read.
std::pair<std::int64_t, std::int64_t> time_and_size(int folder_fd, const char *name) {
    struct stat st {};
    if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {0, -1};
    return {static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
            static_cast<std::int64_t>(st.st_size)};
}

// True when the remembered `entry` still stands for the file `e` of the listing.
bool still_the_same(const RequestMemory::Entry &entry, int folder_fd, const dirent64 &e) {
    if (entry.inode != e.d_ino)
        return false;
    if (entry.kind != RequestMemory::Kind::unreadable)
        return true;
    return time_and_size(folder_fd, e.d_name) == std::pair(entry.modified_ns, entry.size);
}

// The entry that remembers what `x` found of a file.
RequestMemory::Entry remembered(const Examined &x, ino_t inode, std::int64_t modified_ns,
                                std::int64_t size, std::uint64_t pass) {
    RequestMemory::Entry entry;
    entry.inode = inode;
    entry.kind = x.kind;
    entry.window_end = x.window_end;
    entry.first_seen = steady::now();
    entry.pass = pass;
    entry.modified_ns = modified_ns;
    entry.size = size;
    return entry;
}

} // namespace

std::optional<RequestMemory::SweepTurn> RequestMemory::take_sweep() {
    {
        const std::lock_guard guard(m_lock);
        if (!m_sweep_due)
            return std::nullopt;
    }
    if (m_sweeping->exchange(true))
        return std::nullopt;
    return SweepTurn(m_sweeping);
}

std::size_t RequestMemory::known() {
    const std::lock_guard guard(m_lock);
    return m_known.size();
}

json list_requests(const std::optional<fs::path> &exchange, std::uint64_t since,
                   RequestMemory *memory) {
    json valid_requests = json::array();
    if (!exchange)
        return valid_requests;
    const UniqueFd folder = open_request_folder(*exchange);
    if (!folder)
        return valid_requests;
    std::vector<char> list;
    read_listing(folder.get(), list);

    // Without memory: every file, in listing order.
    if (memory == nullptr) {
        for (std::size_t pos = 0; const dirent64 *e = next_entry(list, pos);) {
            if (!has_json_extension(e->d_name))
                continue;
            auto x = examine(*exchange, folder.get(), e->d_name, since);
            if (x.outcome == Examined::pending)
                valid_requests.push_back(std::move(x.request));
        }
        sort_by_creation(valid_requests);
        return valid_requests;
    }

    // Files remembered are passed over; those gone are forgotten.
    const std::uint64_t now = wall_clock_ms();
    const auto now_steady = steady::now();
    std::vector<Unseen> unseen;
    bool due = false;
    std::size_t hits = 0;
    std::uint64_t pass;
    {
        const std::lock_guard guard(memory->m_lock);
        pass = ++memory->m_pass;
        memory->m_since = since;
        for (std::size_t pos = 0; const dirent64 *e = next_entry(list, pos);) {
            if (!has_json_extension(e->d_name))
                continue;
            const auto seen = memory->m_known.find(std::string_view(e->d_name));
            if (seen != memory->m_known.end() && still_the_same(seen->second, folder.get(), *e)) {
                seen->second.pass = pass;
                ++hits;
                due = due || removal_due(*memory, seen->second, now, now_steady);
                continue;
            }
            unseen.push_back({unseen.size(), e->d_name, e->d_ino});
        }
        if (hits < memory->m_known.size())
            std::erase_if(memory->m_known,
                          [&](const auto &item) { return item.second.pass != pass; });
    }

    // New files newest first, within the budget, then read in listing order; the rest is left
    // to the sweep.
    for (auto &u : unseen)
        std::tie(u.modified_ns, u.size) = time_and_size(folder.get(), u.name);
    std::stable_sort(unseen.begin(), unseen.end(), [](const Unseen &a, const Unseen &b) {
        return a.modified_ns > b.modified_ns;
    });
    std::size_t chosen = 0, bytes = 0;
    auto size_of = [](const Unseen &u) {
        return static_cast<std::size_t>(std::max<std::int64_t>(u.size, 0));
    };
    while (chosen < unseen.size() && chosen < memory->reads_per_listing &&
           (chosen == 0 || bytes + size_of(unseen[chosen]) <= memory->bytes_per_listing))
        bytes += size_of(unseen[chosen++]);
    due = due || chosen < unseen.size();
    unseen.resize(chosen);
    std::sort(unseen.begin(), unseen.end(),
              [](const Unseen &a, const Unseen &b) { return a.order < b.order; });

    for (const auto &u : unseen) {
        auto x = examine(*exchange, folder.get(), u.name, since);
        if (x.outcome == Examined::pending) {
            valid_requests.push_back(std::move(x.request));
        } else if (x.outcome == Examined::remembered) {
            const std::lock_guard guard(memory->m_lock);
            memory->m_known.insert_or_assign(std::string(u.name),
                                             remembered(x, u.inode, u.modified_ns, u.size, pass));
        }
    }
    {
        const std::lock_guard guard(memory->m_lock);
        memory->m_sweep_due = due;
    }
    sort_by_creation(valid_requests);
    return valid_requests;
}

void sweep_requests(const fs::path &exchange, RequestMemory &memory) {
    const UniqueFd folder = open_request_folder(exchange);
    if (!folder)
        return;
    std::vector<char> list;
    read_listing(folder.get(), list);
    std::uint64_t since;
    {
        const std::lock_guard guard(memory.m_lock);
        since = memory.m_since;
    }
    for (std::size_t pos = 0; const dirent64 *e = next_entry(list, pos);) {
        const std::string_view name = e->d_name;
        if (!has_json_extension(name))
            continue;
        std::optional<RequestMemory::Entry> entry;
        {
            const std::lock_guard guard(memory.m_lock);
            const auto seen = memory.m_known.find(name);
            if (seen != memory.m_known.end() && still_the_same(seen->second, folder.get(), *e))
                entry = seen->second;
        }
        if (!entry) {
            // Not seen yet: looked at here, off the listing's thread.
            const auto [modified_ns, size] = time_and_size(folder.get(), e->d_name);
            auto x = examine(exchange, folder.get(), e->d_name, since);
            if (x.outcome != Examined::remembered)
                continue;
            const std::lock_guard guard(memory.m_lock);
            memory.m_known.insert_or_assign(
                std::string(name), remembered(x, e->d_ino, modified_ns, size, memory.m_pass));
            continue;
        }
        if (!removal_due(memory, *entry, wall_clock_ms(), steady::now()))
            continue;
        // Removed under the request's lock, and only when the file still says what was
        // remembered: the page may have answered a claimed request since.
        const fs::path path = exchange / "pedidos" / std::string(name);
        bool removed = false;
        if (auto lock = RequestLock::take(path)) {
            const auto request = ler_json(path);
            const std::string *status =
                request ? json_string_member(*request, "situacao") : nullptr;
            const bool same_state = status != nullptr && settled_kind(*status) == entry->kind &&
                                    window_end_of(*request) == entry->window_end;
            removed = same_state && ::unlinkat(folder.get(), e->d_name, 0) == 0;
        }
        const std::lock_guard guard(memory.m_lock);
        const auto seen = memory.m_known.find(name);
        if (seen == memory.m_known.end())
            continue;
        if (removed)
            memory.m_known.erase(seen);
        else
            seen->second.first_seen = steady::now(); // tried again after another keep
    }
}

namespace {

// The request `id` taken under its lock: its path, the lock (held until this is destroyed) and
// the request, none unless the file holds an object whose `id` is `id`. Fails with "invalid
// request id" or the system's error text of the lock.
struct LockedRequest {
    fs::path path;
    RequestLock lock;
    std::optional<json> request;
};

Result<LockedRequest> lock_request(const fs::path &exchange, std::string_view id) {
    auto path = caminho_pedido(exchange, id);
    if (!path)
        return std::unexpected(path.error());
    auto lock = RequestLock::take(*path);
    if (!lock)
        return std::unexpected(lock.error());
    auto request = ler_json(*path);
    if (request && (!request->is_object() || !string_is(*request, "id", id)))
        request.reset();
    return LockedRequest{std::move(*path), std::move(*lock), std::move(request)};
}

} // namespace

Result<bool> expire_pedido(const fs::path &exchange, std::string_view id, std::uint64_t since) {
    auto taken = lock_request(exchange, id);
    if (!taken)
        return std::unexpected(taken.error());
    auto &request = taken->request;
    if (!request || !string_is(*request, "situacao", "pendente") ||
        pedido_valido(*request, since, wall_clock_ms()))
        return false;
    if (auto r = write_expired(taken->path, *request); !r)
        return std::unexpected(r.error());
    return true;
}

Result<bool> atualizar_pedido(const fs::path &exchange, std::string_view id, std::uint64_t since,
                              std::string_view status, const std::optional<json> &result,
                              const std::optional<std::string> &message) {
    if (status != "fazendo" && status != "feito" && status != "erro")
        return fail("invalid request status");
    auto taken = lock_request(exchange, id);
    if (!taken)
        return std::unexpected(taken.error());
    const fs::path &path = taken->path;
    auto &request = taken->request;
    if (!request)
        return false;
    if (status == "fazendo") {
        if (!string_is(*request, "situacao", "pendente"))
            return false;
        if (!integracao_ligada(exchange) || !pedido_valido(*request, since, wall_clock_ms())) {
            if (auto r = write_expired(path, *request); !r)
                return std::unexpected(r.error());
            return false;
        }
        (*request)["sessao"] = since;
    } else {
        const auto session = request->find("sessao");
        if (!string_is(*request, "situacao", "fazendo") || session == request->end() ||
            non_negative_integer(*session) != std::optional<std::uint64_t>(since))
            return false;
    }
    (*request)["situacao"] = status;
    (*request)["resultado"] = result.value_or(json(nullptr));
    (*request)["mensagem"] = message ? json(*message) : json(nullptr);
    if (auto r = write_file(path, compact(*request)); !r)
        return std::unexpected(r.error());
    if (status != "fazendo") {
        registrar(exchange,
                  json{{"em", wall_clock_ms() / 1000},
                       {"ferramenta", member_or_null(*request, "acao")},
                       {"situacao", status},
                       {"mensagem", (*request)["mensagem"]},
                       {"projeto", member_or_null(member_or_null(*request, "args"), "projeto")}});
    }
    return true;
}

json open_proposals(const std::optional<fs::path> &exchange) {
    json waiting = json::array();
    if (!exchange)
        return waiting;
    std::error_code ec;
    fs::directory_iterator it(*exchange / "propostas", ec);
    if (ec)
        return waiting;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        // Dot files are the atomic writer's temporary copies: the proposal itself is listed
        // under its own name, never twice.
        if (file_name_of(it->path()).starts_with('.'))
            continue;
        auto proposal = ler_json(it->path());
        if (!proposal)
            continue;
        if (string_is(*proposal, "situacao", "pendente") ||
            string_is(*proposal, "situacao", "valido"))
            waiting.push_back(std::move(*proposal));
    }
    return waiting;
}

Result<void> atualizar_proposta(const std::optional<fs::path> &exchange, std::string_view project,
                                std::string_view id, std::string_view status,
                                const std::optional<json> &problems,
                                const std::optional<std::string> &message) {
    if (status != "valido" && status != "problemas" && status != "aplicado" &&
        status != "descartado")
        return fail("invalid");
    if (!exchange)
        return fail("no data dir");
    auto proposal = ler_proposta(*exchange, project);
    if (!proposal)
        return fail("gone");
    if (!string_is(*proposal, "id", id))
        return {}; // replaced by a newer proposal: the late verdict lands nowhere
    (*proposal)["situacao"] = status;
    (*proposal)["problemas"] = problems.value_or(json(nullptr));
    (*proposal)["mensagem"] = message ? json(*message) : json(nullptr);
    return write_file(caminho_proposta(*exchange, project), compact(*proposal));
}

} // namespace brindlecote::mcp
