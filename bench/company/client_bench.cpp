// The member's side of the company against a bare libcurl request of the same bytes to the same
// server, in one run: `empresa_publicar` of a 2 MB presentation against a POST of that very
// body, and `empresa_projetos` with 200 projects against a GET of /v1/projetos. The two sides
// alternate (which goes first swaps every round), each figure is the median of the rounds, and
// the line printed is the ratio. Goal: at most 1.5 for both.
// Usage: client_bench [rounds]   (default 15). Not part of make test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "common/memory_store.hpp"
#include "company/client/commands.hpp"
#include "company/client/member.hpp"
#include "company/server/server.hpp"
#include "company/store/database.hpp"
#include "company/store/operations.hpp"
#include "ipc/dispatch.hpp"
#include "presentation/presentation.hpp"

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
    json file{{"kind", "brindlecote-presentation"},
              {"version", 1},
              {"model",
               {{"version", 1},
                {"repo", {{"owner", "acme"}, {"name", "loja"}}},
                {"summary", {{"pt", "Loja"}, {"en", "Shop"}}},
                {"components", json::array()},
                {"dependencies", json::array()},
                {"externals", json::array()},
                {"endpoints", json::array()},
                {"agents", json::array()},
                {"flows", json::array()}}},
              {"edits",
               {{"actors", json::object()},
                {"steps", json::object()},
                {"titles", json::object()},
                {"hidden", json::array()}}},
              {"commits", json::array()}};
    std::size_t size = file.dump().size();
    for (int i = 0; size < bytes; ++i) {
        json c{{"id", "c" + std::to_string(i)},
               {"name", "Componente " + std::to_string(i)},
               {"summary", {{"pt", std::string(1000, 'p')}, {"en", std::string(1000, 'e')}}}};
        size += c.dump().size() + 1;
        file["model"]["components"].push_back(std::move(c));
    }
    return file;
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

struct Member {
    test::MemoryStore credentials;
    std::shared_ptr<Cofre> vault = std::make_shared<CofreSistema>(credentials, "empresa");
    EmpresaMembro state;
    boost::asio::io_context runtime;
    App app;
    explicit Member(const std::filesystem::path &cache) : state(cache, vault) {
        app.company_member = &state;
        app.runtime = &runtime;
    }
    bool call(const std::string &name, json args) {
        bool ok = false;
        Call c{Request{name, std::move(args), {}},
               Reply([&](bool answered_ok, std::string) { ok = answered_ok; }), &app};
        if (!dispatch_with_table(company_member_commands, c))
            return false;
        runtime.restart();
        runtime.run();
        return ok;
    }
};

// Times `ours` and `reference` over `rounds`, alternating which goes first.
void compare(const char *what, int rounds, const std::function<bool()> &ours,
             const std::function<bool()> &reference) {
    std::vector<double> a, b;
    auto time = [](const std::function<bool()> &f, std::vector<double> &into) {
        const auto t0 = Clock::now();
        if (!f()) {
            std::cerr << "a request failed\n";
            std::exit(1);
        }
        into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    };
    (void)ours(); // warm both paths once
    (void)reference();
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            time(ours, a);
            time(reference, b);
        } else {
            time(reference, b);
            time(ours, a);
        }
    }
    std::printf("%s: member %.2f ms, bare libcurl %.2f ms, ratio %.2f (goal <= 1.5)\n", what,
                median(a), median(b), median(a) / median(b));
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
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
    if (!substituir_sessao(member.state, Sessao{base, token, membro, Empresa{company_id, "Firma"}}))
        return 1;

    const json file = presentation_of(2'000'000);
    const std::string text = file.dump();
    // The bytes the member's client sends: the file as compact JSON, keys in ascending order.
    const std::string body = json{{"arquivo", file}, {"nome", "Loja"}}.dump();
    std::printf("presentation %zu bytes, body %zu bytes, %d rounds\n", text.size(), body.size(),
                rounds);
    compare(
        "empresa_publicar 2 MB", rounds,
        [&] {
            return member.call("empresa_publicar", {{"projeto", "acme/loja"},
                                                    {"nome", "Loja"},
                                                    {"arquivo", text},
                                                    {"base", nullptr},
                                                    {"forcar", true}});
        },
        [&] { return bare(base + "/v1/projetos/acme%2Floja", token, &body); });
    compare(
        "empresa_projetos 200 projects", rounds * 4,
        [&] { return member.call("empresa_projetos", json::object()); },
        [&] { return bare(base + "/v1/projetos", token, nullptr); });

    sender.send();
    server->join();
    std::filesystem::remove_all(root);
    curl_global_cleanup();
    return 0;
}
