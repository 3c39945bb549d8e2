#include "app/language.hpp"

namespace brindlecote {

void Idioma::definir(std::string_view lang) {
    std::lock_guard trava(m_mutex);
    m_lang = lang == "pt" ? "pt" : "en";
}

std::optional<std::string> Idioma::atual() const {
    std::lock_guard trava(m_mutex);
    return m_lang;
}

bool Idioma::portugues() const {
    std::lock_guard trava(m_mutex);
    return !m_lang || *m_lang == "pt";
}

} // namespace brindlecote
