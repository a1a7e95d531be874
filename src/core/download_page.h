#pragma once

#include "core/dispatch.h"

#include <string>

namespace core {

// The vendor's download page, where the user gets a newer release.
std::string download_page_url(const Context& context);

CommandResult open_download_page_command(const Context& context, const ArgReader& arguments);

} // namespace core
