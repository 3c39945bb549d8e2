/*
 * Converts roles and company records between C++ values, JSON values and compact text. Text is
 * first parsed by `json_from_text`; the record readers then get their fields in a fixed order from
 * `record_fields`, whichever form the input has, and check each with a small typed reader. For
 * output, `as_json` builds JSON values, while `as_text` controls the key order itself, through an
 * ordered tree or by appending straight to a string. Bad input comes back as a failed `Result`,
 * and a record is built only once its fields have all been accepted.
 */
#include "company/store/records.hpp"

#include <array>
#include <limits>

#include "util/json_strict.hpp"
#include "util/json_string.hpp"

namespace brindlecote::company {

namespace {

// Reading a role searches this list, so a role added to the enum must be added here and in
// `role_name`; otherwise it could be written but not read back.
constexpr std::array<Papel, 4> all_roles{Papel::admin, Papel::dev, Papel::gerente, Papel::vendedor};

// The inverse of `role_name`. The match is exact, so "Admin" finds nothing.
std::optional<Papel> role_from_name(std::string_view name) {
    for (const Papel p : all_roles)
        if (role_name(p) == name)
            return p;
    return std::nullopt;
}

// Accepts "admin" and {"admin": null} as the same role.
Result<Papel> role_from_json(const json &v) {
    if (v.is_string()) {
        if (auto p = role_from_name(v.get_ref<const std::string &>()))
            return *p;
        return fail("unknown role");
    }
    // The size test must come before `begin()`, since an empty object has no first element to look
    // at.
    if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
        if (auto p = role_from_name(v.begin().key()))
            return *p;
        return fail("unknown role");
    }
    return fail("a role is a string or an object with one key whose value is null");
}

// The JSON library parses non-negative integers as unsigned and negative ones as signed, so both
// kinds are handled. A number written as 1.0 is a float and is refused.
Result<std::int64_t> time_value(const json &v) {
    // `is_number_integer` is also true for unsigned values; the second test leaves those to the
    // range check below.
    if (v.is_number_integer() && !v.is_number_unsigned())
        return v.get<std::int64_t>();
    // Without the limit, 9223372036854775808 would turn negative in the cast.
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
    return fail("a time is an integer in the signed 64-bit range");
}

// Null is a successful empty value; anything else must pass `time_value`.
Result<std::optional<std::int64_t>> time_or_null(const json &v) {
    if (v.is_null())
        return std::optional<std::int64_t>();
    BRINDLECOTE_TRY(t, time_value(v));
    return std::optional<std::int64_t>(t);
}

// Parsed numbers normally arrive as unsigned; the signed branch takes non-negative values that
// code stored from a signed integer. So 5 passes in either kind, while -1 and 4294967296 fail.
Result<std::uint32_t> u32_number(const json &v) {
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 &&
        v.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(v.get<std::int64_t>());
    return fail("a number is an integer from 0 to 4294967295");
}

// The type is tested first because `get` throws on another type; numbers are not converted to
// text.
Result<std::string> string_value(const json &v) {
    if (v.is_string())
        return v.get<std::string>();
    return fail("expected a string");
}

// The fields of a record in field order, from the object form or the array form.
// `last_optional`: the last field may be absent in the object form (reads as null).
Result<std::vector<const json *>>
record_fields(const json &v, std::initializer_list<const char *> names, bool last_optional) {
    // Static because the returned vector may point at it after this function has returned.
    static const json null_value = nullptr;
    std::vector<const json *> out;
    if (v.is_array()) {
        // `last_optional` has no effect here: a member in array form needs all five elements, with
        // an explicit null when not removed.
        if (v.size() != names.size())
            return fail("array form needs exactly every field");
        // The pointers refer into `v`, so the caller must keep `v` alive while using them.
        for (const auto &e : v)
            out.push_back(&e);
        return out;
    }
    if (!v.is_object())
        return fail("a record is an object or an array");
    std::size_t i = 0;
    for (const char *name : names) {
        auto it = v.find(name);
        // The counter advances on every name, so with five names `last` becomes true only at the
        // fifth.
        const bool last = ++i == names.size();
        if (it == v.end()) {
            if (last && last_optional) {
                out.push_back(&null_value);
                continue;
            }
            return fail(std::string("missing field ") + name);
        }
        out.push_back(&*it);
    }
    return out;
}

// The parsed tree lives only until `read` returns, so `read` must return a record that owns its
// data and holds no pointers into the tree.
template <class T> Result<T> from_text(std::string_view t, Result<T> (*read)(const json &)) {
    BRINDLECOTE_TRY(v, json_from_text(t));
    return read(v);
}

} // namespace

