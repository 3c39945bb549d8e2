/*
 * Accepts an address by case-sensitive prefix, requiring at least one character after it.
 */
#include "platform/plataforma.hpp"

namespace brindlecote {

bool endereco_permitido(std::string_view endereco) {
    return (endereco.starts_with("https://") && endereco.size() > 8) ||
           (endereco.starts_with("mailto:") && endereco.size() > 7);
}

} // namespace brindlecote
