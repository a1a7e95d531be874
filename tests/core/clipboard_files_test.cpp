#include "core/clipboard_files.h"
#include "core/os_error.h"

#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using core::Json;
using Log = std::vector<std::string>;

constexpr std::uintptr_t drop_handle = 0x50;
constexpr std::uintptr_t locked_drop = 0x60;

// The clipboard's Windows calls, scripted: the answers of each open attempt, the file list and
// the failures, with every call written to a log.
struct FakeClipboard {
    std::deque<bool> opens = {true};
    bool has_file_drop = true;
    bool lock_works = true;
    bool impersonation_works = true;
    std::vector<std::u16string> files;
    std::optional<std::uint32_t> length_fails_at;
    std::optional<std::uint32_t> copy_fails_at;
    std::uint32_t error = 5;
    Log log;

    platform::ClipboardCalls calls() {
        platform::ClipboardCalls c;
        c.open = [this] {
            log.push_back("open");
            bool opened = opens.front();
            if (opens.size() > 1) {
                opens.pop_front();
            }
            return opened;
        };
        c.file_drop_data = [this]() -> std::uintptr_t {
            log.push_back("data");
            return has_file_drop ? drop_handle : 0;
        };
        c.lock = [this](std::uintptr_t handle) -> std::uintptr_t {
            log.push_back("lock");
            EXPECT_EQ(handle, drop_handle);
            return lock_works ? locked_drop : 0;
        };
        c.unlock = [this](std::uintptr_t handle) {
            log.push_back("unlock");
            EXPECT_EQ(handle, drop_handle);
        };
        c.drag_query_file = [this](std::uintptr_t drop, std::uint32_t index, char16_t* buffer,
                                   std::uint32_t units) -> std::uint32_t {
            EXPECT_EQ(drop, locked_drop);
            if (index == 0xFFFFFFFF) {
                log.push_back("count");
                return static_cast<std::uint32_t>(files.size());
            }
            const std::u16string& path = files.at(index);
            if (buffer == nullptr) {
                log.push_back("length " + std::to_string(index));
                return length_fails_at == index ? 0 : static_cast<std::uint32_t>(path.size());
            }
            log.push_back("copy " + std::to_string(index) + " " + std::to_string(units));
            if (copy_fails_at == index || units < path.size() + 1) {
                return 0;
            }
            std::ranges::copy(path, buffer);
            buffer[path.size()] = 0;
            return static_cast<std::uint32_t>(path.size());
        };
        c.impersonate_anonymous_token = [this] {
            log.push_back("impersonate");
            return impersonation_works;
        };
        c.close = [this] {
            log.push_back("close");
            return true;
        };
        c.revert_to_self = [this] { log.push_back("revert"); };
        c.last_error = [this] { return error; };
        c.yield = [this] { log.push_back("yield"); };
        c.system_error_message = [](std::uint32_t code) {
            return code == 5 ? std::string("Access is denied.") : "message " + std::to_string(code);
        };
        return c;
    }
};

const Log closing = {"impersonate", "close", "revert"};

