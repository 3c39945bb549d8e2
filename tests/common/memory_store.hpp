// A credential store in memory for tests and the test host: entries in a map, each operation
// failing with a given text while its switch is set. Safe from any thread.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "secrets/credential_store.hpp"

namespace brindlecote::test {

class MemoryStore final : public CredentialStore {
  public:
    std::map<std::string, std::string, std::less<>> entries;
    std::optional<std::string> fail_read, fail_write, fail_erase;
    int writes = 0;

    Result<std::optional<std::string>> read(std::string_view user) override {
        std::lock_guard lock(m_mutex);
        if (fail_read)
            return fail(*fail_read);
        const auto it = entries.find(user);
        if (it == entries.end())
            return std::optional<std::string>{};
        return std::optional<std::string>(it->second);
    }
    Result<void> write(std::string_view user, std::string_view secret) override {
        std::lock_guard lock(m_mutex);
        ++writes;
        if (fail_write)
            return fail(*fail_write);
        entries[std::string(user)] = std::string(secret);
        return {};
    }
    Result<void> erase(std::string_view user) override {
        std::lock_guard lock(m_mutex);
        if (fail_erase)
            return fail(*fail_erase);
        if (const auto it = entries.find(user); it != entries.end())
            entries.erase(it);
        return {};
    }

  private:
    std::mutex m_mutex;
};

} // namespace brindlecote::test
