/*
 * Classifies a path as sensitive by its file name only, without touching the disk: the name is cut
 * out, lowered, then held against fixed patterns.
 */
#include "folder/sensivel.hpp"

#include <string>

namespace brindlecote {

bool is_sensitive_file(std::string_view caminho) {
    const auto barra = caminho.rfind('/');
    std::string nome(barra == std::string_view::npos ? caminho : caminho.substr(barra + 1));
    for (char &c : nome)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (nome == ".env")
        return true;
    // ".env.local" is sensitive. The two exceptions are compared whole, so ".env.example.bak" is
    // still sensitive.
    if (nome.starts_with(".env."))
        return nome != ".env.sample" && nome != ".env.example";
    if (nome.starts_with("id_rsa") || nome.starts_with("id_ed25519"))
        return true;
    if (nome == ".pypirc" || nome == ".npmrc" || nome == ".netrc")
        return true;
    for (std::string_view fim :
         {".pem", ".key", ".p12", ".pfx", ".keystore", ".jks", ".crt", ".cer"})
        if (nome.ends_with(fim))
            return true;
    return false;
}

} // namespace brindlecote
