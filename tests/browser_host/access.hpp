// Who may talk to the test host: every request carries the run's random token (the first
// navigation in its query, then as a cookie), names the host's own address, and command requests
// come from the host's own origin. Everything else is refused, so no other page on this machine
// (another port, another tab) can run a command. Pure functions, so they are tested alone.
#pragma once

#include <string>
#include <string_view>

namespace brindlecote::test {

struct AccessRequest {
    std::string_view method;
    std::string_view target;         // request target: path and query
    std::string_view host;           // Host header
    std::string_view origin;         // Origin header; empty when absent
    std::string_view cookie;         // Cookie header; empty when absent
    std::string_view sec_fetch_site; // empty when absent
};

struct Decision {
    enum Kind { refuse, serve, redirect } kind = refuse;
    std::string local;      // for redirecionar: where to
    std::string set_cookie; // for redirecionar: the cookie that carries the token from now on
};

class Access {
  public:
    Access(std::string token, unsigned port);

    [[nodiscard]] Decision decide(const AccessRequest &p) const;

    [[nodiscard]] const std::string &origin() const { return m_origin; }
    [[nodiscard]] const std::string &token() const { return m_token; }
    // Cookies ignore ports, so the name carries it: two hosts never clash in one browser.
    [[nodiscard]] const std::string &cookie_name() const { return m_cookie_name; }

  private:
    std::string m_token;
    std::string m_host;
    std::string m_origin;
    std::string m_cookie_name;
};

// The path of a request target, without query or fragment.
[[nodiscard]] std::string_view path_of(std::string_view target);

// Comparison whose time does not depend on where the texts differ.
[[nodiscard]] bool equal_in_constant_time(std::string_view a, std::string_view b);

} // namespace brindlecote::test
