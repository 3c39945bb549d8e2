/*
 * Decides by plain, case-sensitive text comparison without parsing the URI; navigation and command
 * checks share one origin test and keep no state.
 */
#include "platform/linux/view_rules.hpp"

#include "platform/platform.hpp"

namespace brindlecote {

bool is_own_origin(std::string_view uri) {
    if (!uri.starts_with(own_origin))
        return false;
    const std::string_view rest = uri.substr(own_origin.size());
    // "brindlecote://localhost.other/", "brindlecote://localhost:8080/" and
    // "brindlecote://localhost@x/" are other origins.
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

Navigation decide_navigation(std::string_view uri) {
    if (is_own_origin(uri))
        return Navigation::allow;
    if (address_allowed(uri))
        return Navigation::open_outside;
    return Navigation::refuse;
}

bool command_allowed(bool main_view, std::string_view view_uri, std::string_view origin) {
    if (!main_view || !is_own_origin(view_uri))
        return false;
    // Compared whole, unlike the view's address: an Origin header carries no path, so even a
    // trailing slash is refused.
    return origin.empty() || origin == own_origin;
}

} // namespace brindlecote
