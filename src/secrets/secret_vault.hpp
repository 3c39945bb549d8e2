// One secret of the program (the GitHub token, a company session) kept in the credential
// store: `Cofre` reads and stores it; `CofreSistema` keeps it in one credential entry and knows
// an optional fallback file where an earlier installation may have left it. The secret is never
// written to that file: a secret found there is moved into the credential store and the file
// emptied. Shared by the threads that use it; no mutable state, so any thread (not the GTK main
// thread: the store blocks) may call both operations at any time.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "secrets/credential_store.hpp"
#include "util/result.hpp"

namespace brindlecote {

class Cofre {
  public:
    virtual ~Cofre() = default;
    // The stored secret, or none when nothing is stored: a blank secret (empty or only white
    // space) reads as none, a secret that is not blank comes back exactly as stored. Fails when
    // the credential store could not be read (locked, slow, no Secret Service) and nothing else
    // delivered the secret: a caller that must not take "cannot tell yet" for "no secret" (a
    // member who would otherwise be shown as in no company) asks this.
    [[nodiscard]] virtual Result<std::optional<std::string>> read_checked() = 0;
    // As `read_checked`, a failure read as none.
    [[nodiscard]] std::optional<std::string> ler() { return read_checked().value_or(std::nullopt); }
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
    // once the store holds it, the file is emptied, so it is read from the file only once. The
    // store's failure when it cannot be read and the file gives no secret.
    [[nodiscard]] Result<std::optional<std::string>> read_checked() override;
    // A non-empty secret goes into the credential entry only. The empty text removes the entry
    // and empties the fallback file. Fails when the store refuses.
    [[nodiscard]] Result<void> gravar(std::string_view secret) override;

  private:
    CredentialStore &m_store;
    const std::string m_user;
    const std::optional<std::filesystem::path> m_fallback;
};

// Keeps the last secret it read or stored, so that a command run again and again does not ask
// the credential store each time (a Secret Service lookup costs milliseconds, more than a whole
// request to the company server on the same network). Sound because this program is the only
// writer of its entries and runs once per user; a secret removed behind its back is noticed at
// the next start. A read that finds nothing or fails is not kept: a locked or absent store may
// answer later. A failed store leaves nothing kept, since what the store holds is then
// unknown.
class RememberingVault final : public Cofre {
  public:
    explicit RememberingVault(std::shared_ptr<Cofre> inner);

    [[nodiscard]] Result<std::optional<std::string>> read_checked() override;
    [[nodiscard]] Result<void> gravar(std::string_view secret) override;

  private:
    const std::shared_ptr<Cofre> m_inner;
    std::mutex m_mutex;
    bool m_known = false;
    std::optional<std::string> m_secret;
};

} // namespace brindlecote
