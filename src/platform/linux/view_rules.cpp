#include "platform/linux/view_rules.hpp"

#include "platform/platform.hpp"

namespace brindlecote {

bool e_origem_propria(std::string_view uri) {
    if (!uri.starts_with(origem_propria))
        return false;
    const std::string_view resto = uri.substr(origem_propria.size());
    // "brindlecote://localhost.other/", "brindlecote://localhost:8080/" and
    // "brindlecote://localhost@x/" are other origins.
    return resto.empty() || resto.front() == '/' || resto.front() == '?' || resto.front() == '#';
}

Navegacao decidir_navegacao(std::string_view uri) {
    if (e_origem_propria(uri))
        return Navegacao::permitir;
    if (address_allowed(uri))
        return Navegacao::abrir_fora;
    return Navegacao::recusar;
}

bool comando_aceito(bool vista_principal, std::string_view uri_vista, std::string_view origem) {
    if (!vista_principal || !e_origem_propria(uri_vista))
        return false;
    return origem.empty() || origem == origem_propria;
}

} // namespace brindlecote
