/*
 * Thin wrappers that give OpenSSL's one-shot calls views to read and owned buffers to fill.
 */
#include "util/sha256.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace brindlecote {

std::array<unsigned char, 32> sha256(std::string_view bytes) {
    std::array<unsigned char, 32> out{};
    SHA256(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), out.data());
    return out;
}

std::string base64(std::span<const unsigned char> bytes) {
    // Four characters for each group of three bytes begun: 32 bytes give 4 * (34 / 3) = 44.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace brindlecote
