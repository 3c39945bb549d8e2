/*
 * Guards one optional language text with a mutex; `current` returns a copy, so a later `set`
 * cannot change what a caller holds.
 */
#include "app/language.hpp"

namespace brindlecote {

void Idioma::set(std::string_view lang) {
    std::lock_guard lock(m_mutex);
    m_lang = lang == "pt" ? "pt" : "en";
}

std::optional<std::string> Idioma::current() const {
    std::lock_guard lock(m_mutex);
    return m_lang;
}

bool Idioma::portuguese() const {
    std::lock_guard lock(m_mutex);
    return !m_lang || *m_lang == "pt";
}

} // namespace brindlecote
