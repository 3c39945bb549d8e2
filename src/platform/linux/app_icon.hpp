// One picture of the application icon: its side in pixels and its PNG bytes, which live as long
// as the program (they are compiled into it).
#pragma once

#include <string_view>

namespace brindlecote {

struct IconPicture {
    int size = 0;
    std::string_view png;
};

} // namespace brindlecote
