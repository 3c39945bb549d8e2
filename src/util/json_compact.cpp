#include "util/json_compact.hpp"

#include <charconv>
#include <vector>

#include "util/json_string.hpp"

namespace brindlecote {

namespace {

using json = nlohmann::json;

template <class N> void anexar_numero(std::string &saida, N n) {
    char buf[24];
    const auto fim = std::to_chars(buf, buf + sizeof buf, n).ptr;
    saida.append(buf, static_cast<std::size_t>(fim - buf));
}

} // namespace

void append_compact_json(std::string &saida, const json &valor) {
    // One frame per open array or object: the element to write next.
    struct Quadro {
        const json *v;
        json::const_iterator proximo;
        bool primeiro = true;
    };
    std::vector<Quadro> pilha;

    // Writes a scalar or an empty container whole, or opens a container and stacks it.
    const auto escrever = [&](const json &v) {
        switch (v.type()) {
        case json::value_t::object:
        case json::value_t::array:
            if (v.empty()) {
                saida += v.is_object() ? "{}" : "[]";
                return;
            }
            saida += v.is_object() ? '{' : '[';
            pilha.push_back(Quadro{&v, v.cbegin()});
            return;
        case json::value_t::string:
            append_json_string(saida, v.get_ref<const std::string &>());
            return;
        case json::value_t::boolean:
            saida += v.get<bool>() ? "true" : "false";
            return;
        case json::value_t::null:
            saida += "null";
            return;
        case json::value_t::number_integer:
            anexar_numero(saida, v.get<std::int64_t>());
            return;
        case json::value_t::number_unsigned:
            anexar_numero(saida, v.get<std::uint64_t>());
            return;
        default: // fractions (their exact shortest form is nlohmann's), binary, discarded
            saida += v.dump();
            return;
        }
    };

    escrever(valor);
    while (!pilha.empty()) {
        Quadro &q = pilha.back();
        if (q.proximo == q.v->cend()) {
            saida += q.v->is_object() ? '}' : ']';
            pilha.pop_back();
            continue;
        }
        if (!q.primeiro)
            saida += ',';
        q.primeiro = false;
        if (q.v->is_object()) {
            append_json_string(saida, q.proximo.key());
            saida += ':';
        }
        const json &elemento = *q.proximo;
        ++q.proximo; // before `escrever`, which may grow the stack under `q`
        escrever(elemento);
    }
}

std::string compact_json(const json &valor, std::size_t reserva) {
    std::string saida;
    saida.reserve(reserva);
    append_compact_json(saida, valor);
    return saida;
}

} // namespace brindlecote
