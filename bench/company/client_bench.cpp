// The member's side of the company against a bare libcurl request of the same bytes to the same
// server, in one run: `empresa_publicar` of a 2 MB presentation against a POST of that very
// body, and `empresa_projetos` with 200 projects against a GET of /v1/projetos. Beside them
// runs the floor: the same command name through the same table with the same request, the same
// HTTP client and the answer's JSON built, but no check, no list fetch and no cache write; it
// shows what the command table and the client cost before any of the command's own work. The
// sides rotate (which goes first changes every round), each figure is the median of the rounds,
// and the ratios are against the bare request. Goal: at most 1.5 for both.
// With "steps" it instead times each step of both commands apart (medians), to see where the
// difference goes (under tests/secrets/with_keyring.sh present the member's session is in a
// throw-away system keyring, and one lookup there is timed too); with "repeat" it runs one side
// of the publication alone in a loop, for a profiler to sample.
//
// Usage: client_bench [rounds] | client_bench steps [rounds] |
//        client_bench repeat member|floor|bare [rounds]   (rounds default 15). Not make test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "common/memory_store.hpp"
#include "company/client/commands.hpp"
#include "company/client/http.hpp"
#include "company/client/member.hpp"
#include "company/server/server.hpp"
#include "company/store/database.hpp"
#include "company/store/operations.hpp"
#include "ipc/blocking.hpp"
#include "ipc/dispatch.hpp"
#include "padded_presentation.hpp"
#include "presentation/presentation.hpp"
#include "secrets/credential_store.hpp"
#include "util/atomic_write.hpp"
#include "util/json_compact.hpp"
#include "util/json_read.hpp"
#include "util/small_file.hpp"

using namespace brindlecote;
using namespace brindlecote::company;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A sound presentation file of about `bytes` bytes: its components carry long summaries.
json presentation_of(std::size_t bytes) {
    return bench::padded_presentation(bench::empty_model("loja", "Loja", "Shop"), json::array(),
                                      bytes, 1000);
}

std::size_t discard(char *, std::size_t size, std::size_t n, void *) {
    return size * n;
}

