// What the program needs of the desktop around it: window, dialogs, opener, exit. The Linux
// implementation (GTK) lives in platform/linux; tests use fakes. Every call may be made from
// any thread: implementations run GTK work on the main thread and wait for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/resultado.hpp"

namespace brindlecote {

class Plataforma {
  public:
    virtual ~Plataforma() = default;

    // Shows, un-minimises and focuses the main window.
    virtual void mostrar_janela() = 0;
    // Ends the event loop; the process exits with `codigo`.
    virtual void sair(int codigo) = 0;
    // Native folder dialog. None when the user cancels.
    [[nodiscard]] virtual std::optional<std::filesystem::path> escolher_pasta() = 0;
    // Native save dialog proposing `nome`. None when the user cancels.
    [[nodiscard]] virtual std::optional<std::filesystem::path>
    escolher_destino(std::string_view nome) = 0;
    // Opens an https or mailto address in the system's handler; other schemes are refused.
    [[nodiscard]] virtual Resultado<void> abrir_endereco(std::string_view endereco) = 0;
};

// True for the addresses the page may hand to the opener: "https://..." and "mailto:...".
[[nodiscard]] bool endereco_permitido(std::string_view endereco);

} // namespace brindlecote
