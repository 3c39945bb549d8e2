// The credential store on Linux: the Secret Service over D-Bus through libsecret's synchronous
// calls (each runs its own main context, so any thread but GTK's may call them). One item per
// user name, under the schema's two attributes "service" (the application identifier) and
// "user". The secret is never logged.
#include <libsecret/secret.h>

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
    Result<std::optional<std::string>> read(std::string_view user) override {
        const std::string u(user);
        GError *error = nullptr;
        gchar *secret = secret_password_lookup_sync(&schema(), nullptr, &error, "service",
                                                    config::identifier, "user", u.c_str(), nullptr);
        if (error != nullptr)
            return store_failure(error, "read");
        if (secret == nullptr)
            return std::optional<std::string>{};
        std::string text(secret);
        secret_password_free(secret);
        if (!utf8_valid(text))
            return fail("the stored secret is not text", "read");
        return std::optional<std::string>(std::move(text));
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
};

} // namespace

std::unique_ptr<CredentialStore> make_system_credential_store() {
    return std::make_unique<LibsecretStore>();
}

} // namespace brindlecote
