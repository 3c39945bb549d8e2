/*
 * Measures nesting in one flat scan first, so that the library's parser never starts on text
 * deeper than the limit. Text that is too deep and text the parser refuses both come back as a
 * Falha.
 */
#include "util/json_seguro.hpp"

namespace brindlecote {

std::size_t profundidade_json(std::string_view texto, std::size_t limite) {
    std::size_t atual = 0;
    std::size_t maxima = 0;
    bool em_texto = false;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (em_texto) {
            // A backslash takes the next byte with it, so an escaped quote does not end the string
            // and brackets after it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                em_texto = false;
            continue;
        }
        if (c == '"') {
            em_texto = true;
        } else if (c == '[' || c == '{') {
            if (++atual > maxima) {
                maxima = atual;
                if (maxima > limite)
                    return maxima;
            }
        } else if ((c == ']' || c == '}') && atual > 0) {
            // A closer with nothing open is skipped, since the unsigned count would wrap.
            --atual;
        }
    }
    return maxima;
}

Resultado<nlohmann::json> ler_json(std::string_view texto, std::size_t limite) {
    if (profundidade_json(texto, limite) > limite)
        return falha("too-deep", "JSON nested deeper than the limit");
    try {
        return nlohmann::json::parse(texto.begin(), texto.end());
    } catch (const nlohmann::json::exception &e) {
        return falha("invalid", e.what());
    }
}

} // namespace brindlecote
