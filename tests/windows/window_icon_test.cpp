/*
 * Checks the default window icon the desktop ops extract, a 32x32 RGBA image with rows from the
 * top and bytes in red, green, blue, alpha order. One test reads this test program's own icon; the
 * others run helper executables with different icon resources and read what they print, either
 * "none" or a dump that from_hex turns back into an image.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The fixtures' pixel at column x, row y (from the top): blue x*8, green y*8, red 200; the mask
// leaves the left quarter transparent.
std::array<std::uint8_t, 4> pixel_at(const platform::RgbaImage& image, std::uint32_t x,
                                     std::uint32_t y) {
    // Four bytes per pixel, row-major; in a 32-wide image, pixel (7, 3) starts at (3*32+7)*4 =
    // 412.
    std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

// Reads "WxH" followed by a blank and hex digits: width before the x, height after it, then one
// byte per two digits; a single trailing digit is dropped by the i + 1 < size test.
platform::RgbaImage from_hex(const std::string& text) {
    platform::RgbaImage image;
    std::size_t blank = text.find(' ');
    std::size_t cross = text.find('x');
    image.width = static_cast<std::uint32_t>(std::stoul(text.substr(0, cross)));
    image.height = static_cast<std::uint32_t>(std::stoul(text.substr(cross + 1, blank)));
    for (std::size_t i = blank + 1; i + 1 < text.size(); i += 2) {
        image.rgba.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return image;
}

TEST(DefaultWindowIcon, WithoutAlphaTheMaskGivesTheTransparency) {
    auto icon = platform::native_desktop_ops().default_window_icon();
    ASSERT_TRUE(icon.has_value());
    ASSERT_EQ(icon->width, 32u);
    ASSERT_EQ(icon->height, 32u);
    ASSERT_EQ(icon->rgba.size(), 32u * 32u * 4u);
    // Red first, rows from the top, opaque exactly where the mask is 0.
    EXPECT_EQ(pixel_at(*icon, 0, 0), (std::array<std::uint8_t, 4>{200, 0, 0, 0}));
    EXPECT_EQ(pixel_at(*icon, 7, 3), (std::array<std::uint8_t, 4>{200, 24, 56, 0}));
    // Column 8 is the first outside the left quarter the mask leaves transparent, so alpha jumps
    // from 0 at column 7 to 255.
    EXPECT_EQ(pixel_at(*icon, 8, 3), (std::array<std::uint8_t, 4>{200, 24, 64, 255}));
    EXPECT_EQ(pixel_at(*icon, 31, 31), (std::array<std::uint8_t, 4>{200, 248, 248, 255}));
}

TEST(DefaultWindowIcon, AlphaOfItsOwnIsKept) {
    auto result = platform::native_process_ops().run_hidden("corvel_child_tool_alpha_icon",
                                                            {"window-icon"}, {});
    ASSERT_TRUE(result.has_value()) << result.error();
    auto icon = from_hex(result->out);
    ASSERT_EQ(icon.width, 32u);
    ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
    // This helper's icon carries its own alpha: the left quarter keeps nonzero values such as 1
    // and 57 where a mask would have given 0.
    EXPECT_EQ(pixel_at(icon, 0, 0), (std::array<std::uint8_t, 4>{200, 0, 0, 1}));
    EXPECT_EQ(pixel_at(icon, 7, 3), (std::array<std::uint8_t, 4>{200, 24, 56, 57}));
    EXPECT_EQ(pixel_at(icon, 31, 30), (std::array<std::uint8_t, 4>{200, 240, 248, 249}));
}

TEST(DefaultWindowIcon, AnExecutableWithoutTheResourceOrWithAMonochromeOneHasNone) {
    // Both a program with no icon resource and one whose icon is monochrome must report "none".
    for (const char* program : {"corvel_child_tool", "corvel_child_tool_monochrome_icon"}) {
        auto result = platform::native_process_ops().run_hidden(program, {"window-icon"}, {});
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->out, "none") << program;
    }
}

} // namespace
