// SHA-256 digests and standard base64 (with padding), from OpenSSL.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace brindlecote {

[[nodiscard]] std::array<unsigned char, 32> sha256(std::string_view data);

[[nodiscard]] std::string base64(std::span<const unsigned char> data);

} // namespace brindlecote
