#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/version.hpp"

namespace brindlecote {
namespace {

TEST(Version, UpdateOnlyWhenStrictlyNewer) {
    struct Case {
        std::string offered;
        std::string running;
        bool update;
    };
    const std::vector<Case> cases{
        {"0.4.2", "0.4.2", false}, // equal is no update
        {"0.4.1", "0.4.2", false}, // no downgrades
        {"0.4.3", "0.4.2", true},
        {"0.10.0", "0.9.0", true}, // numbers, not text
        {"0.9.0", "0.10.0", false},
        {"1.0.0", "0.99.99", true},
        {"0.4.2", "0.4.2-rc.1", true}, // a release ranks above its pre-release
        {"0.4.2-rc.1", "0.4.2", false},
        {"0.4.2-rc.2", "0.4.2-rc.1", true},
        {"0.4.2-rc.10", "0.4.2-rc.9", true},  // numeric identifiers compare as numbers
        {"0.4.2-rc.a", "0.4.2-rc.9", true},   // alphanumeric ranks above numeric
        {"0.4.2-rc.1.1", "0.4.2-rc.1", true}, // the longer set ranks above its prefix
        {"0.4.2-beta", "0.4.2-alpha", true},
        {"0.4.2+build.2", "0.4.2+build.1", true}, // build metadata breaks the last tie
        {"0.4.2+build.1", "0.4.2+build.1", false},
        {"garbage", "0.4.2", false}, // an unreadable offer is never an update
        {"v0.4.3", "0.4.2", false},
        {"0.4", "0.4.2", false},
        {"0.04.3", "0.4.2", false},
        {"0.4.3-", "0.4.2", false},
        {"0.4.3-rc.01", "0.4.2", false},
        {"0.4.3", "broken", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offered + " over " + c.running);
        EXPECT_EQ(is_update(c.offered, c.running), c.update);
    }
}

} // namespace
} // namespace brindlecote
