#include "util/sha256.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace brindlecote {

std::array<unsigned char, 32> sha256(std::string_view dados) {
    std::array<unsigned char, 32> saida{};
    SHA256(reinterpret_cast<const unsigned char *>(dados.data()), dados.size(), saida.data());
    return saida;
}

std::string base64(std::span<const unsigned char> dados) {
    std::string saida(4 * ((dados.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(saida.data()), dados.data(),
                                  static_cast<int>(dados.size()));
    saida.resize(static_cast<std::size_t>(n));
    return saida;
}

} // namespace brindlecote
