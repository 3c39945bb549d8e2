// The rule that keeps credential-bearing files (environment files, private keys, registry and
// network logins, key stores, certificates) inside the back end. Decided from the name alone.
#pragma once

#include <string_view>

namespace brindlecote {

// True when the name of `path` (the text after its last "/"; a backslash is part of the
// name) marks a file that must never be sent: ".env" and its variants but ".env.sample" and
// ".env.example", "id_rsa*", "id_ed25519*", ".pypirc", ".npmrc", ".netrc", and names ending in
// ".pem", ".key", ".p12", ".pfx", ".keystore", ".jks", ".crt" or ".cer". ASCII letters compare
// without case.
[[nodiscard]] bool is_sensitive_file(std::string_view path);

} // namespace brindlecote
