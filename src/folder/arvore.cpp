#include "folder/arvore.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "folder/arquivo.hpp"
#include "folder/gitignore.hpp"
#include "util/json_texto.hpp"
#include "util/texto_utf8.hpp"

namespace brindlecote {

namespace {

constexpr std::size_t maximo_ignorar = std::size_t{64} << 20;

// The ignore files of one folder, on the way from the file-system root to the entry.
struct Nivel {
    ListaIgnorar ignore, gitignore, exclude;
    bool tem_git = false;
    bool algum = false; // any list not empty
    bool acima = false; // a folder above the walk's root
    std::size_t deslocamento = 0; // inside the walk: where this folder's part of a path starts
    std::string prefixo; // above the root: the root's path from this folder, with a final "/"
};

void ler_nivel(Nivel &n, int fd, bool tem_ignore, bool tem_gitignore, bool git_pasta) {
    if (tem_ignore)
        if (auto t = ler_arquivo_regular(fd, ".ignore", maximo_ignorar))
            n.ignore = ListaIgnorar::ler(*t);
    if (tem_gitignore)
        if (auto t = ler_arquivo_regular(fd, ".gitignore", maximo_ignorar))
            n.gitignore = ListaIgnorar::ler(*t);
    if (git_pasta)
        if (auto t = ler_arquivo_regular(fd, ".git/info/exclude", maximo_ignorar))
            n.exclude = ListaIgnorar::ler(*t);
    n.algum = !n.ignore.vazia() || !n.gitignore.vazia() || !n.exclude.vazia();
}

struct Item {
    std::string nome;
    bool pasta = false;
    std::uint64_t tamanho = 0;
};

struct Quadro {
    std::vector<Item> itens;
    std::size_t proximo = 0;
    std::size_t tamanho_rel = 0; // length of this folder's relative path
};

class Caminhada {
  public:
    Caminhada(const std::filesystem::path &raiz, std::size_t maximo)
        : m_raiz(raiz.native()), m_maximo(maximo) {}
    ArvorePasta executar();

  private:
    void subir_ancestrais();
    bool listar(const std::string &absoluto, std::size_t tamanho_rel);
    Veredito verificar(std::string_view rel, bool pasta);

