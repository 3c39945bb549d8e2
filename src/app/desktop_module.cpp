// The entry of the desktop module (brindlecote-desktop.so), which the executable loads to run the
// desktop role. The only symbol the module exports.
#include <cstdio>
#include <exception>

namespace brindlecote {
int run_desktop(int argc, char **argv);
} // namespace brindlecote

extern "C" int brindlecote_run_desktop(int argc, char **argv) {
    // No exception may cross into the executable, which has its own copy of the C++ types.
    try {
        return brindlecote::run_desktop(argc, argv);
    } catch (const std::exception &ex) {
        std::fprintf(stderr, "brindlecote: %s\n", ex.what());
    } catch (...) {
        std::fputs("brindlecote: unexpected failure\n", stderr);
    }
    return 1;
}
