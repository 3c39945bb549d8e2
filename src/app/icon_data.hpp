// The application icon as PNG pictures, rendered from src/app/icon/brindlecote.svg at build
// time: 32, 128 and 256 pixels square, smallest first. Any thread.
#pragma once

#include <vector>

#include "platform/linux/app_icon.hpp"

namespace brindlecote {

[[nodiscard]] std::vector<IconPicture> application_icon_pngs();

} // namespace brindlecote
