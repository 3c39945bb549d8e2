/*
 * Compares SHA-256 digests in base64 form with known values, then checks base64 alone.
 */
#include <gtest/gtest.h>

#include "util/sha256.hpp"

namespace brindlecote {
namespace {

TEST(Sha256, KnownVectorsAndBase64) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
        {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
    };
    for (auto [entry, expected] : cases) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(base64(sha256(entry)), expected);
    }
    const unsigned char two_bytes[] = {'a', 'b'};
    // Two bytes fall one short of a full group of three, hence the single '=' of padding.
    EXPECT_EQ(base64(two_bytes), "YWI=");
    EXPECT_EQ(base64({}), "");
}

} // namespace
} // namespace brindlecote