    std::string m_raiz;
    std::size_t m_maximo;
    std::vector<Nivel> m_cadeia;
    std::vector<Quadro> m_pilha;
    std::string m_rel;
    ListaIgnorar m_global;
    std::string m_tmp;
};

// Git's config syntax, as far as one key needs it: "[core]" sections, "key = value" lines,
// comments after "#" or ";", double quotes and backslash escapes in values.
std::optional<std::string> excludes_em(const std::filesystem::path &config) {
    auto texto = ler_arquivo_regular(-1, config.c_str(), std::size_t{16} << 20);
    if (!texto)
        return std::nullopt;
    std::optional<std::string> valor;
    bool em_core = false;
    std::string_view resto = *texto;
    while (!resto.empty()) {
        const auto fim = resto.find('\n');
        std::string_view linha = resto.substr(0, fim);
        resto.remove_prefix(fim == std::string_view::npos ? resto.size() : fim + 1);
        while (!linha.empty() && std::isspace(static_cast<unsigned char>(linha.front())))
            linha.remove_prefix(1);
        if (linha.empty() || linha[0] == '#' || linha[0] == ';')
            continue;
        if (linha[0] == '[') {
            const auto fecha = linha.find(']');
            std::string secao(linha.substr(1, fecha == std::string_view::npos ? 0 : fecha - 1));
            for (char &c : secao)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            em_core = secao == "core";
            linha.remove_prefix(fecha == std::string_view::npos ? linha.size() : fecha + 1);
            while (!linha.empty() && std::isspace(static_cast<unsigned char>(linha.front())))
                linha.remove_prefix(1);
            if (linha.empty())
                continue;
        }
        if (!em_core)
            continue;
        const auto igual = linha.find('=');
        std::string chave(linha.substr(0, igual));
        while (!chave.empty() && std::isspace(static_cast<unsigned char>(chave.back())))
            chave.pop_back();
        for (char &c : chave)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (chave != "excludesfile" || igual == std::string_view::npos)
            continue;
        std::string v;
        bool aspas = false;
        std::size_t espacos = 0; // trailing unquoted white space to drop
        std::string_view bruto = linha.substr(igual + 1);
        while (!bruto.empty() && (bruto.front() == ' ' || bruto.front() == '\t'))
            bruto.remove_prefix(1);
        for (std::size_t i = 0; i < bruto.size(); ++i) {
            const char c = bruto[i];
            if (c == '\r' && i + 1 == bruto.size())
                break;
            if (!aspas && (c == '#' || c == ';'))
                break;
            if (c == '"') {
                aspas = !aspas;
                espacos = 0;
                continue;
            }
            if (c == '\\' && i + 1 < bruto.size()) {
                const char e = bruto[++i];
                v += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'b' ? '\b' : e;
                espacos = 0;
                continue;
            }
            v += c;
            espacos = (!aspas && (c == ' ' || c == '\t')) ? espacos + 1 : 0;
        }
        v.resize(v.size() - espacos);
        valor = v;
    }
    return valor;
}

} // namespace

std::optional<std::filesystem::path> arquivo_excludes_global() {
    const char *home = std::getenv("HOME");
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    std::optional<std::filesystem::path> pasta_config;
    if (xdg != nullptr && xdg[0] != '\0')
        pasta_config = std::filesystem::path(xdg);
    else if (home != nullptr && home[0] != '\0')
        pasta_config = std::filesystem::path(home) / ".config";
    std::optional<std::string> valor;
    if (pasta_config)
        valor = excludes_em(*pasta_config / "git" / "config");
    if (home != nullptr && home[0] != '\0')
        if (auto v = excludes_em(std::filesystem::path(home) / ".gitconfig"))
            valor = v;
    if (valor && !valor->empty()) {
        if (valor->starts_with("~/") && home != nullptr)
            return std::filesystem::path(home) / valor->substr(2);
        return std::filesystem::path(*valor);
    }
    if (!pasta_config)
        return std::nullopt;
    return *pasta_config / "git" / "ignore";
}

void Caminhada::subir_ancestrais() {
    // From the file-system root down to the root's parent.
    std::vector<std::size_t> barras;
    for (std::size_t i = 0; i < m_raiz.size(); ++i)
        if (m_raiz[i] == '/')
            barras.push_back(i);
    for (const std::size_t b : barras) {
        const std::string pasta = b == 0 ? "/" : m_raiz.substr(0, b);
        if (pasta.size() >= m_raiz.size())
            break;
        Nivel n;
        n.acima = true;
        n.prefixo = m_raiz.substr(b + 1) + "/";
        const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            m_cadeia.push_back(std::move(n));
            continue;
        }
        struct stat st;
        n.tem_git = ::fstatat(fd, ".git", &st, 0) == 0;
        ler_nivel(n, fd, true, true, n.tem_git && S_ISDIR(st.st_mode));
        ::close(fd);
        m_cadeia.push_back(std::move(n));
    }
}

Veredito Caminhada::verificar(std::string_view rel, bool pasta) {
    Veredito ignore = Veredito::nenhum, gitignore = Veredito::nenhum, exclude = Veredito::nenhum;
    bool viu_git = false;
    std::ptrdiff_t topo = -1;
    for (auto i = static_cast<std::ptrdiff_t>(m_cadeia.size()) - 1; i >= 0; --i) {
        const Nivel &n = m_cadeia[static_cast<std::size_t>(i)];
        if (n.tem_git && topo < 0)
            topo = i;
        if (n.algum) {
            std::string_view caminho;
            if (n.acima) {
                m_tmp.assign(n.prefixo).append(rel);
                caminho = m_tmp;
            } else {
                caminho = rel.substr(n.deslocamento);
            }
            if (ignore == Veredito::nenhum)
                ignore = n.ignore.veredito(caminho, pasta);
            if (!viu_git) {
                if (gitignore == Veredito::nenhum)
                    gitignore = n.gitignore.veredito(caminho, pasta);
                if (exclude == Veredito::nenhum)
                    exclude = n.exclude.veredito(caminho, pasta);
            }
        }
        viu_git = viu_git || n.tem_git;
    }
    if (ignore != Veredito::nenhum)
        return ignore;
    if (gitignore != Veredito::nenhum)
        return gitignore;
    if (exclude != Veredito::nenhum)
        return exclude;
    if (m_global.vazia())
        return Veredito::nenhum;
    // The global file's patterns are relative to the repository's top, else to the root.
    const Nivel *base = nullptr;
    if (topo >= 0)
        base = &m_cadeia[static_cast<std::size_t>(topo)];
    if (base != nullptr && base->acima) {
        m_tmp.assign(base->prefixo).append(rel);
        return m_global.veredito(m_tmp, pasta);
    }
    return m_global.veredito(rel.substr(base != nullptr ? base->deslocamento : 0), pasta);
}

