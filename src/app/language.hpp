// The tray's language as the page last reported it: none until the first report, then "pt" or
// "en". Kept in memory only. Safe from any thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brindlecote {

class Idioma {
  public:
    // "pt" for exactly "pt", "en" for any other text.
    void set(std::string_view lang);
    [[nodiscard]] std::optional<std::string> current() const;
    // The menu language: Portuguese while none is set.
    [[nodiscard]] bool portuguese() const;

  private:
    mutable std::mutex m_mutex;
    std::optional<std::string> m_lang;
};

} // namespace brindlecote
