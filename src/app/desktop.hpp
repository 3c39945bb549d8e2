// The desktop role's request handler: page files from the generated configuration's table
// (documents with the content policy) and /ipc/ commands through the HTTP-shaped channel to the
// application's dispatcher. Used by the entry and by the window benchmark.
#pragma once

#include "app/app_config.hpp"
#include "app/application.hpp"
#include "platform/linux/webview_window.hpp"

namespace brindlecote {

// `config` and `application` must outlive the window that uses the handler.
[[nodiscard]] SchemeHandler desktop_handler(const GeneratedContext &config,
                                            Application &application);

} // namespace brindlecote
