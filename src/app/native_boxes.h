#pragma once
// The native boxes the page opens: message boxes, OK/Cancel questions and file dialogs. Every text
// the page hands over (a profile's name inside a question, say) is shown as it is written: markup
// in it is never drawn, so a name cannot dress itself up as a warning or load an image.

#include "core/page_plugin_args.h"

#include <QString>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace app {

// A window-modal box with OK, or OK and Cancel; the title falls back to the product's name.
QMessageBox* make_message_box(const core::MessageOptions& options, const QString& fallback_title,
                              QWidget* parent);

// An open or save dialog with the page's title and filters; the caller sets the rest.
QFileDialog* make_file_dialog(const core::FileDialogOptions& options, QWidget* parent);

} // namespace app
