// The generated configuration: the fixed description of the desktop application that the entry
// hands to the window when it builds the application. Built once on the configuration thread,
// read-only afterwards; safe to read from any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "embedded/embedded_files.hpp"
#include "util/result.hpp"

namespace brindlecote {

struct PackageInfo {
    std::string_view name;       // "Brindlecote": window title, tray tooltip
    std::string_view version;    // compared by the update check
    std::string_view identifier; // data folder, credential service, single-instance key
    std::string_view description;
};

// The one window. Sizes are logical pixels; the window manager places it (not centred).
struct WindowConfig {
    std::string_view label = "main";
    std::string_view address = "/studio"; // a path of the embedded page
    std::string_view title = "Brindlecote";
    int width = 1280;
    int height = 820;
    int min_width = 900;
    int min_height = 600;
    bool visible = false; // created hidden; start-up decides when to show it
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorated = true; // native frame, title bar and shadow
    bool focus = true;     // takes focus when shown
    bool fullscreen = false;
    bool maximized = false;
    bool transparent = false;
    bool always_on_top = false;
    bool file_drop = true; // native file drag-and-drop
    bool zoom_keys = false;
    bool private_browsing = false;
    bool extensions = false;
};

struct UpdateConfig {
    std::string endpoint;        // https://<update host>/downloads/latest.json
    std::string_view public_key; // base64 of the minisign public-key file
};

// The page's one permission beyond its own commands: the opener, for these address patterns.
struct CapabilityConfig {
    std::string_view window = "main";
    std::array<std::string_view, 2> opener = {"https://*", "mailto:*"};
};

struct GeneratedContext {
    PackageInfo package;
    WindowConfig window;
    std::string policy; // the content policy sent with documents (bridge hash included)
    UpdateConfig update;
    CapabilityConfig capability;
    const FileTable *files = nullptr; // the embedded page
};

// Builds the configuration. Fails ("no-page") when the embedded table holds no entry document,
// which only a broken build can cause; the entry then ends the process with exit code 101.
[[nodiscard]] Result<GeneratedContext> contexto_gerado();

} // namespace brindlecote
