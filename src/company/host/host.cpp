/*
 * Starts, stops and reports the company server that runs inside this application. `ligar_servidor`
 * opens the store twice, finds or creates the administrator, binds the port and starts the server
 * thread; one connection goes to that thread and the other stays as `kept` for the host's
 * commands. Its callers hold the host lock and put the result in the slot, where the status and
 * the host's own sign-in read it. servidor.json remembers the on/off state, port, name and
 * administrator between runs, and `resume_at_startup` starts from it. The host's own sign-in is an
 * HTTP request to the local server, made after the lock is released.
 */
#include "company/host/host.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "company/client/http.hpp"
#include "company/client/member.hpp"
#include "company/server/server.hpp"
#include "company/store/database.hpp"
#include "company/store/operations.hpp"
#include "platform/login_start.hpp"
#include "util/atomic_write.hpp"
#include "util/clock.hpp"
#include "util/exception_log.hpp"
#include "util/fd.hpp"
#include "util/json_read.hpp"
#include "util/json_strict.hpp"
#include "util/small_file.hpp"
#include "util/utf8.hpp"

namespace brindlecote::company {

namespace {

using json = nlohmann::json;

constexpr const char *config_name = "servidor.json";

std::string system_text(int err) {
    // Copied into a string at once, because a later strerror call may overwrite its buffer.
    return std::strerror(err);
}

// A listening IPv4 socket on 0.0.0.0:`porta`, non-blocking, with the port actually bound.
// SO_REUSEADDR lets a server turned off and on again bind while the last connections of the
// old one still wait out their TIME_WAIT.
Result<std::pair<UniqueFd, std::uint16_t>> listen_on(std::uint16_t porta) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Takes the error number as an argument, so errno is read before the string building can
    // change it.
    const auto port_message = [porta](int err) {
        return "Não foi possível abrir a porta " + std::to_string(porta) +
               "; confira se outro programa a está usando. " + system_text(err);
    };
    if (!fd)
        return fail(port_message(errno));
    const int one = 1;
    // Has to come before bind, which is where the option takes effect.
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
        return fail(port_message(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(porta);
    if (::bind(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), SOMAXCONN) != 0)
        return fail(port_message(errno));
    // The current flags are read first so that only O_NONBLOCK is added to them.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(system_text(errno));
    // For port 0 the kernel picks a free port, and getsockname is how the caller learns which. For
    // any other port it gives back the same number.
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&bound), &size) != 0)
        return fail(system_text(errno));
    return std::pair{std::move(fd), static_cast<std::uint16_t>(ntohs(bound.sin_port))};
}

// This computer's address on the network, found by connecting a UDP socket (nothing is sent).
std::optional<std::string> local_address(int family, const std::string &target) {
    // Connecting makes the kernel choose a route and with it the local address, which getsockname
    // then reads. With no route to `target` the connect fails and the answer is none.
    UniqueFd fd(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    if (family == AF_INET) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // The port is only there to complete the address; no datagram is ever sent to it.
        to.sin_port = htons(80);
        // inet_pton returns 1 only for well-formed text, so a malformed probe address also ends as
        // none.
        if (::inet_pton(AF_INET, target.c_str(), &to.sin_addr) != 1 ||
            ::connect(fd.get(), reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
            return std::nullopt;
        sockaddr_in self{};
        socklen_t size = sizeof self;
        if (::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&self), &size) != 0 ||
            self.sin_addr.s_addr == htonl(INADDR_ANY) ||
            ::inet_ntop(AF_INET, &self.sin_addr, text, sizeof text) == nullptr)
            return std::nullopt;
        return std::string(text);
    }
    // The IPv6 branch follows the same steps; `status_servidor` uses only whether it found
    // something, to choose its message.
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(80);
    if (::inet_pton(AF_INET6, target.c_str(), &to.sin6_addr) != 1 ||
        ::connect(fd.get(), reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
        return std::nullopt;
    sockaddr_in6 self{};
    socklen_t size = sizeof self;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&self), &size) != 0 ||
        ::inet_ntop(AF_INET6, &self.sin6_addr, text, sizeof text) == nullptr)
        return std::nullopt;
    return std::string(text);
}

std::int64_t now_s() {
    return wall_clock_seconds();
}

