#include "mcp/app.hpp"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <memory>
#include <unistd.h>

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
            if (auto v = parse_json_text(line))
                log_entries.push_back(std::move(*v));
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

json list_requests(const std::optional<fs::path> &exchange, std::uint64_t since,
                   RequestMemory *memory) {
    json valid_requests = json::array();
    if (!exchange)
        return valid_requests;
    const fs::path folder = *exchange / "pedidos";
    // readdir directly: the names are looked up without building a path for each of them.
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return valid_requests;

    std::unique_lock<std::mutex> lock;
    std::uint64_t pass = 0;
    std::size_t hits = 0;
    if (memory != nullptr) {
        lock = std::unique_lock(memory->lock);
        pass = ++memory->pass;
    }
    auto remember = [&](std::string_view name) {
        if (memory != nullptr) {
            memory->finished[std::string(name)].pass = pass;
            ++hits;
        }
    };

    while (const dirent *e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (!has_json_extension(name))
            continue;
        if (memory != nullptr) {
            const auto seen = memory->finished.find(name);
            if (seen != memory->finished.end()) {
                seen->second.pass = pass;
                ++hits;
                continue;
            }
        }
        const fs::path path = folder / name;
        auto request = ler_json(path);
        if (!request || !request->is_object())
            continue;
        const std::string *status = json_string_member(*request, "situacao");
        if (status == nullptr)
            continue;
        if (*status != "pendente") {
            remember(name);
            continue;
        }
        if (pedido_valido(*request, since, wall_clock_ms())) {
            valid_requests.push_back(std::move(*request));
            continue;
        }
        if (const std::string *id = json_string_member(*request, "id")) {
            // Outside its window: the claim turns it into "erro" so the server answers at once.
            const auto r =
                atualizar_pedido(*exchange, *id, since, "fazendo", std::nullopt, std::nullopt);
            if (r && !*r) {
                const auto after = ler_json(path);
                const std::string *now_status =
                    after ? json_string_member(*after, "situacao") : nullptr;
                if (now_status != nullptr && *now_status != "pendente")
                    remember(name);
            }
        }
    }
    // Forget files that are gone (rare: only someone clearing the folder removes them).
    if (memory != nullptr && hits < memory->finished.size()) {
        std::erase_if(memory->finished, [&](const auto &item) { return item.second.pass != pass; });
    }

    auto created = [](const json &p) {
        const auto it = p.find("criadoEm");
        return it == p.end() ? 0 : non_negative_integer(*it).value_or(0);
    };
    std::stable_sort(valid_requests.begin(), valid_requests.end(),
                     [&](const json &a, const json &b) { return created(a) < created(b); });
    return valid_requests;
}

Result<bool> atualizar_pedido(const fs::path &exchange, std::string_view id, std::uint64_t since,
                              std::string_view status, const std::optional<json> &result,
                              const std::optional<std::string> &message) {
    if (status != "fazendo" && status != "feito" && status != "erro")
        return fail("invalid request status");
    auto path = caminho_pedido(exchange, id);
    if (!path)
        return std::unexpected(path.error());
    auto lock = RequestLock::take(*path);
    if (!lock)
        return std::unexpected(lock.error());

    auto request = ler_json(*path);
    if (!request || !request->is_object())
        return false;
    if (!string_is(*request, "id", id))
        return false;
    if (status == "fazendo") {
        if (!string_is(*request, "situacao", "pendente"))
            return false;
        if (!integracao_ligada(exchange) || !pedido_valido(*request, since, wall_clock_ms())) {
            (*request)["situacao"] = "erro";
            (*request)["mensagem"] = expired_request_message;
            if (auto r = write_file(*path, compact(*request)); !r)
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
    if (auto r = write_file(*path, compact(*request)); !r)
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
