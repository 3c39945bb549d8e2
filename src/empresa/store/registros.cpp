/*
 * Converts the store's records (members, companies, invitations, projects and versions) to JSON
 * and, except for invitations, back again. Reading goes from text through the strict parser to a
 * JSON value, then `campos` lines up the fields and small typed readers check each one before a
 * record is built. Writing has two routes: `para_json` builds a value to embed elsewhere, while
 * `para_texto` builds text with a fixed field order. Role names come from a single switch that
 * both directions use.
 */
#include "empresa/store/registros.hpp"

#include <array>
#include <limits>

#include "util/json_strict.hpp"

namespace brindlecote::empresa {

namespace {

// A role missing from this list could be written but not read back, since `papel_de_nome` searches
// only here.
constexpr std::array<Papel, 4> todos_papeis{Papel::admin, Papel::dev, Papel::gerente,
                                            Papel::vendedor};

// Searches through `nome_papel`, so reading and writing cannot disagree on a name. The match is
// exact: "Admin" is not found.
std::optional<Papel> papel_de_nome(std::string_view nome) {
    for (const Papel p : todos_papeis)
        if (nome_papel(p) == nome)
            return p;
    return std::nullopt;
}

// Accepts two spellings of a role: "dev" and {"dev": null}. An object with another value, such as
// {"dev": 1}, falls through to the last error.
Ou<Papel> papel_de_json(const json &v) {
    if (v.is_string()) {
        if (auto p = papel_de_nome(v.get_ref<const std::string &>()))
            return *p;
        return erro("unknown role");
    }
    // The size test must precede `begin()`, which cannot be dereferenced on an empty object.
    if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
        if (auto p = papel_de_nome(v.begin().key()))
            return *p;
        return erro("unknown role");
    }
    return erro("a role is a string or an object with one key whose value is null");
}

// The library's integer test is also true for unsigned values, so the two kinds are separated
// here. Parsed non-negative numbers arrive unsigned and are accepted up to 9223372036854775807;
// fractions such as 1.5 are refused.
Ou<std::int64_t> tempo(const json &v) {
    if (v.is_number_integer() && !v.is_number_unsigned())
        return v.get<std::int64_t>();
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
    return erro("a time is an integer in the signed 64-bit range");
}

// Null succeeds with an empty optional; a value of the wrong type is still an error.
Ou<std::optional<std::int64_t>> tempo_ou_nulo(const json &v) {
    if (v.is_null())
        return std::optional<std::int64_t>();
    auto t = tempo(v);
    if (!t)
        return erro(t.error());
    return std::optional<std::int64_t>(*t);
}

Ou<std::uint32_t> numero_u32(const json &v) {
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    // Covers non-negative values held as signed, which happens when the JSON was built from signed
    // integers rather than parsed.
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 &&
        v.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(v.get<std::int64_t>());
    return erro("a number is an integer from 0 to 4294967295");
}

Ou<std::string> texto(const json &v) {
    if (v.is_string())
        return v.get<std::string>();
    return erro("expected a string");
}

// The fields of a record in field order, from the object form or the array form.
// `opcional_ultimo`: the last field may be absent in the object form (reads as null).
Ou<std::vector<const json *>> campos(const json &v, std::initializer_list<const char *> nomes,
                                     bool opcional_ultimo) {
    // Static because its address is returned for an absent field. The other pointers lead into
    // `v`, which must outlive the result.
    static const json nulo = nullptr;
    std::vector<const json *> saida;
    if (v.is_array()) {
        // The array form goes by position, so even the optional last field must be present, as
        // null if it has no value.
        if (v.size() != nomes.size())
            return erro("array form needs exactly every field");
        for (const auto &e : v)
            saida.push_back(&e);
        return saida;
    }
    if (!v.is_object())
        return erro("a record is an object or an array");
    std::size_t i = 0;
    for (const char *nome : nomes) {
        auto it = v.find(nome);
        // The count advances before the comparison, so `ultimo` is true only for the final name.
        // Keys that are not in `nomes` are ignored.
        const bool ultimo = ++i == nomes.size();
        if (it == v.end()) {
            if (ultimo && opcional_ultimo) {
                saida.push_back(&nulo);
                continue;
            }
            return erro(std::string("missing field ") + nome);
        }
        saida.push_back(&*it);
    }
    return saida;
}

// The parsed value dies on return, so `ler` must return a record that owns its data.
template <class T> Ou<T> de_texto(std::string_view t, Ou<T> (*ler)(const json &)) {
    auto v = json_de_texto(t);
    if (!v)
        return erro(v.error());
    return ler(*v);
}

} // namespace

