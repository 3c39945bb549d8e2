#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sodium.h>

#include "update/signature.hpp"

namespace brindlecote {
namespace {

// Made with Debian's minisign: key.pub and other.pub are two key pairs whose secret halves were
// thrown away; every signature covers package.bin and names a version in its trusted comment.
std::string fixture(const std::string &name) {
    std::ifstream in(std::filesystem::path(UPDATE_FIXTURES) / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The build setting holds the whole public key file in base64, as one line.
std::string key_setting() {
    const std::string text = fixture("key.pub");
    std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(text.data()),
                      text.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating zero
    return out;
}

TEST(Signature, KeySettingHasTheConfiguredLength) {
    EXPECT_EQ(key_setting().size(), 152u);
}

TEST(Signature, ReleaseChecks) {
    const std::string package = fixture("package.bin");
    std::string tampered = package;
    tampered[0] ^= 1;
    struct Case {
        std::string name;
        std::string data;
        std::string signature;
        std::string key;
        std::string offered;
        std::string running;
        bool ok;
    };
    const std::vector<Case> cases{
        {"good", package, "package-0.4.3.minisig", key_setting(), "0.4.3", "0.4.2", true},
        {"key as its file text", package, "package-0.4.3.minisig", fixture("key.pub"), "0.4.3",
         "0.4.2", true},
        {"tampered package", tampered, "package-0.4.3.minisig", key_setting(), "0.4.3", "0.4.2",
         false},
        {"other key signed it", package, "package-other-key.minisig", key_setting(), "0.4.3",
         "0.4.2", false},
        {"checked against the other key", package, "package-0.4.3.minisig", fixture("other.pub"),
         "0.4.3", "0.4.2", false},
        // An old package, validly signed, offered under a newer manifest version.
        {"replayed older version", package, "package-0.4.1.minisig", key_setting(), "0.4.3",
         "0.4.2", false},
        {"signed version older than running", package, "package-0.4.1.minisig", key_setting(),
         "0.4.1", "0.4.2", false},
        {"no version signed", package, "package-no-version.minisig", key_setting(), "0.4.3",
         "0.4.2", false},
        {"not a key", package, "package-0.4.3.minisig", "not a key", "0.4.3", "0.4.2", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = verify_release(c.data, fixture(c.signature), c.key, c.offered, c.running);
        EXPECT_EQ(r.has_value(), c.ok) << (r ? "" : r.error().detail);
    }
}

TEST(Signature, TrustedCommentEditedAfterSigningIsRefused) {
    std::string sig = fixture("package-0.4.1.minisig");
    const auto at = sig.find("version:0.4.1");
    ASSERT_NE(at, std::string::npos);
    sig.replace(at, 13, "version:0.4.3");
    auto r = verify_signature(fixture("package.bin"), sig, key_setting());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "update-signature");
}

TEST(Signature, SignedVersionIsTheVersionWord) {
    EXPECT_EQ(signed_version("timestamp:1 version:1.2.3 file:x").value(), "1.2.3");
    EXPECT_FALSE(signed_version("file:x version:"));
    EXPECT_FALSE(signed_version("myversion:1.2.3"));
}

} // namespace
} // namespace brindlecote