Log joined(std::initializer_list<Log> parts) {
    Log all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(ClipboardFileList, ThreeFilesInTheClipboardsOrder) {
    FakeClipboard clipboard;
    clipboard.files = {u"C:\\a.exe", u"D:\\Tools\\long name.exe", u"E:\\b.lnk"};
    auto paths = core::read_clipboard_file_list(clipboard.calls());
    ASSERT_TRUE(paths.has_value());
    EXPECT_EQ(*paths,
              (std::vector<std::string>{"C:\\a.exe", "D:\\Tools\\long name.exe", "E:\\b.lnk"}));
    Log expected = joined({{"open", "data", "lock", "count", "length 0", "copy 0 9", "length 1",
                            "copy 1 23", "length 2", "copy 2 9", "unlock"},
                           closing});
    EXPECT_EQ(clipboard.log, expected);
}

TEST(ClipboardFileList, SurrogatesPairedStayAndUnpairedBecomeReplacements) {
    FakeClipboard clipboard;
    clipboard.files = {u"C:\\\U0001F600.exe", std::u16string(u"C:\\x") + char16_t(0xD800) + u"y",
                       std::u16string(1, char16_t(0xDC00))};
    auto paths = core::read_clipboard_file_list(clipboard.calls()).value();
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\\U0001F600.exe", "C:\\x\uFFFDy", "\uFFFD"}));
}

TEST(ClipboardFileList, NoFileListIsTheEmptyListAndTheClipboardIsClosed) {
    FakeClipboard clipboard;
    clipboard.has_file_drop = false;
    EXPECT_EQ(core::read_clipboard_file_list(clipboard.calls()).value(),
              std::vector<std::string>{});
    EXPECT_EQ(clipboard.log, joined({{"open", "data"}, closing}));

    FakeClipboard empty_list;
    EXPECT_EQ(core::read_clipboard_file_list(empty_list.calls()).value(),
              std::vector<std::string>{});
    EXPECT_EQ(empty_list.log, joined({{"open", "data", "lock", "count", "unlock"}, closing}));
}

TEST(ClipboardFileList, OpeningIsRetriedUntilItWorks) {
    FakeClipboard clipboard;
    clipboard.opens = {false, false, false, true};
    clipboard.has_file_drop = false;
    ASSERT_TRUE(core::read_clipboard_file_list(clipboard.calls()).has_value());
    EXPECT_EQ(
        clipboard.log,
        joined({{"open", "yield", "open", "yield", "open", "yield", "open", "data"}, closing}));
}

TEST(ClipboardFileList, ElevenFailedOpensGiveTheLastCodeAndCloseNothing) {
    FakeClipboard clipboard;
    clipboard.opens = {false};
    clipboard.error = 1418;
    auto paths = core::read_clipboard_file_list(clipboard.calls());
    ASSERT_FALSE(paths.has_value());
    EXPECT_EQ(paths.error(), 1418u);
    EXPECT_EQ(std::ranges::count(clipboard.log, "open"), 11);
    EXPECT_EQ(std::ranges::count(clipboard.log, "yield"), 10);
    EXPECT_EQ(clipboard.log.back(), "open");
}

TEST(ClipboardFileList, FailuresAfterOpeningStillCloseTheClipboard) {
    struct Case {
        const char* name;
        std::function<void(FakeClipboard&)> arrange;
        Log expected;
    } cases[] = {
        {"lock", [](FakeClipboard& c) { c.lock_works = false; },
         joined({{"open", "data", "lock"}, closing})},
        {"length", [](FakeClipboard& c) { c.length_fails_at = 1; },
         joined({{"open", "data", "lock", "count", "length 0", "copy 0 4", "length 1", "unlock"},
                 closing})},
        {"copy", [](FakeClipboard& c) { c.copy_fails_at = 0; },
         joined({{"open", "data", "lock", "count", "length 0", "copy 0 4", "unlock"}, closing})},
        {"no revert without impersonation",
         [](FakeClipboard& c) {
             c.lock_works = false;
             c.impersonation_works = false;
         },
         {"open", "data", "lock", "impersonate", "close"}},
    };
    for (const auto& c : cases) {
        FakeClipboard clipboard;
        clipboard.files = {u"C:\\", u"D:\\x"};
        clipboard.error = 8;
        c.arrange(clipboard);
        auto paths = core::read_clipboard_file_list(clipboard.calls());
        ASSERT_FALSE(paths.has_value()) << c.name;
        EXPECT_EQ(paths.error(), 8u) << c.name;
        EXPECT_EQ(clipboard.log, c.expected) << c.name;
    }
}

TEST(ClipboardFileList, TheBufferOnlyGrows) {
    FakeClipboard clipboard;
    clipboard.files = {u"C:\\long\\path.exe", u"C:\\x"};
    ASSERT_TRUE(core::read_clipboard_file_list(clipboard.calls()).has_value());
    EXPECT_EQ(clipboard.log[5], "copy 0 17");
    EXPECT_EQ(clipboard.log[7], "copy 1 5");
    EXPECT_EQ(core::read_clipboard_file_list(clipboard.calls()).value()[1], "C:\\x");
}

class ClipboardCommand : public ::testing::Test {
  protected:
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);

    core::CommandResult call() {
        std::optional<core::CommandResult> answer;
        core::invoke_handler(
            context, {"read_clipboard_files", Json::object()},
            [&](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); });
        return answer.value_or(std::unexpected(std::string("no answer")));
    }
};

TEST_F(ClipboardCommand, UsesTheWindowsCallsWhenThereAreAny) {
    FakeClipboard clipboard;
    clipboard.files = {u"C:\\a.exe"};
    context.ops.desktop.clipboard = clipboard.calls();
    context.ops.desktop.read_clipboard_files = [] {
        ADD_FAILURE() << "desktop clipboard used";
        return std::vector<std::string>{};
    };
    EXPECT_EQ(call().value(), Json::array({"C:\\a.exe"}));

    clipboard.opens = {false};
    EXPECT_EQ(call().error(), "Could not read clipboard: OSError(5): Access is denied.");
}

TEST_F(ClipboardCommand, UsesTheDesktopClipboardOtherwise) {
    context.ops.desktop.clipboard = {}; // as off Windows, where the calls are left empty
    std::expected<std::vector<std::string>, std::string> answer =
        std::vector<std::string>{"/home/u/a b.sh", "/tmp/x"};
    context.ops.desktop.read_clipboard_files = [&] { return answer; };
    EXPECT_EQ(call().value(), Json::array({"/home/u/a b.sh", "/tmp/x"}));
    answer = std::vector<std::string>{};
    EXPECT_EQ(call().value(), Json::array());
    answer = std::unexpected(std::string("no display"));
    EXPECT_EQ(call().error(), "Could not read clipboard: no display");

    context.ops.desktop.read_clipboard_files = nullptr;
    EXPECT_EQ(call().error(), "Could not read clipboard: no desktop clipboard");
}

TEST(OsError, DisplayShowsTheCodeAsSigned32Bits) {
    auto message = [](std::uint32_t code) { return "text of " + std::to_string(code); };
    struct Case {
        std::uint32_t code;
        std::string expected;
    } cases[] = {
        {0, "OSError(0): text of 0"},
        {5, "OSError(5): text of 5"},
        {2147483647u, "OSError(2147483647): text of 2147483647"},
        {2147483648u, "OSError(-2147483648): text of 2147483648"},
        {0xFFFFFFFFu, "OSError(-1): text of 4294967295"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::os_error_display({c.code}, message), c.expected);
    }
}

TEST(OsError, EqualityAndWouldBlock) {
    EXPECT_TRUE(core::os_error_equals({5}, {5}));
    EXPECT_FALSE(core::os_error_equals({5}, {6}));
    for (std::uint32_t code : {10035u, 140u, 11u}) {
        EXPECT_TRUE(core::is_would_block_error(code)) << code;
    }
    for (std::uint32_t code : {0u, 5u, 10036u, 141u, 12u, 35u}) {
        EXPECT_FALSE(core::is_would_block_error(code)) << code;
    }
}

} // namespace
