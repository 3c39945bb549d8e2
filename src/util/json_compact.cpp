#include "util/json_compact.hpp"

#include <charconv>
#include <vector>

#include "util/json_string.hpp"

namespace brindlecote {

namespace {

using json = nlohmann::json;

template <class N> void append_number(std::string &out, N n) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, static_cast<std::size_t>(end - buf));
}

} // namespace

void append_compact_json(std::string &out, const json &value) {
    // One frame per open array or object: the element to write next.
    struct Frame {
        const json *v;
        json::const_iterator next;
        bool first = true;
    };
    std::vector<Frame> stack;

    // Writes a scalar or an empty container whole, or opens a container and stacks it.
    const auto write = [&](const json &v) {
        switch (v.type()) {
        case json::value_t::object:
        case json::value_t::array:
            if (v.empty()) {
                out += v.is_object() ? "{}" : "[]";
                return;
            }
            out += v.is_object() ? '{' : '[';
            stack.push_back(Frame{&v, v.cbegin()});
            return;
        case json::value_t::string:
            append_json_string(out, v.get_ref<const std::string &>());
            return;
        case json::value_t::boolean:
            out += v.get<bool>() ? "true" : "false";
            return;
        case json::value_t::null:
            out += "null";
            return;
        case json::value_t::number_integer:
            append_number(out, v.get<std::int64_t>());
            return;
        case json::value_t::number_unsigned:
            append_number(out, v.get<std::uint64_t>());
            return;
        default: // fractions (their exact shortest form is nlohmann's), binary, discarded
            out += v.dump();
            return;
        }
    };

    write(value);
    while (!stack.empty()) {
        Frame &q = stack.back();
        if (q.next == q.v->cend()) {
            out += q.v->is_object() ? '}' : ']';
            stack.pop_back();
            continue;
        }
        if (!q.first)
            out += ',';
        q.first = false;
        if (q.v->is_object()) {
            append_json_string(out, q.next.key());
            out += ':';
        }
        const json &element = *q.next;
        ++q.next; // before `write`, which may grow the stack under `q`
        write(element);
    }
}

std::string compact_json(const json &value, std::size_t reserve_bytes) {
    std::string out;
    out.reserve(reserve_bytes);
    append_compact_json(out, value);
    return out;
}

} // namespace brindlecote
