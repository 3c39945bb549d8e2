/*
 * Decides whether a request is served, redirected or refused, from its headers and target alone.
 * Access::decide checks the host first and then splits on the path: commands under /ipc/ need
 * POST, the host's own origin and the cookie, while pages need GET or HEAD and either the token in
 * the query or the cookie. A right token in the query is answered with a redirect that sets the
 * cookie and drops the token from the address. Each failed check returns a default Decision, which
 * is a refusal.
 */
#include "access.hpp"

#include <vector>

namespace brindlecote::test {

namespace {

// The value of `name` in a query string ("a=1&token=x"), if present.
bool parameter(std::string_view query, std::string_view name, std::string_view &value) {
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const auto equal = pair.find('=');
        if (pair.substr(0, equal) == name) {
            // The first pair of that name wins. A bare "token" counts as present with an empty
            // value, and nothing is percent-decoded.
            value = equal == std::string_view::npos ? std::string_view{} : pair.substr(equal + 1);
            return true;
        }
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return false;
}

// The query without the token parameter.
std::string without_token(std::string_view query) {
    std::string out;
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        // Drops every token pair and empty pairs too: "a=1&&token=x&b=2" becomes "a=1&b=2".
        if (pair.substr(0, pair.find('=')) != "token" && !pair.empty()) {
            out += out.empty() ? "" : "&";
            out += pair;
        }
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return out;
}

bool valid_cookie(std::string_view header, std::string_view name, std::string_view token) {
    bool found_it = false;
    while (!header.empty()) {
        const auto end = header.find(';');
        std::string_view pair = header.substr(0, end);
        while (pair.starts_with(' '))
            pair.remove_prefix(1);
        const auto equal = pair.find('=');
        // A header may carry several cookies of this name; one match is enough, so a stale one
        // does not hide the right one.
        if (equal != std::string_view::npos && pair.substr(0, equal) == name)
            found_it = found_it || equal_in_constant_time(pair.substr(equal + 1), token);
        if (end == std::string_view::npos)
            break;
        header.remove_prefix(end + 1);
    }
    return found_it;
}

} // namespace

Access::Access(std::string token, unsigned port)
    : m_token(std::move(token)), m_host("127.0.0.1:" + std::to_string(port)),
      m_origin("http://" + m_host), m_cookie_name("brindlecote_" + std::to_string(port)) {}

std::string_view path_of(std::string_view target) {
    return target.substr(0, target.find_first_of("?#"));
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all positions without leaving early; only a difference in
    // length returns sooner.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

Decision Access::decide(const AccessRequest &p) const {
    // A page reached under another name (DNS rebinding) is not ours.
    if (p.host != m_host)
        return {};
    const std::string_view path = path_of(p.target);
    const bool command = path.starts_with("/ipc/");
    if (command) {
        // Commands only from our own origin: browsers send Origin with every POST, and cookies
        // do not tell ports apart, so the cookie alone would let another local page in.
        if (p.method != "POST" || p.origin != m_origin)
            return {};
        // An absent header passes, since the Origin check above has already held.
        if (!p.sec_fetch_site.empty() && p.sec_fetch_site != "same-origin")
            return {};
        if (!valid_cookie(p.cookie, m_cookie_name, m_token))
            return {};
        return {Decision::serve, {}, {}};
    }
    if (p.method != "GET" && p.method != "HEAD")
        return {};
    const auto question_mark = p.target.find('?');
    std::string_view datum;
    if (question_mark != std::string_view::npos &&
        parameter(p.target.substr(question_mark + 1), "token", datum)) {
        // A wrong token in the query refuses the request even when its cookie is right.
        if (!equal_in_constant_time(datum, m_token))
            return {};
        // With the right token, "/studio?token=T&example=1" redirects to "/studio?example=1".
        std::string local(path);
        const std::string rest = without_token(p.target.substr(question_mark + 1));
        if (!rest.empty())
            local += "?" + rest;
        return {Decision::redirect, std::move(local),
                m_cookie_name + "=" + m_token + "; Path=/; HttpOnly; SameSite=Strict"};
    }
    if (!valid_cookie(p.cookie, m_cookie_name, m_token))
        return {};
    return {Decision::serve, {}, {}};
}

} // namespace brindlecote::test
