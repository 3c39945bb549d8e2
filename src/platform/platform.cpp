/*
 * Tests an address by case-sensitive prefix and length, without parsing it.
 */
#include "platform/platform.hpp"

namespace brindlecote {

bool address_allowed(std::string_view address) {
    return (address.starts_with("https://") && address.size() > 8) ||
           (address.starts_with("mailto:") && address.size() > 7);
}

} // namespace brindlecote
