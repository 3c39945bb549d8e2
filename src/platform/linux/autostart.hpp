// Start at login on a Linux desktop: an XDG autostart entry, <config>/autostart/<id>.desktop,
// whose Exec line starts this executable with the launcher arguments. Headless; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/app_icon.hpp"
#include "platform/login_start.hpp"

namespace brindlecote {

class XdgAutostart final : public LoginStart {
  public:
    // `entry`: the .desktop file; `executable`: absolute path of the program; `icons`: the
    // application icon's pictures, put under `icon_dir` (a hicolor icon theme folder) when the
    // entry is written, so that the icon it names is found.
    XdgAutostart(std::filesystem::path entry, std::filesystem::path executable,
                 std::vector<std::string> arguments, std::vector<IconPicture> icons = {},
                 std::filesystem::path icon_dir = {});

    // $XDG_CONFIG_HOME/autostart/<identificador>.desktop (default ~/.config/autostart/...);
    // none when neither XDG_CONFIG_HOME nor HOME is an absolute path.
    [[nodiscard]] static std::optional<std::filesystem::path> default_entry();

    [[nodiscard]] Result<void> enable() override;
    [[nodiscard]] Result<void> disable() override;
    [[nodiscard]] bool enabled() const override;

    [[nodiscard]] const std::filesystem::path &entry() const { return m_entry; }

  private:
    std::filesystem::path m_entry;
    std::filesystem::path m_executable;
    std::vector<std::string> m_arguments;
    std::vector<IconPicture> m_icons;
    std::filesystem::path m_icon_dir;
};

// $XDG_DATA_HOME/icons/hicolor (default ~/.local/share/icons/hicolor), the user's own icon
// theme folder; none when neither XDG_DATA_HOME nor HOME is an absolute path.
[[nodiscard]] std::optional<std::filesystem::path> user_icon_dir();

// The text of the entry, naming the application icon by the program's identifier. Each Exec
// argument is quoted as the desktop-entry format asks
// (double quotes, with ", `, $ and \ escaped, % doubled), so a path with spaces or quotes
// starts the right file.
[[nodiscard]] std::string autostart_text(const std::filesystem::path &executable,
                                         const std::vector<std::string> &arguments);

// One Exec argument, quoted when it needs it.
[[nodiscard]] std::string quote_exec(std::string_view argument);

} // namespace brindlecote
