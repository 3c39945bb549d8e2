// The real Secret Service, run by with_keyring.sh: BRINDLECOTE_KEYRING is "present" (a keyring
// daemon on a private session bus) or "absent" (no session bus).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <string>

#include "github/support.hpp"
#include "secrets/secret_vault.hpp"

namespace brindlecote::test {
namespace {

bool keyring_present() {
    const char *mode = std::getenv("BRINDLECOTE_KEYRING");
    return mode != nullptr && std::string(mode) == "present";
}

TEST(Keyring, StoreReadEraseThroughTheSystemStore) {
    if (std::getenv("BRINDLECOTE_KEYRING") == nullptr)
        GTEST_SKIP() << "run through with_keyring.sh";
    auto store = make_system_credential_store();
    const auto written = store->write("test-entry", "s3cret \xc3\xa9");
    const auto read = store->read("test-entry");
    const auto erased = store->erase("test-entry");
    if (keyring_present()) {
        ASSERT_TRUE(written) << written.error().code;
        ASSERT_TRUE(read) << read.error().code;
        EXPECT_EQ(*read, "s3cret \xc3\xa9");
        EXPECT_TRUE(erased);
        EXPECT_EQ(store->read("test-entry").value_or("failed"), std::nullopt);
        EXPECT_TRUE(store->erase("test-entry")) << "erasing an absent entry";
        // Entries of other users stay apart.
        ASSERT_TRUE(store->write("a", "1"));
        ASSERT_TRUE(store->write("b", "2"));
        EXPECT_EQ(store->read("a").value_or("failed"), "1");
        EXPECT_EQ(store->read("b").value_or("failed"), "2");
        EXPECT_TRUE(store->erase("a"));
        EXPECT_EQ(store->read("b").value_or("failed"), "2");
        EXPECT_TRUE(store->erase("b"));
        return;
    }
    // No Secret Service: errors with the store's text, no crash.
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().code.empty());
    EXPECT_FALSE(read);
    EXPECT_FALSE(erased);
}

TEST(Keyring, TokenCommandsTwice) {
    if (std::getenv("BRINDLECOTE_KEYRING") == nullptr)
        GTEST_SKIP() << "run through with_keyring.sh";
    auto store = make_system_credential_store();
    GitHubApp app(store.get());
    const std::string token = "gho_keyringRoundTrip0123";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto saved = app.call("token_save", {{"token", token}, {"own", round == 1}});
        if (keyring_present()) {
            ASSERT_TRUE(saved.ok) << saved.text;
            EXPECT_EQ(app.call("token_load").value, ojson({{"own", round == 1}, {"token", token}}));
        } else {
            EXPECT_FALSE(saved.ok);
            EXPECT_TRUE(saved.value.is_string() && !saved.value.get<std::string>().empty() &&
                        saved.value != "failed")
                << saved.text;
            EXPECT_EQ(app.call("token_load").text, "null");
        }
        EXPECT_EQ(app.call("token_clear").text, "null");
        EXPECT_EQ(app.call("token_load").text, "null");
        EXPECT_EQ(app.call("token_clear").text, "null");
    }
    // The company's store over the same service, with a fallback file that cannot be moved
    // into an absent store: still read, never lost.
    CofreSistema vault(*store, "empresa");
    if (keyring_present()) {
        ASSERT_TRUE(vault.gravar("{\"token\":\"t\"}"));
        EXPECT_EQ(vault.ler(), "{\"token\":\"t\"}");
        ASSERT_TRUE(vault.gravar(""));
    } else {
        EXPECT_FALSE(vault.gravar("{\"token\":\"t\"}"));
    }
    EXPECT_EQ(vault.ler(), std::nullopt);
}

// Locks the keyring's default collection, as a screen lock or a login without the password
// leaves it; true when it is locked afterwards.
bool lock_default_collection() {
    GError *error = nullptr;
    SecretService *service =
        secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (service == nullptr) {
        g_clear_error(&error);
        return false;
    }
    SecretCollection *collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    g_clear_error(&error);
    bool locked = false;
    if (collection != nullptr) {
        GList *objects = g_list_append(nullptr, collection);
        secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
        g_clear_error(&error);
        g_list_free(objects);
        locked = secret_collection_get_locked(collection);
        g_object_unref(collection);
    }
    g_object_unref(service);
    return locked;
}

// A locked keyring is a store that cannot be read, never an absent secret: a caller must not
// take a locked session for "in no company". Asking again stays a failure (and asks the user
// to unlock only once), and nothing is written into the locked collection.
TEST(Keyring, ALockedItemCannotBeReadRatherThanBeingAbsent) {
    if (!keyring_present())
        GTEST_SKIP() << "run through with_keyring.sh present";
    auto store = make_system_credential_store();
    ASSERT_TRUE(store->write("locked-entry", "kept"));
    ASSERT_TRUE(lock_default_collection());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto read = store->read("locked-entry");
        EXPECT_FALSE(read) << (read && *read ? **read : "none");
    }
    EXPECT_FALSE(store->write("other-entry", "x"));
    // The company's store over it: the stored session is "cannot tell", not "none".
    CofreSistema vault(*store, "locked-entry");
    EXPECT_FALSE(vault.read_checked());
}

} // namespace
} // namespace brindlecote::test
