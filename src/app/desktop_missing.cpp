/*
 * Refuses the desktop role with a line on standard error and code 2.
 */
#include <cstdio>

namespace brindlecote {

int run_desktop(int, char **) {
    std::fputs("brindlecote: the desktop window is not available in this build\n", stderr);
    return 2;
}

} // namespace brindlecote