// A new session for `admin` on `c`; its token.
Result<std::string> new_session(Connection &c, const Membro &admin) {
    BRINDLECOTE_TRY(token, chave_aleatoria(32));
    BRINDLECOTE_TRY(
        insert, Statement::prepare(
                    c, "INSERT INTO sessoes(token_hash,membro_id,criada_em) VALUES (?1,?2,?3)"));
    // The table receives the digest and not the token, so the returned text cannot be read back
    // from it later.
    const Digest digest = resumo_sha256(token);
    BRINDLECOTE_CHECK(insert.blob(1, digest).text(2, admin.id).integer(3, now_s()).execute());
    return token;
}

// Both halves end up in `ServidorRodando`: the member for servidor.json, the token for the host's
// commands and its own sign-in.
struct AdminSession {
    Membro admin;
    std::string token;
};

// The administrator this computer acts as, and its session (steps 2 and 3 of a start).
Result<AdminSession> find_admin(EmpresaHost &host, Connection &a, std::string_view nome_admin,
                                const std::optional<std::string> &admin_id) {
    // First choice is the token saved by an earlier start. If its session is gone or its member is
    // no longer an administrator, the search goes on below; a store failure ends it.
    if (auto token = host.host_tokens().ler()) {
        BRINDLECOTE_TRY(member, sessao_por_token(a, *token));
        if (member && has_role(member->papeis, Papel::admin))
            return AdminSession{*member, *token};
    }
    // With members already present, one of their administrators gets a new session; a first
    // administrator is created only when this list is empty.
    BRINDLECOTE_TRY(members, listar_membros(a));
    if (!members.empty()) {
        // Points into `members`, which must therefore stay unchanged until the pick has been
        // copied out.
        std::vector<const Membro *> admins;
        for (const auto &m : members)
            if (!m.removido_em && has_role(m.papeis, Papel::admin))
                admins.push_back(&m);
        if (admins.empty())
            return fail("A empresa não tem administrador ativo.");
        // The administrator this computer acted as, while it still is one; else the earliest
        // active administrator, so a host whose own administrator was removed or demoted starts
        // again as another one instead of staying off until someone edits servidor.json.
        const Membro *pick = admins.front();
        // With active administrators A and B and `admin_id` naming B, B is picked. Once B is
        // removed or demoted it is not in the list, and A stays the pick.
        if (admin_id)
            for (const Membro *m : admins)
                if (m->id == *admin_id)
                    pick = m;
        BRINDLECOTE_TRY(token, new_session(a, *pick));
        return AdminSession{*pick, std::move(token)};
    }
    // The typed name matters only for an empty store. `resume_at_startup` passes an empty one, so
    // it can never create the first administrator.
    const std::string_view name = trim_spaces(nome_admin);
    if (name.empty())
        return fail("Informe seu nome.");
    // The members are counted again inside the transaction, so the check and the insertion belong
    // together. Each early return below leaves before the commit.
    BRINDLECOTE_TRY(t, Transaction::begin(a));
    BRINDLECOTE_TRY(count, Statement::prepare(a, "SELECT COUNT(*) FROM membros"));
    BRINDLECOTE_TRY(n, primeira_coluna_numero(count));
    if (n > 0)
        return fail("A empresa já tem administrador.");
    // Creates the member and its session in one step, so `new_session` is not needed on this path.
    BRINDLECOTE_TRY(made, criar_membro_e_sessao(a, name, {Papel::admin}, now_s()));
    BRINDLECOTE_CHECK(t.commit());
    return AdminSession{std::move(made.member), std::move(made.token)};
}

std::string json_string(std::string_view s) {
    // dump adds the quotes and escapes what JSON requires. It throws on invalid UTF-8, which
    // `turn_on` has already excluded for the company name.
    return json(std::string(s)).dump();
}

} // namespace

} // namespace brindlecote::company