// These names are also what the readers accept, so renaming one makes text written earlier fail
// with "unknown role".
std::string_view nome_papel(Papel p) {
    switch (p) {
    case Papel::admin:
        return "admin";
    case Papel::dev:
        return "dev";
    case Papel::gerente:
        return "gerente";
    case Papel::vendedor:
        return "vendedor";
    }
    return "";
}

bool tem_papel(const std::vector<Papel> &papeis, Papel p) {
    for (const Papel q : papeis)
        if (q == p)
            return true;
    return false;
}

// Keeps the first occurrence of each role in the given order: dev, admin, dev becomes dev, admin.
// The result is never empty on success.
Ou<std::vector<Papel>> normalizar_papeis(const std::vector<Papel> &papeis) {
    if (papeis.empty())
        return erro("Escolha pelo menos um papel.");
    std::vector<Papel> saida;
    for (const Papel p : papeis)
        if (!tem_papel(saida, p))
            saida.push_back(p);
    return saida;
}

// Writes the JSON by hand, without escaping, which works because role names are plain letters.
// Admin and dev give ["admin","dev"], which `papeis_de_texto` reads back; no roles give [].
std::string papeis_para_texto(const std::vector<Papel> &papeis) {
    std::string t = "[";
    for (std::size_t i = 0; i < papeis.size(); ++i) {
        if (i)
            t += ',';
        t += '"';
        t += nome_papel(papeis[i]);
        t += '"';
    }
    return t + "]";
}

json papeis_para_json(const std::vector<Papel> &papeis) {
    // Starts as an explicit array so that no roles yield [] and not null.
    json lista = json::array();
    for (const Papel p : papeis)
        lista.push_back(nome_papel(p));
    return lista;
}

// Checks shape and names only: an empty array and repeated roles pass. `normalizar_papeis` is the
// step that refuses or folds them.
Ou<std::vector<Papel>> papeis_de_json(const json &valor) {
    if (!valor.is_array())
        return erro("a role list is an array");
    std::vector<Papel> saida;
    for (const auto &e : valor) {
        auto p = papel_de_json(e);
        if (!p)
            return erro(p.error());
        saida.push_back(*p);
    }
    return saida;
}

Ou<std::vector<Papel>> papeis_de_texto(std::string_view texto) {
    return de_texto<std::vector<Papel>>(texto, &papeis_de_json);
}

// Flattens the parser's code and detail into the single text that `Ou` carries as an error.
Ou<json> json_de_texto(std::string_view t) {
    auto v = parse_json_unique_keys(t);
    if (!v)
        return erro(v.error().code + ": " + v.error().detail);
    return std::move(*v);
}

// An unset removal time is written as null, so the key is present in every member.
json para_json(const Membro &m) {
    return json{{"id", m.id},
                {"nome", m.nome},
                {"papeis", papeis_para_json(m.papeis)},
                {"criado_em", m.criado_em},
                {"removido_em", m.removido_em ? json(*m.removido_em) : json(nullptr)}};
}

json para_json(const Empresa &e) { return json{{"id", e.id}, {"nome", e.nome}}; }

json para_json(const Convite &c) {
    return json{{"id", c.id},
                {"papeis", papeis_para_json(c.papeis)},
                {"criado_em", c.criado_em},
                {"expira_em", c.expira_em},
                {"usado_em", c.usado_em ? json(*c.usado_em) : json(nullptr)},
                {"revogado_em", c.revogado_em ? json(*c.revogado_em) : json(nullptr)}};
}

json para_json(const VersaoInfo &v) {
    return json{{"numero", v.numero}, {"publicada_em", v.publicada_em},
                {"publicada_por", v.publicada_por}};
}

json para_json(const ProjetoInfo &p) {
    return json{{"id", p.id}, {"nome", p.nome}, {"ultima", para_json(p.ultima)}};
}

