/*
 * Carries a command's answer to the page once, and reads a command's arguments with ready-made
 * refusal texts. Answers pass through Reply's deliver, which empties the handle before calling the
 * delivery function, so an empty m_delivery means there is nothing left to answer. The Args
 * getters look their key up through member, directly or by way of integer or text_list;
 * BRINDLECOTE_MEMBER settles absence, and the getter then checks the type. A failure carries the
 * finished text from refusal, for the command to reject with.
 */
#include "ipc/call.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace brindlecote {

Reply::Reply(Delivery delivery) : m_delivery(std::move(delivery)) {}

Reply &Reply::operator=(Reply &&other) noexcept {
    if (this != &other) {
        // Overwriting an unanswered handle would lose that call's reply, so it is rejected first.
        // Self-assignment must not get here, or it would reject its own pending call.
        if (m_delivery)
            deliver(false, json("failed").dump());
        m_delivery = std::move(other.m_delivery);
        // A moved-from std::function is left in an unspecified state. Without this line the
        // destructor of `other` might answer the same call again.
        other.m_delivery = nullptr;
    }
    return *this;
}

Reply::~Reply() {
    if (m_delivery)
        deliver(false, json("failed").dump());
}

void Reply::deliver(bool ok, std::string body) {
    // The handle is emptied before the function runs, so a delivery that reaches this handle again
    // finds it already answered.
    auto delivery = std::move(m_delivery);
    m_delivery = nullptr;
    if (delivery)
        delivery(ok, std::move(body));
}

