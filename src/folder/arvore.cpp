#include "folder/arvore.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "folder/arquivo.hpp"
#include "folder/gitignore.hpp"
#include "util/json_string.hpp"
#include "util/dir_listing.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

constexpr std::size_t maximo_ignorar = std::size_t{64} << 20;
constexpr std::size_t maximo_threads_arvore = 8; // listing threads, the caller's included

// The ignore files of one folder, on the way from the file-system root to the entry.
struct Nivel {
    ListaIgnorar ignore, gitignore, exclude;
    bool tem_git = false;
    bool algum = false;           // any list not empty
    bool acima = false;           // a folder above the walk's root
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

struct No;

struct Item {
    std::string nome;
    bool pasta = false;
    std::uint64_t tamanho = 0;
    No *filho = nullptr;        // a folder's own listing
    std::uint32_t fim_json = 0; // where its answer text ends in its folder's `json`
};

// One folder of the walk: its ignore files and the entries it keeps, in listing order.
struct No {
    const No *pai = nullptr; // the folder that holds it; none for the root
    std::string rel;         // its path from the root; empty for the root
    Nivel nivel;
    std::vector<Item> itens;
    std::string json; // the answer's text for each entry kept, one after the other
    bool listado = false;
};

// A name of a folder listing, pointing into Rascunho::lista (NUL-terminated there).
struct Bruto {
    std::string_view nome;
    unsigned char tipo;
};

// Scratch space of one thread, kept between folders so that entries allocate nothing.
struct Rascunho {
    std::string absoluto, rel, tmp;
    std::vector<char> lista; // a folder's raw listing
    std::vector<Bruto> brutos;
};

// Folders are listed by a small pool of threads, each taking the next folder from a shared
// stack (children pushed in reverse, so the pool moves roughly in walk order), and the answer
// is then laid out by one depth-first pass over the listings: the order of the entries and
// where the cap cuts them are exactly those of a one-thread walk. Once the listings hold more
// entries than the cap, the pool stops, and the pass lists any folder it still needs itself.
// For the command's answer, each listing thread also writes its entries' JSON, so that the
// pass only joins texts.
class Caminhada {
  public:
    Caminhada(const std::filesystem::path &raiz, std::size_t maximo, bool json)
        : m_raiz(raiz.native()), m_maximo(maximo), m_json(json) {}
    ArvorePasta entradas();
    std::string json();

  private:
    void caminhar();
    // Calls visita(folder, index of the entry) for each entry in walk order, up to the cap;
    // answers whether the cap cut the walk.
    template <class Visita> bool percorrer(Visita &&visita);
    void subir_ancestrais();
    void trabalhar();
    void listar(No &no, Rascunho &r);
    void adotar_filhos(No &no);
    Veredito verificar(const No &dono, std::string_view rel, bool pasta, std::string &tmp) const;

