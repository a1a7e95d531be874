// The clipboard belongs to the whole session, so these tests run in a program of their own that
// CTest runs one test at a time.

#include "core/clipboard_files.h"
#include "core/dispatch.h"
#include "platform/platform.h"
#include "platform/windows/system_error_message.h"
#include "platform/windows/wide_text.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <atomic>
#include <regex>
#include <thread>

namespace {

using core::Json;

// A message-only window: the clipboard takes data only from an owner window.
struct OwnerWindow {
    // The window is created when the struct is built and destroyed with it, so it lasts exactly as
    // long as each clipboard use.
    HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ~OwnerWindow() { DestroyWindow(window); }
};

// Puts a file-drop list on the clipboard, as File Explorer's copy does.
void put_file_list(const std::vector<std::wstring>& paths) {
    // Each path ends in a NUL, and one more NUL after the last path ends the list.
    std::wstring list;
    for (const auto& path : paths) {
        list += path;
        list += L'\0';
    }
    list += L'\0';
    std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    // GMEM_ZEROINIT leaves the DROPFILES fields that are not set, such as the drop point, at zero.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    ASSERT_NE(memory, nullptr);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is the offset from the start of the block to the list, which starts right after the
    // header.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
                list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);

    OwnerWindow owner;
    ASSERT_TRUE(OpenClipboard(owner.window));
    EmptyClipboard();
    // Once SetClipboardData succeeds, the system owns the memory, so the test does not free it.
    ASSERT_NE(SetClipboardData(CF_HDROP, memory), nullptr);
    CloseClipboard();
}

void put_text_only() {
    OwnerWindow owner;
    // Six wide characters are the five letters plus the terminating NUL.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 6 * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), L"hello", 6 * sizeof(wchar_t));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(owner.window));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    CloseClipboard();
}

void empty_clipboard() {
    OwnerWindow owner;
    ASSERT_TRUE(OpenClipboard(owner.window));
    EmptyClipboard();
    CloseClipboard();
}

// Whether the clipboard was left closed: another opener gets in at once.
bool clipboard_is_free() {
    // Opening with no owner window is enough to test whether any other opener holds the clipboard.
    if (!OpenClipboard(nullptr)) {
        return false;
    }
    CloseClipboard();
    return true;
}

class ClipboardFiles : public ::testing::Test {
  protected:
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);

    core::CommandResult read() {
        std::optional<core::CommandResult> answer;
        core::invoke_handler(
            context, {"read_clipboard_files", Json::object()},
            [&](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); });
        // If the handler never answers, the result becomes an error instead of an empty optional.
        return answer.value_or(std::unexpected(std::string("no answer")));
    }
};

TEST_F(ClipboardFiles, GivesThePathsInTheListsOrder) {
    std::vector<std::wstring> paths = {
        L"C:\\Tools\\rig.exe", L"D:\\Bob's Tools\\start here.cmd",
        L"C:\\\u00DCbung\\\u65E5\u672C\\x.lnk",
        std::wstring(L"C:\\emoji\\") + L"\xD83D\xDE00" + L".exe", // beyond U+FFFF
    };
    put_file_list(paths);
    EXPECT_EQ(read().value(), Json::array({"C:\\Tools\\rig.exe", "D:\\Bob's Tools\\start here.cmd",
                                           "C:\\\xC3\x9C"
                                           "bung\\\xE6\x97\xA5\xE6\x9C\xAC\\x.lnk",
                                           "C:\\emoji\\\xF0\x9F\x98\x80.exe"}));
    EXPECT_TRUE(clipboard_is_free());

    put_file_list({L"C:\\one.exe"});
    EXPECT_EQ(read().value(), Json::array({"C:\\one.exe"}));
}

TEST_F(ClipboardFiles, AnUnpairedSurrogateBecomesAReplacementCharacter) {
    // A lone high surrogate with no low half follows it.
    put_file_list({std::wstring(L"C:\\bad") + wchar_t(0xD800) + L".exe"});
    EXPECT_EQ(read().value(), Json::array({"C:\\bad\xEF\xBF\xBD.exe"}));
}

TEST_F(ClipboardFiles, AClipboardWithoutAFileListGivesTheEmptyList) {
    empty_clipboard();
    EXPECT_EQ(read().value(), Json::array());
    EXPECT_TRUE(clipboard_is_free());
    put_text_only();
    EXPECT_EQ(read().value(), Json::array());
    EXPECT_TRUE(clipboard_is_free());
}

TEST_F(ClipboardFiles, AClipboardHeldByAnotherThreadFailsAfterElevenAttempts) {
    put_file_list({L"C:\\held.exe"});
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        OwnerWindow owner;
        // The holder keeps the clipboard open until release is set, so every read attempt meets a
        // held clipboard.
        holding = OpenClipboard(owner.window) != FALSE;
        while (!release) {
            Sleep(1);
        }
        CloseClipboard();
    });
    // Reading starts only once the holder has the clipboard.
    while (!holding) {
        Sleep(1);
    }
    int attempts = 0;
    // The wrapper counts attempts while still calling the real open.
    auto real_open = context.ops.desktop.clipboard.open;
    context.ops.desktop.clipboard.open = [&] {
        ++attempts;
        return real_open();
    };
    auto result = read();
    // Release comes only after the read has finished all its attempts.
    release = true;
    holder.join();

    EXPECT_EQ(attempts, 11);
    ASSERT_FALSE(result.has_value());
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(
        result.error(), parts, std::regex(R"(Could not read clipboard: OSError\((-?\d+)\): (.*))")))
        << result.error();
    // The code may be printed as a negative number, so it is parsed as long and then cast to
    // uint32.
    auto code = static_cast<std::uint32_t>(std::stol(parts[1]));
    EXPECT_NE(code, 0u);
    // The message must be the system's own text for the same code.
    EXPECT_EQ(parts[2], platform::windows::system_error_message(code));

    // Once released, the same list reads as usual.
    EXPECT_EQ(read().value(), Json::array({"C:\\held.exe"}));
}

} // namespace
