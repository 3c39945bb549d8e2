// The desktop role built with a page table that holds no file at all, as only a broken build
// could make it (the build's own tool writes a minimal entry document even for a missing page):
// this definition of the page table takes the place of the embedded page's. The start test
// runs it without a display to see that it ends with the configuration's exit code before
// anything that needs GTK or the single-instance guard.
#include "embedded/embedded_files.hpp"

namespace brindlecote {

int run_desktop(int argc, char **argv);

const FileTable &page_table() {
    static const FileTable none{};
    return none;
}

} // namespace brindlecote

int main(int argc, char **argv) {
    return brindlecote::run_desktop(argc, argv);
}
