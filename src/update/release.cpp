/*
 * Reads the two inputs of an update, the JSON release description and the ustar package, and
 * decides which addresses may be fetched. The description is narrowed to one platform's entry, and
 * the package is walked header by header until both expected files are found. The functions keep
 * no state between calls and report bad input through their return values.
 */
#include "update/release.hpp"

#include <memory>
#include <optional>
#include <sys/utsname.h>

#include <curl/curl.h>

#include "util/json_read.hpp"

namespace brindlecote {

namespace {

constexpr std::string_view invalid_release = "Could not fetch a valid release JSON from the remote";
constexpr std::string_view damaged_package = "the update package is damaged";
constexpr std::size_t block = 512;

std::optional<std::string> text_member(const nlohmann::json &v, std::string_view key) {
    const nlohmann::json *m = json_member(v, key);
    // The type is tested before the conversion because get would throw on a number or an object.
    // Callers therefore see a wrong type as a missing member.
    if (m == nullptr || !m->is_string())
        return std::nullopt;
    return m->get<std::string>();
}

// An octal number of a tar header field: digits, ended by NUL or space.
std::optional<std::size_t> octal(std::string_view field) {
    // Leading spaces and NULs are skipped, and the first one after a digit ends the number. The
    // field "00000001750" followed by NUL gives 1000. The bound on n refuses a value before
    // multiplying by 8 could overflow, and a field without digits gives none.
    std::size_t n = 0;
    bool digits = false;
    for (const char c : field) {
        if (c == '\0' || c == ' ') {
            if (digits)
                break;
            continue;
        }
        if (c < '0' || c > '7' || n > (SIZE_MAX >> 3))
            return std::nullopt;
        n = n * 8 + static_cast<std::size_t>(c - '0');
        digits = true;
    }
    if (!digits)
        return std::nullopt;
    return n;
}

// A field filled to its full width has no NUL; find then returns npos and substr keeps the whole
// field.
std::string_view c_string(std::string_view field) {
    return field.substr(0, field.find('\0'));
}

} // namespace

std::string update_platform() {
    utsname u{};
    // If uname fails the key becomes "linux-unknown", and parse_release reports the platform as
    // not found unless the description lists that key.
    std::string arch = uname(&u) == 0 ? u.machine : "unknown";
    return "linux-" + arch;
}

// Checks run from the outside in, so the error names the first thing lacking. A version of
// "v1.4.0" is returned as "1.4.0"; only one leading letter is removed.
Result<Release> parse_release(std::string_view text, std::string_view platform) {
    auto v = parse_json(text);
    if (!v || !v->is_object())
        return fail(std::string(invalid_release));
    auto version = text_member(*v, "version");
    const nlohmann::json *platforms = json_member(*v, "platforms");
    if (!version || platforms == nullptr || !platforms->is_object())
        return fail(std::string(invalid_release));
    const nlohmann::json *entry = json_member(*platforms, platform);
    if (entry == nullptr || !entry->is_object())
        return fail("the platform `" + std::string(platform) +
                    "` was not found on the response `platforms` object");
    auto url = text_member(*entry, "url");
    if (!url)
        return fail("the `url` field was not set on the updater response");
    auto signature = text_member(*entry, "signature");
    if (!signature)
        return fail("the `signature` field was not set on the updater response");
    // A leading "v" is common in release descriptions; the version rule reads the rest.
    if (version->starts_with('v'))
        version->erase(0, 1);
    return Release{std::move(*version), std::move(*url), std::move(*signature)};
}

bool update_address_allowed(std::string_view address) {
    // Read by the same parser that the transfer uses, so that the host checked here is the host
    // connected to; an address with userinfo ("http://127.0.0.1:1@elsewhere/") is refused
    // whatever its host.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    // With no flags set, libcurl does not guess a scheme, so an address without one is refused
    // here.
    if (!url ||
        curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK)
        return false;
    auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char *text = nullptr;
        if (curl_url_get(url.get(), which, &text, 0) != CURLUE_OK || text == nullptr)
            return std::nullopt;
        // The text belongs to libcurl, so it is copied before curl_free releases it.
        std::string value(text);
        curl_free(text);
        return value;
    };
    if (part(CURLUPART_USER) || part(CURLUPART_PASSWORD) || part(CURLUPART_OPTIONS))
        return false;
    const auto scheme = part(CURLUPART_SCHEME);
    const auto host = part(CURLUPART_HOST);
    if (!scheme || !host || host->empty())
        return false;
    // The host is compared as text, so plain http to "localhost" is refused.
    return *scheme == "https" || (*scheme == "http" && *host == "127.0.0.1");
}

Result<PackageFiles> unpack_package(std::string_view archive) {
    std::optional<std::string> program, module;
    std::size_t at = 0;
    while (at + block <= archive.size()) {
        const std::string_view header = archive.substr(at, block);
        if (header.find_first_not_of('\0') == std::string_view::npos)
            break; // the end-of-archive blocks
        // The six bytes must read "ustar" ended by NUL; the older GNU form, with a space there, is
        // refused.
        if (c_string(header.substr(257, 6)) != "ustar")
            return fail(std::string(damaged_package), "not a ustar archive");
        const char type = header[156];
        const auto size = octal(header.substr(124, 12));
        std::string name(c_string(header.substr(0, 100)));
        if (name.starts_with("./"))
            name.erase(0, 2);
        // The loop condition guarantees that at + block fits in the archive, so this subtraction
        // cannot wrap. Type '0' and the older NUL both mean a regular file; links and folders are
        // refused.
        if (!size || (type != '0' && type != '\0') || *size > archive.size() - at - block)
            return fail(std::string(damaged_package), "member " + name);
        const std::string_view data = archive.substr(at + block, *size);
        // An unknown name also selects the program slot, but the name test below rejects it before
        // anything is stored. A slot already filled means a repeated member.
        auto &slot = name == program_file          ? program
                     : name == desktop_module_file ? module
                                                   : program;
        if ((name != program_file && name != desktop_module_file) || slot)
            return fail(std::string(damaged_package), "unexpected member " + name);
        slot = std::string(data);
        // Data is padded to whole blocks: a size of 1000 takes 1024 bytes, so with the header the
        // position moves by 1536.
        at += block + (*size + block - 1) / block * block;
    }
    // The loop also ends when fewer than 512 bytes remain, so an archive cut short before its
    // second member is caught here, as is an empty file.
    if (!program || !module || program->empty() || module->empty())
        return fail(std::string(damaged_package), "a file is missing");
    return PackageFiles{std::move(*program), std::move(*module)};
}

} // namespace brindlecote
