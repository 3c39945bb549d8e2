// A stand-in for the desktop app, built on the same library as the real one: it turns the
// integration on, publishes a snapshot, then answers the assistant's requests and proposals the
// way the page's runner and watcher would, so that the server's waiting tools can be tested
// across two processes. Usage: mcp_app_falso <snapshot.json>; prints "pronto" when set up and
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

std::string iso_daqui_a(std::time_t segundos) {
    const std::time_t t = std::time(nullptr) + segundos;
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return buf;
}

json membro(const json &o, const char *k) {
    return o.is_object() && o.contains(k) ? o.at(k) : json(nullptr);
}

// What each action answers here: a result, an error, or nothing (left in "fazendo").
void atender(const fs::path &troca, const json &pedido, std::uint64_t desde) {
    const auto id = pedido.at("id").get<std::string>();
    const auto acao = membro(pedido, "acao");
    const auto args = membro(pedido, "args");
    if (!atualizar_pedido(troca, id, desde, "fazendo", std::nullopt, std::nullopt).value_or(false))
        return;
    auto feito = [&](json r) { (void)atualizar_pedido(troca, id, desde, "feito", r, std::nullopt); };
    auto erro = [&](std::optional<std::string> m) {
        (void)atualizar_pedido(troca, id, desde, "erro", std::nullopt, m);
    };
    if (acao == "estado_app")
        feito({{"projeto", "octo/Loja"}, {"idioma", "pt"}, {"aba", "present"}});
    else if (acao == "listar_pastas_recentes")
        feito(json::array({"loja"}));
    else if (acao == "abrir_projeto")
        feito({{"aberto", membro(args, "projeto")}, {"lido", membro(args, "ler") == true}});
    else if (acao == "ir_para")
        feito({{"aba", membro(args, "aba")}});
    else if (acao == "editar_apresentacao")
        feito({{"editado", true}});
    else if (acao == "exportar")
        erro(std::nullopt);
    else if (acao == "mudar_idioma") {
        const auto idioma = membro(args, "idioma");
        if (idioma == "pt" || idioma == "en")
            feito({{"idioma", idioma}});
        else
            erro("Idioma desconhecido.");
    }
    // ler_projeto stays "fazendo": the reading never ends in time.
}

void conferir(const fs::path &troca, const json &proposta) {
    if (membro(proposta, "situacao") != "pendente")
        return;
    const auto projeto = membro(proposta, "projeto").get<std::string>();
    const auto id = membro(proposta, "id").get<std::string>();
    const auto roteiro = json::parse(membro(proposta, "roteiro").get<std::string>(), nullptr, false);
    if (!roteiro.is_object() || membro(roteiro, "version") != 1) {
        (void)atualizar_proposta(troca, projeto, id, "problemas",
                                 json::array({"roteiro: não é um objeto da versão 1"}),
                                 "Corrija esses pontos sem mudar o resto e envie o arquivo "
                                 "completo de novo com propor_roteiro.");
        return;
    }
    const bool sozinho = membro(roteiro, "aplicar") == true;
    (void)atualizar_proposta(troca, projeto, id, sozinho ? "aplicado" : "valido",
                             json::array({"cenas: uma cena sem passos"}), std::nullopt);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: mcp_app_falso <snapshot.json>\n", stderr);
        return 2;
    }
    const auto troca = pasta_mcp(app_data_dir().value_or(fs::path{}));
    const auto snapshot = ler_json_arquivo(argv[1]);
    if (!troca || !snapshot || !ligar(troca, true, iso_daqui_a(3600)) ||
        !publicar(troca, snapshot->at("projeto").get<std::string>(), *snapshot).value_or(false)) {
        std::fputs("mcp_app_falso: set-up failed\n", stderr);
        return 1;
    }
    const std::uint64_t desde = agora_ms();
    std::puts("pronto");
    std::fflush(stdout);
    MemoriaPedidos memoria;
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0)
                return 0;
        }
        for (const auto &pedido : listar_pedidos(troca, desde, &memoria))
            atender(*troca, pedido, desde);
        for (const auto &proposta : propostas_abertas(troca))
            conferir(*troca, proposta);
    }
}
