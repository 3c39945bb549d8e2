#include "mcp/servidor.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "config.hpp"
#include "util/utf8.hpp"
#include "platform/data_dir.hpp"
#include "util/fd.hpp"

namespace brindlecote::mcp {

namespace {

constexpr std::string_view instrucoes =
    "Brindlecote explica sistemas de software como apresentações. "
    "Estas ferramentas leem o que o estúdio mostrou dos projetos abertos no app (partes, "
    "ligações, serviços, cenas), nunca o conteúdo dos arquivos. "
    "Para montar a apresentação: chame instrucoes_roteiro, leia o código do projeto com o seu "
    "próprio acesso, escreva o brindlecote.json e envie com propor_roteiro; corrija o que ele "
    "apontar e envie de novo. "
    "Ele entra sozinho na apresentação, se a pessoa ligou \"Aplicar sozinho\", ou espera ela "
    "aplicar no app. "
    "Com \"Deixar a IA usar o app\" ligado pela pessoa, consulte estado_app para abrir projetos, "
    "ler, navegar, editar e iniciar exportações. "
    "A IA não faz login, não desconecta e não altera permissões. "
    "Salvar como continua com a pessoa. "
    "Se uma ação ainda estiver fazendo, consulte estado_app e não repita a ação.";

constexpr std::string_view texto_desligada =
    "A integração com IA está desligada no app do Brindlecote. Ligue em \"Integrar com IA\" no "
    "app.";

json erro_rpc(const json &id, int codigo, std::string_view mensagem) {
    return json{{"error", {{"code", codigo}, {"message", mensagem}}},
                {"id", id},
                {"jsonrpc", "2.0"}};
}

const json *membro(const json &obj, std::string_view chave) {
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(chave);
    return it == obj.end() ? nullptr : &*it;
}

// tools/call: the tool's answer text and whether it is a failure.
std::pair<std::string, bool> chamar(const json &pedido, const fs::path &troca,
                                    const Esperas &esperas) {
    static const json sem_argumentos = json::object();
    const json *params = membro(pedido, "params");
    const json *nome_json = params ? membro(*params, "name") : nullptr;
    const std::string nome =
        nome_json && nome_json->is_string() ? nome_json->get<std::string>() : std::string();
    const json *args_json = params ? membro(*params, "arguments") : nullptr;
    const json &argumentos = args_json ? *args_json : sem_argumentos;

    // The switch is read anew for every call: turning it off in the app works at the next one.
    if (!integracao_ligada(troca))
        return {std::string(texto_desligada), true};
    const json *projeto = membro(argumentos, "projeto");
    registrar(troca, json{{"em", agora_ms() / 1000},
                          {"ferramenta", nome},
                          {"projeto", projeto && projeto->is_string() ? *projeto : json(nullptr)}});
    auto saida = chamar_ferramenta(troca, nome, argumentos, esperas);
    if (saida)
        return {json_indentado(*saida), false};
    return {std::move(saida.error()), true};
}

// The compact envelope of an answer up to its result, which the caller appends followed by the
// closing '}': the same bytes as montar_resposta (keys in order: id, jsonrpc, result), without
// building the result as a document first.
std::string inicio_resposta(const json &id) {
    std::string r = "{\"id\":";
    r += compacto(id);
    r += ",\"jsonrpc\":\"2.0\",\"result\":";
    return r;
}

// The tools/call answer written as it goes (result keys in order: content, isError; text, type).
std::string resposta_ferramenta(const json &id, std::string texto, bool erro) {
    std::string r = inicio_resposta(id);
    r += "{\"content\":[{\"text\":";
    r += compacto(json(std::move(texto)));
    r += ",\"type\":\"text\"}],\"isError\":";
    r += erro ? "true" : "false";
    r += "}}";
    return r;
}

} // namespace

Esperas Esperas::do_ambiente() {
    Esperas e;
    const char *valor = std::getenv("BRINDLECOTE_MCP_ESPERA_MS");
    if (valor == nullptr)
        return e;
    char *fim = nullptr;
    const unsigned long long longa = std::strtoull(valor, &fim, 10);
    if (fim == valor || *fim != '\0' || longa == 0 || longa > 55'000)
        return e;
    e.longa_ms = longa;
    e.curta_ms = std::max<std::uint64_t>(1, longa * 15 / 55);
    e.proposta = std::chrono::milliseconds(std::max<std::uint64_t>(1, longa * 20 / 55));
    return e;
}

json montar_resposta(const json &id, json resultado) {
    return json{{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(resultado)}};
}

std::string json_indentado(const json &valor) {
    return valor.dump(2, ' ', false, json::error_handler_t::replace);
}

std::optional<std::string> responder_linha(std::string_view linha, const fs::path &troca,
                                           const Esperas &esperas) {
    if (trim_spaces(linha).empty())
        return std::nullopt;
    auto valor = analisar_json(linha);
    if (!valor)
        return compacto(erro_rpc(nullptr, -32700, "Parse error"));
    const json *id = membro(*valor, "id");
    if (id == nullptr)
        return std::nullopt; // notifications, batches, bare values
    const json *metodo_json = membro(*valor, "method");
    const std::string metodo = metodo_json && metodo_json->is_string()
                                   ? metodo_json->get<std::string>()
                                   : std::string();
    if (metodo == "initialize") {
        const json *params = membro(*valor, "params");
        const json *versao = params ? membro(*params, "protocolVersion") : nullptr;
        return compacto(montar_resposta(
            *id, {{"capabilities", {{"tools", json::object()}}},
                  {"instructions", instrucoes},
                  {"protocolVersion",
                   versao && versao->is_string() ? *versao : json("2025-06-18")},
                  {"serverInfo", {{"name", "brindlecote"}, {"version", config::version}}}}));
    }
    if (metodo == "ping")
        return compacto(montar_resposta(*id, json::object()));
    if (metodo == "tools/list") {
        // The catalogue never changes while the process runs: serialised once, spliced in.
        static const std::string lista = compacto(json{{"tools", listar_ferramentas()}});
        std::string resposta = inicio_resposta(*id);
        resposta += lista;
        resposta += '}';
        return resposta;
    }
    if (metodo == "tools/call") {
        auto [texto, erro] = chamar(*valor, troca, esperas);
        return resposta_ferramenta(*id, std::move(texto), erro);
    }
    return compacto(erro_rpc(*id, -32601, "Method not found"));
}

void servir(int entrada, int saida, const fs::path &troca, const Esperas &esperas) {
    std::string buffer;
    std::size_t inicio = 0;    // start of the line being read
    std::size_t procurado = 0; // bytes of it already searched for a line feed
    bool fim_entrada = false;
    for (;;) {
        auto lf = buffer.find('\n', inicio + procurado);
        if (lf == std::string::npos && !fim_entrada) {
            procurado = buffer.size() - inicio;
            if (inicio > 0 && inicio * 2 > buffer.size()) {
                buffer.erase(0, inicio);
                inicio = 0;
            }
            // Room for the next read without clearing it first: only what is read is kept.
            const std::size_t antes = buffer.size();
            ssize_t n = 0;
            buffer.resize_and_overwrite(antes + 65536, [&](char *p, std::size_t) {
                do {
                    n = ::read(entrada, p + antes, 65536);
                } while (n < 0 && errno == EINTR);
                return antes + static_cast<std::size_t>(std::max<ssize_t>(n, 0));
            });
            if (n < 0)
                return;
            fim_entrada = n == 0;
            continue;
        }
        if (lf == std::string::npos && buffer.size() == inicio)
            return; // end of input
        const std::size_t fim = lf == std::string::npos ? buffer.size() : lf + 1;
        std::string_view linha(buffer.data() + inicio, fim - inicio);
        inicio = fim;
        procurado = 0;
        if (!utf8_valid(linha))
            return;
        if (!linha.empty() && linha.back() == '\n') {
            linha.remove_suffix(1);
            if (!linha.empty() && linha.back() == '\r')
                linha.remove_suffix(1);
        }
        auto resposta = responder_linha(linha, troca, esperas);
        if (!resposta)
            continue;
        *resposta += '\n';
        if (!write_all(saida, *resposta))
            return;
    }
}

} // namespace brindlecote::mcp

namespace brindlecote {

int servir_mcp() {
    const auto dados = app_data_dir();
    if (!dados)
        return 0;
    const auto troca = mcp::pasta_mcp(*dados);
    if (!troca)
        return 0;
    // A closed pipe must end the loop through a failed write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Keep the real standard output for protocol lines and point descriptor 1 at standard
    // error, so nothing printed by accident can corrupt the protocol stream.
    const int protocolo = ::dup(STDOUT_FILENO);
    if (protocolo < 0)
        return 0;
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    mcp::servir(STDIN_FILENO, protocolo, *troca, mcp::Esperas::do_ambiente());
    ::close(protocolo);
    return 0;
}

} // namespace brindlecote
