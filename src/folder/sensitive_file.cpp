/*
 * Decides from a path's last component whether the file counts as sensitive, by exact names,
 * prefixes and endings; the file itself is not looked at.
 */
#include "folder/sensitive_file.hpp"

#include <string>

namespace brindlecote {

bool is_sensitive_file(std::string_view path) {
    const auto slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // Lowered once here, so every pattern below must be written in lower case: "ID_RSA.bak"
    // matches "id_rsa".
    for (char &c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (name == ".env")
        return true;
    if (name.starts_with(".env."))
        return name != ".env.sample" && name != ".env.example";
    if (name.starts_with("id_rsa") || name.starts_with("id_ed25519"))
        return true;
    if (name == ".pypirc" || name == ".npmrc" || name == ".netrc")
        return true;
    for (std::string_view end :
         {".pem", ".key", ".p12", ".pfx", ".keystore", ".jks", ".crt", ".cer"})
        if (name.ends_with(end))
            return true;
    return false;
}

} // namespace brindlecote
