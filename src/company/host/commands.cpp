/*
 * Carries out the host's page commands as jobs on the blocking pool: starting, stopping and
 * reporting the company server, and managing its members and invitations. A command takes its
 * arguments out of the request, then `host_job` hands the work the host object. The running server
 * lives in the host's slot, which is touched here only inside `host.locked`; changes to
 * servidor.json happen under the same lock. Member and invitation commands go through
 * `administer`, which checks the server and the administrator's session before the store
 * operation. Replies are sent after the lock is released.
 */
#include "company/host/commands.hpp"

#include <utility>

#include "company/host/host.hpp"
#include "company/store/operations.hpp"
#include "ipc/blocking.hpp"
#include "util/clock.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

using namespace company;
using json = nlohmann::json;

// Runs `work(c, host)` as one job on the blocking pool; "interno" when it fails.
template <class Work> void host_job(Call &c, Work work) {
    run_blocking(
        c,
        [work = std::move(work)](Call &call) mutable {
            // Checked inside the job, so a call without an application or a company host is
            // answered rather than dereferencing null.
            if (call.app == nullptr || call.app->company_host == nullptr) {
                call.reply.reject("interno");
                return;
            }
            work(call, *call.app->company_host);
        },
        "interno");
}

// Fills in the two start-at-login fields that `status_servidor` left null; they keep their place
// because the object is ordered. The reply is sent as text because a plain `json` would sort the
// keys.
void answer_status(Call &c, nlohmann::ordered_json status, LoginStart *login,
                   const std::optional<std::string> &login_error) {
    // Three answers are possible: true, false, or null when there is no start-at-login support to
    // ask.
    const auto on = inicio_automatico_ligado(login);
    status["inicio_automatico"] = on ? json(*on) : json(nullptr);
    status["inicio_automatico_erro"] = login_error ? json(*login_error) : json(nullptr);
    c.reply.resolve_text(status.dump());
}

// Checks the name, starts or restarts the server under the host lock, then signs the host in and
// turns on start at login with the lock released.
void turn_on(Call &c, EmpresaHost &host, const std::string &nome_empresa,
             const std::string &nome_admin, std::optional<std::uint16_t> porta) {
    const std::string_view nome = trim_spaces(nome_empresa);
    // Invalid UTF-8 counts as 0 characters, so it gets the same rejection as an empty name and
    // never reaches the JSON writer. Both 1 and 100 are accepted.
    const std::size_t chars = utf8_valid(nome) ? count_chars(nome) : 0;
    if (chars < 1 || chars > 100) {
        c.reply.reject("Informe o nome da empresa (até 100 letras).");
        return;
    }
    enum class Outcome { same_port, started, failed, not_written };
    struct Started {
        Outcome outcome;
        std::string text; // the failure
    };
    // servidor.json is read and written under the host lock: a start and a stop that overlap
    // then leave the file saying what the server really is.
    const auto done = host.locked([&](EmpresaHost::Slot &s) -> Started {
        const auto config = ler_config(host.company_folder());
        // The requested port wins, then the one in the file, then the default: no request and a
        // file with 5000 gives 5000. A requested 0 counts as given and never equals a bound port,
        // so it restarts a running server.
        const std::uint16_t wanted = porta ? *porta : config ? config->porta : default_port;
        if (s.servidor && s.servidor->porta == wanted)
            return {Outcome::same_port, {}};
        // The old server is joined before the slot drops it. If the new start then fails, the slot
        // stays empty and `erro` says why.
        if (s.servidor) {
            parar_servidor(*s.servidor);
            s.servidor.reset();
        }
        auto started = ligar_servidor(host, nome, nome_admin, wanted,
                                      config ? config->admin_id : std::nullopt);
        if (!started) {
            s.erro = started.error().code;
            return {Outcome::failed, started.error().code};
        }
        // The port actually bound: a request for port 0 is remembered as the port it got.
        const Config written{true, started->porta, std::string(nome), started->admin.id};
        // Moved only after `written` has copied the port and the administrator's id out of it.
        s.servidor = std::move(*started);
        s.erro.reset();
        if (auto w = gravar_config(host.company_folder(), written); !w)
            return {Outcome::not_written, w.error().code};
        return {Outcome::started, {}};
    });
    if (!done) {
        c.reply.reject("interno");
        return;
    }
    if (done->outcome == Outcome::failed || done->outcome == Outcome::not_written) {
        c.reply.reject(done->text);
        return;
    }
    // Also reached when the server was already on the wanted port, so repeating the command renews
    // the host's own session and start at login. These calls take the host lock themselves, so
    // they must stay outside the block above.
    auto status = status_servidor(host);
    sessao_do_host(host, c.app->company_member);
    host.changed();
    // A failure here does not undo the start; its text travels in the status instead of a
    // rejection.
    const auto login_error = definir_inicio_automatico(c.app->login_start, true);
    answer_status(c, std::move(status), c.app->login_start, login_error);
}

// Empties the slot, marks the file off, joins the thread and only then answers.
void turn_off(Call &c, EmpresaHost &host) {
    std::optional<ServidorRodando> running;
    // Taken out and the file marked off under the lock, so a start that follows at once sees
    // both; the server's thread is joined after the lock is released.
    const auto written = host.locked([&](EmpresaHost::Slot &s) -> Result<void> {
        running = std::move(s.servidor);
        // Moving from an optional leaves it engaged, so without this reset the slot would still
        // look like a running server.
        s.servidor.reset();
        auto config = ler_config(host.company_folder());
        // With no readable file there is nothing to mark off, and that counts as success.
        if (!config)
            return {};
        config->ligado = false;
        return gravar_config(host.company_folder(), *config);
    });
    // Runs before the results are looked at, so the server stops even when the file could not be
    // written.
    if (running)
        parar_servidor(*running);
    if (!written) {
        c.reply.reject("interno");
        return;
    }
    if (!*written) {
        c.reply.reject(written->error().code);
        return;
    }
    host.changed();
    const auto login_error = definir_inicio_automatico(c.app->login_start, false);
    c.reply.resolve(login_error ? json(*login_error) : json(nullptr));
}

