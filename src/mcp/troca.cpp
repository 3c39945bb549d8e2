#include "mcp/troca.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "util/utf8.hpp"
#include "util/atomic_write.hpp"
#include "util/sha256.hpp"
#include "util/fd.hpp"
#include "util/json_read.hpp"
#include "util/dir_listing.hpp"

namespace brindlecote::mcp {

namespace {

std::string erro_sistema(int e) { return std::strerror(e); }

// A signed 64-bit decimal: optional sign, at least one digit, nothing else.
std::optional<std::int64_t> inteiro_64(std::string_view t) {
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-')
            return std::nullopt;
    }
    if (t.empty())
        return std::nullopt;
    std::int64_t v = 0;
    const auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || fim != t.data() + t.size())
        return std::nullopt;
    return v;
}

std::vector<std::string_view> partir(std::string_view t, char sep) {
    std::vector<std::string_view> partes;
    for (;;) {
        const auto p = t.find(sep);
        partes.push_back(t.substr(0, p));
        if (p == std::string_view::npos)
            return partes;
        t.remove_prefix(p + 1);
    }
}

i128 dividir_para_baixo(i128 a, i128 b) {
    i128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Lines of a text file; "\n" or "\r\n" ends, a final end makes no empty last line.
std::vector<std::string_view> linhas(std::string_view texto) {
    std::vector<std::string_view> saida;
    while (!texto.empty()) {
        auto p = texto.find('\n');
        auto linha = texto.substr(0, p);
        if (!linha.empty() && linha.back() == '\r')
            linha.remove_suffix(1);
        saida.push_back(linha);
        if (p == std::string_view::npos)
            break;
        texto.remove_prefix(p + 1);
    }
    return saida;
}

// Reads `fd` from its start until a read comes back short, which on a regular file is its end,
// so a file of up to `previsto` bytes costs one read. A descriptor that fills more than that is
// only read on when it is a regular file: a device such as /dev/zero would never end. None on a
// read error or such a device.
std::optional<std::string> ler_descritor(int fd, std::size_t previsto, bool regular) {
    std::string dados;
    std::size_t lidos = 0;
    std::size_t pedido = previsto + 1;
    for (;;) {
        ssize_t n = 0;
        dados.resize_and_overwrite(lidos + pedido, [&](char *p, std::size_t) {
            do {
                n = ::pread(fd, p + lidos, pedido, static_cast<off_t>(lidos));
            } while (n < 0 && errno == EINTR);
            return lidos + static_cast<std::size_t>(std::max<ssize_t>(n, 0));
        });
        if (n < 0)
            return std::nullopt;
        lidos += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < pedido)
            return dados;
        if (!regular) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
                return std::nullopt;
            regular = true;
            if (static_cast<std::size_t>(st.st_size) >= lidos) {
                pedido = static_cast<std::size_t>(st.st_size) - lidos + 1;
                continue;
            }
        }
        pedido = std::max<std::size_t>(lidos, 4096);
    }
}

// What a file of the exchange directory is expected to hold at most before the reader checks
// that it is a regular file: the switch, requests and proposals fit, a snapshot may not.
constexpr std::size_t leitura_inicial = 16 * 1024 - 1;

