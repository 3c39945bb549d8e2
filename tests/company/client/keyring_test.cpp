// A member whose session lives in the system's credential store, run by
// tests/secrets/with_keyring.sh: "present" is a keyring daemon on a private session bus in a
// throw-away HOME, "absent" no session bus at all. The host keeps its secrets in memory, so the
// keyring holds the member's session only.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "company/client/member.hpp"
#include "computers.hpp"
#include "secrets/credential_store.hpp"
#include "test_server.hpp"

namespace brindlecote::test {
namespace {

using json = nlohmann::json;

const Launch keyring_member{{"BRINDLECOTE_CREDENTIALS=system"}, {}};

bool mode_is(std::string_view wanted) {
    const char *mode = std::getenv("BRINDLECOTE_KEYRING");
    return mode != nullptr && std::string_view(mode) == wanted;
}

// Whether `needle` appears in any file under `folder`.
bool written_under(const std::filesystem::path &folder, const std::string &needle) {
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        if (text.find(needle) != std::string::npos)
            return true;
    }
    return false;
}

TEST(RealKeyring, SessionOutlivesARestartAndLeavesWithTheMember) {
    if (!mode_is("present"))
        GTEST_SKIP() << "needs the keyring daemon that with_keyring.sh present starts";
    auto keyring = make_system_credential_store();
    if (auto probe = keyring->write("company-keyring-probe", "1"); !probe)
        GTEST_SKIP() << "no Secret Service could be reached: " << probe.error().code;
    ASSERT_TRUE(keyring->erase("company-keyring-probe"));

    Machine host;
    Machine member{keyring_member};
    const auto port = turn_on(host);
    ASSERT_NE(port, 0);
    const auto joined = join(host, member, port, 0);
    ASSERT_TRUE(joined.ok) << joined.value.dump();

    // The session is the keyring's entry, and its token is in no file of the member's.
    const auto entry = keyring->read("empresa");
    ASSERT_TRUE(entry && *entry) << (entry ? "no entry" : entry.error().code);
    const auto stored = company::session_from_text(**entry);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->membro.nome, "M0");
    ASSERT_FALSE(stored->token.empty());
    EXPECT_FALSE(written_under(member.home.path, stored->token));

    // A new process of the member reads it back from the keyring and still works with it.
    member.process.stop();
    ASSERT_TRUE(member.process.start());
    const auto me = member.process.call("empresa_eu");
    ASSERT_TRUE(me.ok) << me.value.dump();
    EXPECT_EQ(me.value["membro"]["nome"], "M0");
    EXPECT_EQ(me.value["conectado"], true);
    const auto published = publish(member, "p", test_file("keyring"));
    ASSERT_TRUE(published.ok) << published.value.dump();
    EXPECT_EQ(published.value, 1);

    // Leaving removes the entry; the next start is in no company.
    ASSERT_TRUE(member.process.call("empresa_sair").ok);
    EXPECT_EQ(keyring->read("empresa").value_or("unreadable"), std::nullopt);
    member.process.stop();
    ASSERT_TRUE(member.process.start());
    EXPECT_EQ(member.process.call("empresa_eu").value, nullptr);
}

TEST(RealKeyring, NoSecretServiceRefusesTheJoinAndSpendsNoInvitation) {
    if (!mode_is("absent"))
        GTEST_SKIP() << "needs the bus-less session that with_keyring.sh absent makes";
    Machine host;
    Machine member{keyring_member};
    const auto port = turn_on(host);
    ASSERT_NE(port, 0);
    const auto invite = host.process.call("empresa_convite_criar", {{"papeis", {"dev"}}});
    ASSERT_TRUE(invite.ok);
    const json request{{"endereco", "127.0.0.2:" + std::to_string(port)},
                       {"codigo", invite.value["codigo"]},
                       {"nome", "Sem cofre"}};
    EXPECT_EQ(member.process.call("empresa_entrar", request).code(), "keyring");
    // Nothing of a session went to the fallback file instead.
    const auto fallback = member.data_folder() / "empresa-membro.json";
    EXPECT_TRUE(!std::filesystem::exists(fallback) || std::filesystem::is_empty(fallback));
    // The same invitation still lets a computer with a working store in.
    Machine other;
    const auto joined = other.process.call("empresa_entrar", request);
    EXPECT_TRUE(joined.ok) << joined.value.dump();
}

} // namespace
} // namespace brindlecote::test
