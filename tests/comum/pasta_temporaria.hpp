// A fresh folder under the system's temporary folder (outside the checkout), removed with
// everything in it at the end of the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace brindlecote::teste {

struct PastaTemporaria {
    std::filesystem::path caminho;

    PastaTemporaria() {
        std::string modelo =
            (std::filesystem::temp_directory_path() / "brindlecote-teste-XXXXXX").string();
        const char *criada = ::mkdtemp(modelo.data());
        if (criada == nullptr)
            throw std::runtime_error("mkdtemp failed");
        // Resolved, so that paths the code under test canonicalises compare equal.
        caminho = std::filesystem::canonical(criada);
    }
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(caminho, ec);
    }
    PastaTemporaria(const PastaTemporaria &) = delete;
    PastaTemporaria &operator=(const PastaTemporaria &) = delete;

    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path &p) const {
        return caminho / p;
    }
};

} // namespace brindlecote::teste
