// Fuzz target over the company API's request handling and the presentation-file check.
// Input: a first line "METHOD PATH" (a leading "-" sends no token), then the body. The body is
// also checked as a presentation file on its own: whatever is accepted must rebuild into a
// file that is accepted again and rebuilds to itself.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "empresa/server/api.hpp"
#include "empresa/store/banco.hpp"
#include "empresa/store/operacoes.hpp"
#include "presentation/presentation.hpp"
#include "util/json_read.hpp"

using namespace brindlecote;
using namespace brindlecote::empresa;

namespace {

struct Ambiente {
    std::filesystem::path pasta;
    EstadoServidor estado;
    Empresa empresa{"e", "Firma"};
    std::string token;

    Ambiente() {
        pasta = std::filesystem::temp_directory_path() /
                ("brindlecote-fuzz-" + std::to_string(::getpid()));
        estado.conexao = std::move(abrir_banco(pasta).value());
        // Durability is not under test here; syncing every publication would slow the runs.
        (void)executar(estado.conexao, "PRAGMA synchronous=OFF");
        estado.inicio_janela = std::chrono::steady_clock::now();
        auto t = Transacao::iniciar(estado.conexao);
        token = criar_membro_e_sessao(estado.conexao, "Admin", {Papel::admin}, 1).value().token;
        (void)t->confirmar();
    }
    ~Ambiente() {
        std::error_code ec;
        std::filesystem::remove_all(pasta, ec);
    }
};

Ambiente &ambiente() {
    static Ambiente a;
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
    const std::string_view entrada(reinterpret_cast<const char *>(dados), tamanho);
    const auto fim_linha = entrada.find('\n');
    std::string_view linha = entrada.substr(0, fim_linha);
    const std::string_view corpo =
        fim_linha == std::string_view::npos ? std::string_view() : entrada.substr(fim_linha + 1);
    const bool com_token = !(linha.size() > 0 && linha.front() == '-');
    if (!com_token)
        linha.remove_prefix(1);
    const auto espaco = linha.find(' ');
    Ambiente &a = ambiente();
    RequisicaoApi req{std::string(linha.substr(0, espaco)),
                      espaco == std::string_view::npos ? std::string("/")
                                                       : std::string(linha.substr(espaco + 1)),
                      com_token ? std::optional(a.token) : std::nullopt, std::string(corpo)};
    auto saida = despachar_requisicao(a.estado, a.empresa, req);
    if (saida && saida->status != 204)
        (void)saida->valor.dump();
    // Keep the join window open for the next inputs.
    a.estado.falhas_entrada = 0;

    auto valor = parse_json(corpo);
    if (!valor)
        return 0;
    if (auto refeito = verificar_arquivo(*valor)) {
        auto de_novo = verificar_arquivo(*refeito);
        if (!de_novo || *de_novo != *refeito)
            std::abort();
        (void)refeito->dump();
    }
    return 0;
}
