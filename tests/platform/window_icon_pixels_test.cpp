/*
 * Checks the icon pixel helpers: the extent falls back to 32 below one, alpha comes from a mask
 * only when every pixel's alpha is zero, and blue and red are swapped in each four-byte pixel.
 */
#include "platform/window_icon_pixels.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(WindowIcon, SizeBelowOneFallsBackTo32) {
    EXPECT_EQ(platform::large_icon_extent(0), 32u);
    EXPECT_EQ(platform::large_icon_extent(-5), 32u);
    EXPECT_EQ(platform::large_icon_extent(1), 1u);
    EXPECT_EQ(platform::large_icon_extent(48), 48u);
}

TEST(WindowIcon, AllTransparentPixelsTakeTheirAlphaFromTheMask) {
    Bytes pixels = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    // The mask is read at the same four-byte stride as the pixels: a zero first byte gives alpha
    // 255 and a nonzero one gives 0, so the pixels end with alphas 255, 0 and 255.
    Bytes mask = {0, 9, 9, 9, 255, 0, 0, 0, 0, 0, 0, 0};
    platform::take_alpha_from_mask_when_unset(pixels, mask);
    EXPECT_EQ(pixels, (Bytes{1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 255}));
}

TEST(WindowIcon, AShorterMaskCoversOnlyItsOwnPixels) {
    Bytes pixels = {1, 1, 1, 0, 2, 2, 2, 0};
    // The four-byte mask covers only the first pixel, which becomes 255, while the second pixel's
    // alpha stays 0.
    platform::take_alpha_from_mask_when_unset(pixels, Bytes{0, 0, 0, 0});
    EXPECT_EQ(pixels, (Bytes{1, 1, 1, 255, 2, 2, 2, 0}));
}

TEST(WindowIcon, AnyNonZeroAlphaKeepsTheImageAsItIs) {
    Bytes pixels = {1, 2, 3, 0, 4, 5, 6, 1};
    // The second pixel has alpha 1, so the mask is ignored and nothing changes.
    platform::take_alpha_from_mask_when_unset(pixels, Bytes{0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(pixels, (Bytes{1, 2, 3, 0, 4, 5, 6, 1}));
}

TEST(WindowIcon, BlueAndRedSwapInEveryPixel) {
    Bytes pixels = {10, 20, 30, 40, 50, 60, 70, 80};
    platform::swap_blue_and_red(pixels);
    // Bytes 0 and 2 of each pixel trade places, while green and alpha stay put.
    EXPECT_EQ(pixels, (Bytes{30, 20, 10, 40, 70, 60, 50, 80}));
    Bytes empty;
    platform::swap_blue_and_red(empty);
    EXPECT_TRUE(empty.empty());
}

} // namespace
