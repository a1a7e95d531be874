#include "app/native_boxes.h"

#include <QFileDialog>
#include <QMessageBox>

namespace app {
namespace {

QMessageBox::Icon icon_for(core::MessageKind kind) {
    switch (kind) {
    case core::MessageKind::warning:
        return QMessageBox::Warning;
    case core::MessageKind::error:
        return QMessageBox::Critical;
    case core::MessageKind::info:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

QMessageBox* make_message_box(const core::MessageOptions& options, const QString& fallback_title,
                              QWidget* parent) {
    auto buttons = options.ok_cancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
    QString title = options.title.empty() ? fallback_title : QString::fromStdString(options.title);
    auto* box = new QMessageBox(icon_for(options.kind), title, QString(), buttons, parent);
    // Qt guesses rich text from a text that merely looks like markup; set before the text, so it
    // is never read as markup at all.
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(options.message));
    box->setEscapeButton(options.ok_cancel ? QMessageBox::Cancel : QMessageBox::Ok);
    return box;
}

QFileDialog* make_file_dialog(const core::FileDialogOptions& options, QWidget* parent) {
    // A window title is plain text to every window system; the filters are shown as written in
    // the dialog's list of file types, which takes no markup either.
    auto* dialog = new QFileDialog(parent, QString::fromStdString(options.title));
    dialog->setNameFilter(QString::fromStdString(core::file_dialog_filter_text(options.filters)));
    return dialog;
}

} // namespace app
