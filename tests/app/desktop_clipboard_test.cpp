/*
 * Tests that file paths are taken from clipboard URL data. Local files are kept in order, with
 * spaces and non-ASCII characters intact, and other URLs are skipped. Plain text, missing data or
 * an empty clipboard give an empty list. The last test goes through the application clipboard
 * itself.
 */
#include "app/desktop_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

// Returns a new object that the caller must own: the first test wraps it in unique_ptr, and the
// third hands it to the clipboard, which takes ownership.
QMimeData* with_urls(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

TEST(DesktopClipboard, LocalFilesInTheirOrder) {
    std::unique_ptr<QMimeData> data(with_urls({
        QUrl::fromLocalFile("/home/ana/bin/worker.exe"),
        QUrl("https://www.tovrin.example/x"),
        QUrl::fromLocalFile("/srv/tools/a b/Stück ☕.sh"),
        QUrl::fromLocalFile("/tmp/c"),
    }));
    EXPECT_EQ(app::local_file_paths(data.get()),
              (std::vector<std::string>{"/home/ana/bin/worker.exe", "/srv/tools/a b/Stück ☕.sh",
                                        "/tmp/c"}));
}

TEST(DesktopClipboard, NoUrlsGiveTheEmptyList) {
    QMimeData text;
    text.setText("/home/ana/bin/worker.exe");
    EXPECT_TRUE(app::local_file_paths(&text).empty());
    // A null pointer is accepted and gives an empty list.
    EXPECT_TRUE(app::local_file_paths(nullptr).empty());
}

TEST(DesktopClipboard, ReadsTheApplicationsClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    EXPECT_EQ(app::read_desktop_clipboard_files().value(), std::vector<std::string>{});

    clipboard->setText("just text");
    EXPECT_EQ(app::read_desktop_clipboard_files().value(), std::vector<std::string>{});

    clipboard->setMimeData(
        with_urls({QUrl::fromLocalFile("/opt/a.sh"), QUrl::fromLocalFile("/opt/b c.sh")}));
    EXPECT_EQ(app::read_desktop_clipboard_files().value(),
              (std::vector<std::string>{"/opt/a.sh", "/opt/b c.sh"}));
}

} // namespace

int main(int argc, char** argv) {
    // The in-process clipboard of the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built after the platform is set, since Qt chooses the platform when the application object
    // is created.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
