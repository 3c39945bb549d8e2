// What the web view may show and who may call commands: the rules on their own, without GTK,
// so that they are tested alone. The window applies them to every navigation and every request
// of its custom scheme.
#pragma once

#include <string_view>

namespace brindlecote {

// The page's own origin: the custom scheme, host "localhost".
inline constexpr std::string_view esquema_proprio = "brindlecote";
inline constexpr std::string_view origem_propria = "brindlecote://localhost";

// True when `uri` lies on the page's own origin (no other host, port or user part).
[[nodiscard]] bool e_origem_propria(std::string_view uri);

enum class Navegacao {
    permitir,   // the page's own origin: the view goes there
    abrir_fora, // https and mailto: refused here, handed to the system's handler
    recusar,    // anything else: refused, nothing opens
};

[[nodiscard]] Navegacao decidir_navegacao(std::string_view uri);

// Whether a command request is answered: only for the main view while it shows the page's own
// origin, and only when the request itself comes from that origin (`origem`, the request's
// Origin header, may be absent: empty).
[[nodiscard]] bool comando_aceito(bool vista_principal, std::string_view uri_vista,
                                  std::string_view origem);

} // namespace brindlecote
