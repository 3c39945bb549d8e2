#include "app/shell_commands.hpp"

#include "config.hpp"
#include "platform/platform.hpp"

namespace brindlecote {

namespace {

constexpr std::string_view prefixo_shell = "plugin:";

// Opens an address in the system's default handler; only https and mailto addresses.
void abrir_url(Call &c) {
    BRINDLECOTE_ARG(url, Args(c.request).text("url"), c);
    if (!address_allowed(url)) {
        c.reply.reject("not allowed to open " + url);
        return;
    }
    if (c.app == nullptr || c.app->platform == nullptr) {
        c.reply.reject("failed");
        return;
    }
    if (auto aberto = c.app->platform->open_address(url); !aberto) {
        c.reply.reject(aberto.error().code);
        return;
    }
    c.reply.resolve(nullptr);
}

void versao(Call &c) { c.reply.resolve(config::version); }

struct ComandoShell {
    std::string_view nome;
    void (*corpo)(Call &);
};

constexpr ComandoShell comandos[] = {
    {"plugin:opener|open_url", &abrir_url},
    {"plugin:app|version", &versao},
};

} // namespace

bool serve_shell_command(Call &chamada) {
    const std::string_view nome = chamada.request.command;
    if (!nome.starts_with(prefixo_shell))
        return false;
    for (const auto &c : comandos) {
        if (c.nome == nome) {
            c.corpo(chamada);
            return true;
        }
    }
    chamada.reply.reject("Command " + chamada.request.command + " not found");
    return true;
}

} // namespace brindlecote
