#pragma once

#include "platform/desktop.h"

#include <QIcon>

#include <optional>

namespace app {

// The packaged artwork as the default window icon, for systems whose executables carry none.
std::optional<platform::RgbaImage> packaged_window_icon();

QIcon icon_from_image(const platform::RgbaImage& image);

} // namespace app
