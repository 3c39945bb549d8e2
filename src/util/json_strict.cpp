/*
 * Checks the text's depth and NUL bytes, then runs the library's event parser over it with a
 * handler that builds the tree and stops at the first repeated key. The handler keeps pointers to
 * the containers still open, innermost last, and its fields tell the outcome once parsing ends.
 */
#include "util/json_strict.hpp"

#include <string>
#include <vector>

namespace brindlecote {

namespace {

using json = nlohmann::json;

// Builds the value on an explicit stack; refuses a key already present in its object.
class Builder {
  public:
    bool repeated = false;
    std::string error;

    json result;

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(json::number_integer_t v) { return value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return value(v); }
    bool number_float(json::number_float_t v, const std::string &) { return value(v); }
    bool string(std::string &v) { return value(std::move(v)); }
    bool binary(json::binary_t &v) { return value(json::binary(std::move(v))); }

    bool start_object(std::size_t) { return open(json::object()); }
    bool key(std::string &k) {
        json &obj = *m_stack.back();
        // Returning false stops the parser; the flag tells this stop from a syntax error, which
        // fills `error` instead.
        if (obj.contains(k)) {
            repeated = true;
            return false;
        }
        // The member is created as null here and overwritten by the next value: for {"a":1}, `a`
        // is null until put() writes 1.
        m_key = &obj[k];
        return true;
    }
    bool end_object() {
        m_stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_array() {
        m_stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e) {
        error = e.what();
        return false;
    }

  private:
    // Places a value where the parser stands: the root, the pending key, or the open array.
    json *put(json &&v) {
        if (m_stack.empty()) {
            result = std::move(v);
            return &result;
        }
        json &top = *m_stack.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        *m_key = std::move(v);
        return m_key;
    }
    bool value(json &&v) {
        put(std::move(v));
        return true;
    }
    bool open(json &&v) {
        // The pointer holds while the container is open, because its parent gets no new element
        // until this one is popped.
        m_stack.push_back(put(std::move(v)));
        return true;
    }

    std::vector<json *> m_stack;
    json *m_key = nullptr;
};

} // namespace

Result<nlohmann::json> parse_json_unique_keys(std::string_view text, std::size_t limit) {
    if (auto checked = check_json_text(text, limit); !checked)
        return std::unexpected(checked.error());
    Builder builder;
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const json::exception &e) {
        return fail("invalid", e.what());
    }
    // Tested before `ok`, since a repeated key also makes the parse return false, but with `error`
    // empty.
    if (builder.repeated)
        return fail("duplicate-key", "a key appears twice in one object");
    if (!ok)
        return fail("invalid", builder.error);
    // A member is not moved implicitly on return; without the move the whole tree would be copied.
    return std::move(builder.result);
}

} // namespace brindlecote
