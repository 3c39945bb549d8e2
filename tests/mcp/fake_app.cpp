// A stand-in for the desktop app, built on the same library as the real one: it turns the
// integration on, publishes a snapshot, then answers the assistant's requests and proposals the
// way the page's runner and watcher would, so that the server's waiting tools can be tested
// across two processes. Usage: mcp_fake_app <snapshot.json>; prints "ready" when set up and
// runs until its standard input closes.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "mcp/app.hpp"
#include "platform/data_dir.hpp"

using namespace brindlecote;
using namespace brindlecote::mcp;

namespace {

std::string iso_in(std::time_t total_sec) {
    const std::time_t t = std::time(nullptr) + total_sec;
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return buf;
}

// What each action answers here: a result, an error, or nothing (left in "fazendo").
void handle(const fs::path &exchange, const json &request, std::uint64_t since) {
    const auto id = request.at("id").get<std::string>();
    const auto action = member_or_null(request, "acao");
    const auto args = member_or_null(request, "args");
    if (!atualizar_pedido(exchange, id, since, "fazendo", std::nullopt, std::nullopt)
             .value_or(false))
        return;
    auto answer_done = [&](json r) {
        (void)atualizar_pedido(exchange, id, since, "feito", r, std::nullopt);
    };
    auto answer_error = [&](std::optional<std::string> m) {
        (void)atualizar_pedido(exchange, id, since, "erro", std::nullopt, m);
    };
    if (action == "estado_app")
        answer_done({{"projeto", "octo/Loja"}, {"idioma", "pt"}, {"aba", "present"}});
    else if (action == "listar_pastas_recentes")
        answer_done(json::array({"loja"}));
    else if (action == "abrir_projeto")
        answer_done({{"aberto", member_or_null(args, "projeto")},
                     {"lido", member_or_null(args, "ler") == true}});
    else if (action == "ir_para")
        answer_done({{"aba", member_or_null(args, "aba")}});
    else if (action == "editar_apresentacao")
        answer_done({{"editado", true}});
    else if (action == "exportar")
        answer_error(std::nullopt);
    else if (action == "mudar_idioma") {
        const auto language = member_or_null(args, "idioma");
        if (language == "pt" || language == "en")
            answer_done({{"idioma", language}});
        else
            answer_error("Idioma desconhecido.");
    }
    // ler_projeto stays "fazendo": the reading never ends in time.
}

void check(const fs::path &exchange, const json &proposal) {
    if (member_or_null(proposal, "situacao") != "pendente")
        return;
    const auto project = member_or_null(proposal, "projeto").get<std::string>();
    const auto id = member_or_null(proposal, "id").get<std::string>();
    const auto script =
        json::parse(member_or_null(proposal, "roteiro").get<std::string>(), nullptr, false);
    if (!script.is_object() || member_or_null(script, "version") != 1) {
        (void)atualizar_proposta(exchange, project, id, "problemas",
                                 json::array({"roteiro: não é um objeto da versão 1"}),
                                 "Corrija esses pontos sem mudar o resto e envie o arquivo "
                                 "completo de novo com propor_roteiro.");
        return;
    }
    const bool auto_apply = member_or_null(script, "aplicar") == true;
    (void)atualizar_proposta(exchange, project, id, auto_apply ? "aplicado" : "valido",
                             json::array({"cenas: uma cena sem passos"}), std::nullopt);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: mcp_fake_app <snapshot.json>\n", stderr);
        return 2;
    }
    const auto exchange = pasta_mcp(app_data_dir().value_or(fs::path{}));
    const auto snapshot = ler_json(argv[1]);
    if (!exchange || !snapshot || !set_switch(exchange, true, iso_in(3600)) ||
        !publish(exchange, snapshot->at("projeto").get<std::string>(), *snapshot).value_or(false)) {
        std::fputs("mcp_fake_app: set-up failed\n", stderr);
        return 1;
    }
    const std::uint64_t since = wall_clock_ms();
    std::puts("ready");
    std::fflush(stdout);
    RequestMemory memory;
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0)
                return 0;
        }
        for (const auto &request : list_requests(exchange, since, &memory))
            handle(*exchange, request, since);
        for (const auto &proposal : open_proposals(exchange))
            check(*exchange, proposal);
    }
}
