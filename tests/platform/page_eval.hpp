// Running a script in the window's page from a test thread (never the main one) and waiting for
// its result.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "platform/linux/webview_window.hpp"

namespace brindlecote::test {

// The script's result as text, or "(no answer)" when none comes within ten seconds.
inline std::string evaluate_in_page(GtkPlatform &window, const std::string &script) {
    auto prom = std::make_shared<std::promise<std::string>>();
    auto fut = prom->get_future();
    window.evaluate_script(script, [prom](std::string r) { prom->set_value(r); });
    if (fut.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return "(no answer)";
    return fut.get();
}

} // namespace brindlecote::test
