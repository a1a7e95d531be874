/*
 * Checks that embedded-asset decompression restores Brotli-compressed text exactly, and that it
 * reports damaged input as an error rather than as partial output.
 */
#include "app/asset_decoding.h"

#include <brotli/encode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> compressed(const std::string& text) {
    // The buffer has room for the encoder's worst case; size goes in as the capacity and comes
    // back as the bytes written, and the vector is then shrunk to that.
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

TEST(AssetDecoding, RestoresTheStoredFile) {
    for (const std::string& text :
         {std::string(), std::string("<!doctype html>"), std::string(300'000, 'x')}) {
        auto restored = app::decompress_asset(compressed(text));
        ASSERT_TRUE(restored) << restored.error();
        EXPECT_EQ(*restored, text);
    }
}

TEST(AssetDecoding, LargeFilesSpanSeveralOutputChunks) {
    std::string text;
    for (int i = 0; text.size() < 500'000; ++i) {
        // Multiples of a prime give varied digits rather than one repeated character, until the
        // text passes 500,000 bytes.
        text += std::to_string(i * 7919) + ",";
    }
    auto restored = app::decompress_asset(compressed(text));
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, text);
}

TEST(AssetDecoding, DamagedDataIsAnErrorNotAPartialFile) {
    auto stored = compressed(std::string(10'000, 'y') + "tail");
    // Half of a valid stream must give this exact error; arbitrary bytes only need to fail.
    auto truncated = std::vector<unsigned char>(stored.begin(), stored.begin() + stored.size() / 2);
    EXPECT_EQ(app::decompress_asset(truncated).error(), "corrupt embedded file");
    std::vector<unsigned char> garbage = {0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
    EXPECT_FALSE(app::decompress_asset(garbage));
}

} // namespace
