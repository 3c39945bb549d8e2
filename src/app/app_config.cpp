#include "app/app_config.hpp"

#include "config.hpp"

namespace brindlecote {

Result<GeneratedContext> contexto_gerado() {
    GeneratedContext c;
    c.package = {config::product_name, config::version, config::identifier, config::description};
    c.policy = document_policy();
    c.update = {std::string(config::update_host) + "/downloads/latest.json", config::update_pubkey};
    c.files = &page_table();
    // Every route falls back to the entry document; without it the window could show nothing.
    if (serve_from(*c.files, "/index.html").path != "/index.html")
        return fail("no-page", "the embedded page has no /index.html");
    return c;
}

} // namespace brindlecote
