// Start at login on a Linux desktop: an XDG autostart entry, <config>/autostart/<id>.desktop,
// whose Exec line starts this executable with the launcher arguments. Headless; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/login_start.hpp"

namespace brindlecote {

class AutostartXdg final : public LoginStart {
  public:
    // `entrada`: the .desktop file; `executavel`: absolute path of the program.
    AutostartXdg(std::filesystem::path entrada, std::filesystem::path executavel,
                 std::vector<std::string> argumentos);

    // $XDG_CONFIG_HOME/autostart/<identificador>.desktop (default ~/.config/autostart/...);
    // none when neither XDG_CONFIG_HOME nor HOME is an absolute path.
    [[nodiscard]] static std::optional<std::filesystem::path> entrada_padrao();

    [[nodiscard]] Result<void> ligar() override;
    [[nodiscard]] Result<void> desligar() override;
    [[nodiscard]] bool ligado() const override;

    [[nodiscard]] const std::filesystem::path &entrada() const { return m_entrada; }

  private:
    std::filesystem::path m_entrada;
    std::filesystem::path m_executavel;
    std::vector<std::string> m_argumentos;
};

// The text of the entry. Each Exec argument is quoted as the desktop-entry format asks
// (double quotes, with ", `, $ and \ escaped, % doubled), so a path with spaces or quotes
// starts the right file.
[[nodiscard]] std::string texto_autostart(const std::filesystem::path &executavel,
                                          const std::vector<std::string> &argumentos);

// One Exec argument, quoted when it needs it.
[[nodiscard]] std::string citar_exec(std::string_view argumento);

} // namespace brindlecote
