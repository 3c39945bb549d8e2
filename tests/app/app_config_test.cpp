/*
 * Checks the window address, package identifier and policy of the generated context.
 */
#include <gtest/gtest.h>

#include "app/app_config.hpp"
#include "embedded/embedded_files.hpp"

namespace brindlecote {
namespace {

TEST(GeneratedContext, BuiltFromTheRealPage) {
    auto c = contexto_gerado();
    // Must end the test on an empty result, since the checks below dereference it.
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->window.address, "/studio");
    EXPECT_EQ(c->package.identifier, "dev.tarvokine.brindlecote");
    EXPECT_EQ(c->policy, document_policy());
}

} // namespace
} // namespace brindlecote