std::string_view role_name(Papel p) {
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
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can report a forgotten role.
    return "";
}

bool has_role(const std::vector<Papel> &papeis, Papel p) {
    for (const Papel q : papeis)
        if (q == p)
            return true;
    return false;
}

Result<std::vector<Papel>> normalizar_papeis(const std::vector<Papel> &papeis) {
    if (papeis.empty())
        return fail("Escolha pelo menos um papel.");
    std::vector<Papel> out;
    // Searching `out` rather than the input keeps the first occurrence: dev, admin, dev becomes
    // dev, admin.
    for (const Papel p : papeis)
        if (!has_role(out, p))
            out.push_back(p);
    return out;
}

// Role names are plain lowercase letters, so they are quoted without escaping. An empty list gives
// [].
std::string roles_to_text(const std::vector<Papel> &papeis) {
    std::string t = "[";
    for (std::size_t i = 0; i < papeis.size(); ++i) {
        if (i)
            t += ',';
        t += '"';
        t += role_name(papeis[i]);
        t += '"';
    }
    return t + "]";
}

json roles_to_json(const std::vector<Papel> &papeis) {
    // Starts as an array explicitly; a default JSON value is null, and an empty list would be
    // written that way.
    json list = json::array();
    for (const Papel p : papeis)
        list.push_back(role_name(p));
    return list;
}

// Order and repetitions are kept and an empty array is accepted; `normalizar_papeis` is the
// function that deals with those.
Result<std::vector<Papel>> roles_from_json(const json &value) {
    if (!value.is_array())
        return fail("a role list is an array");
    std::vector<Papel> out;
    for (const auto &e : value) {
        BRINDLECOTE_TRY(p, role_from_json(e));
        out.push_back(p);
    }
    return out;
}

Result<std::vector<Papel>> roles_from_text(std::string_view text) {
    return from_text<std::vector<Papel>>(text, &roles_from_json);
}

// The parser's code and detail are joined into one failure text, and on success the tree is moved
// out rather than copied.
Result<json> json_from_text(std::string_view t) {
    auto v = parse_json_unique_keys(t);
    if (!v)
        return fail(v.error().code + ": " + v.error().detail);
    return std::move(*v);
}

json as_json(const Membro &m) {
    // An absent removal time is written as null, so the key is present for active members too.
    // Both branches are wrapped in `json` to give the conditional a single type.
    return json{{"id", m.id},
                {"nome", m.nome},
                {"papeis", roles_to_json(m.papeis)},
                {"criado_em", m.criado_em},
                {"removido_em", m.removido_em ? json(*m.removido_em) : json(nullptr)}};
}

json as_json(const Empresa &e) {
    // The library makes an object from a braced list when each element is a pair starting with a
    // string.
    return json{{"id", e.id}, {"nome", e.nome}};
}

json as_json(const Convite &c) {
    return json{{"id", c.id},
                {"papeis", roles_to_json(c.papeis)},
                {"criado_em", c.criado_em},
                {"expira_em", c.expira_em},
                {"usado_em", c.usado_em ? json(*c.usado_em) : json(nullptr)},
                {"revogado_em", c.revogado_em ? json(*c.revogado_em) : json(nullptr)}};
}

json as_json(const VersaoInfo &v) {
    return json{
        {"numero", v.numero}, {"publicada_em", v.publicada_em}, {"publicada_por", v.publicada_por}};
}

json as_json(const ProjetoInfo &p) {
    // The version is nested through its own `as_json`, so it has the same shape alone and inside a
    // project.
    return json{{"id", p.id}, {"nome", p.nome}, {"ultima", as_json(p.ultima)}};
}

namespace {
using ordered = nlohmann::ordered_json;
} // namespace

std::string as_text(const Membro &m) {
    // The ordered type keeps insertion order, so the assignments below set the order of the text;
    // plain `json` would put `criado_em` first.
    ordered o;
    o["id"] = m.id;
    o["nome"] = m.nome;
    // Set before the loop so that a member without roles gets [] instead of a missing key.
    o["papeis"] = ordered::array();
    for (const Papel p : m.papeis)
        o["papeis"].push_back(role_name(p));
    o["criado_em"] = m.criado_em;
    o["removido_em"] = m.removido_em ? ordered(*m.removido_em) : ordered(nullptr);
    return o.dump();
}

