// One secret of the program (the GitHub token, a company session) kept in the credential
// store: `Cofre` reads and stores it; `CofreSistema` keeps it in one credential entry and knows
// an optional fallback file where an earlier installation may have left it. The secret is never
// written to that file: a secret found there is moved into the credential store and the file
// emptied. Shared by the threads that use it; no mutable state, so any thread (not the GTK main
// thread: the store blocks) may call both operations at any time.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "secrets/credential_store.hpp"
#include "util/result.hpp"

namespace brindlecote {

class Cofre {
  public:
    virtual ~Cofre() = default;
    // The stored secret, or none: a blank secret (empty or only white space) and every failure
    // read as none. A secret that is not blank comes back exactly as stored.
    [[nodiscard]] virtual std::optional<std::string> ler() = 0;
    // Stores `secret`; the empty text forgets it. Fails with the store's error text when the
    // secret could not be stored (or, for a forget, could still be read afterwards).
    [[nodiscard]] virtual Result<void> gravar(std::string_view secret) = 0;
};

class CofreSistema final : public Cofre {
  public:
    // `store` must outlive this object.
    CofreSistema(CredentialStore &store, std::string user,
                 std::optional<std::filesystem::path> fallback_file = std::nullopt);

    // The credential entry's secret when the store answers. When it has no entry or cannot be
    // read, the fallback file's text (blank: none); that text is then written into the store and,
    // once the store holds it, the file is emptied, so it is read from the file only once.
    [[nodiscard]] std::optional<std::string> ler() override;
    // A non-empty secret goes into the credential entry only. The empty text removes the entry
    // and empties the fallback file. Fails when the store refuses.
    [[nodiscard]] Result<void> gravar(std::string_view secret) override;

  private:
    CredentialStore &m_store;
    const std::string m_user;
    const std::optional<std::filesystem::path> m_fallback;
};

} // namespace brindlecote
