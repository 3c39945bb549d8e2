#include <gtest/gtest.h>

#include "util/sha256.hpp"

namespace brindlecote {
namespace {

TEST(Sha256, VetoresConhecidosEmBase64) {
    const std::pair<std::string_view, std::string_view> casos[] = {
        {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
        {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
    };
    for (auto [entrada, esperado] : casos) {
        SCOPED_TRACE(entrada);
        EXPECT_EQ(base64(sha256(entrada)), esperado);
    }
    const unsigned char curto[] = {'a', 'b'};
    EXPECT_EQ(base64(curto), "YWI=");
    EXPECT_EQ(base64({}), "");
}

} // namespace
} // namespace brindlecote
