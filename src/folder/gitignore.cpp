#include "folder/gitignore.hpp"

#include <cctype>
#include <cstring>

namespace brindlecote {

namespace {

enum { WM_MATCH = 0, WM_NOMATCH = 1, WM_ABORT_ALL = -1, WM_ABORT_TO_STARSTAR = -2 };

bool especial_glob(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

// Git's matcher, walking both texts by index; reading past the end gives NUL, exactly as the
// NUL-terminated original sees it.
class Casador {
  public:
    Casador(std::string_view p, std::string_view t, bool caminho)
        : m_p(p), m_t(t), m_caminho(caminho) {}
    int casar(std::size_t p, std::size_t t) const;

  private:
    [[nodiscard]] unsigned char pc(std::size_t i) const {
        return i < m_p.size() ? static_cast<unsigned char>(m_p[i]) : 0;
    }
    [[nodiscard]] unsigned char tc(std::size_t i) const {
        return i < m_t.size() ? static_cast<unsigned char>(m_t[i]) : 0;
    }
    [[nodiscard]] std::size_t barra_apos(std::size_t t) const {
        const auto k = m_t.find('/', t);
        return k == std::string_view::npos ? m_t.size() : k;
    }
    bool classe(std::size_t &p, unsigned char t_ch, int &erro) const;

    std::string_view m_p, m_t;
    bool m_caminho;
};

bool nome_classe(std::string_view nome, unsigned char c, bool &valida) {
    valida = true;
    if (nome == "alnum")
        return std::isalnum(c) != 0;
    if (nome == "alpha")
        return std::isalpha(c) != 0;
    if (nome == "blank")
        return c == ' ' || c == '\t';
    if (nome == "cntrl")
        return std::iscntrl(c) != 0;
    if (nome == "digit")
        return std::isdigit(c) != 0;
    if (nome == "graph")
        return std::isgraph(c) != 0;
    if (nome == "lower")
        return std::islower(c) != 0;
    if (nome == "print")
        return std::isprint(c) != 0;
    if (nome == "punct")
        return std::ispunct(c) != 0;
    if (nome == "space")
        return std::isspace(c) != 0;
    if (nome == "upper")
        return std::isupper(c) != 0;
    if (nome == "xdigit")
        return std::isxdigit(c) != 0;
    valida = false;
    return false;
}

// A bracket expression starting just after "["; leaves `p` on its closing "]". Sets `erro` to
// WM_ABORT_ALL for a malformed one.
bool Casador::classe(std::size_t &p, unsigned char t_ch, int &erro) const {
    unsigned char p_ch = pc(++p);
    if (p_ch == '^')
        p_ch = '!';
    const bool negado = p_ch == '!';
    if (negado)
        p_ch = pc(++p);
    unsigned char anterior = 0;
    bool casou = false;
    do {
        if (p_ch == 0) {
            erro = WM_ABORT_ALL;
            return false;
        }
        if (p_ch == '\\') {
            p_ch = pc(++p);
            if (p_ch == 0) {
                erro = WM_ABORT_ALL;
                return false;
            }
            if (t_ch == p_ch)
                casou = true;
        } else if (p_ch == '-' && anterior != 0 && pc(p + 1) != 0 && pc(p + 1) != ']') {
            p_ch = pc(++p);
            if (p_ch == '\\') {
                p_ch = pc(++p);
                if (p_ch == 0) {
                    erro = WM_ABORT_ALL;
                    return false;
                }
            }
            if (t_ch <= p_ch && t_ch >= anterior)
                casou = true;
            p_ch = 0; // the next character cannot start a range from this one
        } else if (p_ch == '[' && pc(p + 1) == ':') {
            const std::size_t s = p + 2;
            p = s;
            while (pc(p) != 0 && pc(p) != ']')
                ++p;
            if (pc(p) == 0) {
                erro = WM_ABORT_ALL;
                return false;
            }
            const auto i = static_cast<long>(p - s) - 1;
            if (i < 0 || pc(p - 1) != ':') {
                // No ":]": a plain "[" in the set.
                p = s - 2;
                p_ch = '[';
                if (t_ch == p_ch)
                    casou = true;
                anterior = p_ch;
                p_ch = pc(++p);
                continue;
            }
            bool valida;
            if (nome_classe(m_p.substr(s, static_cast<std::size_t>(i)), t_ch, valida))
                casou = true;
            if (!valida) {
                erro = WM_ABORT_ALL;
                return false;
            }
            p_ch = 0;
        } else if (t_ch == p_ch) {
            casou = true;
        }
        anterior = p_ch;
        p_ch = pc(++p);
    } while (p_ch != ']');
    erro = 0;
    return casou != negado;
}

int Casador::casar(std::size_t p, std::size_t t) const {
    const std::size_t inicio = p;
    for (; pc(p) != 0; ++t, ++p) {
        unsigned char p_ch = pc(p);
        unsigned char t_ch = tc(t);
        if (t_ch == 0 && p_ch != '*')
            return WM_ABORT_ALL;
        switch (p_ch) {
        case '\\':
            p_ch = pc(++p);
            [[fallthrough]];
        default:
            if (t_ch != p_ch)
                return WM_NOMATCH;
            continue;
        case '?':
            if (m_caminho && t_ch == '/')
                return WM_NOMATCH;
            continue;
        case '*': {
            bool barra_livre;
            if (pc(++p) == '*') {
                const bool antes_ok = p < inicio + 2 || pc(p - 2) == '/';
                while (pc(++p) == '*') {
                }
                if (antes_ok &&
                    (pc(p) == 0 || pc(p) == '/' || (pc(p) == '\\' && pc(p + 1) == '/'))) {
                    if (pc(p) == '/' && casar(p + 1, t) == WM_MATCH)
                        return WM_MATCH;
                    barra_livre = true;
                } else {
                    barra_livre = !m_caminho;
                }
            } else {
                barra_livre = !m_caminho;
            }
            if (pc(p) == 0) {
                // A trailing "**" matches everything; a trailing "*" only up to the next "/".
                if (!barra_livre && barra_apos(t) < m_t.size())
                    return WM_NOMATCH;
                return WM_MATCH;
            }
            if (!barra_livre && pc(p) == '/') {
                // One "*" before a "/" matches the rest of this folder name.
                const std::size_t barra = barra_apos(t);
                if (barra >= m_t.size())
                    return WM_NOMATCH;
                t = barra;
                break;
            }
            while (true) {
                if (t_ch == 0)
                    break;
                if (!especial_glob(static_cast<char>(pc(p)))) {
                    const unsigned char alvo = pc(p);
                    while ((t_ch = tc(t)) != 0 && (barra_livre || t_ch != '/')) {
                        if (t_ch == alvo)
                            break;
                        ++t;
                    }
                    if (t_ch != alvo)
                        return WM_NOMATCH;
                }
                const int r = casar(p, t);
                if (r != WM_NOMATCH) {
                    if (!barra_livre || r != WM_ABORT_TO_STARSTAR)
                        return r;
                } else if (!barra_livre && t_ch == '/') {
                    return WM_ABORT_TO_STARSTAR;
                }
                t_ch = tc(++t);
            }
            return WM_ABORT_ALL;
        }
        case '[': {
            int erro = 0;
            const bool casou = classe(p, t_ch, erro);
            if (erro != 0)
                return erro;
            if (!casou || (m_caminho && t_ch == '/'))
                return WM_NOMATCH;
            continue;
        }
        }
    }
    return t < m_t.size() ? WM_NOMATCH : WM_MATCH;
}

// Drops trailing spaces that are not escaped by a backslash.
std::string_view sem_espacos_finais(std::string_view linha) {
    std::size_t ultimo_espaco = std::string_view::npos;
    for (std::size_t i = 0; i < linha.size(); ++i) {
        const char c = linha[i];
        if (c == ' ') {
            if (ultimo_espaco == std::string_view::npos)
                ultimo_espaco = i;
            continue;
        }
        if (c == '\\') {
            ++i;
            if (i >= linha.size())
                return linha;
        }
        ultimo_espaco = std::string_view::npos;
    }
    return ultimo_espaco == std::string_view::npos ? linha : linha.substr(0, ultimo_espaco);
}

bool sem_curinga(std::string_view s) {
    for (char c : s)
        if (especial_glob(c))
            return false;
    return true;
}

} // namespace

bool wildmatch(std::string_view padrao, std::string_view texto, bool caminho) {
    return Casador(padrao, texto, caminho).casar(0, 0) == WM_MATCH;
}

ListaIgnorar ListaIgnorar::ler(std::string_view conteudo) {
    ListaIgnorar lista;
    if (conteudo.starts_with("\xEF\xBB\xBF"))
        conteudo.remove_prefix(3);
    while (!conteudo.empty()) {
        const auto fim = conteudo.find('\n');
        std::string_view linha = conteudo.substr(0, fim);
        conteudo.remove_prefix(fim == std::string_view::npos ? conteudo.size() : fim + 1);
        if (linha.empty() || linha[0] == '#')
            continue;
        if (linha.back() == '\r')
            linha.remove_suffix(1);
        // A NUL ends the pattern, as it does for Git's C strings.
        linha = linha.substr(0, linha.find('\0'));
        linha = sem_espacos_finais(linha);

        Padrao p;
        if (!linha.empty() && linha[0] == '!') {
            p.negativo = true;
            linha.remove_prefix(1);
        }
        const std::size_t bruto = linha.size(); // the prefix may not pass the real end
        if (!linha.empty() && linha.back() == '/') {
            p.so_pasta = true;
            linha.remove_suffix(1);
        }
        p.sem_barra = linha.find('/') == std::string_view::npos;
        std::size_t prefixo = 0;
        while (prefixo < bruto && !especial_glob(prefixo < linha.size() ? linha[prefixo] : '/'))
            ++prefixo;
        p.prefixo = static_cast<std::uint32_t>(std::min(prefixo, linha.size()));
        p.termina_com = !linha.empty() && linha[0] == '*' && sem_curinga(linha.substr(1));
        p.texto = std::string(linha);
        lista.m_padroes.push_back(std::move(p));
    }
    return lista;
}

Veredito ListaIgnorar::veredito(std::string_view caminho, bool pasta) const {
    const auto barra = caminho.rfind('/');
    const std::string_view nome =
        barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
    for (auto it = m_padroes.rbegin(); it != m_padroes.rend(); ++it) {
        const Padrao &p = *it;
        if (p.so_pasta && !pasta)
            continue;
        std::string_view padrao = p.texto;
        bool casou;
        if (p.sem_barra) {
            if (p.prefixo == padrao.size())
                casou = padrao == nome;
            else if (p.termina_com)
                casou = padrao.size() - 1 <= nome.size() && nome.ends_with(padrao.substr(1));
            else
                casou = wildmatch(padrao, nome, false);
        } else {
            std::size_t prefixo = p.prefixo;
            if (padrao[0] == '/') {
                padrao.remove_prefix(1);
                --prefixo;
            }
            std::string_view resto = caminho;
            casou = true;
            if (prefixo > 0) {
                if (prefixo > resto.size() || resto.substr(0, prefixo) != padrao.substr(0, prefixo))
                    casou = false;
                padrao.remove_prefix(std::min(prefixo, padrao.size()));
                resto.remove_prefix(std::min(prefixo, resto.size()));
            }
            if (casou && !(prefixo > 0 && padrao.empty() && resto.empty()))
                casou = wildmatch(padrao, resto, true);
        }
        if (casou)
            return p.negativo ? Veredito::incluido : Veredito::ignorado;
    }
    return Veredito::nenhum;
}

} // namespace brindlecote
