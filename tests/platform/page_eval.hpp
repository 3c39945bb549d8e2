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
inline std::string avaliar_na_pagina(PlataformaGtk &janela, const std::string &script) {
    auto promessa = std::make_shared<std::promise<std::string>>();
    auto futuro = promessa->get_future();
    janela.avaliar_script(script, [promessa](std::string r) { promessa->set_value(r); });
    if (futuro.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return "(no answer)";
    return futuro.get();
}

} // namespace brindlecote::test