// One bare exchange on a fresh handle, as the member's client makes one per command.
bool bare(const std::string &url, const std::string &token, const std::string *body) {
    CURL *h = curl_easy_init();
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
    if (body != nullptr) {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    const bool ok = curl_easy_perform(h) == CURLE_OK;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    return ok && status == 200;
}

// The floor of empresa_publicar: the arguments read as the real row reads them, the session
// loaded, the given text spliced into the body unparsed and unchecked, one POST, the number
// answered. No list fetch, no check, no local copy.
void floor_publish(Call &c) {
    Args args(c.request);
    BRINDLECOTE_ARG(projeto, args.text("projeto"), c);
    BRINDLECOTE_ARG(nome, args.text("nome"), c);
    BRINDLECOTE_ARG(arquivo, args.text("arquivo"), c);
    BRINDLECOTE_ARG(base, args.u32_or_null("base"), c);
    BRINDLECOTE_ARG(forcar, args.boolean("forcar"), c);
    (void)base;
    (void)forcar;
    run_blocking(
        c,
        [projeto = std::move(projeto), nome = std::move(nome),
         arquivo = std::move(arquivo)](Call &call) {
            const auto s = carregar_sessao(*call.app->company_member);
            std::string body;
            body.reserve(arquivo.size() + nome.size() + 64);
            body += "{\"arquivo\":";
            body += arquivo;
            body += ",\"nome\":";
            body += json(nome).dump();
            body += '}';
            HttpClient client;
            const auto p = client.request_with_body_text(
                s->endereco, "POST", "/v1/projetos/" + codificar_segmento(projeto), s->token,
                &body);
            const json *numero = json_member(p.body, "numero");
            if (!p.ok() || numero == nullptr || !numero->is_number_unsigned()) {
                call.reply.reject(client_error("resposta"));
                return;
            }
            call.reply.resolve(numero->get<std::uint32_t>());
        },
        client_error("interno"));
}

// The floor of empresa_projetos: one GET, the list read and the answer built; no cache write.
void floor_list(Call &c) {
    run_blocking(
        c,
        [](Call &call) {
            const auto s = carregar_sessao(*call.app->company_member);
            HttpClient client;
            const auto r = client.requisicao(s->endereco, "GET", "/v1/projetos", s->token, nullptr);
            auto list = r.ok() ? read_project_list(r.body) : std::nullopt;
            if (!list) {
                call.reply.reject(client_error("resposta"));
                return;
            }
            call.reply.resolve_text("{\"projetos\":" + project_list_text(*list) +
                                    ",\"conectado\":true}");
        },
        client_error("interno"));
}

constexpr Command floor_commands[] = {
    {"empresa_publicar", Mode::task, &floor_publish},
    {"empresa_projetos", Mode::task, &floor_list},
};

// Only the table's own cost: the arguments read and an answer, nothing else.
void plumbing_publish(Call &c) {
    Args args(c.request);
    BRINDLECOTE_ARG(projeto, args.text("projeto"), c);
    BRINDLECOTE_ARG(nome, args.text("nome"), c);
    BRINDLECOTE_ARG(arquivo, args.text("arquivo"), c);
    run_blocking(
        c, [arquivo = std::move(arquivo)](Call &call) { call.reply.resolve(1); },
        client_error("interno"));
}

void plumbing_list(Call &c) {
    run_blocking(
        c, [](Call &call) { call.reply.resolve(1); }, client_error("interno"));
}

constexpr Command plumbing_commands[] = {
    {"empresa_publicar", Mode::task, &plumbing_publish},
    {"empresa_projetos", Mode::task, &plumbing_list},
};

// When the command being timed delivered its answer: work a command does after answering (the
// publication's local copy) is not waited for by the page, so it is not counted.
std::optional<Clock::time_point> answered_at;

bool keyring_present() {
    const char *k = std::getenv("BRINDLECOTE_KEYRING");
    return k != nullptr && std::string_view(k) == "present";
}

// The member's session is kept as the program keeps it: a remembering vault over the credential
// store, which is the system's only under tests/secrets/with_keyring.sh present (a throw-away
// keyring, never the user's own) and otherwise one in memory.
struct Member {
    std::unique_ptr<CredentialStore> credentials =
        keyring_present() ? make_system_credential_store()
                          : std::unique_ptr<CredentialStore>(std::make_unique<test::MemoryStore>());
    std::shared_ptr<Cofre> vault = std::make_shared<RememberingVault>(
        std::make_shared<CofreSistema>(*credentials, "empresa-bench-member"));
    EmpresaMembro state;
    boost::asio::io_context runtime;
    App app;
    explicit Member(const std::filesystem::path &cache) : state(cache, vault) {
        app.company_member = &state;
        app.runtime = &runtime;
    }
    ~Member() { (void)vault->gravar(""); }
    bool call(std::span<const Command> table, const std::string &name, json args) {
        bool ok = false;
        Call c{Request{name, std::move(args), {}}, Reply([&](bool answered_ok, std::string) {
                   answered_at = Clock::now();
                   ok = answered_ok;
               }),
               &app};
        if (!dispatch_with_table(table, c))
            return false;
        runtime.restart();
        runtime.run();
        return ok;
    }
};

double time_once(const std::function<bool()> &f) {
    answered_at.reset();
    const auto t0 = Clock::now();
    if (!f()) {
        std::cerr << "a step failed\n";
        std::exit(1);
    }
    const auto end = answered_at.value_or(Clock::now());
    return std::chrono::duration<double, std::milli>(end - t0).count();
}

// Times each side over `rounds`, rotating which goes first, and prints the medians and the
// ratios against the last side (the bare request).
void compare(const char *what, int rounds,
             const std::vector<std::pair<const char *, std::function<bool()>>> &sides) {
    std::vector<std::vector<double>> times(sides.size());
    for (const auto &s : sides)
        (void)s.second(); // warm every path once
    for (int i = 0; i < rounds; ++i)
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t j = (k + static_cast<std::size_t>(i)) % sides.size();
            times[j].push_back(time_once(sides[j].second));
        }
    const double reference = median(times.back());
    std::printf("%s:", what);
    for (std::size_t j = 0; j < sides.size(); ++j)
        std::printf(" %s %.2f ms%s", sides[j].first, median(times[j]),
                    j + 1 < sides.size() ? "," : "");
    std::printf("\n  ratios to bare:");
    for (std::size_t j = 0; j + 1 < sides.size(); ++j)
        std::printf(" %s %.2f", sides[j].first, median(times[j]) / reference);
    std::printf(" (goal <= 1.5)\n");
}

