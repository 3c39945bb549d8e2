/*
 * Exercises the helpers for small files, descriptors, hex and random text, and JSON reading. File
 * cases work on real entries in a temporary folder, and each one is read by two routes that must
 * agree. Descriptor cases ask the kernel whether a raw number is still open instead of relying on
 * the wrapper's own answer. One JSON table feeds the same text to the plain and the unique-key
 * parser, which must accept and refuse alike.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/failure_code.hpp"
#include "common/temp_dir.hpp"
#include "util/fd.hpp"
#include "util/hex.hpp"
#include "util/json_read.hpp"
#include "util/json_strict.hpp"
#include "util/random.hpp"
#include "util/small_file.hpp"

using namespace brindlecote;

namespace {

void write_file(const std::filesystem::path &p, const std::string &text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so a read on the next line sees the whole text.
    std::ofstream(p, std::ios::binary) << text;
}

bool is_open(int fd) {
    // F_GETFD only reads the descriptor's flags and fails when the number is not open, so asking
    // changes nothing.
    return ::fcntl(fd, F_GETFD) != -1;
}

} // namespace

// Only regular files within the limit are read; whatever else sits in their place (a FIFO that
// would block, a folder, a link when links are refused) gives nothing.
TEST(SmallFile, ReadsOnlyRegularFilesWithinTheLimit) {
    test::TempDir dir;
    write_file(dir / "five", "12345");
    write_file(dir / "empty", "");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "five", dir / "link");
    struct Case {
        const char *name;
        std::size_t limit;
        bool follow_links;
        std::optional<std::string> expected;
    };
    // The limit is inclusive: five bytes pass at 5 and give nothing at 4. An empty file gives an
    // empty string, which is distinct from the nullopt of a missing one.
    const Case cases[] = {
        {"five", 5, true, "12345"},       {"five", 4, true, std::nullopt},
        {"empty", 0, true, ""},           {"missing", 10, true, std::nullopt},
        {"fifo", 10, true, std::nullopt}, {"folder", 10, true, std::nullopt},
        {"link", 10, true, "12345"},      {"link", 10, false, std::nullopt},
    };
    const UniqueFd root(::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(root);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_small_file(root.get(), c.name, c.limit, c.follow_links), c.expected);
        // This path already contains the folder, so no directory descriptor is passed, and the
        // result must match the lookup by bare name under root.
        EXPECT_EQ(read_small_file(-1, (dir / c.name).c_str(), c.limit, c.follow_links), c.expected);
    }
}

TEST(UniqueFd, ClosesOnceOnEveryWayOut) {
    int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        UniqueFd a(raw);
        UniqueFd b(std::move(a));
        // Both wrappers are destroyed at the closing brace, b first. The moved-from one must be
        // empty by then, or the same number would be closed twice.
        EXPECT_FALSE(a);
        EXPECT_TRUE(is_open(raw));
    }
    // Nothing may open a descriptor between the block's end and this check, since the kernel could
    // hand out the same number again.
    EXPECT_FALSE(is_open(raw));

    raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    try {
        // Unwinding destroys this wrapper before the handler is entered, so the descriptor is
        // already closed after the catch.
        const UniqueFd owned(raw);
        throw std::runtime_error("append failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(is_open(raw));

    raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    UniqueFd kept(raw);
    // After release the wrapper owns nothing, so the test closes the number itself.
    EXPECT_EQ(kept.release(), raw);
    EXPECT_TRUE(is_open(raw));
    ::close(raw);
}

TEST(HexAndRandom, DigitsAndLengths) {
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    // Leading zeros are kept: 0x00 gives "00" and 0x0f gives "0f", so four bytes make eight
    // digits.
    EXPECT_EQ(to_hex(bytes), "000fa0ff");
    EXPECT_EQ(hex_value('F'), 15);
    EXPECT_EQ(hex_value('g'), -1);
    const auto a = random_hex(16);
    const auto b = random_hex(16);
    ASSERT_TRUE(a && b);
    // The argument counts bytes, not digits, so 16 gives 32 characters.
    EXPECT_EQ(a->size(), 32u);
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*a, *b);
}

TEST(JsonRead, MemberLookupNeverThrows) {
    const auto v = parse_json(R"({"a": "x", "b": 1})");
    ASSERT_TRUE(v);
    ASSERT_NE(json_member(*v, "b"), nullptr);
    EXPECT_EQ(*json_member(*v, "b"), 1);
    EXPECT_EQ(json_member(*v, "c"), nullptr);
    EXPECT_EQ(json_member(nlohmann::json::array({1}), "a"), nullptr);
    ASSERT_NE(json_string_member(*v, "a"), nullptr);
    EXPECT_EQ(*json_string_member(*v, "a"), "x");
    EXPECT_EQ(json_string_member(*v, "b"), nullptr);
    // These brackets are also never closed, so the depth limit has to be reported before the
    // missing end is.
    EXPECT_EQ(test::failure_code(parse_json(std::string(300, '['))), "too-deep");
    EXPECT_EQ(test::failure_code(parse_json("{")), "invalid");
}

TEST(JsonRead, OnlyWhiteSpaceMayFollowTheValue) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        bool accepted;
    };
    // The sv suffix keeps the zero bytes inside the text. Built from a plain pointer, a view would
    // stop at the first one and the refused tails would vanish.
    const Case cases[] = {
        {"{\"a\":1} \r\n\t"sv, true},
        {"{\"a\":1}\0"sv, false},
        {"{\"a\":1}\0{\"b\":2}"sv, false},
        {"{\"a\":1}\0\xff garbage"sv, false},
        {"7\0"sv, false},
        {"\"a\0b\""sv, false},
        {"{\"a\":1} x"sv, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.text));
        const auto plain = parse_json(k.text);
        const auto unique = parse_json_unique_keys(k.text);
        EXPECT_EQ(plain.has_value(), k.accepted);
        EXPECT_EQ(unique.has_value(), k.accepted);
        if (!k.accepted) {
            EXPECT_EQ(plain.error().code, "invalid");
            EXPECT_EQ(unique.error().code, "invalid");
        }
    }
}
