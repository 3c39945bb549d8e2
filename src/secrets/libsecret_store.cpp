// The credential store on Linux: the Secret Service over D-Bus through libsecret's synchronous
// calls (each runs its own main context, so any thread but GTK's may call them). One item per
// user name, under the schema's two attributes "service" (the application identifier) and
// "user". The secret is never logged.
#include <libsecret/secret.h>

#include <atomic>

#include "config.hpp"
#include "secrets/credential_store.hpp"
#include "util/utf8.hpp"

namespace brindlecote {

namespace {

const SecretSchema &schema() {
    static const SecretSchema s = {"dev.tarvokine.brindlecote.Credential",
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return s;
}

// The store's error text, and the error freed.
std::unexpected<Failure> store_failure(GError *error, const char *what) {
    std::string text = error != nullptr && error->message != nullptr
                           ? error->message
                           : std::string("the credential store refused to ") + what;
    if (error != nullptr)
        g_error_free(error);
    return fail(text, what);
}

class LibsecretStore final : public CredentialStore {
  public:
    // A locked item is not an absent one: the caller is told the store cannot be read, so that
    // a member is not shown as in no company while the keyring is locked. The first locked read
    // of the process may ask the user to unlock (the keyring's own prompt); once an unlock was
    // asked for and the item stayed locked, reads no longer ask, since callers that met a locked
    // store ask again in the background and would open a prompt each time.
    Result<std::optional<std::string>> read(std::string_view user) override {
        const std::string u(user);
        GHashTable *attributes = secret_attributes_build(&schema(), "service", config::identifier,
                                                         "user", u.c_str(), nullptr);
        int flags = SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS;
        if (!m_unlock_asked.load())
            flags |= SECRET_SEARCH_UNLOCK;
        GError *error = nullptr;
        GList *items = secret_service_search_sync(
            nullptr, &schema(), attributes, static_cast<SecretSearchFlags>(flags), nullptr, &error);
        g_hash_table_unref(attributes);
        if (error != nullptr) {
            g_list_free_full(items, g_object_unref);
            return store_failure(error, "read");
        }
        if (items == nullptr)
            return std::optional<std::string>{};
        // The newest readable item wins, as a lookup would pick it; locked ones cannot be read.
        std::optional<std::string> text;
        bool locked = false;
        for (GList *i = items; i != nullptr && !text; i = i->next) {
            auto *item = static_cast<SecretItem *>(i->data);
            SecretValue *value = secret_item_get_secret(item);
            if (value == nullptr) {
                locked = locked || secret_item_get_locked(item);
                continue;
            }
            gsize length = 0;
            const gchar *bytes = secret_value_get(value, &length);
            text.emplace(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
            secret_value_unref(value);
        }
        g_list_free_full(items, g_object_unref);
        if (locked)
            m_unlock_asked = true;
        if (!text)
            return fail(locked ? "the keyring is locked" : "the stored secret could not be read",
                        "read");
        if (!utf8_valid(*text))
            return fail("the stored secret is not text", "read");
        return text;
    }

    Result<void> write(std::string_view user, std::string_view secret) override {
        const std::string u(user);
        const std::string s(secret);
        const std::string label = std::string(config::product_name) + " (" + u + ")";
        GError *error = nullptr;
        const gboolean ok = secret_password_store_sync(
            &schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), s.c_str(), nullptr, &error,
            "service", config::identifier, "user", u.c_str(), nullptr);
        if (!ok || error != nullptr)
            return store_failure(error, "write");
        return {};
    }

    Result<void> erase(std::string_view user) override {
        const std::string u(user);
        GError *error = nullptr;
        secret_password_clear_sync(&schema(), nullptr, &error, "service", config::identifier,
                                   "user", u.c_str(), nullptr);
        if (error != nullptr)
            return store_failure(error, "erase");
        return {};
    }

  private:
    std::atomic<bool> m_unlock_asked = false;
};

} // namespace

std::unique_ptr<CredentialStore> make_system_credential_store() {
    return std::make_unique<LibsecretStore>();
}

} // namespace brindlecote
