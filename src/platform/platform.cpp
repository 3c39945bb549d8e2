#include "platform/platform.hpp"

namespace brindlecote {

bool address_allowed(std::string_view endereco) {
    return (endereco.starts_with("https://") && endereco.size() > 8) ||
           (endereco.starts_with("mailto:") && endereco.size() > 7);
}

} // namespace brindlecote
