// What the web view may show and who may call commands: the rules on their own, without GTK,
// so that they are tested alone. The window applies them to every navigation and every request
// of its custom scheme.
#pragma once

#include <string_view>

namespace brindlecote {

// The page's own origin: the custom scheme, host "localhost".
inline constexpr std::string_view own_scheme = "brindlecote";
inline constexpr std::string_view own_origin = "brindlecote://localhost";

// True when `uri` lies on the page's own origin (no other host, port or user part).
[[nodiscard]] bool is_own_origin(std::string_view uri);

enum class Navigation {
    allow,        // the page's own origin: the view goes there
    open_outside, // https and mailto: refused here, handed to the system's handler
    refuse,       // anything else: refused, nothing opens
};

[[nodiscard]] Navigation decide_navigation(std::string_view uri);

// Whether a command request is answered: only for the main view while it shows the page's own
// origin, and only when the request itself comes from that origin (`origin`, the request's
// Origin header, may be absent: empty).
[[nodiscard]] bool command_allowed(bool main_view, std::string_view view_uri,
                                   std::string_view origin);

} // namespace brindlecote