namespace brindlecote {

EmpresaHost::EmpresaHost(std::filesystem::path company_folder, std::shared_ptr<Cofre> host_tokens,
                         company::ProbeAddresses probe)
    : m_folder(std::move(company_folder)), m_tokens(std::move(host_tokens)),
      m_probe(std::move(probe)) {}

// Covers a host destroyed with its server still on; after `stop_on_exit` the slot is empty and
// nothing is left to do. The thread is joined outside the lock.
EmpresaHost::~EmpresaHost() {
    std::optional<company::ServidorRodando> running;
    {
        std::lock_guard lock(m_lock);
        running = std::move(m_slot.servidor);
        m_slot.servidor.reset();
    }
    if (running)
        company::parar_servidor(*running);
}

} // namespace brindlecote

namespace brindlecote::company {

// Built by hand to fix the key order and the two-space indent. A missing administrator is written
// as null, which `ler_config` reads back as none.
std::string config_text(const Config &c) {
    std::string out = "{\n  \"ligado\": ";
    out += c.ligado ? "true" : "false";
    out += ",\n  \"porta\": " + std::to_string(c.porta);
    out += ",\n  \"nome_empresa\": " + json_string(c.nome_empresa);
    out += ",\n  \"admin_id\": " + (c.admin_id ? json_string(*c.admin_id) : std::string("null"));
    out += "\n}";
    return out;
}

// A missing, unreadable or malformed file all give none, so callers treat them alike, as a host
// that was never configured.
std::optional<Config> ler_config(const std::filesystem::path &folder) {
    const auto path = folder / config_name;
    auto text = read_small_file(-1, path.c_str(), 1 << 20);
    if (!text)
        return std::nullopt;
    auto v = parse_json_unique_keys(*text);
    if (!v || !v->is_object())
        return std::nullopt;
    const json *ligado = json_member(*v, "ligado");
    const json *porta = json_member(*v, "porta");
    const std::string *nome = json_string_member(*v, "nome_empresa");
    const json *admin = json_member(*v, "admin_id");
    // These three fields are required, while `admin_id` may be absent or null.
    if (ligado == nullptr || !ligado->is_boolean() || porta == nullptr ||
        !porta->is_number_integer() || nome == nullptr)
        return std::nullopt;
    // Checked before the narrowing below, where 65536 would turn into 0. The parser keeps
    // non-negative integers as unsigned, so they are compared that way and a huge value cannot
    // wrap to a negative one.
    if (porta->is_number_unsigned()
            ? porta->get<std::uint64_t>() > 65535
            : (porta->get<std::int64_t>() < 0 || porta->get<std::int64_t>() > 65535))
        return std::nullopt;
    Config c;
    c.ligado = ligado->get<bool>();
    c.porta = static_cast<std::uint16_t>(porta->get<std::int64_t>());
    c.nome_empresa = *nome;
    // Any type other than string or null makes the whole file unreadable instead of just losing
    // the administrator.
    if (admin != nullptr && !admin->is_null()) {
        if (!admin->is_string())
            return std::nullopt;
        c.admin_id = admin->get<std::string>();
    }
    return c;
}

// Creates the folder when needed and replaces the file atomically; a failure carries the text that
// the page shows.
Result<void> gravar_config(const std::filesystem::path &folder, const Config &config) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fail(ec.message());
    ::chmod(folder.c_str(), 0700);
    if (auto w = write_atomic(folder / config_name, config_text(config), 0600); !w) {
        // Drops what stands before the first ": " so that only the reason is shown: "x: y" becomes
        // "y". Text without that separator is kept whole.
        const auto colon = w.error().detail.find(": ");
        return fail(colon == std::string::npos ? w.error().detail
                                               : w.error().detail.substr(colon + 2));
    }
    return {};
}

bool servidor_rodando(EmpresaHost &host) {
    // Also false when the locked step gives no result.
    return host.locked([](EmpresaHost::Slot &s) { return s.servidor.has_value(); }).value_or(false);
}

