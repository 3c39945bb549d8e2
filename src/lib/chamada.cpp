/*
 * Implements the one-shot reply to a page command and the typed reading of its arguments. Each
 * answer goes through one delivery step that uses up the callback, and a reply destroyed or
 * overwritten while unanswered is rejected. Argument getters share one path: look the key up in
 * the JSON payload, separate absent from present, check the type, then return the value or a
 * refusal text that names key and command. Getters only build refusals; the command body must send
 * them through the reply.
 */
#include "lib/chamada.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace brindlecote {

Resposta::Resposta(Entrega entrega) : m_entrega(std::move(entrega)) {}

Resposta &Resposta::operator=(Resposta &&outra) noexcept {
    if (this != &outra) {
        // A reply still pending in the target is rejected first; overwriting its callback would
        // leave that page call without an answer.
        if (m_entrega)
            entregar(false, json("failed").dump());
        m_entrega = std::move(outra.m_entrega);
        // A moved-from std::function has an unspecified state, so it is cleared by hand; otherwise
        // the source's destructor could answer too.
        outra.m_entrega = nullptr;
    }
    return *this;
}

Resposta::~Resposta() {
    if (m_entrega)
        entregar(false, json("failed").dump());
}

// Takes the callback out and clears the member before calling it, so a callback that reaches this
// reply again finds it already answered. Later calls find no callback and do nothing.
void Resposta::entregar(bool ok, std::string corpo) {
    auto entrega = std::move(m_entrega);
    m_entrega = nullptr;
    if (entrega)
        entrega(ok, std::move(corpo));
}

