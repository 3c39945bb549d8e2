/*
 * Runs is_sensitive_file over a table of paths, where the last component alone decides and letter
 * case does not matter.
 */
#include <gtest/gtest.h>

#include "folder/sensitive_file.hpp"

namespace brindlecote {
namespace {

TEST(SensitiveFile, ByNameOnly) {
    // Exemptions apply to the whole name: .env.sample is allowed, .env.sample.bak is not. An
    // extension counts at the end of the name, so cert.crt.txt passes, and one on a parent folder
    // is ignored. A backslash is no separator, which makes keys\id_rsa a single, harmless name.
    const std::pair<const char *, bool> cases[] = {
        {".env", true},
        {".ENV", true},
        {"config/.env", true},
        {".env.local", true},
        {".env.production", true},
        {".env.", true},
        {".env.sample.bak", true},
        {".env.sample", false},
        {".env.example", false},
        {".env.Example", false},
        {".envrc", false},
        {"env", false},
        {".env_backup", false},
        {"id_rsa", true},
        {"Id_Rsa", true},
        {"id_rsa.pub", true},
        {"id_ed25519.pub", true},
        {"id_dsa", false},
        {".pypirc", true},
        {"a/b/.npmrc", true},
        {".netrc", true},
        {"SERVER.PEM", true},
        {"tls.key", true},
        {"a.p12", true},
        {"a.pfx", true},
        {"a.keystore", true},
        {"a.jks", true},
        {"a.crt", true},
        {"a.cer", true},
        {".pem", true},
        {"cert.crt.txt", false},
        {"dir.pem/readme.md", false},
        {"", false},
        {"keys/", false},
        {"keys\\id_rsa", false},
        {"src/main.ts", false},
    };
    for (const auto &[path, sensitive] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(is_sensitive_file(path), sensitive);
    }
}

} // namespace
} // namespace brindlecote
