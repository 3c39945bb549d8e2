#include "secrets/secret_vault.hpp"

#include <cstdio>
#include <system_error>
#include <utility>

#include "util/atomic_write.hpp"
#include "util/small_file.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

// A fallback file is a few hundred bytes; anything larger is not ours.
constexpr std::size_t fallback_limit = 1 << 20;

bool blank(std::string_view text) {
    return trim_spaces(text).empty();
}

// Replaces the fallback file's content with nothing (private, created with its folders).
Result<void> empty_file(const std::filesystem::path &file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return write_atomic(file, "", 0600);
}

} // namespace

CofreSistema::CofreSistema(CredentialStore &store, std::string user,
                           std::optional<std::filesystem::path> fallback_file)
    : m_store(store), m_user(std::move(user)), m_fallback(std::move(fallback_file)) {}

Result<std::optional<std::string>> CofreSistema::read_checked() {
    // The credential entry first: when the store answers with a secret, that is the answer.
    auto stored = m_store.read(m_user);
    if (stored && *stored) {
        if (blank(**stored))
            return std::optional<std::string>{};
        return stored;
    }
    // No entry, or the store cannot deliver: the file an earlier installation kept.
    std::optional<std::string> text;
    if (m_fallback)
        text = read_small_file(-1, m_fallback->c_str(), fallback_limit);
    if (!text || !utf8_valid(*text) || blank(*text)) {
        // Nothing in the file, so only the store could tell whether a secret is kept.
        if (!stored)
            return std::unexpected(std::move(stored).error());
        return std::optional<std::string>{};
    }
    // Move it into the store; the file is emptied only once the store holds the secret.
    if (m_store.write(m_user, *text)) {
        if (auto emptied = empty_file(*m_fallback); !emptied)
            std::fprintf(stderr, "brindlecote: could not empty %s: %s\n", m_fallback->c_str(),
                         emptied.error().detail.c_str());
    }
    return text;
}

Result<void> CofreSistema::gravar(std::string_view secret) {
    if (!secret.empty())
        return m_store.write(m_user, secret);
    // Forget: the entry goes, and a secret left in the fallback file must not come back.
    auto erased = m_store.erase(m_user);
    if (m_fallback) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(*m_fallback, ec);
        if (exists || !erased) {
            auto emptied = empty_file(*m_fallback);
            if (!emptied && exists)
                return emptied;
        }
    }
    return erased;
}

RememberingVault::RememberingVault(std::shared_ptr<Cofre> inner) : m_inner(std::move(inner)) {}

Result<std::optional<std::string>> RememberingVault::read_checked() {
    const std::lock_guard lock(m_mutex);
    if (m_known)
        return m_secret;
    auto secret = m_inner->read_checked();
    if (secret && *secret) {
        m_secret = *secret;
        m_known = true;
    }
    return secret;
}

Result<void> RememberingVault::gravar(std::string_view secret) {
    const std::lock_guard lock(m_mutex);
    auto stored = m_inner->gravar(secret);
    m_known = stored.has_value();
    if (m_known)
        m_secret = blank(secret) ? std::nullopt : std::optional<std::string>(secret);
    else
        m_secret.reset();
    return stored;
}

} // namespace brindlecote
