// Serving from the page's own table; lives beside the generated table it reads.
#include "embedded/embedded_files.hpp"

namespace brindlecote {

ServedFile serve_file(std::string_view path) {
    return serve_from(page_table(), path);
}

} // namespace brindlecote
