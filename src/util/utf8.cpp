#include "util/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace brindlecote {

namespace {

bool continuacao(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the character at `i` of valid UTF-8 and moves `i` past it.
char32_t decodificar(std::string_view t, std::size_t &i) {
    const auto c = static_cast<unsigned char>(t[i]);
    std::size_t tamanho = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = tamanho == 1 ? c : tamanho == 2 ? (c & 0x1F) : tamanho == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < tamanho && i + k < t.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    i += tamanho;
    return cp;
}

bool espaco(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length of the well-formed sequence starting at `i`, or 0 with `parte` set to the length of
// the maximal ill-formed subpart to replace.
std::size_t sequencia(const unsigned char *s, std::size_t n, std::size_t i, std::size_t &parte) {
    const unsigned char c = s[i];
    parte = 1;
    if (c < 0x80)
        return 1;
    std::size_t comprimento;
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        comprimento = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        comprimento = 3;
        if (c == 0xE0)
            min2 = 0xA0;
        else if (c == 0xED)
            max2 = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        comprimento = 4;
        if (c == 0xF0)
            min2 = 0x90;
        else if (c == 0xF4)
            max2 = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < comprimento; ++k) {
        if (i + k >= n)
            return 0;
        const unsigned char d = s[i + k];
        const unsigned char lo = k == 1 ? min2 : 0x80;
        const unsigned char hi = k == 1 ? max2 : 0xBF;
        if (d < lo || d > hi)
            return 0;
        parte = k + 1;
    }
    return comprimento;
}

} // namespace

void primeiros_caracteres(std::string &saida, std::string_view entrada, std::size_t n) {
    std::size_t fim = 0;
    for (std::size_t contados = 0; fim < entrada.size() && contados < n; ++contados) {
        ++fim;
        while (fim < entrada.size() && continuacao(static_cast<unsigned char>(entrada[fim])))
            ++fim;
    }
    saida.append(entrada.substr(0, fim));
}

std::size_t count_chars(std::string_view texto) {
    std::size_t n = 0;
    for (const char c : texto)
        if (!continuacao(static_cast<unsigned char>(c)))
            ++n;
    return n;
}

bool utf8_valid(std::string_view b) {
    std::size_t i = 0;
    while (i < b.size()) {
        // ASCII runs, eight bytes at a time: file texts are mostly ASCII.
        while (i + 8 <= b.size()) {
            std::uint64_t w;
            std::memcpy(&w, b.data() + i, 8);
            if ((w & 0x8080808080808080ULL) != 0)
                break;
            i += 8;
        }
        if (i >= b.size())
            break;
        const auto c = static_cast<unsigned char>(b[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t tamanho;
        char32_t minimo;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            tamanho = 2, minimo = 0x80, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            tamanho = 3, minimo = 0x800, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            tamanho = 4, minimo = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + tamanho > b.size())
            return false;
        for (std::size_t k = 1; k < tamanho; ++k) {
            const auto d = static_cast<unsigned char>(b[i + k]);
            if (!continuacao(d))
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += tamanho;
    }
    return true;
}

std::string_view trim_spaces(std::string_view texto) {
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t i = inicio;
        if (!espaco(decodificar(texto, i)))
            break;
        inicio = i;
    }
    std::size_t fim = texto.size();
    while (fim > inicio) {
        std::size_t comeco = fim - 1;
        while (comeco > inicio && continuacao(static_cast<unsigned char>(texto[comeco])))
            --comeco;
        std::size_t i = comeco;
        if (!espaco(decodificar(texto, i)))
            break;
        fim = comeco;
    }
    return texto.substr(inicio, fim - inicio);
}

std::string utf8_lossy(std::string_view bytes) {
    std::string saida;
    saida.reserve(bytes.size());
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t parte;
        const std::size_t len = sequencia(s, n, i, parte);
        if (len == 0) {
            saida += "\xEF\xBF\xBD";
            i += parte;
            continue;
        }
        saida.append(bytes.data() + i, len);
        i += len;
    }
    return saida;
}

std::string_view utf8_prefix(std::string_view texto, std::size_t limite) {
    if (texto.size() <= limite)
        return texto;
    std::size_t fim = limite;
    while (fim > 0 && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80)
        --fim;
    return texto.substr(0, fim);
}

} // namespace brindlecote
