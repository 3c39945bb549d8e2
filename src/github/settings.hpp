// The code-hosting service's addresses and the device flow's client id, as the program was
// built (CMake cache variables in the generated configuration), or as a test set them on the
// application.
#pragma once

#include <string>

#include "ipc/call.hpp"

namespace brindlecote {

struct GitHubSettings {
    std::string web_url;   // scheme and host, no trailing "/"
    std::string client_id; // blank: device-flow sign-in is off
};

// The build's settings.
[[nodiscard]] const GitHubSettings &built_github_settings();
// `app.github` when set, else the build's settings.
[[nodiscard]] const GitHubSettings &github_settings(const App &app);
// The client id trimmed of white space; empty when sign-in is off.
[[nodiscard]] std::string trimmed_client_id(const GitHubSettings &settings);
// The host (and port, when the address names one) of `web_url`: what `gh` is asked about.
[[nodiscard]] std::string github_host(const GitHubSettings &settings);

} // namespace brindlecote
