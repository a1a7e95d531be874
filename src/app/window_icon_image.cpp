/*
 * Converts between Qt images and the platform's packed RGBA image, whose rows sit end to end at
 * width*4 bytes each. The packaged 128x128 resource is read into that layout, and a packed image
 * is turned into a QIcon.
 */
#include "app/window_icon_image.h"

#include <QImage>
#include <QPixmap>

#include <cstring>

namespace app {

std::optional<platform::RgbaImage> packaged_window_icon() {
    QImage image(QStringLiteral(":/icons/128x128.png"));
    if (image.isNull()) {
        return std::nullopt;
    }
    // The conversion gives four bytes per pixel in R,G,B,A order, which matches the packed layout.
    // Rows are then copied one at a time through constScanLine, so the result holds exactly
    // width*4 bytes per row whatever stride the QImage uses.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    platform::RgbaImage icon;
    icon.width = static_cast<std::uint32_t>(image.width());
    icon.height = static_cast<std::uint32_t>(image.height());
    icon.rgba.resize(std::size_t{icon.width} * icon.height * 4);
    for (int row = 0; row < image.height(); ++row) {
        std::memcpy(icon.rgba.data() + std::size_t(row) * icon.width * 4, image.constScanLine(row),
                    std::size_t{icon.width} * 4);
    }
    return icon;
}

QIcon icon_from_image(const platform::RgbaImage& image) {
    // A buffer too short for its size gives a null icon; for example, a 2x3 image needs at least
    // 24 bytes.
    if (image.rgba.size() < std::size_t{image.width} * image.height * 4) {
        return {};
    }
    QImage view(image.rgba.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
    // The view only borrows image.rgba, so copy() takes the pixels before the icon can outlive the
    // caller's buffer.
    return QIcon(QPixmap::fromImage(view.copy()));
}

} // namespace app
