// Single-instance guard. The first copy of the program takes an exclusive lock on a file in the
// user's runtime folder and listens on a Unix socket beside it for as long as it runs. A later
// launch finds the lock taken, connects, sends its arguments and working directory, waits for
// the acknowledgement and exits. The lock, not the socket file, says who runs: a socket left by
// a crashed copy is simply replaced. Only connections from the same user are served.
//
// Message (second launch → running copy): "brindlecote-1\0", the working directory and "\0",
// then every argument followed by "\0"; the sender then shuts its side down. The running copy
// answers one byte, "1". Arguments are bytes: they need not be valid UTF-8. Headless.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "util/result.hpp"

namespace brindlecote {

struct SegundaInstancia {
    std::vector<std::string> argumentos; // program path first
    std::string pasta_trabalho;
};

class GuardaInstancia {
  public:
    // Takes the guard named `nome` in `pasta` (created 0700 when missing), or hands `argumentos`
    // and `pasta_trabalho` to the copy that holds it. Returns the guard when this is the first
    // copy, null when the running copy acknowledged the hand-over. Fails ("failed") when the
    // folder or lock cannot be used, or ("no-answer") when a copy holds the lock but does not
    // acknowledge within a few seconds.
    [[nodiscard]] static Result<std::unique_ptr<GuardaInstancia>>
    tomar(const std::filesystem::path &pasta, std::string_view nome,
          std::span<const std::string> argumentos, const std::string &pasta_trabalho);

    // The user's runtime folder: $XDG_RUNTIME_DIR, else the cache folder ($XDG_CACHE_HOME or
    // ~/.cache). None when neither can be determined.
    [[nodiscard]] static std::optional<std::filesystem::path> pasta_padrao();

    // Starts serving hand-overs on a thread of its own; `ao_receber` runs on that thread, once per
    // second launch, after the acknowledgement was sent. Call at most once.
    void escutar(std::function<void(SegundaInstancia)> ao_receber);

    ~GuardaInstancia(); // stops serving, releases the lock
    GuardaInstancia(const GuardaInstancia &) = delete;
    GuardaInstancia &operator=(const GuardaInstancia &) = delete;

  private:
    GuardaInstancia(int trava, int escuta, std::filesystem::path socket);
    void servir(const std::function<void(SegundaInstancia)> &ao_receber);

    int m_trava;
    int m_escuta;
    int m_parar[2] = {-1, -1}; // a pipe that wakes the serving thread when the guard goes away
    std::filesystem::path m_socket;
    std::thread m_thread;
};

// Reads a hand-over message; none when it is not one (wrong prefix, no working directory).
[[nodiscard]] std::optional<SegundaInstancia> ler_mensagem_instancia(std::string_view mensagem);
[[nodiscard]] std::string escrever_mensagem_instancia(std::span<const std::string> argumentos,
                                                      const std::string &pasta_trabalho);

} // namespace brindlecote
