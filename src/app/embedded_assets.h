#pragma once
// The built page, compressed into the executable at build time (see tools/embed_assets).

#include "core/packaged_config.h"

namespace app {

core::EmbeddedAssetTable embedded_assets();

} // namespace app
