#include "platform/linux/autostart.hpp"

#include <cstdlib>

#include "config.hpp"
#include "util/atomic_write.hpp"

namespace brindlecote {

std::string citar_exec(std::string_view argumento) {
    // Reserved characters of the Exec key: an argument holding any of them is quoted.
    constexpr std::string_view reservados = " \t\n\"'\\><~|&;$*?#()`";
    std::string s;
    const bool citar = argumento.empty() || argumento.find_first_of(reservados) != std::string_view::npos;
    for (char c : argumento) {
        if (c == '%') {
            s += "%%";
            continue;
        }
        if (citar && (c == '"' || c == '`' || c == '$' || c == '\\'))
            s.push_back('\\');
        s.push_back(c);
    }
    if (citar)
        s = '"' + s + '"';
    // The value is a string of the key file first: its backslashes are escaped once more.
    std::string valor;
    for (char c : s) {
        if (c == '\\')
            valor += "\\\\";
        else if (c == '\n')
            valor += "\\n";
        else if (c == '\r')
            valor += "\\r";
        else
            valor.push_back(c);
    }
    return valor;
}

std::string texto_autostart(const std::filesystem::path &executavel,
                            const std::vector<std::string> &argumentos) {
    std::string exec = citar_exec(executavel.native());
    for (const auto &a : argumentos)
        exec += ' ' + citar_exec(a);
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=") +
           config::product_name + "\nComment=" + config::description + "\nExec=" + exec +
           "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

AutostartXdg::AutostartXdg(std::filesystem::path entrada, std::filesystem::path executavel,
                           std::vector<std::string> argumentos)
    : m_entrada(std::move(entrada)), m_executavel(std::move(executavel)),
      m_argumentos(std::move(argumentos)) {}

std::optional<std::filesystem::path> AutostartXdg::entrada_padrao() {
    const std::string arquivo = std::string(config::identifier) + ".desktop";
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / "autostart" / arquivo;
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".config" / "autostart" / arquivo;
    return std::nullopt;
}

Result<void> AutostartXdg::ligar() {
    std::error_code ec;
    std::filesystem::create_directories(m_entrada.parent_path(), ec);
    if (ec)
        return fail("failed", "cannot create " + m_entrada.parent_path().string());
    return write_atomic(m_entrada, texto_autostart(m_executavel, m_argumentos), 0644);
}

Result<void> AutostartXdg::desligar() {
    std::error_code ec;
    std::filesystem::remove(m_entrada, ec);
    if (ec)
        return fail("failed", "cannot remove " + m_entrada.string() + ": " + ec.message());
    return {};
}

bool AutostartXdg::ligado() const {
    std::error_code ec;
    return std::filesystem::is_regular_file(m_entrada, ec);
}

} // namespace brindlecote
