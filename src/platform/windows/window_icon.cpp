/*
 * Loads the executable's own icon resource at the system's large-icon size and turns its color
 * bitmap into RGBA rows from the top. IconParts holds every handle the steps create and frees them
 * on each return path. When every alpha byte of the color bitmap is zero, the mask bitmap is read
 * as well and handed to take_alpha_from_mask_when_unset before blue and red are swapped.
 */
#include "platform/windows/window_icon.h"

#include "platform/window_icon_pixels.h"

#include <windows.h>

#include <vector>

namespace platform::windows {
namespace {

constexpr WORD default_icon_resource = 32512;

// Reads a bitmap as 32-bit pixels, rows from the top (a negative height asks for that order).
std::optional<std::vector<std::uint8_t>> read_pixels(HDC dc, HBITMAP bitmap, std::uint32_t width,
                                                     std::uint32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Four bytes per pixel: a 32 by 32 icon needs 4096 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    int rows = GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    // GetDIBits answers with the rows it copied, so anything short of the full height counts as
    // failure.
    if (rows < static_cast<int>(height)) {
        return std::nullopt;
    }
    return pixels;
}

struct IconParts {
    HICON icon = nullptr;
    ICONINFO info{};
    HDC dc = nullptr;
    // GetIconInfo creates both bitmaps for the caller, so they are deleted here along with the DC
    // and the icon.
    ~IconParts() {
        if (dc != nullptr) {
            DeleteDC(dc);
        }
        if (info.hbmColor != nullptr) {
            DeleteObject(info.hbmColor);
        }
        if (info.hbmMask != nullptr) {
            DeleteObject(info.hbmMask);
        }
        if (icon != nullptr) {
            DestroyIcon(icon);
        }
    }
};

} // namespace

std::optional<RgbaImage> load_default_window_icon() {
    std::uint32_t width = platform::large_icon_extent(GetSystemMetrics(SM_CXICON));
    std::uint32_t height = platform::large_icon_extent(GetSystemMetrics(SM_CYICON));
    // A null name gives the module of the running executable.
    HMODULE module = GetModuleHandleW(nullptr);
    if (module == nullptr) {
        return std::nullopt;
    }
    IconParts parts;
    parts.icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(default_icon_resource),
                                               IMAGE_ICON, static_cast<int>(width),
                                               static_cast<int>(height), LR_DEFAULTCOLOR));
    if (parts.icon == nullptr || !GetIconInfo(parts.icon, &parts.info) ||
        parts.info.hbmColor == nullptr) {
        return std::nullopt;
    }
    parts.dc = CreateCompatibleDC(nullptr);
    if (parts.dc == nullptr) {
        return std::nullopt;
    }
    auto pixels = read_pixels(parts.dc, parts.info.hbmColor, width, height);
    if (!pixels) {
        return std::nullopt;
    }
    bool all_transparent = true;
    // Index 3 and every fourth byte after it hold the alpha of each pixel.
    for (std::size_t i = 3; i < pixels->size(); i += 4) {
        all_transparent = all_transparent && (*pixels)[i] == 0;
    }
    if (all_transparent) {
        auto mask = read_pixels(parts.dc, parts.info.hbmMask, width, height);
        if (!mask) {
            return std::nullopt;
        }
        platform::take_alpha_from_mask_when_unset(*pixels, *mask);
    }
    platform::swap_blue_and_red(*pixels);
    return RgbaImage{.rgba = std::move(*pixels), .width = width, .height = height};
}

} // namespace platform::windows
