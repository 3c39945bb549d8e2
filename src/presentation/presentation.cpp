#include "presentation/presentation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "config.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

using json = nlohmann::json;

constexpr std::array<std::string_view, 10> chaves_secretas{
    "token",         "authorization", "accesstoken",  "access_token", "refreshtoken",
    "refresh_token", "githubtoken",   "github_token", "sourcecode",   "source_code"};

constexpr std::array<std::string_view, 16> chaves_modelo{
    "version",      "repo",      "generatedAt", "stats",       "summary", "components",
    "dependencies", "externals", "endpoints",   "agents",      "pages",   "flows",
    "guides",       "authored",  "automatic",   "requirements"};

constexpr std::array<std::string_view, 7> situacoes{"added",  "removed", "modified", "renamed",
                                                    "copied", "changed", "unchanged"};

template <std::size_t N>
bool entre(const std::array<std::string_view, N> &lista, std::string_view s) {
    for (const auto c : lista)
        if (c == s)
            return true;
    return false;
}

bool chave_secreta(const std::string &chave) {
    if (chave.size() > 13)
        return false;
    std::string baixa = chave;
    for (char &c : baixa)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return entre(chaves_secretas, baixa);
}

// Any object at any depth with a secret-looking key whose value is a text.
bool tem_segredo(const json &raiz) {
    std::vector<const json *> pilha{&raiz};
    while (!pilha.empty()) {
        const json *v = pilha.back();
        pilha.pop_back();
        if (v->is_object()) {
            for (auto it = v->begin(); it != v->end(); ++it) {
                if (it.value().is_string() && chave_secreta(it.key()))
                    return true;
                if (it.value().is_structured())
                    pilha.push_back(&it.value());
            }
        } else if (v->is_array()) {
            for (const auto &e : *v)
                if (e.is_structured())
                    pilha.push_back(&e);
        }
    }
    return false;
}

const json *campo(const json &v, const char *chave) {
    if (!v.is_object())
        return nullptr;
    auto it = v.find(chave);
    return it == v.end() ? nullptr : &*it;
}

bool texto(const json &v, const char *chave) {
    const json *c = campo(v, chave);
    return c && c->is_string();
}

bool lista(const json &v, const char *chave) {
    const json *c = campo(v, chave);
    return c && c->is_array();
}

bool bilingue(const json &v, const char *chave) {
    const json *c = campo(v, chave);
    return c && texto(*c, "pt") && texto(*c, "en");
}

bool inteiro_um(const json *v) {
    return v && v->is_number_integer() &&
           (v->is_number_unsigned() ? v->get<std::uint64_t>() == 1 : v->get<std::int64_t>() == 1);
}

bool fluxo_valido(const json &f) {
    if (!texto(f, "id") || !bilingue(f, "title") || !bilingue(f, "summary") ||
        !lista(f, "actors") || !lista(f, "steps"))
        return false;
    for (const auto &a : f["actors"])
        if (!texto(a, "id") || !bilingue(a, "name"))
            return false;
    for (const auto &s : f["steps"])
        if (!texto(s, "from") || !texto(s, "to") || !bilingue(s, "text"))
            return false;
    return true;
}

bool fluxos_validos(const json &lista_fluxos) {
    for (const auto &f : lista_fluxos)
        if (!fluxo_valido(f))
            return false;
    return true;
}

bool modelo_valido(const json &m) {
    const json *repo = campo(m, "repo");
    if (!inteiro_um(campo(m, "version")) || !repo || !texto(*repo, "owner") ||
        !texto(*repo, "name") || !bilingue(m, "summary"))
        return false;
    for (auto it = m.begin(); it != m.end(); ++it)
        if (!entre(chaves_modelo, it.key()))
            return false;
    for (const char *k :
         {"components", "dependencies", "externals", "endpoints", "agents", "flows"})
        if (!lista(m, k))
            return false;
    for (const auto &c : m["components"])
        if (!texto(c, "id") || !texto(c, "name") || !bilingue(c, "summary"))
            return false;
    if (!fluxos_validos(m["flows"]))
        return false;
    if (const json *automatico = campo(m, "automatic");
        automatico && (!automatico->is_array() || !fluxos_validos(*automatico)))
        return false;
    if (const json *autoral = campo(m, "authored")) {
        if (!lista(*autoral, "problems"))
            return false;
        for (const auto &p : (*autoral)["problems"])
            if (!texto(p, "where") || !bilingue(p, "message"))
                return false;
    }
    return true;
}