void Resposta::resolver(const json &valor) {
    // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler
    // would throw instead of answering.
    entregar(true, valor.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The text goes out as given, with no parsing or check, so the caller must pass valid JSON.
void Resposta::resolver_texto(std::string corpo_json) { entregar(true, std::move(corpo_json)); }

void Resposta::rejeitar(const json &valor) {
    entregar(false, valor.dump(-1, ' ', false, json::error_handler_t::replace));
}

namespace {

// Shortest text that reads back as the same double, with a decimal point kept, as the
// serde-style messages print floats ("1.5", "500.0", "1e300").
std::string texto_float(double v) {
    std::array<char, 64> buf{};
    auto [fim, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    std::string s(buf.data(), fim);
    // A whole number prints without a point, so 500.0 comes out as "500" and gains ".0"; "1.5" and
    // exponent forms are left alone.
    if (std::isfinite(v) && s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s;
}

} // namespace

std::string descrever_json(const json &valor) {
    switch (valor.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return fmt::format("boolean `{}`", valor.get<bool>() ? "true" : "false");
    case json::value_t::number_integer:
        // Signed and unsigned are separate storage types in the library, but both read as
        // "integer"; each is fetched in its own type so large unsigned values keep their digits.
        return fmt::format("integer `{}`", valor.get<std::int64_t>());
    case json::value_t::number_unsigned:
        return fmt::format("integer `{}`", valor.get<std::uint64_t>());
    case json::value_t::number_float:
        return fmt::format("floating point `{}`", texto_float(valor.get<double>()));
    case json::value_t::string:
        // Dumping the string as JSON adds the quotes and escapes, so a value holding a quote stays
        // readable inside the message.
        return "string " + json(valor.get<std::string>()).dump(-1, ' ', false,
                                                              json::error_handler_t::replace);
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    default:
        return "value";
    }
}

std::unexpected<std::string> Argumentos::recusa(std::string_view chave,
                                                std::string_view motivo) const {
    // For example, app_idioma called without lang gives "invalid args `lang` for command
    // `app_idioma`: command app_idioma missing required key lang".
    return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", chave, m_pedido.comando, motivo));
}

// The pointer refers into the request's own JSON, so it is valid only while that request lives
// unchanged. A payload that is not an object counts as having no keys.
Argumentos::Ou<const json *> Argumentos::membro(std::string_view chave) const {
    if (std::holds_alternative<Bytes>(m_pedido.carga))
        return recusa(chave,
                      fmt::format("command {} expected a value for key {} but the IPC call used "
                                  "a bytes payload",
                                  m_pedido.comando, chave));
    const json &carga = std::get<json>(m_pedido.carga);
    if (!carga.is_object())
        return static_cast<const json *>(nullptr);
    auto it = carga.find(chave);
    if (it == carga.end())
        return static_cast<const json *>(nullptr);
    return &*it;
}

// Declares `var` in the enclosing getter and returns from that getter on a refusal, so it fits
// only members returning an Ou. With `opcional` false, `var` is non-null afterwards; with true,
// the getter must test it. A key holding JSON null is present here, so each getter decides what
// null means.
#define BRINDLECOTE_MEMBRO(var, chave, opcional)                                                   \
    auto var##_ou = membro(chave);                                                                 \
    if (!var##_ou)                                                                                 \
        return std::unexpected(var##_ou.error());                                                  \
    const json *var = *var##_ou;                                            \
    if (var == nullptr && !(opcional))                                                             \
        return recusa(chave, fmt::format("command {} missing required key {}", m_pedido.comando,   \
                                         chave));

Argumentos::Ou<std::string> Argumentos::texto(std::string_view chave) const {
    BRINDLECOTE_MEMBRO(v, chave, false)
    if (!v->is_string())
        return recusa(chave, fmt::format("invalid type: {}, expected a string", descrever_json(*v)));
    return v->get<std::string>();
}

Argumentos::Ou<std::optional<std::string>>
Argumentos::texto_ou_nulo(std::string_view chave) const {
    // Absent and null both become an empty optional; any other non-string is refused.
    BRINDLECOTE_MEMBRO(v, chave, true)
    if (v == nullptr || v->is_null())
        return std::optional<std::string>{};
    if (!v->is_string())
        return recusa(chave, fmt::format("invalid type: {}, expected a string", descrever_json(*v)));
    return std::optional<std::string>(v->get<std::string>());
}

Argumentos::Ou<bool> Argumentos::booleano(std::string_view chave) const {
    BRINDLECOTE_MEMBRO(v, chave, false)
    if (!v->is_boolean())
        return recusa(chave,
                      fmt::format("invalid type: {}, expected a boolean", descrever_json(*v)));
    return v->get<bool>();
}

Argumentos::Ou<std::optional<std::uint64_t>>
Argumentos::inteiro(std::string_view chave, std::uint64_t maximo, std::string_view nome_tipo,
                    bool opcional) const {
    BRINDLECOTE_MEMBRO(v, chave, opcional)
    if (v == nullptr || (opcional && v->is_null()))
        return std::optional<std::uint64_t>{};
    // Negatives must be caught while still signed: read as unsigned, -1 would become
    // 18446744073709551615 and pass the usize and u64 limits.
    if (v->is_number_integer() && !v->is_number_unsigned()) {
        const auto n = v->get<std::int64_t>();
        if (n < 0)
            return recusa(chave,
                          fmt::format("invalid value: integer `{}`, expected {}", n, nome_tipo));
    }
    if (v->is_number_unsigned() || v->is_number_integer()) {
        const auto n = v->get<std::uint64_t>();
        // The limit is inclusive: for u16, 65535 passes and 65536 is refused as "invalid value:
        // integer `65536`, expected u16".
        if (n > maximo)
            return recusa(chave,
                          fmt::format("invalid value: integer `{}`, expected {}", n, nome_tipo));
        return std::optional<std::uint64_t>(n);
    }
    // Floats land here even when whole, so 5.0 is refused as an invalid type, and so is null for a
    // required key.
    return recusa(chave,
                  fmt::format("invalid type: {}, expected {}", descrever_json(*v), nome_tipo));
}

Argumentos::Ou<std::uint64_t> Argumentos::indice(std::string_view chave) const {
    auto r = inteiro(chave, UINT64_MAX, "usize", false);
    if (!r)
        return std::unexpected(r.error());
    // The double dereference holds because `inteiro` returns an empty optional only when
    // `opcional` is true.
    return **r;
}

Argumentos::Ou<std::uint64_t> Argumentos::u64(std::string_view chave) const {
    auto r = inteiro(chave, UINT64_MAX, "u64", false);
    if (!r)
        return std::unexpected(r.error());
    return **r;
}

Argumentos::Ou<std::optional<std::uint32_t>>
Argumentos::u32_ou_nulo(std::string_view chave) const {
    auto r = inteiro(chave, UINT32_MAX, "u32", true);
    if (!r)
        return std::unexpected(r.error());
    const auto &v = *r;
    // The cast loses nothing, since `inteiro` has already refused values above UINT32_MAX.
    return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
}

Argumentos::Ou<std::optional<std::uint16_t>>
Argumentos::u16_ou_nulo(std::string_view chave) const {
    auto r = inteiro(chave, UINT16_MAX, "u16", true);
    if (!r)
        return std::unexpected(r.error());
    const auto &v = *r;
    return v ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*v)) : std::nullopt;
}

Argumentos::Ou<std::vector<std::string>> Argumentos::lista_textos(std::string_view chave) const {
    BRINDLECOTE_MEMBRO(v, chave, false)
    if (!v->is_array())
        return recusa(chave,
                      fmt::format("invalid type: {}, expected a sequence", descrever_json(*v)));
    std::vector<std::string> itens;
    itens.reserve(v->size());
    // One non-string item refuses the whole list, and the refusal names the list's key, not the
    // item's position. An empty array gives an empty list.
    for (const auto &item : *v) {
        if (!item.is_string())
            return recusa(chave, fmt::format("invalid type: {}, expected a string",
                                             descrever_json(item)));
        itens.push_back(item.get<std::string>());
    }
    return itens;
}

Argumentos::Ou<std::vector<std::string>> Argumentos::lista_papeis(std::string_view chave) const {
    auto r = lista_textos(chave);
    if (!r)
        return std::unexpected(r.error());
    // Names match exactly, case included; an empty list passes and duplicates are kept.
    for (const auto &p : *r) {
        if (p != "admin" && p != "dev" && p != "gerente" && p != "vendedor")
            return recusa(chave,
                          fmt::format("unknown variant `{}`, expected one of `admin`, `dev`, "
                                      "`gerente`, `vendedor`",
                                      p));
    }
    return *r;
}

// Null is accepted as a value here; only a missing key is refused.
Argumentos::Ou<json> Argumentos::qualquer(std::string_view chave) const {
    BRINDLECOTE_MEMBRO(v, chave, false)
    return *v;
}

Argumentos::Ou<std::optional<json>> Argumentos::qualquer_ou_nulo(std::string_view chave) const {
    BRINDLECOTE_MEMBRO(v, chave, true)
    if (v == nullptr || v->is_null())
        return std::optional<json>{};
    return std::optional<json>(*v);
}

} // namespace brindlecote