bool Caminhada::listar(const std::string &absoluto, std::size_t tamanho_rel) {
    const int fd = ::open(absoluto.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    struct Bruto {
        std::string nome;
        unsigned char tipo;
    };
    std::vector<Bruto> brutos;
    bool tem_ignore = false, tem_gitignore = false, tem_git = false;
    unsigned char tipo_git = DT_UNKNOWN;
    while (const dirent *e = ::readdir(dir)) {
        const char *nome = e->d_name;
        if (nome[0] == '.' && (nome[1] == '\0' || (nome[1] == '.' && nome[2] == '\0')))
            continue;
        if (std::strcmp(nome, ".git") == 0) {
            tem_git = true;
            tipo_git = e->d_type;
            continue;
        }
        tem_ignore = tem_ignore || std::strcmp(nome, ".ignore") == 0;
        tem_gitignore = tem_gitignore || std::strcmp(nome, ".gitignore") == 0;
        brutos.push_back({nome, e->d_type});
    }

    Nivel n;
    n.tem_git = tem_git;
    n.deslocamento = tamanho_rel == 0 ? 0 : tamanho_rel + 1;
    bool git_pasta = tipo_git == DT_DIR;
    if (tem_git && tipo_git == DT_UNKNOWN) {
        struct stat st;
        git_pasta = ::fstatat(fd, ".git", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    ler_nivel(n, fd, tem_ignore, tem_gitignore, git_pasta);
    m_cadeia.push_back(std::move(n));

    Quadro q;
    q.tamanho_rel = tamanho_rel;
    q.itens.reserve(brutos.size());
    for (auto &b : brutos) {
        bool pasta = b.tipo == DT_DIR;
        struct stat st;
        bool tem_stat = false;
        if (b.tipo == DT_UNKNOWN) {
            tem_stat = ::fstatat(fd, b.nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            pasta = tem_stat && S_ISDIR(st.st_mode);
        }
        m_rel.resize(tamanho_rel);
        if (tamanho_rel != 0)
            m_rel += '/';
        m_rel += b.nome;
        if (verificar(m_rel, pasta) == Veredito::ignorado)
            continue;
        std::uint64_t tamanho = 0;
        if (!pasta) {
            if (!tem_stat)
                tem_stat = ::fstatat(fd, b.nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            tamanho = tem_stat ? static_cast<std::uint64_t>(st.st_size) : 0;
        }
        q.itens.push_back({std::move(b.nome), pasta, tamanho});
    }
    ::closedir(dir);
    m_pilha.push_back(std::move(q));
    return true;
}

ArvorePasta Caminhada::executar() {
    ArvorePasta arvore;
    if (auto global = arquivo_excludes_global())
        if (auto t = ler_arquivo_regular(-1, global->c_str(), maximo_ignorar))
            m_global = ListaIgnorar::ler(*t);
    subir_ancestrais();
    if (!listar(m_raiz, 0))
        return arvore;
    std::string absoluto;
    while (!m_pilha.empty()) {
        Quadro &q = m_pilha.back();
        if (q.proximo == q.itens.size()) {
            m_pilha.pop_back();
            m_cadeia.pop_back();
            continue;
        }
        const Item &item = q.itens[q.proximo++];
        m_rel.resize(q.tamanho_rel);
        if (q.tamanho_rel != 0)
            m_rel += '/';
        m_rel += item.nome;
        if (arvore.entradas.size() >= m_maximo) {
            arvore.truncated = true;
            break;
        }
        arvore.entradas.push_back(
            {utf8_valido(m_rel) ? m_rel : utf8_lossy(m_rel), item.pasta, item.tamanho});
        if (item.pasta) {
            absoluto.assign(m_raiz).append("/").append(m_rel);
            const std::size_t tamanho_rel = m_rel.size();
            listar(absoluto, tamanho_rel); // q may move from here on
        }
    }
    return arvore;
}

ArvorePasta listar_arvore(const std::filesystem::path &raiz, std::size_t maximo) {
    return Caminhada(raiz, maximo).executar();
}

std::string arvore_json(const ArvorePasta &arvore) {
    std::string s;
    s.reserve(arvore.entradas.size() * 64 + 16);
    s += "[[";
    bool primeiro = true;
    for (const auto &e : arvore.entradas) {
        if (!primeiro)
            s += ',';
        primeiro = false;
        s += "{\"path\":";
        anexar_json_texto(s, e.path);
        s += e.tree ? ",\"type\":\"tree\",\"size\":" : ",\"type\":\"blob\",\"size\":";
        s += std::to_string(e.size);
        s += '}';
    }
    s += "],";
    s += arvore.truncated ? "true" : "false";
    s += ']';
    return s;
}

} // namespace brindlecote