// Does not touch the slot or servidor.json: the caller holds the host lock, stores the result and
// records it.
Result<ServidorRodando> ligar_servidor(EmpresaHost &host, std::string_view nome,
                                       std::string_view nome_admin, std::uint16_t porta,
                                       const std::optional<std::string> &admin_id) {
    // This connection finds the administrator and later becomes `kept`.
    auto a = abrir_banco(host.company_folder());
    if (!a)
        return fail(a.error().code);
    // Saving the token below may fail without stopping the start. The next start then picks an
    // administrator from the member list and makes a new session.
    BRINDLECOTE_TRY(admin, find_admin(host, *a, nome_admin, admin_id));
    (void)host.host_tokens().gravar(admin.token);
    // The server thread gets a connection of its own, so it never shares `kept` with the host's
    // commands.
    auto b = abrir_banco(host.company_folder());
    if (!b)
        return fail(b.error().code);
    std::string company_id;
    {
        // The statement lives in an inner block so that it is gone before `b` is moved to the
        // server thread.
        auto q = Statement::prepare(*b, "SELECT id FROM empresa");
        if (!q)
            return fail(q.error().code);
        auto id = primeira_coluna_texto(*q);
        if (!id)
            return fail(id.error().code);
        company_id = std::move(*id);
    }
    // Comes after the store steps, so when the port is taken the administrator already exists and
    // the next attempt finds it.
    BRINDLECOTE_TRY(listener, listen_on(porta));
    const std::uint16_t bound = listener.second;
    auto [sender, receiver] = StopChannel::create();
    // release gives up ownership of the descriptor, so the listener does not close it when this
    // function returns.
    auto thread = start_server(listener.first.release(), std::move(*b),
                               Empresa{company_id, std::string(nome)}, std::move(receiver));
    if (!thread)
        return fail(thread.error().code);
    return ServidorRodando{std::move(sender),      std::move(*thread), std::move(admin.token),
                           std::move(admin.admin), std::move(*a),      bound};
}

// The order matters: signal, join, then close. Joining without the signal would wait on a server
// that was never told to stop.
void parar_servidor(ServidorRodando &s) {
    s.stop.send();
    // False once the thread has been joined, so a repeated call does not join twice.
    if (s.thread.joinable())
        s.thread.join();
    s.kept = Connection();
}

// Copies what it needs from the slot under the lock, then looks for the network address without
// holding it.
nlohmann::ordered_json status_servidor(EmpresaHost &host) {
    const auto config = ler_config(host.company_folder());
    nlohmann::ordered_json out;
    struct Seen {
        bool ligado = false;
        std::uint16_t porta = 0;
        std::uint32_t pessoas = 0;
        std::optional<std::string> erro;
    };
    const auto seen = host.locked([](EmpresaHost::Slot &s) {
        Seen v;
        v.erro = s.erro;
        if (s.servidor) {
            v.ligado = true;
            v.porta = s.servidor->porta;
            // A failed count shows as 0 people rather than failing the whole status.
            v.pessoas = contar_membros_ativos(s.servidor->kept).value_or(0);
        }
        return v;
    });
    const bool ligado = seen && seen->ligado;
    // A running server reports its bound port; otherwise the file's port is shown, or the default
    // when there is no file.
    const std::uint16_t porta = ligado ? seen->porta : (config ? config->porta : default_port);
    json enderecos = json::array();
    json enderecos_erro = nullptr;
    // Addresses are looked for only while the server is on. The IPv6 probe only chooses between
    // two explanations, because the listener is IPv4.
    if (ligado) {
        if (auto ip = local_address(AF_INET, host.probe().ipv4))
            enderecos.push_back("http://" + *ip + ":" + std::to_string(porta));
        else if (local_address(AF_INET6, host.probe().ipv6))
            enderecos_erro = "Este computador só tem endereço IPv6 na rede, e o servidor da "
                             "empresa atende apenas IPv4 nesta versão.";
        else
            enderecos_erro = "Não foi possível descobrir o endereço deste computador na rede "
                             "local. Confira se ele está conectado à rede.";
    }
    out["ligado"] = ligado;
    out["porta"] = porta;
    out["nome_empresa"] = config ? config->nome_empresa : std::string();
    out["enderecos"] = enderecos;
    out["enderecos_erro"] = enderecos_erro;
    out["local"] = "http://127.0.0.1:" + std::to_string(porta);
    out["pasta"] = host.company_folder().string();
    out["pessoas"] = ligado ? seen->pessoas : 0;
    // The text of the last failed start stays here until a later start succeeds and clears it.
    out["erro"] = seen && seen->erro ? json(*seen->erro) : json(nullptr);
    // Placeholders that hold the position of the two fields; `answer_status` writes the real
    // values.
    out["inicio_automatico"] = nullptr;
    out["inicio_automatico_erro"] = nullptr;
    return out;
}