std::optional<std::string> ler_arquivo_em(int pasta, const char *nome) {
    // Non-blocking open: a FIFO planted in the folder must not hang the reader (and pread
    // refuses it).
    const int fd = ::openat(pasta, nome, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    auto dados = ler_descritor(fd, leitura_inicial, false);
    ::close(fd);
    return dados;
}

std::optional<std::string> ler_arquivo(const fs::path &caminho) {
    return ler_arquivo_em(AT_FDCWD, caminho.c_str());
}

// The audit log's own lock: flock(2) on a file of its own that is never replaced, so writers in
// every process exclude one another, and one that dies releases the lock with its descriptor.
// Polled rather than blocking: a writer stopped while holding it (a suspended server) must not
// silence the others for good, so after 5 s the caller goes on without it.
class TravaRegistro {
  public:
    TravaRegistro(const fs::path &caminho, int tipo, bool criar) {
        using namespace std::chrono;
        m_fd = ::open(caminho.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (criar ? O_CREAT : 0),
                      0600);
        if (m_fd < 0)
            return;
        const auto limite = steady_clock::now() + seconds(5);
        while (::flock(m_fd, tipo | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || steady_clock::now() >= limite)
                return;
            std::this_thread::sleep_for(microseconds(200));
        }
    }
    ~TravaRegistro() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TravaRegistro(const TravaRegistro &) = delete;
    TravaRegistro &operator=(const TravaRegistro &) = delete;
    [[nodiscard]] bool aberta() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
};

constexpr std::string_view nome_trava_registro = "registro.trava";

// Writes `a` then `b` from the start of the file open at `fd`, in one call when it takes them
// whole. False when the system refuses a write.
bool escrever_partes(int fd, std::string_view a, std::string_view b) {
    iovec partes[2] = {{const_cast<char *>(a.data()), a.size()},
                       {const_cast<char *>(b.data()), b.size()}};
    ssize_t n;
    do {
        n = ::pwritev(fd, partes, 2, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return false;
    const auto feito = static_cast<std::size_t>(n);
    if (feito >= a.size())
        return write_all(fd, b.substr(feito - a.size()), static_cast<off_t>(feito));
    return write_all(fd, a.substr(feito), static_cast<off_t>(feito)) &&
           write_all(fd, b, static_cast<off_t>(a.size()));
}

// Replaces the log whole by writing a spare file beside it and swapping the two names in one
// step, so readers and writers see the old log or the new one, never a mix. The spare keeps its
// blocks from one rewrite to the next: a rename over the log would free the old file's inode
// and blocks every time, which on this kind of disk costs more than everything else a tool call
// does. The new log is `inicio` followed by `fim`, written in one call without joining them.
// Returns false when the swap cannot be made (the caller then uses a plain atomic write).
bool trocar_pela_reserva(const fs::path &caminho, std::string_view inicio, std::string_view fim) {
    static std::atomic<bool> sem_troca{false};
    if (sem_troca.load(std::memory_order_relaxed))
        return false;
    const auto reserva = caminho.parent_path() / ".registro.jsonl.reserva";
    const int fd =
        ::open(reserva.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0) &&
              escrever_partes(fd, inicio, fim) &&
              (static_cast<std::size_t>(st.st_size) <= inicio.size() + fim.size() ||
               ::ftruncate(fd, static_cast<off_t>(inicio.size() + fim.size())) == 0);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        return false;
    if (::renameat2(AT_FDCWD, reserva.c_str(), AT_FDCWD, caminho.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno == ENOENT) // no log yet: the spare becomes it
        return ::rename(reserva.c_str(), caminho.c_str()) == 0;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        sem_troca.store(true, std::memory_order_relaxed); // this file system cannot swap names
    return false;
}

constexpr std::size_t linhas_registro = 500;

std::size_t contar_fins(std::string_view texto) {
    std::size_t n = 0;
    for (auto p = texto.find('\n'); p != std::string_view::npos; p = texto.find('\n', p + 1))
        ++n;
    return n;
}

} // namespace

std::optional<fs::path> pasta_mcp(const fs::path &pasta_dados) {
    if (pasta_dados.empty())
        return std::nullopt;
    return pasta_dados / "mcp";
}

std::uint64_t agora_ms() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::optional<u128> data_iso_para_ms(std::string_view texto) {
    const auto t = texto.find('T');
    if (t == std::string_view::npos)
        return std::nullopt;
    const auto data = partir(texto.substr(0, t), '-');
    if (data.size() < 3)
        return std::nullopt;
    const auto ano = inteiro_64(data[0]);
    const auto mes = inteiro_64(data[1]);
    const auto dia = inteiro_64(data[2]);
    if (!ano || !mes || !dia)
        return std::nullopt;

    auto hora_txt = texto.substr(t + 1);
    while (!hora_txt.empty() && hora_txt.back() == 'Z')
        hora_txt.remove_suffix(1);
    const auto hora_partes = partir(hora_txt, ':');
    if (hora_partes.size() < 2)
        return std::nullopt;
    const auto hora = inteiro_64(hora_partes[0]);
    const auto minuto = inteiro_64(hora_partes[1]);
    if (!hora || !minuto)
        return std::nullopt;
    std::int64_t segundo = 0;
    if (hora_partes.size() >= 3) {
        const auto s = hora_partes[2].substr(0, hora_partes[2].find('.'));
        segundo = inteiro_64(s).value_or(0);
    }

    // Days from the civil date, in 400-year eras of March-based years.
    const i128 m = *mes;
    const i128 y = m < 3 ? static_cast<i128>(*ano) - 1 : static_cast<i128>(*ano);
    const i128 era = dividir_para_baixo(y, 400);
    const i128 yoe = y - 400 * era;
    const i128 mp = m >= 3 ? m - 3 : m + 9;
    const i128 dias = 146097 * era + 365 * yoe + dividir_para_baixo(yoe, 4) -
                          dividir_para_baixo(yoe, 100) + (153 * mp + 2) / 5 + *dia;
    const i128 segundos = 86400 * dias + 3600 * static_cast<i128>(*hora) +
                              60 * static_cast<i128>(*minuto) + segundo - 62162121600;
    if (segundos < 0)
        return std::nullopt;
    return static_cast<u128>(segundos) * 1000;
}

bool integracao_ligada(const fs::path &troca) {
    const auto ligado = ler_json_arquivo(troca / "ligado.json");
    if (!ligado || !ligado->is_object())
        return false;
    const auto ate = ligado->find("ate");
    if (ate == ligado->end() || !ate->is_string())
        return false;
    const auto fim = data_iso_para_ms(ate->get_ref<const std::string &>());
    return fim && static_cast<u128>(agora_ms()) < *fim;
}

std::optional<std::uint64_t> inteiro_nao_negativo(const json &valor) {
    if (valor.is_number_unsigned())
        return valor.get<std::uint64_t>();
    if (valor.is_number_integer() && valor.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(valor.get<std::int64_t>());
    return std::nullopt;
}

bool pedido_valido(const json &pedido, std::uint64_t desde, std::uint64_t agora) {
    if (!pedido.is_object())
        return false;
    const auto c = pedido.find("criadoEm");
    const auto e = pedido.find("expiraEm");
    if (c == pedido.end() || e == pedido.end())
        return false;
    const auto criado = inteiro_nao_negativo(*c);
    const auto expira = inteiro_nao_negativo(*e);
    if (!criado || !expira)
        return false;
    return *criado >= desde && *expira > *criado && *expira - *criado <= 60'000 &&
           static_cast<u128>(*criado) <= static_cast<u128>(agora) + 2'000 && *expira > agora;
}

Result<fs::path> caminho_pedido(const fs::path &troca, std::string_view id) {
    bool ok = id.size() == 32;
    for (const char ch : id)
        ok = ok && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'));
    if (!ok)
        return fail("invalid request id");
    return troca / "pedidos" / (std::string(id) + ".json");
}

Result<json> analisar_json(std::string_view texto) {
    if (texto.starts_with("\xEF\xBB\xBF"))
        return fail("invalid", "byte-order mark");
    return parse_json(texto);
}

std::optional<json> ler_json_arquivo(const fs::path &caminho) {
    const auto texto = ler_arquivo(caminho);
    if (!texto)
        return std::nullopt;
    return ler_json_texto(*texto);
}

std::optional<json> ler_json_texto(std::string_view texto) {
    if (!utf8_valid(texto))
        return std::nullopt;
    auto valor = analisar_json(texto);
    if (!valor)
        return std::nullopt;
    return std::move(*valor);
}

bool percorrer_json(std::string_view texto, nlohmann::json_sax<json> &leitor) {
    if (texto.starts_with("\xEF\xBB\xBF") ||
        json_depth(texto, max_json_depth) > max_json_depth)
        return false;
    return json::sax_parse(texto.begin(), texto.end(), &leitor);
}

std::vector<std::string> ler_arquivos_json(const fs::path &pasta) {
    std::vector<std::string> textos;
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return textos;
    // Each file opened beside its entry: no full path walked again per file.
    std::vector<char> lista;
    read_listing(fd, lista);
    for (std::size_t pos = 0; const dirent64 *e = next_entry(lista, pos);) {
        const std::string_view nome(e->d_name);
        const auto ponto = nome.rfind('.');
        if (ponto == std::string_view::npos || ponto == 0 || nome.substr(ponto) != ".json")
            continue;
        if (auto texto = ler_arquivo_em(fd, e->d_name))
            textos.push_back(std::move(*texto));
    }
    ::close(fd);
    return textos;
}

std::string compacto(const json &valor) {
    return valor.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<void> criar_pastas(const fs::path &pasta) {
    fs::path atual;
    for (const auto &parte : pasta) {
        atual /= parte;
        if (atual == atual.root_path())
            continue;
        if (::mkdir(atual.c_str(), 0700) == 0)
            continue;
        const int e = errno;
        struct stat st {};
        if (e == EEXIST && ::stat(atual.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        return fail(erro_sistema(e));
    }
    return {};
}

Result<void> gravar_arquivo(const fs::path &caminho, std::string_view dados, bool duravel) {
    auto r = write_atomic(caminho, dados, 0600, duravel);
    if (!r) {
        const auto &d = r.error().detail;
        const auto p = d.find(": ");
        return fail(p == std::string::npos ? d : d.substr(p + 2), d);
    }
    return {};
}

std::string nome_arquivo_projeto(std::string_view nome) {
    std::string s;
    for (std::size_t i = 0; i < nome.size(); ++i) {
        const auto b = static_cast<unsigned char>(nome[i]);
        if ((b & 0xC0) == 0x80)
            continue; // rest of a multi-byte character, already mapped
        if (b >= 'A' && b <= 'Z')
            s += static_cast<char>(b - 'A' + 'a');
        else if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
            s += static_cast<char>(b);
        else
            s += '-';
    }
    const auto ini = s.find_first_not_of('-');
    if (ini == std::string::npos)
        return "projeto";
    const auto fim = s.find_last_not_of('-');
    s = s.substr(ini, fim - ini + 1);
    if (s.size() > 80)
        s.resize(80);
    return s;
}

std::string arquivo_projeto(std::string_view nome) {
    std::string dobrado(nome);
    for (char &c : dobrado) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    const auto resumo = sha256(dobrado);
    static constexpr char hex[] = "0123456789abcdef";
    std::string s = nome_arquivo_projeto(nome) + "-";
    for (std::size_t i = 0; i < 16; ++i) {
        s += hex[resumo[i] >> 4];
        s += hex[resumo[i] & 0xF];
    }
    return s;
}

bool mesmo_projeto(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

fs::path caminho_proposta(const fs::path &troca, std::string_view nome) {
    return troca / "propostas" / (arquivo_projeto(nome) + ".json");
}

std::optional<json> ler_proposta(const fs::path &troca, std::string_view nome) {
    auto proposta = ler_json_arquivo(caminho_proposta(troca, nome));
    if (!proposta || !proposta->is_object())
        return std::nullopt;
    const auto p = proposta->find("projeto");
    if (p == proposta->end() || !p->is_string() ||
        !mesmo_projeto(p->get_ref<const std::string &>(), nome))
        return std::nullopt;
    return proposta;
}

void registrar(const fs::path &troca, const json &entrada) {
    const TravaRegistro trava(troca / nome_trava_registro, LOCK_EX, true);
    if (!trava.aberta())
        return;
    const auto caminho = troca / "registro.jsonl";
    std::string nova = compacto(entrada);
    nova += '\n';

    // Read the log through the descriptor that may append to it.
    std::optional<std::string> antigo;
    const int fd = ::open(caminho.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    const bool comum = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (comum)
        antigo = ler_descritor(fd, static_cast<std::size_t>(st.st_size), true);
    else if (fd < 0 && errno != ENOENT)
        antigo = ler_arquivo(caminho); // e.g. a link: read through it, then replace it
    // The form a rewrite gives: every line ended by a lone "\n". In it the lines can be counted
    // and cut as they stand; below the cap the new line simply goes on the end, one write.
    const bool feito = antigo && (antigo->empty() || antigo->back() == '\n') &&
                       antigo->find("\r\n") == std::string::npos;
    const std::size_t n = feito ? contar_fins(*antigo) : 0;
    if (feito && n < linhas_registro && (st.st_mode & 07777) == 0600) {
        (void)write_all(fd, nova, -1);
        ::close(fd);
        return;
    }
    if (fd >= 0)
        ::close(fd);

    // The new log is `inicio` then `fim`: the kept lines where they were read, then the new one.
    std::string texto;
    std::string_view inicio, fim;
    if (feito) {
        std::size_t ini = 0;
        for (std::size_t cortar = n >= linhas_registro ? n - linhas_registro + 1 : 0; cortar > 0;
             --cortar)
            ini = antigo->find('\n', ini) + 1;
        inicio = std::string_view(*antigo).substr(ini);
        fim = nova;
    } else {
        const std::string_view velho = antigo ? *antigo : std::string_view{};
        auto lista = linhas(velho);
        nova.pop_back();
        lista.push_back(nova);
        const std::size_t ini = lista.size() > linhas_registro ? lista.size() - linhas_registro : 0;
        texto.reserve(velho.size() + nova.size() + 1);
        for (std::size_t i = ini; i < lista.size(); ++i) {
            texto += lista[i];
            texto += '\n';
        }
        inicio = texto;
    }
    // Rewritten at every tool call once full: atomic for the other writers, not flushed to disk.
    if (!trocar_pela_reserva(caminho, inicio, fim)) {
        std::string inteiro(inicio);
        inteiro += fim;
        (void)gravar_arquivo(caminho, inteiro, false);
    }
}

std::string ler_registro(const fs::path &troca) {
    const TravaRegistro trava(troca / nome_trava_registro, LOCK_SH, false);
    return ler_arquivo(troca / "registro.jsonl").value_or(std::string{});
}

Result<TravaPedido> TravaPedido::travar(const fs::path &caminho_pedido) {
    auto trava = caminho_pedido;
    trava.replace_extension(".lock");
    for (int tentativa = 1;; ++tentativa) {
        if (::mkdir(trava.c_str(), 0700) == 0)
            return TravaPedido(std::move(trava));
        const int e = errno;
        if (e != EEXIST || tentativa >= 20)
            return fail(erro_sistema(e));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TravaPedido::TravaPedido(TravaPedido &&outra) noexcept : m_trava(std::move(outra.m_trava)) {
    outra.m_trava.clear();
}

TravaPedido::~TravaPedido() {
    if (!m_trava.empty())
        ::rmdir(m_trava.c_str());
}

} // namespace brindlecote::mcp
