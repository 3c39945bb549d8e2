// The operating system's credential store as the program sees it: one secret text per entry,
// an entry addressed by the application identifier (the service) and a user name. The Linux
// implementation talks to the Secret Service through libsecret; tests use a fake. Calls block
// (D-Bus round trips): never call them on the GTK main thread. Safe from any other thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace brindlecote {

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // The secret of entry `user`, or none when no such entry exists. Fails (code: the store's
    // own error text) when the store cannot be reached or refuses, or the secret is not UTF-8.
    [[nodiscard]] virtual Result<std::optional<std::string>> read(std::string_view user) = 0;
    // Creates or replaces entry `user` with `secret`. Fails with the store's error text; a
    // failure leaves the entry as it was.
    [[nodiscard]] virtual Result<void> write(std::string_view user, std::string_view secret) = 0;
    // Removes entry `user`; removing an absent entry succeeds. Fails with the store's error text.
    [[nodiscard]] virtual Result<void> erase(std::string_view user) = 0;
};

// The system's store: the Secret Service (libsecret) under service `dev.tarvokine.brindlecote`.
// Without a session bus or a Secret Service every call fails with the store's error text.
[[nodiscard]] std::unique_ptr<CredentialStore> make_system_credential_store();

} // namespace brindlecote
