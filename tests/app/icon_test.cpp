// The application icon rendered at build time: each picture is a PNG of its stated size, and
// the .ico and .icns containers hold exactly those pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "app/icon_data.hpp"

namespace brindlecote {
namespace {

// PNG and .icns store numbers with the high byte first: 00 00 01 00 reads as 256. The cast stops
// bytes above 7F from being sign-extended, and callers check the length beforehand.
std::uint32_t big_endian(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// .ico stores the low byte first, so the bytes are taken from the last to the first: 03 00 with n
// = 2 gives 3. n may be at most 4.
std::uint32_t little_endian(std::string_view b, std::size_t at, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = n; i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// A file that cannot be opened reads as empty, which the size checks then report.
std::string read(const std::string &name) {
    std::ifstream f(std::string(BRINDLECOTE_ICON_DIR) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(ApplicationIcon, PicturesOfTheListedSizes) {
    const auto icons = application_icon_pngs();
    ASSERT_EQ(icons.size(), 3u);
    const int sizes[] = {32, 128, 256};
    for (std::size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        const auto png = icons[i].png;
        EXPECT_EQ(icons[i].size, sizes[i]);
        // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 length, 4 type, 13 data
        // and 4 checksum. This makes the fixed offsets below valid.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        // The width sits at 16, after the signature, chunk length and chunk type; the height
        // follows at 20.
        EXPECT_EQ(big_endian(png, 16), static_cast<std::uint32_t>(sizes[i]));
        EXPECT_EQ(big_endian(png, 20), static_cast<std::uint32_t>(sizes[i]));
        EXPECT_EQ(read("brindlecote-" + std::to_string(sizes[i]) + ".png"), png);
    }

    // .ico: a directory of three entries, each pointing at one of the PNGs.
    const std::string ico = read("brindlecote.ico");
    ASSERT_GE(ico.size(), 6u + 3 * 16);
    EXPECT_EQ(little_endian(ico, 2, 2), 1u);
    ASSERT_EQ(little_endian(ico, 4, 2), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(sizes[i]);
        // The 6-byte header comes first, then 16 bytes per entry, so the third entry starts at 38.
        const std::size_t e = 6 + 16 * i;
        // The width field is a single byte, so 256 does not fit and the format writes it as 0.
        EXPECT_EQ(little_endian(ico, e, 1), sizes[i] == 256 ? 0u : std::uint32_t(sizes[i]));
        const auto length = little_endian(ico, e + 8, 4), offset = little_endian(ico, e + 12, 4);
        // Widened before adding, so that two large 32-bit values cannot wrap around and pass on
        // 64-bit builds.
        ASSERT_LE(std::size_t(offset) + length, ico.size());
        EXPECT_EQ(std::string_view(ico).substr(offset, length), icons[i].png);
    }

    // .icns: its length, then typed entries holding the PNGs.
    const std::string icns = read("brindlecote.icns");
    ASSERT_GE(icns.size(), 8u);
    EXPECT_EQ(icns.substr(0, 4), "icns");
    // The stored length covers the whole file, including these first 8 bytes.
    EXPECT_EQ(big_endian(icns, 4), icns.size());
    std::size_t at = 8;
    const char *const types[] = {"ic11", "ic07", "ic08"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(types[i]);
        ASSERT_LE(at + 8, icns.size());
        EXPECT_EQ(icns.substr(at, 4), types[i]);
        // An entry's length includes its own 8-byte header, so the picture is length - 8 bytes
        // long and the next entry starts at at + length.
        const auto length = big_endian(icns, at + 4);
        ASSERT_LE(at + length, icns.size());
        EXPECT_EQ(std::string_view(icns).substr(at + 8, length - 8), icons[i].png);
        at += length;
    }
    // Ending exactly at the file's size shows that nothing follows the third entry.
    EXPECT_EQ(at, icns.size());
}

} // namespace
} // namespace brindlecote
