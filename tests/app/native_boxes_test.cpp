/*
 * Checks that message boxes and file dialogs show the caller's text literally, never as rich text.
 * It also checks that the buttons match the options: a question gets OK and Cancel, with Cancel on
 * Escape, while every other kind gets only OK. The boxes are built but never shown, so the
 * offscreen platform is enough.
 */
#include "app/native_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

// A profile name as a hostile file could bring it, shown inside the page's delete question.
const std::string marked_up_question =
    "Delete profile \"<font size=6 color=red>Your other profiles are damaged.</font>"
    "<img src=\"file:///etc/hostname\">\"?";

QLabel* text_label(QMessageBox& box) {
    // Finds the message text through the object name Qt gives the box's internal label; when it is
    // absent the tests fail their null check instead of crashing.
    return box.findChild<QLabel*>("qt_msgbox_label");
}

TEST(NativeBoxes, AQuestionShowsMarkupAsPlainText) {
    core::MessageOptions options;
    options.message = marked_up_question;
    options.ok_cancel = true;
    std::unique_ptr<QMessageBox> box(app::make_message_box(options, "Corvel Dezuro", nullptr));
    // Both the box and its label must use plain text, so that the markup above appears as written
    // and the image is not loaded.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    QLabel* label = text_label(*box);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text().toStdString(), marked_up_question);
    EXPECT_EQ(box->windowTitle(), "Corvel Dezuro");
    EXPECT_NE(box->button(QMessageBox::Ok), nullptr);
    EXPECT_NE(box->button(QMessageBox::Cancel), nullptr);
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
}

TEST(NativeBoxes, EveryKindOfMessageShowsItsTextAsWritten) {
    for (auto kind :
         {core::MessageKind::info, core::MessageKind::warning, core::MessageKind::error}) {
        core::MessageOptions options{
            .message = "<b>bold?</b> & <i>not</i>", .title = "<h1>Title</h1>", .kind = kind};
        std::unique_ptr<QMessageBox> box(app::make_message_box(options, "Corvel Dezuro", nullptr));
        QLabel* label = text_label(*box);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), "<b>bold?</b> & <i>not</i>");
        EXPECT_EQ(box->windowTitle(), "<h1>Title</h1>");
        EXPECT_EQ(box->button(QMessageBox::Cancel), nullptr);
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Ok));
    }
}

TEST(NativeBoxes, AFileDialogKeepsItsTitleAndFiltersAsWritten) {
    core::FileDialogOptions options;
    options.title = "<b>Pick</b>";
    options.filters = {{"<i>JSON</i>", {"json"}}};
    std::unique_ptr<QFileDialog> dialog(app::make_file_dialog(options, nullptr));
    EXPECT_EQ(dialog->windowTitle(), "<b>Pick</b>");
    // The filter is built as the name followed by the extensions as "*.ext" in parentheses.
    EXPECT_EQ(dialog->nameFilters(), QStringList{"<i>JSON</i> (*.json)"});
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication rather than QGuiApplication, since the boxes are widgets.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