namespace {
using ordenado = nlohmann::ordered_json;

// Insertion order is output order in this JSON type, so moving an assignment changes the text.
// Shared so a version reads the same alone or inside a project.
ordenado em_ordem(const VersaoInfo &v) {
    ordenado o;
    o["numero"] = v.numero;
    o["publicada_em"] = v.publicada_em;
    o["publicada_por"] = v.publicada_por;
    return o;
}
} // namespace

// Fields follow the order that `membro_de_json` lists. `dump` throws on strings that are not valid
// UTF-8, so the record's texts must be valid.
std::string para_texto(const Membro &m) {
    ordenado o;
    o["id"] = m.id;
    o["nome"] = m.nome;
    o["papeis"] = ordenado::array();
    for (const Papel p : m.papeis)
        o["papeis"].push_back(nome_papel(p));
    o["criado_em"] = m.criado_em;
    o["removido_em"] = m.removido_em ? ordenado(*m.removido_em) : ordenado(nullptr);
    return o.dump();
}

std::string para_texto(const Empresa &e) {
    ordenado o;
    o["id"] = e.id;
    o["nome"] = e.nome;
    return o.dump();
}

std::string para_texto(const VersaoInfo &v) { return em_ordem(v).dump(); }

std::string para_texto(const ProjetoInfo &p) {
    ordenado o;
    o["id"] = p.id;
    o["nome"] = p.nome;
    o["ultima"] = em_ordem(p.ultima);
    return o.dump();
}

Ou<Membro> membro_de_json(const json &v) {
    // The order of names fixes the indexes used below. The `true` lets an object omit
    // `removido_em`, which then reads as null: an active member.
    auto c = campos(v, {"id", "nome", "papeis", "criado_em", "removido_em"}, true);
    if (!c)
        return erro(c.error());
    const auto &f = *c;
    auto id = texto(*f[0]);
    auto nome = texto(*f[1]);
    auto papeis = papeis_de_json(*f[2]);
    auto criado = tempo(*f[3]);
    auto removido = tempo_ou_nulo(*f[4]);
    // All five results are tested before any is dereferenced. The specific cause is replaced by
    // one general message.
    if (!id || !nome || !papeis || !criado || !removido)
        return erro("invalid member field");
    return Membro{*id, *nome, *papeis, *criado, *removido};
}

Ou<Empresa> empresa_de_json(const json &v) {
    auto c = campos(v, {"id", "nome"}, false);
    if (!c)
        return erro(c.error());
    auto id = texto(*(*c)[0]);
    auto nome = texto(*(*c)[1]);
    if (!id || !nome)
        return erro("invalid company field");
    return Empresa{*id, *nome};
}

Ou<VersaoInfo> versao_de_json(const json &v) {
    auto c = campos(v, {"numero", "publicada_em", "publicada_por"}, false);
    if (!c)
        return erro(c.error());
    auto numero = numero_u32(*(*c)[0]);
    auto quando = tempo(*(*c)[1]);
    auto por = texto(*(*c)[2]);
    if (!numero || !quando || !por)
        return erro("invalid version field");
    return VersaoInfo{*numero, *quando, *por};
}

// Each level may use either form, so ["p1","Loja",[3,1000,"Ana"]] is a project whose latest
// version is 3. A failure inside `ultima` is reported as an invalid project field.
Ou<ProjetoInfo> projeto_de_json(const json &v) {
    auto c = campos(v, {"id", "nome", "ultima"}, false);
    if (!c)
        return erro(c.error());
    auto id = texto(*(*c)[0]);
    auto nome = texto(*(*c)[1]);
    auto ultima = versao_de_json(*(*c)[2]);
    if (!id || !nome || !ultima)
        return erro("invalid project field");
    return ProjetoInfo{*id, *nome, *ultima};
}

Ou<Membro> membro_de_texto(std::string_view t) { return de_texto<Membro>(t, &membro_de_json); }
Ou<Empresa> empresa_de_texto(std::string_view t) { return de_texto<Empresa>(t, &empresa_de_json); }
Ou<VersaoInfo> versao_de_texto(std::string_view t) {
    return de_texto<VersaoInfo>(t, &versao_de_json);
}
Ou<ProjetoInfo> projeto_de_texto(std::string_view t) {
    return de_texto<ProjetoInfo>(t, &projeto_de_json);
}

} // namespace brindlecote::empresa