void Reply::resolve(const json &value) {
    // Compact text. Bytes that are not valid UTF-8 become U+FFFD, where the default handler would
    // throw.
    deliver(true, value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The text goes out unchecked, so the caller must pass valid JSON.
void Reply::resolve_text(std::string json_body) {
    deliver(true, std::move(json_body));
}

void Reply::reject(const json &value) {
    deliver(false, value.dump(-1, ' ', false, json::error_handler_t::replace));
}

namespace {

// Shortest text that reads back as the same double, with a decimal point kept, as the
// serde-style messages print floats ("1.5", "500.0", "1e300").
std::string float_text(double v) {
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    std::string s(buf.data(), end);
    // The shortest text of 500.0 is "500", so ".0" is added; 1.5 already has its point. Infinities
    // and NaN are left as they are.
    if (std::isfinite(v) && s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s;
}

} // namespace

std::string describe_json(const json &value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
    case json::value_t::number_integer:
        return fmt::format("integer `{}`", value.get<std::int64_t>());
    case json::value_t::number_unsigned:
        return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case json::value_t::number_float:
        return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case json::value_t::string:
        return "string " +
               json(value.get<std::string>()).dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    default:
        return "value";
    }
}

std::unexpected<Failure> Args::refusal(std::string_view key, std::string_view reason) const {
    return fail(
        fmt::format("invalid args `{}` for command `{}`: {}", key, m_request.command, reason));
}

// Absence is not a failure here, since the caller knows whether the key is required. A payload
// that is not an object has no keys and so reads as absent. The pointer leads into the request's
// own payload: use it only while the request stays in place and unchanged.
Result<const json *> Args::member(std::string_view key) const {
    if (std::holds_alternative<Bytes>(m_request.payload))
        return refusal(key,
                       fmt::format("command {} expected a value for key {} but the IPC call used "
                                   "a bytes payload",
                                   m_request.command, key));
    const json &payload = std::get<json>(m_request.payload);
    if (!payload.is_object())
        return static_cast<const json *>(nullptr);
    auto it = payload.find(key);
    if (it == payload.end())
        return static_cast<const json *>(nullptr);
    return &*it;
}

// Declares `var` and its `_or` companion in the getter and returns from it on a refusal, so it
// fits only Args methods that return a Result. After it, `var` is null only when `optional` is
// true and the key is absent; a JSON null still arrives as a value.
#define BRINDLECOTE_MEMBER(var, key, optional)                                                     \
    auto var##_or = member(key);                                                                   \
    if (!var##_or)                                                                                 \
        return std::unexpected(var##_or.error());                                                  \
    const json *var = *var##_or;                                                                   \
    if (var == nullptr && !(optional))                                                             \
        return refusal(key,                                                                        \
                       fmt::format("command {} missing required key {}", m_request.command, key));

Result<std::string> Args::text(std::string_view key) const {
    BRINDLECOTE_MEMBER(v, key, false)
    if (!v->is_string())
        return refusal(key, fmt::format("invalid type: {}, expected a string", describe_json(*v)));
    return v->get<std::string>();
}

// An absent key and a JSON null both give an empty optional; a value of another type is refused.
Result<std::optional<std::string>> Args::text_or_null(std::string_view key) const {
    BRINDLECOTE_MEMBER(v, key, true)
    if (v == nullptr || v->is_null())
        return std::optional<std::string>{};
    if (!v->is_string())
        return refusal(key, fmt::format("invalid type: {}, expected a string", describe_json(*v)));
    return std::optional<std::string>(v->get<std::string>());
}

Result<bool> Args::boolean(std::string_view key) const {
    BRINDLECOTE_MEMBER(v, key, false)
    if (!v->is_boolean())
        return refusal(key, fmt::format("invalid type: {}, expected a boolean", describe_json(*v)));
    return v->get<bool>();
}

// Shared by the integer getters: `max` sets the bound and `type_name` only words the refusal. With
// a `max` of 65535, 70000 and -1 are refused as invalid values and 1.5 as an invalid type. The
// optional comes back empty only when `optional` is true.
Result<std::optional<std::uint64_t>> Args::integer(std::string_view key, std::uint64_t max,
                                                   std::string_view type_name,
                                                   bool optional) const {
    BRINDLECOTE_MEMBER(v, key, optional)
    if (v == nullptr || (optional && v->is_null()))
        return std::optional<std::uint64_t>{};
    // is_number_integer holds for signed and unsigned storage alike, so the second test singles
    // out the signed one. Negatives must be refused before the unsigned read below, which would
    // turn -1 into 18446744073709551615.
    if (v->is_number_integer() && !v->is_number_unsigned()) {
        const auto n = v->get<std::int64_t>();
        if (n < 0)
            return refusal(key,
                           fmt::format("invalid value: integer `{}`, expected {}", n, type_name));
    }
    if (v->is_number_unsigned() || v->is_number_integer()) {
        const auto n = v->get<std::uint64_t>();
        if (n > max)
            return refusal(key,
                           fmt::format("invalid value: integer `{}`, expected {}", n, type_name));
        return std::optional<std::uint64_t>(n);
    }
    return refusal(key, fmt::format("invalid type: {}, expected {}", describe_json(*v), type_name));
}

Result<std::uint64_t> Args::index(std::string_view key) const {
    auto r = integer(key, UINT64_MAX, "usize", false);
    if (!r)
        return std::unexpected(r.error());
    // The first star opens the Result, the second the optional. That optional is never empty here:
    // with `optional` false, an absent key is refused and a null fails as an invalid type.
    return **r;
}

Result<std::uint64_t> Args::u64(std::string_view key) const {
    auto r = integer(key, UINT64_MAX, "u64", false);
    if (!r)
        return std::unexpected(r.error());
    return **r;
}

Result<std::optional<std::uint32_t>> Args::u32_or_null(std::string_view key) const {
    auto r = integer(key, UINT32_MAX, "u32", true);
    if (!r)
        return std::unexpected(r.error());
    const auto &v = *r;
    // The cast loses nothing, because integer has refused values above UINT32_MAX.
    return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
}

Result<std::optional<std::uint16_t>> Args::u16_or_null(std::string_view key) const {
    auto r = integer(key, UINT16_MAX, "u16", true);
    if (!r)
        return std::unexpected(r.error());
    const auto &v = *r;
    return v ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*v)) : std::nullopt;
}

Result<std::vector<std::string>> Args::text_list(std::string_view key) const {
    BRINDLECOTE_MEMBER(v, key, false)
    if (!v->is_array())
        return refusal(key,
                       fmt::format("invalid type: {}, expected a sequence", describe_json(*v)));
    std::vector<std::string> items;
    items.reserve(v->size());
    // The first item that is not a string refuses the whole list; an empty array gives an empty
    // list.
    for (const auto &item : *v) {
        if (!item.is_string())
            return refusal(key,
                           fmt::format("invalid type: {}, expected a string", describe_json(item)));
        items.push_back(item.get<std::string>());
    }
    return items;
}

Result<std::vector<std::string>> Args::role_list(std::string_view key) const {
    auto r = text_list(key);
    if (!r)
        return std::unexpected(r.error());
    // The match is exact, so "Admin" is refused. An empty list and repeated roles pass.
    for (const auto &p : *r) {
        if (p != "admin" && p != "dev" && p != "gerente" && p != "vendedor")
            return refusal(key, fmt::format("unknown variant `{}`, expected one of `admin`, `dev`, "
                                            "`gerente`, `vendedor`",
                                            p));
    }
    return *r;
}

// Only absence is refused: a JSON null is returned as a value, while any_or_null turns it into an
// empty optional.
Result<json> Args::any(std::string_view key) const {
    BRINDLECOTE_MEMBER(v, key, false)
    return *v;
}

Result<std::optional<json>> Args::any_or_null(std::string_view key) const {
    BRINDLECOTE_MEMBER(v, key, true)
    if (v == nullptr || v->is_null())
        return std::optional<json>{};
    return std::optional<json>(*v);
}

} // namespace brindlecote
