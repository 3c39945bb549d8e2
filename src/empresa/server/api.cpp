/*
 * Answers one API request at a time: the path is split and checked against the route table, then
 * store calls produce a status with a JSON value or an error code. The server lock is held
 * throughout, so the store connection, the join window and its failure count are used by one
 * request at a time. Joining with an invite comes before the session check; the other routes first
 * resolve the token to a member and check the roles. `rota` depends on the table having vetted
 * method and segment count, since it indexes segments unchecked and treats its last block as the
 * one route left.
 */
#include "empresa/server/api.hpp"

#include <vector>

#include "empresa/store/operacoes.hpp"
#include "presentation/presentation.hpp"
#include "util/json_compact.hpp"
#include "util/json_read.hpp"
#include "util/hex.hpp"
#include "util/utf8.hpp"

namespace brindlecote::empresa {

namespace {

using json = nlohmann::json;

// Returns the bare `std::unexpected`, which converts to an `expected` of any value type with this
// error, so helpers and routes can share it.
std::unexpected<ErroApi> falha_api(unsigned status, const char *codigo) {
    return std::unexpected(ErroApi{status, codigo});
}

const auto nao_encontrado = [] { return falha_api(404, "nao-encontrado"); };
const auto interno = [] { return falha_api(500, "interno"); };
const auto invalido = [] { return falha_api(400, "invalido"); };

// Drops one leading slash and keeps empty segments: "/v1/membros/" gives "v1", "membros" and "".
// The result has at least one element, and its views point into `caminho`, which must outlive
// them.
std::vector<std::string_view> segmentos(std::string_view caminho) {
    if (!caminho.empty() && caminho.front() == '/')
        caminho.remove_prefix(1);
    std::vector<std::string_view> saida;
    for (;;) {
        const auto barra = caminho.find('/');
        saida.push_back(caminho.substr(0, barra));
        if (barra == std::string_view::npos)
            return saida;
        caminho.remove_prefix(barra + 1);
    }
}

// A known path with the wrong method is unknown as well, so it ends as 404. Accepted routes have
// at least two segments; adding one means adding its branch in `rota` too, or it would fall into
// another route's code.
bool rota_conhecida(std::string_view metodo, const std::vector<std::string_view> &s) {
    if (s.empty() || s[0] != "v1")
        return false;
    if (metodo == "DELETE")
        return s.size() == 3 && (s[1] == "membros" || s[1] == "convites");
    if (metodo == "PATCH")
        return s.size() == 3 && s[1] == "membros";
    if (metodo == "GET")
        return (s.size() == 2 &&
                (s[1] == "eu" || s[1] == "membros" || s[1] == "convites" || s[1] == "projetos")) ||
               (s.size() == 4 && s[1] == "projetos" && s[3] == "ultima");
    if (metodo == "POST")
        return (s.size() == 2 && (s[1] == "entrar" || s[1] == "convites")) ||
               (s.size() == 3 && s[1] == "projetos");
    return false;
}

std::int64_t agora_segundos(const EstadoServidor &e) {
    std::int64_t ms;
    if (e.parede_ms) {
        ms = e.parede_ms();
    } else {
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
    }
    // Division drops the fraction, so 1999 ms is second 1; a clock before the epoch counts as 0.
    return ms < 0 ? 0 : ms / 1000;
}

std::expected<json, ErroApi> ler_corpo_json(const RequisicaoApi &req) {
    auto v = parse_json(req.corpo);
    if (!v)
        return invalido();
    return std::move(*v);
}

// The field as sent, when it is a string with at most 200 characters and not blank.
std::expected<std::string, ErroApi> texto_obrigatorio(const json &corpo, const char *chave) {
    if (!corpo.is_object())
        return invalido();
    auto it = corpo.find(chave);
    if (it == corpo.end() || !it->is_string())
        return invalido();
    const auto &t = it->get_ref<const std::string &>();
    if (trim_spaces(t).empty() || count_chars(t) > 200)
        return invalido();
    // Trimming served only the blank test: surrounding spaces are kept in the returned text.
    return t;
}

// "papeis" of the body (missing counts as null) read as a role list.
std::optional<std::vector<Papel>> papeis_do_corpo(const json &corpo) {
    // Static, so the pointer below stays valid when the body is no object or lacks the key.
    static const json nulo = nullptr;
    const json *v = &nulo;
    if (corpo.is_object())
        if (auto it = corpo.find("papeis"); it != corpo.end())
            v = &*it;
    auto p = papeis_de_json(*v);
    if (!p)
        return std::nullopt;
    return std::move(*p);
}

template <class T> json lista_json(const std::vector<T> &itens) {
    // Starts as an array because a default value is null: an empty list must be sent as [].
    json saida = json::array();
    for (const auto &i : itens)
        saida.push_back(para_json(i));
    return saida;
}

SaidaApi entrar(EstadoServidor &e, const Empresa &empresa, const RequisicaoApi &req) {
    const auto agora = e.monotonico();
    // A fixed window, not a sliding one: the first join request at least 60 seconds after the last
    // start zeroes the count and opens a new window. The monotonic clock keeps wall clock changes
    // out of it.
    if (agora - e.inicio_janela >= std::chrono::seconds(60)) {
        e.falhas_entrada = 0;
        e.inicio_janela = agora;
    }
    // After 30 failures in a window the next attempt gets 429 before its body is read, even with a
    // valid code. The count is shared by all clients.
    if (e.falhas_entrada >= limite_falhas_entrada)
        return falha_api(429, "tentativas");
    auto corpo = ler_corpo_json(req);
    if (!corpo)
        return std::unexpected(corpo.error());
    auto codigo = texto_obrigatorio(*corpo, "codigo");
    if (!codigo)
        return std::unexpected(codigo.error());
    auto nome = texto_obrigatorio(*corpo, "nome");
    if (!nome)
        return std::unexpected(nome.error());
    auto novo = usar_convite(e.conexao, *codigo, *nome, agora_segundos(e));
    if (novo)
        return RespostaApi{200, json{{"token", novo->token},
                                     {"membro", para_json(novo->membro)},
                                     {"empresa", para_json(empresa)}}};
    // Only refusals from `usar_convite` get here; malformed bodies returned earlier without
    // counting, and a success does not reset the count.
    ++e.falhas_entrada;
    switch (novo.error().motivo) {
    case MotivoConvite::invalido:
        return invalido();
    case MotivoConvite::usado:
        return falha_api(400, "usado");
    case MotivoConvite::vencido:
        return falha_api(400, "vencido");
    case MotivoConvite::revogado:
        return falha_api(400, "revogado");
    case MotivoConvite::falha:
        break;
    }
    return interno();
}

// The large values of a request, freed after the server lock is released: taking apart a
// file of megabytes would hold the other requests up.
struct Descarte {
    json corpo;
    json arquivo;
    std::string texto;
};

SaidaApi rota(EstadoServidor &e, const Empresa &empresa, const RequisicaoApi &req,
              const std::vector<std::string_view> &s, Descarte &descarte) {
    const std::string_view metodo = req.metodo;
    // Placed before the token check because a joining client receives its token from this very
    // call.
    if (metodo == "POST" && s[1] == "entrar")
        return entrar(e, empresa, req);

    if (!req.token)
        return falha_api(401, "sessao");
    auto sessao = sessao_por_token(e.conexao, *req.token);
    // Two layers: a failed store call is 500, while a call that worked but found no session is
    // 401.
    if (!sessao)
        return interno();
    if (!*sessao)
        return falha_api(401, "sessao");
    // Refers into `sessao`, which must stay alive until the last use of `eu` below.
    const Membro &eu = **sessao;
    const bool admin = tem_papel(eu.papeis, Papel::admin);
    if ((s[1] == "membros" || s[1] == "convites") && !admin)
        return falha_api(403, "papel");
    // Publishing takes admin or dev; reading projects needs only a session.
    if (metodo == "POST" && s[1] == "projetos" && !admin && !tem_papel(eu.papeis, Papel::dev))
        return falha_api(403, "papel");

    if (metodo == "GET" && s.size() == 2) {
        if (s[1] == "eu")
            return RespostaApi{200, json{{"membro", para_json(eu)}, {"empresa", para_json(empresa)}}};
        if (s[1] == "membros") {
            auto l = listar_membros(e.conexao);
            return l ? SaidaApi(RespostaApi{200, lista_json(*l)}) : interno();
        }
        if (s[1] == "convites") {
            auto l = listar_convites(e.conexao);
            return l ? SaidaApi(RespostaApi{200, lista_json(*l)}) : interno();
        }
        // Only "projetos" is left, since the route table admits four names for a two-segment GET.
        auto l = listar_projetos_publicados(e.conexao);
        return l ? SaidaApi(RespostaApi{200, lista_json(*l)}) : interno();
    }
    if (metodo == "PATCH") {
        auto corpo = ler_corpo_json(req);
        if (!corpo)
            return std::unexpected(corpo.error());
        // Roles are checked before the id is decoded, so a request wrong in both answers "papeis".
        auto papeis = papeis_do_corpo(*corpo);
        if (!papeis)
            return falha_api(400, "papeis");
        auto id = decodificar_segmento(s[2]);
        if (!id)
            return invalido();
        if (!definir_papeis(e.conexao, *id, *papeis))
            return falha_api(400, "membro");
        return RespostaApi{204, nullptr};
    }
    if (metodo == "DELETE") {
        auto id = decodificar_segmento(s[2]);
        if (!id)
            return invalido();
        if (s[1] == "membros")
            return remover_membro(e.conexao, *id) ? SaidaApi(RespostaApi{204, nullptr})
                                                  : falha_api(400, "membro");
        return revogar_convite(e.conexao, *id) ? SaidaApi(RespostaApi{204, nullptr})
                                               : falha_api(400, "convite");
    }
    if (metodo == "POST" && s[1] == "convites") {
        auto corpo = ler_corpo_json(req);
        if (!corpo)
            return std::unexpected(corpo.error());
        auto papeis = papeis_do_corpo(*corpo);
        if (!papeis)
            return falha_api(400, "papeis");
        auto c = criar_convite(e.conexao, *papeis, agora_segundos(e));
        if (!c)
            return falha_api(400, "papeis");
        return RespostaApi{200, json{{"codigo", c->codigo}, {"expira_em", c->expira_em}}};
    }
    if (metodo == "POST") { // /v1/projetos/{id}
        auto corpo = ler_corpo_json(req);
        if (!corpo)
            return std::unexpected(corpo.error());
        auto nome = texto_obrigatorio(*corpo, "nome");
        if (!nome)
            return std::unexpected(nome.error());
        // The presence test must come first: `operator[]` on a missing key would insert a null.
        if (!corpo->is_object() || !corpo->contains("arquivo"))
            return falha_api(400, "arquivo");
        // Moved out to spare a deep copy of a large value; the body's own "arquivo" is not to be
        // read afterwards.
        auto arquivo = verificar_arquivo(std::move((*corpo)["arquivo"]));
        if (!arquivo)
            return falha_api(400, "arquivo");
        // Written once into room made up front: the rebuilt file is about the body's size, a
        // little more when its commits gain the keys that the rebuild always writes.
        std::string texto =
            compact_json(*arquivo, req.corpo.size() + req.corpo.size() / 4 + 4096);
        auto id = decodificar_segmento(s[2]);
        if (!id)
            return invalido();
        auto n = publicar_versao(e.conexao, *id, *nome, eu.id, texto, agora_segundos(e));
        // Comes after the store call, which reads `texto`, and before the result check, so success
        // and failure both leave the freeing until the lock is released.
        descarte = Descarte{std::move(*corpo), std::move(*arquivo), std::move(texto)};
        if (!n)
            return interno();
        return RespostaApi{200, json{{"numero", *n}}};
    }
    // GET /v1/projetos/{id}/ultima
    auto id = decodificar_segmento(s[2]);
    if (!id)
        return invalido();
    auto arquivo = ultima_versao(e.conexao, *id);
    if (!arquivo)
        return interno();
    // Here the inner layer being empty means that the project has no version to give, hence 404
    // and not 500.
    if (!*arquivo)
        return nao_encontrado();
    auto valor = parse_json(**arquivo);
    // The text can be moved away only once parsed, and is moved before the check so that both
    // outcomes defer its freeing.
    descarte.texto = std::move(**arquivo);
    if (!valor)
        return interno();
    return RespostaApi{200, std::move(*valor)};
}

} // namespace

// Runs on segments already split, so "%2F" becomes a slash inside the id and not a separator. A
// "+" stays as it is.
std::optional<std::string> decodificar_segmento(std::string_view seg) {
    std::string saida;
    for (std::size_t i = 0; i < seg.size(); ++i) {
        if (seg[i] != '%') {
            saida += seg[i];
            continue;
        }
        // Both digits must lie inside the segment: "%4" is refused, while "%41" gives 4 * 16 + 1 =
        // 65, the letter A.
        if (i + 2 >= seg.size())
            return std::nullopt;
        const int a = hex_value(seg[i + 1]);
        const int b = hex_value(seg[i + 2]);
        if (a < 0 || b < 0)
            return std::nullopt;
        saida += static_cast<char>(a * 16 + b);
        i += 2;
    }
    // Checked on the decoded bytes, so a zero byte written as "%00" is caught as well.
    if (saida.empty() || saida.find('\0') != std::string::npos || !utf8_valid(saida))
        return std::nullopt;
    return saida;
}

SaidaApi despachar_requisicao(EstadoServidor &estado, const Empresa &empresa,
                              const RequisicaoApi &req) {
    Descarte descarte; // declared before the lock, so freed after it
    std::lock_guard trava(estado.trava);
    // Read under the lock, as the flag is also written under it.
    if (estado.quebrada)
        return interno();
    const auto s = segmentos(req.caminho);
    if (!rota_conhecida(req.metodo, s))
        return nao_encontrado();
    try {
        return rota(estado, empresa, req, s, descarte);
    } catch (...) {
        // An exception may have left the shared state half changed, so later requests are turned
        // away by the check above. The lock is still held here, as unwinding releases it only
        // after the rethrow.
        estado.quebrada = true;
        throw;
    }
}

} // namespace brindlecote::empresa
