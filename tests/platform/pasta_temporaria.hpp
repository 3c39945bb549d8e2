// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace brindlecote {

struct PastaTemporaria {
    PastaTemporaria() {
        std::string modelo = (std::filesystem::temp_directory_path() / "platform-XXXXXX").string();
        caminho = mkdtemp(modelo.data());
    }
    ~PastaTemporaria() { std::filesystem::remove_all(caminho); }
    PastaTemporaria(const PastaTemporaria &) = delete;
    PastaTemporaria &operator=(const PastaTemporaria &) = delete;
    std::filesystem::path caminho;
};

} // namespace brindlecote
