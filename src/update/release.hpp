// The pieces of an update that need no network: the release description the update endpoint
// serves, which addresses may be fetched, and the package's two files. Headless; any thread.
#pragma once

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brindlecote {

// What the release description offers this platform.
struct Release {
    std::string version;
    std::string url;       // the package
    std::string signature; // minisign signature of the package, its text or that text in base64
};

// The platform key under "platforms" in the release description ("linux-x86_64", ...).
[[nodiscard]] std::string update_platform();

// Reads the release description: {"version", "notes", "pub_date", "platforms": {<platform>:
// {"url", "signature"}}}. Fails, with the text the page is given, when it is not such a
// document ("Could not fetch a valid release JSON from the remote"), has no entry for
// `platform`, or the entry lacks its url or signature.
[[nodiscard]] Result<Release> parse_release(std::string_view text, std::string_view platform);

// An address the updater may fetch: https, or plain http to 127.0.0.1 only (the fake servers of
// the tests; nothing on the loopback address can be a network attacker).
[[nodiscard]] bool update_address_allowed(std::string_view address);

// The package: a ustar archive holding exactly the executable and the desktop module beside it.
struct PackageFiles {
    std::string program;
    std::string desktop_module;
};
inline constexpr std::string_view program_file = "brindlecote";
inline constexpr std::string_view desktop_module_file = "brindlecote-desktop.so";

// Fails ("the update package is damaged") on anything but those two regular files, each once.
[[nodiscard]] Result<PackageFiles> unpack_package(std::string_view archive);

} // namespace brindlecote
