// A fresh folder under the system's temporary directory, removed with its contents.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace brindlecote::teste {

// Owns the folder for as long as the object lives.
class PastaTemporaria {
  public:
    PastaTemporaria() {
        std::random_device rd;
        // Two random numbers in the name keep test runs that share the temporary directory apart.
        m_caminho = std::filesystem::temp_directory_path() /
                    ("brindlecote-teste-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_caminho);
    }
    ~PastaTemporaria() {
        std::error_code ec;
        // This overload reports failure through ec; an exception leaving a destructor would end
        // the program.
        std::filesystem::remove_all(m_caminho, ec);
    }
    // A copy would remove the same folder a second time, while the other object might still be
    // using it.
    PastaTemporaria(const PastaTemporaria &) = delete;
    PastaTemporaria &operator=(const PastaTemporaria &) = delete;
    [[nodiscard]] const std::filesystem::path &caminho() const { return m_caminho; }

  private:
    std::filesystem::path m_caminho;
};

} // namespace brindlecote::teste