std::string as_text(const Empresa &e) {
    ordered o;
    o["id"] = e.id;
    o["nome"] = e.nome;
    return o.dump();
}

namespace {
// A list of hundreds of projects is written on every listing: straight into the text, without
// building a JSON tree per element first. The same text as the tree's dump.
void append_version(std::string &out, const VersaoInfo &v) {
    // Numbers go in directly, while the author's name is escaped and quoted by
    // `append_json_string`. Number 3 at time 50 begins {"numero":3,"publicada_em":50. Keys and
    // order must match what `version_from_json` reads.
    out += "{\"numero\":";
    out += std::to_string(v.numero);
    out += ",\"publicada_em\":";
    out += std::to_string(v.publicada_em);
    out += ",\"publicada_por\":";
    append_json_string(out, v.publicada_por);
    out += '}';
}
} // namespace

std::string as_text(const VersaoInfo &v) {
    std::string out;
    append_version(out, v);
    return out;
}

std::string as_text(const ProjetoInfo &p) {
    std::string out;
    // Keys, punctuation and quotes take 75 characters, which leaves 21 of the 96 for digits. It is
    // only an estimate: longer numbers or escaped characters just make the string grow.
    out.reserve(p.id.size() + p.nome.size() + p.ultima.publicada_por.size() + 96);
    out += "{\"id\":";
    append_json_string(out, p.id);
    out += ",\"nome\":";
    append_json_string(out, p.nome);
    out += ",\"ultima\":";
    append_version(out, p.ultima);
    out += '}';
    return out;
}

Result<Membro> member_from_json(const json &v) {
    // The order of names gives the indexes used below and also the meaning of the array form, so
    // changing it changes what array input is accepted. `true` lets an object omit `removido_em`,
    // which reads as not removed.
    BRINDLECOTE_TRY(c,
                    record_fields(v, {"id", "nome", "papeis", "criado_em", "removido_em"}, true));
    const auto &f = c;
    auto id = string_value(*f[0]);
    auto nome = string_value(*f[1]);
    auto papeis = roles_from_json(*f[2]);
    auto created = time_value(*f[3]);
    auto removed = time_or_null(*f[4]);
    // All five results are tested before any is dereferenced; the failure does not say which field
    // was wrong.
    if (!id || !nome || !papeis || !created || !removed)
        return fail("invalid member field");
    return Membro{*id, *nome, *papeis, *created, *removed};
}

Result<Empresa> company_from_json(const json &v) {
    // `false`: both fields must be present, in either form.
    BRINDLECOTE_TRY(c, record_fields(v, {"id", "nome"}, false));
    auto id = string_value(*c[0]);
    auto nome = string_value(*c[1]);
    if (!id || !nome)
        return fail("invalid company field");
    return Empresa{*id, *nome};
}

Result<VersaoInfo> version_from_json(const json &v) {
    BRINDLECOTE_TRY(c, record_fields(v, {"numero", "publicada_em", "publicada_por"}, false));
    // The number goes through the 32-bit check, the time through the signed 64-bit one.
    auto numero = u32_number(*c[0]);
    auto when = time_value(*c[1]);
    auto by = string_value(*c[2]);
    if (!numero || !when || !by)
        return fail("invalid version field");
    return VersaoInfo{*numero, *when, *by};
}

Result<ProjetoInfo> project_from_json(const json &v) {
    BRINDLECOTE_TRY(c, record_fields(v, {"id", "nome", "ultima"}, false));
    auto id = string_value(*c[0]);
    auto nome = string_value(*c[1]);
    // The nested version is read by its own reader, so it may take either form whatever the form
    // of the project: an object project may hold [3, 50, "name"] as `ultima`.
    auto ultima = version_from_json(*c[2]);
    if (!id || !nome || !ultima)
        return fail("invalid project field");
    return ProjetoInfo{*id, *nome, *ultima};
}

Result<Membro> member_from_text(std::string_view t) {
    return from_text<Membro>(t, &member_from_json);
}
Result<Empresa> company_from_text(std::string_view t) {
    return from_text<Empresa>(t, &company_from_json);
}
Result<VersaoInfo> version_from_text(std::string_view t) {
    return from_text<VersaoInfo>(t, &version_from_json);
}
// One parse covers the project and its nested version, so `ultima` is read from the same tree.
Result<ProjetoInfo> project_from_text(std::string_view t) {
    return from_text<ProjetoInfo>(t, &project_from_json);
}

} // namespace brindlecote::company