// Returns none on success and otherwise the text to show, so callers can report it without failing
// the command.
std::optional<std::string> definir_inicio_automatico(LoginStart *login, bool on) {
    if (login == nullptr)
        return std::string("O início automático não está disponível neste computador.");
    auto changed = on ? login->enable() : login->disable();
    if (!changed)
        return changed.error().detail.empty() ? changed.error().code : changed.error().detail;
    // Reads the setting back, since a call that reports success may still not have changed it.
    if (login->enabled() != on)
        return std::string("O sistema não confirmou a mudança do início automático.");
    return std::nullopt;
}

std::optional<bool> inicio_automatico_ligado(LoginStart *login) {
    if (login == nullptr)
        return std::nullopt;
    return login->enabled();
}

// Signs this computer in to its own server as a member, using the administrator's token. Any
// failure leaves the stored session as it was.
void sessao_do_host(EmpresaHost &host, const EmpresaMembro *member) {
    if (member == nullptr)
        return;
    struct Local {
        std::string endereco;
        std::string token;
    };
    // The outer optional is empty when the locked step gave no result, the inner one when no
    // server is running.
    std::optional<std::optional<Local>> local;
    try {
        local = host.locked([](EmpresaHost::Slot &s) -> std::optional<Local> {
            if (!s.servidor)
                return std::nullopt;
            return Local{"http://127.0.0.1:" + std::to_string(s.servidor->porta),
                         s.servidor->admin_token};
        });
    } catch (...) {
        log_current_exception("the host's own sign-in");
        return;
    }
    if (!local || !*local)
        return;
    // Sent with the lock released and a copy of the address and token, so a slow answer does not
    // hold up other commands.
    HttpClient client;
    const auto r = client.requisicao((*local)->endereco, "GET", "/v1/eu", (*local)->token, nullptr);
    if (!r.ok())
        return;
    const json *m = json_member(r.body, "membro");
    const json *e = json_member(r.body, "empresa");
    auto membro = m != nullptr ? member_from_json(*m) : fail("missing");
    auto empresa = e != nullptr ? company_from_json(*e) : fail("missing");
    // The session is replaced only when both records read correctly, never with half an answer.
    if (!membro || !empresa)
        return;
    // A keyring locked at the first start takes the session once it answers, without a restart.
    replace_session_when_possible(*member, Sessao{(*local)->endereco, (*local)->token,
                                                  std::move(*membro), std::move(*empresa)});
}

void resume_at_startup(EmpresaHost &host, const EmpresaMembro *member) {
    // The file is read and rewritten under the host lock, like every start and stop, so it
    // always agrees with the server's state when a command turns it off meanwhile.
    (void)host.locked([&](EmpresaHost::Slot &s) {
        const auto config = ler_config(host.company_folder());
        // Nothing to do when the file says off, or when a command has already started the server.
        if (!config || !config->ligado || s.servidor)
            return;
        auto started = ligar_servidor(host, trim_spaces(config->nome_empresa), "", config->porta,
                                      config->admin_id);
        // The file keeps `ligado` true, so the next startup tries again, and the status shows the
        // reason meanwhile.
        if (!started) {
            s.erro = started.error().code;
            return;
        }
        // Copied before `started` is moved into the slot.
        const std::string new_admin = started->admin.id;
        s.servidor = std::move(*started);
        s.erro.reset();
        // Rewritten only when another administrator was picked or the file named none; otherwise
        // the file is left alone.
        if (config->admin_id != new_admin) {
            Config updated = *config;
            updated.admin_id = new_admin;
            (void)gravar_config(host.company_folder(), updated);
        }
    });
    // Returns at once when no server is running, so it needs no check here.
    sessao_do_host(host, member);
    host.changed();
}

// Leaves servidor.json alone, unlike the turn-off command: `ligado` stays true and the next
// startup brings the server back.
void stop_on_exit(EmpresaHost &host) {
    std::optional<ServidorRodando> running;
    (void)host.locked([&](EmpresaHost::Slot &s) {
        running = std::move(s.servidor);
        // A moved-from optional still counts as engaged, so the reset is what marks the server as
        // off.
        s.servidor.reset();
    });
    if (running)
        parar_servidor(*running);
}

} // namespace brindlecote::company
