/*
 * Builds the vendor's download page address from the context's site and opens it on the desktop,
 * answering null or the system's error text.
 */
#include "core/download_page.h"

namespace core {

std::string download_page_url(const Context& context) {
    return context.vendor_site + "/zenthra-dezuro/";
}

CommandResult open_download_page_command(const Context& context, const ArgReader&) {
    auto opened = context.ops.desktop.open_url(download_page_url(context));
    if (!opened) {
        return std::unexpected(context.ops.system.error_text(opened.error()));
    }
    return Json(nullptr);
}

} // namespace core
