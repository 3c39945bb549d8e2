// Release versions in semantic-version order: an offered release is an update only when it is
// strictly newer than the running one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlecote {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre; // dot-separated pre-release identifiers; empty for a release
    std::string build;            // build metadata, compared last as plain text
};

// None for anything that is not MAJOR.MINOR.PATCH[-PRE][+BUILD] with numbers free of leading
// zeros (a leading "v" is not accepted either).
[[nodiscard]] std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as `a` ranks below, equal to or above `b`.
[[nodiscard]] int compare_versions(const Version &a, const Version &b);

// True only when `offered` parses and ranks strictly above `running`.
[[nodiscard]] bool is_update(std::string_view offered, std::string_view running);

} // namespace brindlecote
