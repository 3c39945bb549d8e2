// The desktop role's request handler: page files from the generated configuration's table
// (documents with the content policy) and /ipc/ commands through the HTTP-shaped channel to the
// application's dispatcher. Used by the entry and by the window benchmark.
#pragma once

#include <filesystem>
#include <string>

#include "app/app_config.hpp"
#include "app/application.hpp"
#include "platform/linux/webview_window.hpp"

namespace brindlecote {

// `config` and `application` must outlive the window that uses the handler.
[[nodiscard]] SchemeHandler desktop_handler(const GeneratedContext &config,
                                            Application &application);

// The main window as the configuration gives it (title, sizes), opening `address` with the
// bridge's script, its website data and cache in the two folders; no icons, the page at once.
[[nodiscard]] WindowOptions desktop_window_options(const WindowConfig &window, std::string address,
                                                   std::filesystem::path data,
                                                   std::filesystem::path cache);

} // namespace brindlecote
