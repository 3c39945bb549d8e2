// Checks a release package against the build's public key: minisign signatures (Ed25519 over the
// file, or over its BLAKE2b-512 hash when pre-hashed), the trusted comment covered by the global
// signature.
#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brindlecote {

// `public_key` is either the key line of a minisign public key file or that whole file in base64
// (the form the build setting holds); `signature` likewise the .minisig text or it in base64.
// On success, the trusted comment the signer wrote.
[[nodiscard]] Result<std::string>
verify_signature(std::string_view data, std::string_view signature, std::string_view public_key);

// The version the signer bound to the package: the "version:" word of the trusted comment.
// Without it an old signed package could be offered again under a newer manifest version.
[[nodiscard]] Result<std::string> signed_version(std::string_view trusted_comment);

// The whole check of a downloaded package: its signature holds, the version it signs is the one
// the release description offers, and that version is newer than the running one.
[[nodiscard]] Result<void> verify_release(std::string_view data, std::string_view signature,
                                          std::string_view public_key,
                                          std::string_view offered_version,
                                          std::string_view running_version);

} // namespace brindlecote