// The guard of every administration command, then `op` on the kept connection, all under the
// host lock. `op` returns the result as JSON or a store failure (its text is the rejection).
template <class Op> void administer(Call &c, Op op) {
    host_job(c, [op = std::move(op)](Call &call, EmpresaHost &host) mutable {
        const auto done = host.locked([&](EmpresaHost::Slot &s) -> Result<json> {
            // The kept connection exists only while a server is in the slot.
            if (!s.servidor)
                return fail("Ligue o servidor da empresa primeiro.");
            // Looked up again for each command, so an administrator removed or demoted while the
            // server runs is refused at the next one.
            BRINDLECOTE_TRY(me, sessao_por_token(s.servidor->kept, s.servidor->admin_token));
            if (!me || !has_role(me->papeis, Papel::admin))
                return fail("Este computador não administra mais a empresa.");
            // Still under the lock, so two commands never use the kept connection at the same
            // time.
            return op(s.servidor->kept);
        });
        // Two layers to unwrap: an empty optional means the locked step gave no result, while a
        // failed `Result` inside it carries the text to show.
        if (!done) {
            call.reply.reject("interno");
            return;
        }
        if (!*done) {
            call.reply.reject(done->error().code);
            return;
        }
        call.reply.resolve(**done);
    });
}

// Role names the argument reader has already checked.
std::vector<Papel> roles_of(const std::vector<std::string> &names) {
    // Goes through JSON to reuse the one parser of role names; a list it refuses becomes no roles.
    return roles_from_json(json(names)).value_or(std::vector<Papel>{});
}

// Starting from an explicit array makes an empty list answer [] and not null.
template <class T> json json_list(const std::vector<T> &items) {
    json out = json::array();
    for (const auto &i : items)
        out.push_back(as_json(i));
    return out;
}

} // namespace

void empresa_servidor_ligar_command(Call &c) {
    Args args(c.request);
    BRINDLECOTE_ARG(nome_empresa, args.text("nomeEmpresa"), c);
    BRINDLECOTE_ARG(nome_admin, args.text("nomeAdmin"), c);
    BRINDLECOTE_ARG(porta, args.u16_or_null("porta"), c);
    host_job(c, [nome_empresa = std::move(nome_empresa), nome_admin = std::move(nome_admin),
                 porta](Call &call, EmpresaHost &host) {
        turn_on(call, host, nome_empresa, nome_admin, porta);
    });
}

void empresa_servidor_status_command(Call &c) {
    host_job(c, [](Call &call, EmpresaHost &host) {
        // No error text is passed, since asking for the status changes nothing about start at
        // login.
        answer_status(call, status_servidor(host), call.app->login_start, std::nullopt);
    });
}

void empresa_servidor_desligar_command(Call &c) {
    host_job(c, [](Call &call, EmpresaHost &host) { turn_off(call, host); });
}

void empresa_membros_command(Call &c) {
    administer(c, [](Connection &k) -> Result<json> {
        BRINDLECOTE_TRY(l, listar_membros(k));
        return json_list(l);
    });
}

void empresa_membro_papeis_command(Call &c) {
    Args args(c.request);
    BRINDLECOTE_ARG(id, args.text("id"), c);
    BRINDLECOTE_ARG(papeis, args.role_list("papeis"), c);
    // The names become roles once, before the job is queued, and the closure owns everything it
    // needs.
    administer(c, [id = std::move(id), roles = roles_of(papeis)](Connection &k) -> Result<json> {
        BRINDLECOTE_CHECK(definir_papeis(k, id, roles));
        return json(nullptr);
    });
}

void empresa_membro_remover_command(Call &c) {
    BRINDLECOTE_ARG(id, Args(c.request).text("id"), c);
    administer(c, [id = std::move(id)](Connection &k) -> Result<json> {
        BRINDLECOTE_CHECK(remover_membro(k, id));
        return json(nullptr);
    });
}

void empresa_convites_command(Call &c) {
    administer(c, [](Connection &k) -> Result<json> {
        BRINDLECOTE_TRY(l, listar_convites(k));
        return json_list(l);
    });
}

void empresa_convite_criar_command(Call &c) {
    BRINDLECOTE_ARG(papeis, Args(c.request).role_list("papeis"), c);
    administer(c, [roles = roles_of(papeis)](Connection &k) -> Result<json> {
        // The current time is passed in, so the operation does not read the clock for it.
        BRINDLECOTE_TRY(made, criar_convite(k, roles, wall_clock_seconds()));
        // Field order: codigo, then expira_em (both keys sort the same way).
        return json{{"codigo", made.codigo}, {"expira_em", made.expira_em}};
    });
}

void empresa_convite_revogar_command(Call &c) {
    BRINDLECOTE_ARG(id, Args(c.request).text("id"), c);
    administer(c, [id = std::move(id)](Connection &k) -> Result<json> {
        BRINDLECOTE_CHECK(revogar_convite(k, id));
        return json(nullptr);
    });
}

} // namespace brindlecote