bool commit_utilizavel(const json &c) {
    return texto(c, "sha") && lista(c, "files");
}

// --- the rebuild ---

std::string cortado(const json &v, const char *chave, std::size_t n) {
    std::string saida;
    if (const json *c = campo(v, chave); c && c->is_string())
        primeiros_caracteres(saida, c->get_ref<const std::string &>(), n);
    return saida;
}

// A count: rounded half up, negatives and non-numbers 0, capped at 2^64-1.
std::uint64_t contagem(const json &v, const char *chave) {
    const json *c = campo(v, chave);
    if (!c || !c->is_number())
        return 0;
    if (c->is_number_unsigned())
        return c->get<std::uint64_t>();
    if (c->is_number_integer())
        return c->get<std::int64_t>() < 0 ? 0 : static_cast<std::uint64_t>(c->get<std::int64_t>());
    const double d = c->get<double>();
    if (!std::isfinite(d))
        return 0;
    // Half up as the page's Math.round does, exactly: floor(d + 0.5) rounds the sum itself,
    // which takes 0.49999999999999994 to 1 and 2^52 + 1 to 2^52 + 2. The fraction d - floor(d)
    // is exact for every double.
    double arredondado = std::floor(d);
    if (d - arredondado >= 0.5)
        arredondado += 1;
    if (arredondado <= 0)
        return 0;
    if (arredondado >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(arredondado);
}

std::string endereco_commit(const json &c) {
    const std::string web = config::github_web;
    const std::string url = cortado(c, "url", 2000);
    if (url.size() > web.size() && url.compare(0, web.size(), web) == 0 && url[web.size()] == '/') {
        std::string curto;
        primeiros_caracteres(curto, url, 300);
        return curto;
    }
    return web;
}

// An object built from keys given in ascending byte order: each goes at the end of the map
// without a search, and without the temporary pairs of an initializer list (a file has 60
// commits of up to 300 files each).
class EmOrdem {
  public:
    template <class V> EmOrdem &com(const char *chave, V &&valor) {
        auto &o = m_valor.get_ref<json::object_t &>();
        o.emplace_hint(o.end(), chave, std::forward<V>(valor));
        return *this;
    }
    json fim() { return std::move(m_valor); }

  private:
    json m_valor = json::object();
};

json commit_reconstruido(const json &c) {
    static const json vazio = json::object();
    const json *autor = campo(c, "author");
    const json &a = autor && autor->is_object() ? *autor : vazio;
    json login = nullptr;
    if (const json *l = campo(a, "login");
        l && l->is_string() && !l->get_ref<const std::string &>().empty())
        login = cortado(a, "login", 40);
    const json *estatisticas = campo(c, "stats");
    const json &s = estatisticas && estatisticas->is_object() ? *estatisticas : vazio;

    const json &fontes = c["files"];
    json arquivos = json::array();
    arquivos.get_ref<json::array_t &>().reserve(std::min<std::size_t>(fontes.size(), 300));
    for (const auto &f : fontes) {
        if (arquivos.size() == 300)
            break;
        if (!f.is_object())
            continue;
        std::string situacao = cortado(f, "status", 20);
        if (!entre(situacoes, situacao))
            situacao = "changed";
        arquivos.push_back(EmOrdem()
                               .com("additions", contagem(f, "additions"))
                               .com("deletions", contagem(f, "deletions"))
                               .com("patch", nullptr)
                               .com("path", cortado(f, "path", 500))
                               .com("previousPath", nullptr)
                               .com("status", std::move(situacao))
                               .com("truncated", false)
                               .fim());
    }
    const json *truncado = campo(c, "filesTruncated");
    return EmOrdem()
        .com("author", EmOrdem()
                           .com("avatarUrl", nullptr)
                           .com("login", std::move(login))
                           .com("name", cortado(a, "name", 100))
                           .fim())
        .com("body", cortado(c, "body", 2000))
        .com("date", cortado(c, "date", 40))
        .com("files", std::move(arquivos))
        .com("filesTruncated", truncado && truncado->is_boolean() && truncado->get<bool>())
        .com("headline", cortado(c, "headline", 300))
        .com("parents", contagem(c, "parents"))
        .com("sha", cortado(c, "sha", 40))
        .com("stats", EmOrdem()
                          .com("additions", contagem(s, "additions"))
                          .com("deletions", contagem(s, "deletions"))
                          .com("total", contagem(s, "total"))
                          .fim())
        .com("url", endereco_commit(c))
        .fim();
}

// Each entry of an edits map keeps only its text `pt` and `en`.
json entradas_bilingues(const json *fonte) {
    json saida = json::object();
    if (!fonte || !fonte->is_object())
        return saida;
    for (auto it = fonte->begin(); it != fonte->end(); ++it) {
        json entrada = json::object();
        for (const char *lado : {"pt", "en"})
            if (texto(it.value(), lado))
                entrada[lado] = it.value()[lado];
        saida[it.key()] = std::move(entrada);
    }
    return saida;
}

json edicoes_reconstruidas(const json *fonte) {
    static const json vazio = json::object();
    const json &e = fonte && fonte->is_object() ? *fonte : vazio;
    json saida{{"actors", entradas_bilingues(campo(e, "actors"))},
               {"steps", entradas_bilingues(campo(e, "steps"))},
               {"titles", entradas_bilingues(campo(e, "titles"))},
               {"hidden", json::array()}};
    if (const json *ocultas = campo(e, "hidden"); ocultas && ocultas->is_array())
        for (const auto &h : *ocultas)
            if (h.is_string())
                saida["hidden"].push_back(h);
    if (const json *n = campo(e, "naming")) {
        json nomes = json::object();
        for (const char *grupo : {"parts", "tools", "services"}) {
            const json *g = campo(*n, grupo);
            if (!g || !g->is_string() || (*g != "plain" && *g != "code"))
                return saida;
            nomes[grupo] = *g;
        }
        saida["naming"] = std::move(nomes);
    }
    return saida;
}

} // namespace

