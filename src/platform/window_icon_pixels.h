#pragma once
// The system-independent steps of turning the executable's icon resource into the default window
// icon, apart from the Windows calls so that they are tested on every system.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

// Some systems report 0 for the large-icon size; the icon is then made at the classic 32 pixels.
inline std::uint32_t large_icon_extent(int system_metric) {
    return system_metric < 1 ? 32u : static_cast<std::uint32_t>(system_metric);
}

// Icons drawn without an alpha channel come with every alpha byte 0; their transparency lives in
// the AND mask instead, where 0 means "draw this pixel". Pixels are four bytes each; the mask is
// read the same way and only its first byte counts. An image with any non-zero alpha is kept.
inline void take_alpha_from_mask_when_unset(std::vector<std::uint8_t>& pixels,
                                            const std::vector<std::uint8_t>& mask) {
    const std::size_t pixel_count = pixels.size() / 4;
    for (std::size_t i = 0; i < pixel_count; ++i) {
        if (pixels[i * 4 + 3] != 0) {
            return;
        }
    }
    const std::size_t count = std::min(pixel_count, mask.size() / 4);
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i * 4 + 3] = mask[i * 4] == 0 ? 255 : 0;
    }
}

// Device-independent bitmaps are blue-green-red-alpha; the window icon wants red first.
inline void swap_blue_and_red(std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        std::swap(pixels[i], pixels[i + 2]);
    }
}

} // namespace platform
