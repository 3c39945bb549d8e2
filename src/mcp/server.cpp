#include "mcp/server.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "config.hpp"
#include "platform/data_dir.hpp"
#include "util/fd.hpp"
#include "util/json_read.hpp"
#include "util/utf8.hpp"

namespace brindlecote::mcp {

namespace {

constexpr std::string_view instructions =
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

constexpr std::string_view integration_off_text =
    "A integração com IA está desligada no app do Brindlecote. Ligue em \"Integrar com IA\" no "
    "app.";

json rpc_error(const json &id, int codigo, std::string_view message) {
    return json{
        {"error", {{"code", codigo}, {"message", message}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

// tools/call: the tool's answer text and whether it is a failure.
std::pair<std::string, bool> call(const json &request, const fs::path &exchange,
                                  const Waits &waits) {
    static const json no_arguments = json::object();
    const json *params = json_member(request, "params");
    const json *name_member = params ? json_member(*params, "name") : nullptr;
    const std::string name =
        name_member && name_member->is_string() ? name_member->get<std::string>() : std::string();
    const json *args_member = params ? json_member(*params, "arguments") : nullptr;
    const json &arguments = args_member ? *args_member : no_arguments;

    // The switch is read anew for every call: turning it off in the app works at the next one.
    if (!integracao_ligada(exchange))
        return {std::string(integration_off_text), true};
    const json *project = json_member(arguments, "projeto");
    registrar(exchange,
              json{{"em", wall_clock_ms() / 1000},
                   {"ferramenta", name},
                   {"projeto", project && project->is_string() ? *project : json(nullptr)}});
    auto output = chamar_ferramenta(exchange, name, arguments, waits);
    if (output)
        return {json_indentado(*output), false};
    return {std::move(output.error().code), true};
}

// The compact envelope of an answer up to its result, which the caller appends followed by the
// closing '}': the same bytes as montar_resposta (keys in order: id, jsonrpc, result), without
// building the result as a document first.
std::string answer_head(const json &id) {
    std::string r = "{\"id\":";
    r += compact(id);
    r += ",\"jsonrpc\":\"2.0\",\"result\":";
    return r;
}

// The tools/call answer written as it goes (result keys in order: content, isError; text, type).
std::string tool_answer(const json &id, std::string text, bool is_error) {
    std::string r = answer_head(id);
    r += "{\"content\":[{\"text\":";
    r += compact(json(std::move(text)));
    r += ",\"type\":\"text\"}],\"isError\":";
    r += is_error ? "true" : "false";
    r += "}}";
    return r;
}

} // namespace

Waits Waits::from_environment() {
    Waits e;
    const char *value = std::getenv("BRINDLECOTE_MCP_WAIT_MS");
    if (value == nullptr)
        return e;
    char *end = nullptr;
    const unsigned long long long_wait = std::strtoull(value, &end, 10);
    if (end == value || *end != '\0' || long_wait == 0 || long_wait > 55'000)
        return e;
    e.long_ms = long_wait;
    e.short_ms = std::max<std::uint64_t>(1, long_wait * 15 / 55);
    e.proposal = std::chrono::milliseconds(std::max<std::uint64_t>(1, long_wait * 20 / 55));
    return e;
}

json montar_resposta(const json &id, json result) {
    return json{{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

std::string json_indentado(const json &value) {
    return value.dump(2, ' ', false, json::error_handler_t::replace);
}

std::optional<std::string> answer_line(std::string_view line, const fs::path &exchange,
                                       const Waits &waits) {
    if (trim_spaces(line).empty())
        return std::nullopt;
    auto value = parse_json_no_bom(line);
    if (!value)
        return compact(rpc_error(nullptr, -32700, "Parse error"));
    const json *id = json_member(*value, "id");
    if (id == nullptr)
        return std::nullopt; // notifications, batches, bare values
    const json *method_member = json_member(*value, "method");
    const std::string method = method_member && method_member->is_string()
                                   ? method_member->get<std::string>()
                                   : std::string();
    if (method == "initialize") {
        const json *params = json_member(*value, "params");
        const json *version = params ? json_member(*params, "protocolVersion") : nullptr;
        return compact(montar_resposta(
            *id,
            {{"capabilities", {{"tools", json::object()}}},
             {"instructions", instructions},
             {"protocolVersion", version && version->is_string() ? *version : json("2025-06-18")},
             {"serverInfo", {{"name", "brindlecote"}, {"version", config::version}}}}));
    }
    if (method == "ping")
        return compact(montar_resposta(*id, json::object()));
    if (method == "tools/list") {
        // The catalogue never changes while the process runs: serialised once, spliced in.
        static const std::string list = compact(json{{"tools", listar_ferramentas()}});
        std::string answer = answer_head(*id);
        answer += list;
        answer += '}';
        return answer;
    }
    if (method == "tools/call") {
        auto [text, is_error] = call(*value, exchange, waits);
        return tool_answer(*id, std::move(text), is_error);
    }
    return compact(rpc_error(*id, -32601, "Method not found"));
}

void servir(int input, int output, const fs::path &exchange, const Waits &waits) {
    std::string buffer;
    std::size_t start = 0;    // start of the line being read
    std::size_t searched = 0; // bytes of it already searched for a line feed
    bool input_ended = false;
    bool dropping = false; // inside a line past the cap, already answered
    const std::string too_long = compact(rpc_error(nullptr, -32700, "Parse error")) + "\n";
    for (;;) {
        auto lf = buffer.find('\n', start + searched);
        if (lf == std::string::npos && !input_ended) {
            if (buffer.size() - start > max_line_bytes) {
                // Answered once, then read on without keeping it, up to its line feed.
                if (!dropping && !write_all(output, too_long))
                    return;
                dropping = true;
                buffer.clear();
                start = 0;
            }
            searched = buffer.size() - start;
            if (start > 0 && start * 2 > buffer.size()) {
                buffer.erase(0, start);
                start = 0;
            }
            // Room for the next read without clearing it first: only what is read is kept.
            const std::size_t before = buffer.size();
            ssize_t n = 0;
            buffer.resize_and_overwrite(before + 65536, [&](char *p, std::size_t) {
                do {
                    n = ::read(input, p + before, 65536);
                } while (n < 0 && errno == EINTR);
                return before + static_cast<std::size_t>(std::max<ssize_t>(n, 0));
            });
            if (n < 0)
                return;
            input_ended = n == 0;
            continue;
        }
        if (lf == std::string::npos && buffer.size() == start)
            return; // end of input
        const std::size_t end = lf == std::string::npos ? buffer.size() : lf + 1;
        std::string_view line(buffer.data() + start, end - start);
        start = end;
        searched = 0;
        if (dropping) {
            dropping = false; // the end of the long line
            continue;
        }
        const bool ended = !line.empty() && line.back() == '\n';
        if (ended)
            line.remove_suffix(1);
        if (line.size() > max_line_bytes) {
            if (!write_all(output, too_long))
                return;
            continue;
        }
        if (!utf8_valid(line))
            return;
        if (ended && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        auto answer = answer_line(line, exchange, waits);
        if (!answer)
            continue;
        *answer += '\n';
        if (!write_all(output, *answer))
            return;
    }
}

} // namespace brindlecote::mcp

namespace brindlecote {

int servir_mcp() {
    const auto data_dir = app_data_dir();
    if (!data_dir)
        return 0;
    if (data_dir->empty())
        return 0;
    // Not pasta_mcp: a folder that may not be used leaves the server answering, every tool
    // saying that the integration is off (each call checks the folder again).
    const auto exchange = *data_dir / "mcp";
    // A closed pipe must end the loop through a failed write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Keep the real standard output for protocol lines and point descriptor 1 at standard
    // error, so nothing printed by accident can corrupt the protocol stream.
    const UniqueFd protocol_fd(::dup(STDOUT_FILENO));
    if (!protocol_fd)
        return 0;
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    mcp::servir(STDIN_FILENO, protocol_fd.get(), exchange, mcp::Waits::from_environment());
    return 0;
}

} // namespace brindlecote
