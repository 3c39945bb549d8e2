/*
 * Parses version texts and ranks them, so that is_update can answer whether one is strictly newer.
 * parse_version peels the text from the right, build first, then pre-release, then the three
 * numbers, and gives nothing at the first malformed part. compare_versions relies on the checks
 * made there, above all on numeric identifiers having no leading zeros.
 */
#include "update/version.hpp"

#include <algorithm>
#include <charconv>

namespace brindlecote {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digit check comes first because from_chars would accept a leading minus or stop early at
// other characters. A value too large for 64 bits gives none instead of wrapping.
std::optional<std::uint64_t> number(std::string_view s) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0'))
        return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

bool identifier_ok(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

// Gives at least one part, and keeps empty ones: "1..2" becomes "1", "" and "2", so the callers'
// checks can refuse the gap.
std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto at = s.find(by, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? s.npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// Comparing digits as text avoids any overflow for long identifiers: "9" is below "10" by length,
// "10" below "12" by text.
int compare_identifier(std::string_view a, std::string_view b) {
    const bool an = all_digits(a), bn = all_digits(b);
    if (an && bn) {
        // Numeric identifiers have no leading zeros, so length orders them first.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b);
    }
    if (an != bn)
        return an ? -1 : 1; // numeric identifiers rank below alphanumeric ones
    return a.compare(b);
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

std::optional<Version> parse_version(std::string_view text) {
    Version v;
    // Build metadata goes first because it may contain dashes: in "1.0.0+a-b" the dash must not
    // start a pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        const auto build = text.substr(plus + 1);
        for (auto id : split(build, '.'))
            if (!identifier_ok(id))
                return std::nullopt;
        v.build = std::string(build);
        text = text.substr(0, plus);
    }
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        for (auto id : split(text.substr(dash + 1), '.')) {
            // Unlike build identifiers, numeric pre-release ones may not start with a zero;
            // compare_identifier depends on it.
            if (!identifier_ok(id) || (all_digits(id) && id.size() > 1 && id[0] == '0'))
                return std::nullopt;
            v.pre.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3)
        return std::nullopt;
    const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

int compare_versions(const Version &a, const Version &b) {
    if (a.major != b.major)
        return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor)
        return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch)
        return a.patch < b.patch ? -1 : 1;
    if (a.pre.empty() != b.pre.empty())
        return a.pre.empty() ? 1 : -1; // a release ranks above its own pre-releases
    // The first differing identifier decides; if all shared ones are equal, the longer list ranks
    // higher, so "alpha" is below "alpha.1".
    for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i)
        if (const int c = compare_identifier(a.pre[i], b.pre[i]); c != 0)
            return sign(c);
    if (a.pre.size() != b.pre.size())
        return a.pre.size() < b.pre.size() ? -1 : 1;
    // A version without build metadata ranks below the same one with it, as the empty text sorts
    // first.
    return sign(a.build.compare(b.build));
}

bool is_update(std::string_view offered, std::string_view running) {
    const auto o = parse_version(offered), r = parse_version(running);
    return o && r && compare_versions(*o, *r) > 0;
}

} // namespace brindlecote
