#include "embedded/bridge.hpp"

#include <string>

#include "ipc/http.hpp"
#include "util/sha256.hpp"

namespace brindlecote {

namespace {

// Read-only and non-configurable, so no page script can fake or remove the marker.
constexpr std::string_view texto =
    "Object.defineProperty(window,\"__BRINDLECOTE__\",{value:Object.freeze({ipc:\"/ipc/\"}),"
    "writable:false,configurable:false,enumerable:false});";

static_assert(texto.find("\"/ipc/\"") != std::string_view::npos);

} // namespace

std::string_view bridge_script() {
    static_assert(ipc_prefix == "/ipc/", "the bridge names the command channel's path");
    return texto;
}

std::string_view bridge_hash() {
    static const std::string hash = "'sha256-" + base64(sha256(texto)) + "'";
    return hash;
}

} // namespace brindlecote
