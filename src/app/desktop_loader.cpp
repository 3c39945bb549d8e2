// The desktop role of the executable: loads brindlecote-desktop.so from the executable's own
// folder and runs its entry. Kept out of the executable so that `--mcp` processes start without
// loading the window's libraries.
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace brindlecote {

int run_desktop(int argc, char **argv) {
    // The executable's real path, so that a start through a link still finds the module.
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "brindlecote: cannot find the program's folder: %s\n",
                     ec.message().c_str());
        return 1;
    }
    const auto module = executable.parent_path() / "brindlecote-desktop.so";
    void *library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "brindlecote: cannot load the desktop part: %s\n", ::dlerror());
        return 1;
    }
    using Entry = int (*)(int, char **);
    const auto entry = reinterpret_cast<Entry>(::dlsym(library, "brindlecote_run_desktop"));
    if (entry == nullptr) {
        std::fprintf(stderr, "brindlecote: the desktop part has no entry: %s\n", ::dlerror());
        return 1;
    }
    // The module stays loaded until the process ends: its threads and exit handlers live in it.
    return entry(argc, argv);
}

} // namespace brindlecote