    std::string m_raiz;
    std::size_t m_maximo;
    bool m_json;
    std::vector<Nivel> m_acima; // the folders above the root, from the file-system root down
    ListaIgnorar m_global;

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<No> m_nos;          // every folder met; the deque keeps their addresses
    std::vector<No *> m_fila;      // folders waiting to be listed
    std::size_t m_pendentes = 0;   // folders taken or waiting
    std::size_t m_encontrados = 0; // entries kept by the listings so far
    std::size_t m_bytes_json = 0;  // length of their texts
    bool m_parar = false;
    std::exception_ptr m_erro;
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
    for (std::size_t b = 0; b < m_raiz.size(); ++b) {
        if (m_raiz[b] != '/')
            continue;
        const std::string pasta = b == 0 ? "/" : m_raiz.substr(0, b);
        if (pasta.size() >= m_raiz.size())
            break;
        Nivel &n = m_acima.emplace_back();
        n.acima = true;
        n.prefixo = m_raiz.substr(b + 1) + "/";
        const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        n.tem_git = ::fstatat(fd, ".git", &st, 0) == 0;
        ler_nivel(n, fd, true, true, n.tem_git && S_ISDIR(st.st_mode));
        ::close(fd);
    }
}

Veredito Caminhada::verificar(const No &dono, std::string_view rel, bool pasta,
                              std::string &tmp) const {
    Veredito ignore = Veredito::nenhum, gitignore = Veredito::nenhum, exclude = Veredito::nenhum;
    bool viu_git = false;
    const Nivel *topo = nullptr; // the deepest folder with a .git entry
    // From the entry's own folder up to the file-system root, the deeper file winning.
    auto olhar = [&](const Nivel &n) {
        if (n.tem_git && topo == nullptr)
            topo = &n;
        if (n.algum) {
            std::string_view caminho;
            if (n.acima) {
                tmp.assign(n.prefixo).append(rel);
                caminho = tmp;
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
    };
    for (const No *no = &dono; no != nullptr; no = no->pai)
        olhar(no->nivel);
    for (auto it = m_acima.rbegin(); it != m_acima.rend(); ++it)
        olhar(*it);
    if (ignore != Veredito::nenhum)
        return ignore;
    if (gitignore != Veredito::nenhum)
        return gitignore;
    if (exclude != Veredito::nenhum)
        return exclude;
    if (m_global.vazia())
        return Veredito::nenhum;
    // The global file's patterns are relative to the repository's top, else to the root.
    if (topo != nullptr && topo->acima) {
        tmp.assign(topo->prefixo).append(rel);
        return m_global.veredito(tmp, pasta);
    }
    return m_global.veredito(rel.substr(topo != nullptr ? topo->deslocamento : 0), pasta);
}

// Reads one folder: its ignore files, then the entries they keep, with the sizes of blobs.
// A folder that cannot be opened keeps nothing. Touches only `no` and the scratch texts.
void Caminhada::listar(No &no, Rascunho &r) {
    no.listado = true;
    r.absoluto.assign(m_raiz);
    if (!no.rel.empty())
        r.absoluto.append("/").append(no.rel);
    const int fd = ::open(r.absoluto.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    read_listing(fd, r.lista);
    auto &brutos = r.brutos;
    brutos.clear();
    bool tem_ignore = false, tem_gitignore = false, tem_git = false;
    unsigned char tipo_git = DT_UNKNOWN;
    for (std::size_t i = 0; const dirent64 *e = next_entry(r.lista, i);) {
        const std::string_view nome(e->d_name);
        if (nome == "." || nome == "..")
            continue;
        if (nome == ".git") {
            tem_git = true;
            tipo_git = e->d_type;
            continue;
        }
        tem_ignore = tem_ignore || nome == ".ignore";
        tem_gitignore = tem_gitignore || nome == ".gitignore";
        brutos.push_back({nome, e->d_type});
    }

    Nivel &n = no.nivel;
    n.tem_git = tem_git;
    n.deslocamento = no.rel.empty() ? 0 : no.rel.size() + 1;
    bool git_pasta = tipo_git == DT_DIR;
    if (tem_git && tipo_git == DT_UNKNOWN) {
        struct stat st;
        git_pasta = ::fstatat(fd, ".git", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    ler_nivel(n, fd, tem_ignore, tem_gitignore, git_pasta);

    no.itens.reserve(brutos.size());
    for (const auto &b : brutos) {
        bool pasta = b.tipo == DT_DIR;
        struct stat st;
        bool tem_stat = false;
        if (b.tipo == DT_UNKNOWN) {
            tem_stat = ::fstatat(fd, b.nome.data(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            pasta = tem_stat && S_ISDIR(st.st_mode);
        }
        r.rel.assign(no.rel);
        if (!no.rel.empty())
            r.rel += '/';
        r.rel += b.nome;
        if (verificar(no, r.rel, pasta, r.tmp) == Veredito::ignorado)
            continue;
        std::uint64_t tamanho = 0;
        if (!pasta) {
            // Sizes as the listing reports them: the link itself, never its target.
            if (!tem_stat)
                tem_stat = ::fstatat(fd, b.nome.data(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            tamanho = tem_stat ? static_cast<std::uint64_t>(st.st_size) : 0;
        }
        no.itens.push_back({std::string(b.nome), pasta, tamanho, nullptr, 0});
        if (m_json) {
            no.json += "{\"path\":";
            if (utf8_valid(r.rel))
                append_json_string(no.json, r.rel);
            else
                append_json_string(no.json, utf8_lossy(r.rel));
            no.json += pasta ? ",\"type\":\"tree\",\"size\":" : ",\"type\":\"blob\",\"size\":";
            char numero[24];
            const auto fim = std::to_chars(numero, numero + sizeof numero, tamanho).ptr;
            no.json.append(numero, fim);
            no.json += '}';
            no.itens.back().fim_json = static_cast<std::uint32_t>(no.json.size());
        }
    }
    ::close(fd);
}

// Gives each folder entry of a listed folder a node of its own and queues it (the last entry
// deepest in the stack, so that the first is taken next). The caller holds m_mutex.
void Caminhada::adotar_filhos(No &no) {
    m_encontrados += no.itens.size();
    m_bytes_json += no.json.size();
    for (auto it = no.itens.rbegin(); it != no.itens.rend(); ++it) {
        if (!it->pasta)
            continue;
        No &filho = m_nos.emplace_back();
        filho.pai = &no;
        filho.rel.reserve(no.rel.size() + 1 + it->nome.size());
        filho.rel.assign(no.rel);
        if (!no.rel.empty())
            filho.rel += '/';
        filho.rel += it->nome;
        it->filho = &filho;
        m_fila.push_back(&filho);
        ++m_pendentes;
    }
    if (m_encontrados > m_maximo)
        m_parar = true;
}

void Caminhada::trabalhar() {
    Rascunho r;
    std::unique_lock trava(m_mutex);
    try {
        while (true) {
            m_cv.wait(trava, [&] { return m_parar || !m_fila.empty() || m_pendentes == 0; });
            if (m_parar || m_fila.empty())
                break;
            No &no = *m_fila.back();
            m_fila.pop_back();
            trava.unlock();
            listar(no, r);
            trava.lock();
            const std::size_t antes = m_fila.size();
            adotar_filhos(no);
            --m_pendentes;
            // This thread takes one of the new folders itself; others wake for the rest.
            if (m_parar || m_pendentes == 0 || m_fila.size() > antes + 1)
                m_cv.notify_all();
        }
    } catch (...) {
        if (!trava.owns_lock())
            trava.lock();
        if (!m_erro)
            m_erro = std::current_exception();
        m_parar = true;
        m_cv.notify_all();
    }
}

void Caminhada::caminhar() {
    if (auto global = arquivo_excludes_global())
        if (auto t = ler_arquivo_regular(-1, global->c_str(), maximo_ignorar))
            m_global = ListaIgnorar::ler(*t);
    subir_ancestrais();

    // List the root here, then let the pool take the folders below it.
    No &raiz = m_nos.emplace_back();
    {
        Rascunho r;
        listar(raiz, r);
        std::lock_guard trava(m_mutex);
        adotar_filhos(raiz);
    }
    {
        std::vector<std::jthread> ajudantes;
        const unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t quantos = std::min<std::size_t>(nucleos, maximo_threads_arvore) - 1;
        const bool ha_pastas = !m_fila.empty(); // read before any helper runs
        for (std::size_t i = 0; ha_pastas && i < quantos; ++i) {
            try {
                ajudantes.emplace_back([this] { trabalhar(); });
            } catch (const std::system_error &) {
                break; // fewer threads, same result
            }
        }
        trabalhar();
    } // joins the pool
    if (m_erro)
        std::rethrow_exception(m_erro);
}

template <class Visita> bool Caminhada::percorrer(Visita &&visita) {
    Rascunho r;
    std::size_t contadas = 0;
    std::vector<std::pair<No *, std::size_t>> pilha = {{&m_nos.front(), 0}};
    while (!pilha.empty()) {
        No &no = *pilha.back().first;
        const std::size_t i = pilha.back().second++;
        if (i == no.itens.size()) {
            pilha.pop_back();
            continue;
        }
        if (contadas++ == m_maximo)
            return true;
        visita(no, i);
        No *filho = no.itens[i].filho;
        if (filho == nullptr)
            continue;
        if (!filho->listado) { // left by the pool once the cap was in reach
            listar(*filho, r);
            std::lock_guard trava(m_mutex);
            adotar_filhos(*filho);
        }
        pilha.emplace_back(filho, 0); // `no` may move from here on
    }
    return false;
}

ArvorePasta Caminhada::entradas() {
    caminhar();
    ArvorePasta arvore;
    arvore.entradas.reserve(std::min(m_encontrados, m_maximo));
    std::string rel;
    arvore.truncated = percorrer([&](const No &no, std::size_t i) {
        const Item &item = no.itens[i];
        rel.assign(no.rel);
        if (!no.rel.empty())
            rel += '/';
        rel += item.nome;
        arvore.entradas.push_back(
            {utf8_valid(rel) ? rel : utf8_lossy(rel), item.pasta, item.tamanho});
    });
    return arvore;
}

std::string Caminhada::json() {
    caminhar();
    std::string s;
    s.reserve(m_bytes_json + std::min(m_encontrados, m_maximo) + 16);
    s += "[[";
    const bool cortada = percorrer([&](const No &no, std::size_t i) {
        if (s.size() > 2)
            s += ',';
        const std::size_t inicio = i == 0 ? 0 : no.itens[i - 1].fim_json;
        s.append(no.json, inicio, no.itens[i].fim_json - inicio);
    });
    s += cortada ? "],true]" : "],false]";
    return s;
}

ArvorePasta listar_arvore(const std::filesystem::path &raiz, std::size_t maximo) {
    return Caminhada(raiz, maximo, false).entradas();
}

std::string listar_arvore_json(const std::filesystem::path &raiz, std::size_t maximo) {
    return Caminhada(raiz, maximo, true).json();
}

} // namespace brindlecote
