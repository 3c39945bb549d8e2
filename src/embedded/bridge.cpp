#include "embedded/bridge.hpp"

#include <string>

#include "ipc/http.hpp"
#include "util/sha256.hpp"

namespace brindlecote {

namespace {

// Read-only and non-configurable, so no page script can fake or remove the marker.
constexpr std::string_view text =
    "Object.defineProperty(window,\"__BRINDLECOTE__\",{value:Object.freeze({ipc:\"/ipc/\"}),"
    "writable:false,configurable:false,enumerable:false});";

static_assert(text.find("\"/ipc/\"") != std::string_view::npos);

} // namespace

std::string_view bridge_script() {
    static_assert(ipc_prefix == "/ipc/", "the bridge names the command channel's path");
    return text;
}

std::string_view bridge_hash() {
    static const std::string hash = "'sha256-" + base64(sha256(text)) + "'";
    return hash;
}

} // namespace brindlecote
