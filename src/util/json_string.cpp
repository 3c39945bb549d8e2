#include "util/json_string.hpp"

#include <array>

namespace brindlecote {

namespace {

constexpr std::array<bool, 256> especiais = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}();

} // namespace

void append_json_string(std::string &saida, std::string_view texto) {
    saida.reserve(saida.size() + texto.size() + 2);
    saida += '"';
    std::size_t inicio = 0;
    const std::size_t n = texto.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(texto[i]);
        if (!especiais[c])
            continue;
        saida.append(texto.data() + inicio, i - inicio);
        inicio = i + 1;
        switch (c) {
        case '"':
            saida += "\\\"";
            break;
        case '\\':
            saida += "\\\\";
            break;
        case '\b':
            saida += "\\b";
            break;
        case '\f':
            saida += "\\f";
            break;
        case '\n':
            saida += "\\n";
            break;
        case '\r':
            saida += "\\r";
            break;
        case '\t':
            saida += "\\t";
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            saida.append(u, sizeof u);
        }
        }
    }
    saida.append(texto.data() + inicio, n - inicio);
    saida += '"';
}

} // namespace brindlecote
