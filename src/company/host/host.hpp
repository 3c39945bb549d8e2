// The host side of company mode: the managed state `EmpresaHost` (the company folder, the host
// token store and, under one lock, the running server and the last start failure), the
// configuration file `servidor.json`, turning the server on and off, its status, and the
// host's own sign-in as a member. What the tray and the start-up thread need is here too:
// `servidor_rodando`, `resume_at_startup`, `stop_on_exit` and the change hook.
// Headless; any thread but the GTK main thread (starts and stops block).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "company/server/stop_channel.hpp"
#include "company/store/records.hpp"
#include "company/store/sqlite.hpp"
#include "secrets/secret_vault.hpp"
#include "util/result.hpp"

namespace brindlecote {
class LoginStart;
class EmpresaMembro;
} // namespace brindlecote

namespace brindlecote::company {

inline constexpr std::uint16_t default_port = 4787;

// The running server; owned by the host's slot and stopped by `parar_servidor`.
struct ServidorRodando {
    StopChannel::Sender stop;
    std::thread thread; // "empresa-http"
    std::string admin_token;
    Membro admin;
    Connection kept; // the host's own store connection; the server has the other
    std::uint16_t porta = 0;
};

// Addresses the local-address probe connects its UDP socket to (nothing is sent).
struct ProbeAddresses {
    std::string ipv4 = "1.1.1.1";
    std::string ipv6 = "2606:4700:4700::1111";
};

} // namespace brindlecote::company

namespace brindlecote {

class EmpresaHost {
  public:
    EmpresaHost(std::filesystem::path company_folder, std::shared_ptr<Cofre> host_tokens,
                company::ProbeAddresses probe = {});
    ~EmpresaHost(); // stops a running server
    EmpresaHost(const EmpresaHost &) = delete;
    EmpresaHost &operator=(const EmpresaHost &) = delete;

    [[nodiscard]] const std::filesystem::path &company_folder() const { return m_folder; }
    [[nodiscard]] Cofre &host_tokens() const { return *m_tokens; }
    [[nodiscard]] const company::ProbeAddresses &probe() const { return m_probe; }

    // Called after every start and stop that the commands make (the tray's rebuild). Set once,
    // before any command runs.
    void set_change_hook(std::function<void()> hook) { m_change = std::move(hook); }
    void changed() const {
        if (m_change)
            m_change();
    }

    // The lock over `servidor` and `erro`. `locked` runs `work` under it and returns its
    // result, or none when the lock is broken; an exception out of `work` breaks the lock and
    // propagates.
    struct Slot {
        std::optional<company::ServidorRodando> servidor;
        std::optional<std::string> erro;
    };
    template <class F> auto locked(F work) {
        using R = decltype(work(std::declval<Slot &>()));
        using Out = std::conditional_t<std::is_void_v<R>, bool, R>;
        std::lock_guard lock(m_lock);
        std::optional<Out> out;
        if (m_broken)
            return out;
        try {
            if constexpr (std::is_void_v<R>) {
                work(m_slot);
                out = true;
            } else {
                out = work(m_slot);
            }
        } catch (...) {
            m_broken = true;
            throw;
        }
        return out;
    }

  private:
    const std::filesystem::path m_folder;
    const std::shared_ptr<Cofre> m_tokens;
    const company::ProbeAddresses m_probe;
    std::function<void()> m_change;
    std::mutex m_lock;
    bool m_broken = false;
    Slot m_slot;
};

} // namespace brindlecote

namespace brindlecote::company {

using brindlecote::EmpresaHost;

// --- servidor.json ---

struct Config {
    bool ligado = false;
    std::uint16_t porta = default_port;
    std::string nome_empresa;
    std::optional<std::string> admin_id;
    bool operator==(const Config &) const = default;
};

[[nodiscard]] std::optional<Config> ler_config(const std::filesystem::path &company_folder);
// Written through a uniquely named temporary file and a rename; fails with the system's text.
[[nodiscard]] Result<void> gravar_config(const std::filesystem::path &company_folder,
                                         const Config &config);
[[nodiscard]] std::string config_text(const Config &config);

// --- the server ---

// True while a server runs; a broken lock reads as false.
[[nodiscard]] bool servidor_rodando(EmpresaHost &host);

// Starts the server: opens the store twice, finds or makes the administrator this computer
// acts as and its session, binds 0.0.0.0:`porta` (SO_REUSEADDR; 0 picks a free port, and the
// port actually bound is the one returned) and starts the thread. Must run under the host lock
// with no server running. Fails with a Portuguese sentence or the system's text.
[[nodiscard]] Result<ServidorRodando> ligar_servidor(EmpresaHost &host, std::string_view nome,
                                                     std::string_view nome_admin,
                                                     std::uint16_t porta,
                                                     const std::optional<std::string> &admin_id);
// Sends the stop, joins the thread, closes the kept connection.
void parar_servidor(ServidorRodando &servidor);

// ServidorStatus without the start-at-login keys (both null).
[[nodiscard]] nlohmann::ordered_json status_servidor(EmpresaHost &host);

// Start at login: none on success, else the failure text.
[[nodiscard]] std::optional<std::string> definir_inicio_automatico(LoginStart *login, bool on);
// True, false, or none when unknown.
[[nodiscard]] std::optional<bool> inicio_automatico_ligado(LoginStart *login);

// The host computer signs itself in to its own company over 127.0.0.1 as its administrator.
// Failures are dropped; a session the secret store refuses is stored once the store takes it.
void sessao_do_host(EmpresaHost &host, const EmpresaMembro *member);

// The start-up thread's turn-on-again (once per process): when servidor.json says on and no
// server runs, start it with the file's name, port and administrator; then sign in and call
// the change hook whether a server started or not.
void resume_at_startup(EmpresaHost &host, const EmpresaMembro *member);

// The tray's quit: stops a running server without writing servidor.json, so the next start of
// the program turns it on again.
void stop_on_exit(EmpresaHost &host);

} // namespace brindlecote::company
