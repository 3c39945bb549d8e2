// Who may talk to the test host: every request carries the run's random token (the first
// navigation in its query, then as a cookie), names the host's own address, and command requests
// come from the host's own origin. Everything else is refused, so no other page on this machine
// (another port, another tab) can run a command. Pure functions, so they are tested alone.
#pragma once

#include <string>
#include <string_view>

namespace brindlecote::test {

struct PedidoAcesso {
    std::string_view metodo;
    std::string_view alvo;      // request target: path and query
    std::string_view host;      // Host header
    std::string_view origem;    // Origin header; empty when absent
    std::string_view cookie;    // Cookie header; empty when absent
    std::string_view sec_fetch_site; // empty when absent
};

struct Decisao {
    enum Tipo { recusar, servir, redirecionar } tipo = recusar;
    std::string local;      // for redirecionar: where to
    std::string set_cookie; // for redirecionar: the cookie that carries the token from now on
};

class Acesso {
  public:
    Acesso(std::string token, unsigned porta);

    [[nodiscard]] Decisao decidir(const PedidoAcesso &p) const;

    [[nodiscard]] const std::string &origem() const { return m_origem; }
    [[nodiscard]] const std::string &token() const { return m_token; }
    // Cookies ignore ports, so the name carries it: two hosts never clash in one browser.
    [[nodiscard]] const std::string &nome_cookie() const { return m_nome_cookie; }

  private:
    std::string m_token;
    std::string m_host;
    std::string m_origem;
    std::string m_nome_cookie;
};

// The path of a request target, without query or fragment.
[[nodiscard]] std::string_view caminho_de(std::string_view alvo);

// Comparison whose time does not depend on where the texts differ.
[[nodiscard]] bool iguais_tempo_constante(std::string_view a, std::string_view b);

} // namespace brindlecote::test