bool apresentacao_valida(const json &arquivo) {
    if (tem_segredo(arquivo) || !arquivo.is_object())
        return false;
    for (auto it = arquivo.begin(); it != arquivo.end(); ++it) {
        const std::string &k = it.key();
        if (k != "kind" && k != "version" && k != "model" && k != "edits" && k != "commits")
            return false;
    }
    const json *kind = campo(arquivo, "kind");
    if (!kind || !kind->is_string() || *kind != "brindlecote-presentation" ||
        !inteiro_um(campo(arquivo, "version")))
        return false;
    const json *modelo = campo(arquivo, "model");
    if (!modelo || !modelo->is_object() || !modelo_valido(*modelo))
        return false;
    const json *commits = campo(arquivo, "commits");
    if (!commits)
        return true;
    if (!commits->is_array())
        return false;
    for (const auto &c : *commits) {
        if (!commit_utilizavel(c))
            return false;
        for (const auto &f : c["files"])
            if (const json *patch = campo(f, "patch"); patch && !patch->is_null())
                return false;
    }
    return true;
}

namespace {

// The rebuilt file around `modelo`, from a file that passed the check.
json reconstruir(const json &arquivo, json modelo) {
    json commits = json::array();
    if (const json *fonte = campo(arquivo, "commits"))
        for (const auto &c : *fonte) {
            if (commits.size() == 60)
                break;
            if (commit_utilizavel(c))
                commits.push_back(commit_reconstruido(c));
        }
    json saida = json::object();
    saida["kind"] = "brindlecote-presentation";
    saida["version"] = 1;
    saida["model"] = std::move(modelo);
    saida["edits"] = edicoes_reconstruidas(campo(arquivo, "edits"));
    saida["commits"] = std::move(commits);
    return saida;
}

} // namespace

std::optional<json> verificar_arquivo(const json &arquivo) {
    if (!apresentacao_valida(arquivo))
        return std::nullopt;
    return reconstruir(arquivo, arquivo["model"]);
}

std::optional<json> verificar_arquivo(json &&arquivo) {
    if (!apresentacao_valida(arquivo))
        return std::nullopt;
    json modelo = std::move(arquivo["model"]);
    return reconstruir(arquivo, std::move(modelo));
}

} // namespace brindlecote
