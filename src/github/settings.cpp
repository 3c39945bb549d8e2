/*
 * Picks the GitHub settings a call works with, the application's own before the built ones, and
 * derives the client id and the host from them.
 */
#include "github/settings.hpp"

#include "config.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

const GitHubSettings &built_github_settings() {
    static const GitHubSettings s{config::github_web, config::github_client_id};
    return s;
}

const GitHubSettings &github_settings(const App &app) {
    return app.github != nullptr ? *app.github : built_github_settings();
}

std::string trimmed_client_id(const GitHubSettings &settings) {
    return std::string(trim_spaces(settings.client_id));
}

std::string github_host(const GitHubSettings &settings) {
    std::string_view url = settings.web_url;
    if (const auto at = url.find("://"); at != std::string_view::npos)
        url.remove_prefix(at + 3);
    return std::string(url.substr(0, url.find('/')));
}

} // namespace brindlecote
