// What the tests of the real window share: starting GTK as a program of its own, and running a
// script in the page from another thread with its answer awaited.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "platform/linux/webview_window.hpp"

namespace brindlecote::test {

// Starts the platform with `program` as the only command-line word GTK sees.
[[nodiscard]] inline Result<std::unique_ptr<GtkPlatform>>
start_window_platform(std::string program) {
    // GTK may keep pointers into its arguments, so they outlive the call.
    static std::string name;
    static char *args[2];
    name = std::move(program);
    args[0] = name.data();
    args[1] = nullptr;
    int argc = 1;
    char **argv = args;
    return GtkPlatform::start(argc, argv);
}

// The script's answer in `window`; call it off the GTK thread, which must keep running.
[[nodiscard]] inline std::string evaluate_and_wait(GtkPlatform &window, const std::string &script) {
    auto promise = std::make_shared<std::promise<std::string>>();
    auto answer = promise->get_future();
    window.evaluate_script(script, [promise](std::string r) { promise->set_value(r); });
    return answer.get();
}

} // namespace brindlecote::test
