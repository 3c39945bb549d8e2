#include "lib/ponte.hpp"

#include <string>

#include "lib/ipc_http.hpp"
#include "util/sha256.hpp"

namespace brindlecote {

namespace {

// Read-only and non-configurable, so no page script can fake or remove the marker.
constexpr std::string_view texto =
    "Object.defineProperty(window,\"__BRINDLECOTE__\",{value:Object.freeze({ipc:\"/ipc/\"}),"
    "writable:false,configurable:false,enumerable:false});";

static_assert(texto.find("\"/ipc/\"") != std::string_view::npos);

} // namespace

std::string_view script_ponte() {
    static_assert(prefixo_ipc == "/ipc/", "the bridge names the command channel's path");
    return texto;
}

std::string_view hash_ponte() {
    static const std::string hash = "'sha256-" + base64(sha256(texto)) + "'";
    return hash;
}

} // namespace brindlecote