// Times each step apart over `rounds` (each step's rounds alternate with the next step's) and
// prints one median per line.
void steps(const char *what, int rounds,
           const std::vector<std::pair<const char *, std::function<bool()>>> &list) {
    std::vector<std::vector<double>> times(list.size());
    for (const auto &s : list)
        (void)s.second();
    for (int i = 0; i < rounds; ++i)
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::size_t j = (i % 2 == 0) ? k : list.size() - 1 - k;
            times[j].push_back(time_once(list[j].second));
        }
    std::printf("%s\n", what);
    for (std::size_t j = 0; j < list.size(); ++j)
        std::printf("  %-52s %8.2f ms\n", list[j].first, median(times[j]));
}

} // namespace

int main(int argc, char **argv) {
    const std::string_view mode = argc > 1 && std::atoi(argv[1]) == 0 ? argv[1] : "";
    const bool step_mode = mode == "steps";
    // "repeat <side>": one side alone in a loop, to be sampled by a profiler.
    const bool repeat_mode = mode == "repeat";
    const int first = step_mode ? 2 : repeat_mode ? 3 : 1;
    const int rounds = argc > first ? std::max(1, std::atoi(argv[first])) : 15;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const auto root = std::filesystem::temp_directory_path() /
                      ("brindlecote-client-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);

    // A company with 200 published projects and a dev member, served on 127.0.0.1.
    std::string token, company_id;
    Membro membro;
    {
        auto c = abrir_banco(root / "empresa");
        auto t = Transaction::begin(*c);
        auto dev = criar_membro_e_sessao(*c, "Dev", {Papel::dev}, 1).value();
        (void)t->commit();
        token = dev.token;
        membro = dev.member;
        const std::string small = verificar_arquivo(presentation_of(0))->dump();
        for (int i = 0; i < 200; ++i)
            (void)publicar_versao(*c, "acme/p" + std::to_string(i), "Projeto " + std::to_string(i),
                                  membro.id, small, 2);
        auto q = Statement::prepare(*c, "SELECT id FROM empresa");
        company_id = primeira_coluna_texto(*q).value();
    }
    auto served = abrir_banco(root / "empresa");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, SOMAXCONN);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    auto [sender, receiver] = StopChannel::create();
    auto server =
        start_server(fd, std::move(*served), Empresa{company_id, "Firma"}, std::move(receiver));

    Member member(root / "cache");
    const Sessao session{base, token, membro, Empresa{company_id, "Firma"}};
    if (!substituir_sessao(member.state, session))
        return 1;

    const json file = presentation_of(2'000'000);
    const std::string text = file.dump();
    // The bytes the member's client sends: the file as compact JSON, keys in ascending order.
    const std::string body = json{{"arquivo", file}, {"nome", "Loja"}}.dump();
    std::printf("presentation %zu bytes, body %zu bytes, %d rounds\n", text.size(), body.size(),
                rounds);
    const json publish_args{{"projeto", "acme/loja"},
                            {"nome", "Loja"},
                            {"arquivo", text},
                            {"base", nullptr},
                            {"forcar", true}};
    auto publish_through = [&](std::span<const Command> table) {
        return [&member, &publish_args, table] {
            return member.call(table, "empresa_publicar", publish_args);
        };
    };
    auto list_through = [&](std::span<const Command> table) {
        return [&member, table] { return member.call(table, "empresa_projetos", json::object()); };
    };
    const std::string publish_url = base + "/v1/projetos/acme%2Floja";
    const std::string list_url = base + "/v1/projetos";

    if (repeat_mode) {
        const std::string_view side = argc > 2 ? argv[2] : "";
        const std::function<bool()> run =
            side == "member" ? publish_through(company_member_commands)
            : side == "floor"
                ? publish_through(floor_commands)
                : std::function<bool()>([&] { return bare(publish_url, token, &body); });
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i)
            times.push_back(time_once(run));
        std::printf("%.*s: %.2f ms\n", static_cast<int>(side.size()), side.data(), median(times));
    } else if (!step_mode) {
        compare("empresa_publicar 2 MB", rounds,
                {{"member", publish_through(company_member_commands)},
                 {"floor", publish_through(floor_commands)},
                 {"bare libcurl", [&] { return bare(publish_url, token, &body); }}});
        compare("empresa_projetos 200 projects", rounds * 4,
                {{"member", list_through(company_member_commands)},
                 {"floor", list_through(floor_commands)},
                 {"bare libcurl", [&] { return bare(list_url, token, nullptr); }}});
    } else {
        const std::optional<std::string> bearer = token;
        const auto folder = pasta_da_empresa(member.state.cache_root(), company_id);
        const auto copy = caminho_copia_local(member.state.cache_root(), company_id, "acme/loja");
        std::filesystem::create_directories(folder);
        json parsed = file;
        std::string compact = compact_json(file);
        const VersaoInfo versao{1, 1, "Dev"};
        std::vector<ProjetoInfo> projects;
        std::string list_text;
        steps("empresa_publicar 2 MB, each step apart", rounds,
              {{"whole command", publish_through(company_member_commands)},
               {"floor (table, session, POST, answer)", publish_through(floor_commands)},
               {"bare libcurl POST", [&] { return bare(publish_url, token, &body); }},
               {"table plumbing (arguments read, answered)", publish_through(plumbing_commands)},
               {"session load", [&] { return carregar_sessao(member.state).has_value(); }},
               {"parse the 2 MB text",
                [&] {
                    auto p = parse_json(text);
                    if (p)
                        parsed = std::move(*p);
                    return p.has_value();
                }},
               {"presentation check", [&] { return apresentacao_valida(parsed); }},
               {"list fetch, fresh client (GET + list read)",
                [&] {
                    HttpClient client;
                    auto r = client.requisicao(base, "GET", "/v1/projetos", bearer, nullptr);
                    return r.ok() && read_project_list(r.body).has_value();
                }},
               {"body written (compact JSON)",
                [&] {
                    std::string b = "{\"arquivo\":";
                    append_compact_json(b, parsed);
                    b += ",\"nome\":\"Loja\"}";
                    return b.size() == body.size();
                }},
               {"POST, fresh client",
                [&] {
                    HttpClient client;
                    return client
                        .request_with_body_text(base, "POST", "/v1/projetos/acme%2Floja", bearer,
                                                &body)
                        .ok();
                }},
               {"local copy compacted again", [&] { return !compact_json(parsed).empty(); }},
               {"local copy bytes written atomically, fsync",
                [&] { return write_atomic(copy, compact, 0600, true).has_value(); }},
               {"local copy bytes written atomically, no fsync",
                [&] { return write_atomic(copy, compact, 0600, false).has_value(); }}});
        // What one Secret Service lookup costs, against the remembering vault the program (and
        // the member above) reads the session through.
        if (keyring_present()) {
            auto system = make_system_credential_store();
            CofreSistema vault(*system, "empresa-bench");
            if (vault.gravar(session_text(session)))
                steps("the session in the system credential store", rounds * 4,
                      {{"session load (one Secret Service lookup)",
                        [&] { return vault.ler().has_value(); }},
                       {"session load (remembering vault)",
                        [&] { return member.vault->ler().has_value(); }}});
            else
                std::printf("the system credential store refused the session; not timed\n");
            (void)vault.gravar("");
        }
        steps("empresa_projetos 200 projects, each step apart", rounds * 4,
              {{"whole command", list_through(company_member_commands)},
               {"floor (table, session, GET, list read, answer)", list_through(floor_commands)},
               {"bare libcurl GET", [&] { return bare(list_url, token, nullptr); }},
               {"table plumbing (answered at once)", list_through(plumbing_commands)},
               {"session load", [&] { return carregar_sessao(member.state).has_value(); }},
               {"GET, fresh client (answer parsed as JSON)",
                [&] {
                    HttpClient client;
                    auto r = client.requisicao(base, "GET", "/v1/projetos", bearer, nullptr);
                    if (auto l = read_project_list(r.body))
                        projects = std::move(*l);
                    return r.ok();
                }},
               {"list read from the JSON",
                [&] {
                    HttpClient client;
                    static const json answer =
                        client.requisicao(base, "GET", "/v1/projetos", bearer, nullptr).body;
                    return read_project_list(answer).has_value();
                }},
               {"list answer parsed as JSON",
                [&] {
                    if (list_text.empty())
                        list_text = project_list_text(projects);
                    return parse_json(list_text).has_value();
                }},
               {"list written as text",
                [&] {
                    list_text = project_list_text(projects);
                    return !list_text.empty();
                }},
               {"lista.json read back and compared (list unchanged)",
                [&] {
                    const auto back = read_small_file(-1, (folder / "lista.json").c_str(),
                                                      list_text.size(), false);
                    return back.has_value();
                }},
               {"lista.json written atomically, fsync",
                [&] {
                    return write_atomic(folder / "lista.json", list_text, 0600, true).has_value();
                }},
               {"lista.json written atomically, no fsync", [&] {
                    return write_atomic(folder / "lista.json", list_text, 0600, false).has_value();
                }}});
    }

    sender.send();
    server->join();
    std::filesystem::remove_all(root);
    curl_global_cleanup();
    return 0;
}
