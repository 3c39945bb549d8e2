/*
 * Decides whether a request to the test host is refused, served or redirected. The decision checks
 * the host first, then splits into commands, which need the exact origin and the cookie, and
 * files, which accept the token in the query or the cookie. A correct query token is turned into a
 * cookie and a redirect to the same address without it. The helpers walk query and cookie texts as
 * views, without copying.
 */
#include "access.hpp"

#include <vector>

namespace brindlecote::test {

namespace {

// The value of `nome` in a query string ("a=1&token=x"), if present.
bool parametro(std::string_view consulta, std::string_view nome, std::string_view &valor) {
    while (!consulta.empty()) {
        const auto fim = consulta.find('&');
        const std::string_view par = consulta.substr(0, fim);
        const auto igual = par.find('=');
        // A name without '=' still matches, with an empty value, because substr up to npos takes
        // the whole pair. The first match wins.
        if (par.substr(0, igual) == nome) {
            valor = igual == std::string_view::npos ? std::string_view{} : par.substr(igual + 1);
            return true;
        }
        if (fim == std::string_view::npos)
            break;
        // The break above matters: npos + 1 wraps to 0, so nothing would be removed and the loop
        // would never end.
        consulta.remove_prefix(fim + 1);
    }
    return false;
}

// The query without the token parameter.
std::string sem_token(std::string_view consulta) {
    std::string saida;
    while (!consulta.empty()) {
        const auto fim = consulta.find('&');
        const std::string_view par = consulta.substr(0, fim);
        // Drops every token pair and also empty ones, so "a=1&&token=x&b=2" becomes "a=1&b=2".
        if (par.substr(0, par.find('=')) != "token" && !par.empty()) {
            saida += saida.empty() ? "" : "&";
            saida += par;
        }
        if (fim == std::string_view::npos)
            break;
        consulta.remove_prefix(fim + 1);
    }
    return saida;
}

// Looks at each cookie of this name until one matches, so a stale one listed first does not hide a
// good one.
bool cookie_valido(std::string_view cabecalho, std::string_view nome, std::string_view token) {
    bool achou = false;
    while (!cabecalho.empty()) {
        const auto fim = cabecalho.find(';');
        std::string_view par = cabecalho.substr(0, fim);
        while (par.starts_with(' '))
            par.remove_prefix(1);
        const auto igual = par.find('=');
        if (igual != std::string_view::npos && par.substr(0, igual) == nome)
            achou = achou || iguais_tempo_constante(par.substr(igual + 1), token);
        if (fim == std::string_view::npos)
            break;
        cabecalho.remove_prefix(fim + 1);
    }
    return achou;
}

} // namespace

// m_origem is built from m_host, which works because m_host is declared before it in the class;
// keep that order.
Acesso::Acesso(std::string token, unsigned porta)
    : m_token(std::move(token)), m_host("127.0.0.1:" + std::to_string(porta)),
      m_origem("http://" + m_host), m_nome_cookie("brindlecote_" + std::to_string(porta)) {}

std::string_view caminho_de(std::string_view alvo) {
    return alvo.substr(0, alvo.find_first_of("?#"));
}

// Unequal lengths return at once. Otherwise every byte is visited and differences are gathered
// with OR: '3' against '4' leaves 0x07, so the result is false.
bool iguais_tempo_constante(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    unsigned char diferenca = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diferenca |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferenca == 0;
}

// A default Decisao is a refusal, so each "return {}" below refuses.
Decisao Acesso::decidir(const PedidoAcesso &p) const {
    // A page reached under another name (DNS rebinding) is not ours.
    if (p.host != m_host)
        return {};
    const std::string_view caminho = caminho_de(p.alvo);
    const bool comando = caminho.starts_with("/ipc/");
    if (comando) {
        // Commands only from our own origin: browsers send Origin with every POST, and cookies
        // do not tell ports apart, so the cookie alone would let another local page in.
        if (p.metodo != "POST" || p.origem != m_origem)
            return {};
        // An absent header passes, since the origin was already checked; a present one must say
        // same-origin.
        if (!p.sec_fetch_site.empty() && p.sec_fetch_site != "same-origin")
            return {};
        if (!cookie_valido(p.cookie, m_nome_cookie, m_token))
            return {};
        return {Decisao::servir, {}, {}};
    }
    if (p.metodo != "GET" && p.metodo != "HEAD")
        return {};
    const auto interrogacao = p.alvo.find('?');
    std::string_view dado;
    if (interrogacao != std::string_view::npos &&
        parametro(p.alvo.substr(interrogacao + 1), "token", dado)) {
        // A token in the query is decisive: a wrong one is refused even when the cookie is good.
        if (!iguais_tempo_constante(dado, m_token))
            return {};
        std::string local(caminho);
        const std::string resto = sem_token(p.alvo.substr(interrogacao + 1));
        if (!resto.empty())
            local += "?" + resto;
        return {Decisao::redirecionar, std::move(local),
                m_nome_cookie + "=" + m_token + "; Path=/; HttpOnly; SameSite=Strict"};
    }
    if (!cookie_valido(p.cookie, m_nome_cookie, m_token))
        return {};
    return {Decisao::servir, {}, {}};
}

} // namespace brindlecote::test
