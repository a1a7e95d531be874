/*
 * Unpacks one Brotli-compressed embedded file into a string. It streams the stored bytes through a
 * decoder into a 64 KiB chunk, appending the filled part of each round until the decoder reports
 * the stream complete.
 */
#include "app/asset_decoding.h"

#include <brotli/decode.h>

#include <memory>

namespace app {

std::expected<std::string, std::string> decompress_asset(std::span<const unsigned char> stored) {
    // The decoder is destroyed on every return path, including the early error returns.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!decoder) {
        return std::unexpected(std::string("cannot create a Brotli decoder"));
    }
    std::string output;
    const uint8_t* next_in = stored.data();
    std::size_t available_in = stored.size();
    unsigned char chunk[64 * 1024];
    for (;;) {
        uint8_t* next_out = chunk;
        std::size_t available_out = sizeof chunk;
        auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                    &available_out, &next_out, nullptr);
        // The decoder lowers available_out by what it wrote, so a round that leaves 1000 bytes
        // free appends 65536 - 1000 = 64536 bytes.
        output.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            return output;
        }
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            // The chunk filled before the stream ended; the next round resets next_out and decodes
            // on from where the input stopped.
            continue;
        }
        // Needing more input means the stored bytes end early.
        return std::unexpected(std::string("corrupt embedded file"));
    }
}

} // namespace app
