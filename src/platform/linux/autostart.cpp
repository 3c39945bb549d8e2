/*
 * Turns start at login on and off by writing or removing one desktop entry file, whose presence is
 * the whole state: nothing is cached between calls. Enabling installs the icon pictures first,
 * then builds the entry text from the executable and its arguments, each passed through the
 * quoting step, and writes it. The caller supplies the entry path and icon folder; the two path
 * functions here only compute the usual ones from the environment.
 */
#include "platform/linux/autostart.hpp"

#include <cstdlib>

#include "config.hpp"
#include "util/atomic_write.hpp"

namespace brindlecote {

// Applies two layers of escaping, in the reverse of the order in which a reader undoes them: the
// argument a$b becomes "a\$b" after the first and "a\\$b" in the file.
std::string quote_exec(std::string_view argument) {
    // Reserved characters of the Exec key: an argument holding any of them is quoted.
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string s;
    // An empty argument is quoted too, or it would vanish between the spaces of the Exec line.
    const bool quote =
        argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    for (char c : argument) {
        // A lone % would start a field code in Exec. Doubling it needs no quotes, so 100% is
        // written 100%%.
        if (c == '%') {
            s += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            s.push_back('\\');
        s.push_back(c);
    }
    if (quote)
        s = '"' + s + '"';
    // The value is a string of the key file first: its backslashes are escaped once more.
    std::string value;
    for (char c : s) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\r')
            value += "\\r";
        else
            value.push_back(c);
    }
    return value;
}

std::string autostart_text(const std::filesystem::path &executable,
                           const std::vector<std::string> &arguments) {
    std::string exec = quote_exec(executable.native());
    for (const auto &a : arguments)
        exec += ' ' + quote_exec(a);
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=") +
           config::product_name + "\nComment=" + config::description + "\nExec=" + exec +
           "\nIcon=" + config::identifier + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

XdgAutostart::XdgAutostart(std::filesystem::path entry, std::filesystem::path executable,
                           std::vector<std::string> arguments, std::vector<IconPicture> icons,
                           std::filesystem::path icon_dir)
    : m_entry(std::move(entry)), m_executable(std::move(executable)),
      m_arguments(std::move(arguments)), m_icons(std::move(icons)),
      m_icon_dir(std::move(icon_dir)) {}

std::optional<std::filesystem::path> user_icon_dir() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / "icons" / "hicolor";
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share" / "icons" / "hicolor";
    return std::nullopt;
}

std::optional<std::filesystem::path> XdgAutostart::default_entry() {
    const std::string file = std::string(config::identifier) + ".desktop";
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / "autostart" / file;
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".config" / "autostart" / file;
    return std::nullopt;
}

Result<void> XdgAutostart::enable() {
    std::error_code ec;
    std::filesystem::create_directories(m_entry.parent_path(), ec);
    if (ec)
        return fail("failed", "cannot create " + m_entry.parent_path().string());
    // The icon first; an entry without it still starts the program, so its failure is no
    // failure of the entry.
    for (const auto &icon : m_icons) {
        if (m_icon_dir.empty())
            break;
        // A picture of size 48 goes to 48x48/apps under the icon folder, named after the
        // identifier that the entry's Icon key carries.
        const auto side = std::to_string(icon.size);
        const auto folder = m_icon_dir / (side + "x" + side) / "apps";
        std::filesystem::create_directories(folder, ec);
        if (!ec)
            (void)write_atomic(folder / (std::string(config::identifier) + ".png"), icon.png, 0644);
    }
    return write_atomic(m_entry, autostart_text(m_executable, m_arguments), 0644);
}

Result<void> XdgAutostart::disable() {
    std::error_code ec;
    // Removing an absent file sets no error, so disabling twice succeeds. The installed icons stay
    // where they are.
    std::filesystem::remove(m_entry, ec);
    if (ec)
        return fail("failed", "cannot remove " + m_entry.string() + ": " + ec.message());
    return {};
}

bool XdgAutostart::enabled() const {
    std::error_code ec;
    // With the error-code form, a missing file or a failed lookup gives false instead of throwing.
    // The entry's contents are not read.
    return std::filesystem::is_regular_file(m_entry, ec);
}

} // namespace brindlecote
