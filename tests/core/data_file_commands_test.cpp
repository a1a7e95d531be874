/*
 * Drives the data-file commands through core::invoke_handler the way the page does. These commands
 * load, save, set aside and keep copies of the state file, write, read and clear the launch log,
 * export and import profiles, check paths, and restore the state at Quit. The DataFiles fixture
 * builds a test context rooted in a temporary roaming folder and runs each command's task at once,
 * so its answer is ready when call returns. Tests overwrite entries of context.ops.files and
 * context.ops.system to inject failures or to watch which paths are touched. Derived fixtures add
 * symbolic links into a second temporary folder and skip where links cannot be made. Parameterised
 * suites replay one check over many file histories, and copy names carry the same stamp on every
 * call.
 */
#include "core/app_data.h"
#include "core/data_file_commands.h"
#include "core/dispatch.h"
#include "core/paths.h"
#include "core/state_copies.h"

#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using core::Json;

// Binary mode so the bytes compare exactly, with no newline translation, including invalid UTF-8
// and byte-order marks written by the tests.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The temporary stream truncates any existing file and flushes when the statement ends, so the
// file is complete before the next command reads it.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every test gets a fresh roaming folder, so no state, log or copy carries over between tests.
class DataFiles : public ::testing::Test {
  public:
    // Declared first because members are initialised in declaration order, and both context and
    // data_dir are built from roaming.path.
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    // The folder the commands work in. Several tests check that a command creates it when it is
    // absent.
    fs::path data_dir = roaming.path / "com.tovrin.zenthraloader";

    // The dispatcher passed here runs each task immediately, so the reply callback has filled
    // answer before invoke_handler returns. An unknown command fails the test with its name, and a
    // handler that never replies yields the error "no answer" instead of an empty optional.
    core::CommandResult call(const std::string& name, Json arguments = Json::object()) {
        std::optional<core::CommandResult> answer;
        bool known = core::invoke_handler(
            context, {name, std::move(arguments)},
            [&](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); });
        EXPECT_TRUE(known) << name;
        return answer.value_or(std::unexpected(std::string("no answer")));
    }

    // Reads through context.ops.files, so a test that has replaced an operation gets the replaced
    // one. Used to ask the system for the same failure a command met.
    const platform::FileOps& files() const { return context.ops.files; }

    // The system's own words for a failed file operation; they differ from one system to the
    // next (tests/posix and tests/windows pin them down).
    template <typename T>
    std::string system_cause(const std::expected<T, platform::OsCode>& failed) {
        // On an unexpected success it returns a marker text instead of reading error(), so the
        // comparison that follows fails visibly rather than touching an error that is not there.
        EXPECT_FALSE(failed.has_value());
        return failed ? std::string("(no failure)") : context.ops.system.error_text(failed.error());
    }
};

// With no log and no state file, the reading commands answer an empty string rather than failing.
// Each one creates the data folder first, even after the folder was removed between calls.
// Clearing an absent log answers null.
TEST_F(DataFiles, ReadingCommandsWithoutTheirFileAnswerEmptyAndCreateTheFolder) {
    EXPECT_EQ(call("get_log").value(), Json(""));
    EXPECT_TRUE(fs::is_directory(data_dir));
    fs::remove_all(data_dir);
    EXPECT_EQ(call("load_state").value(), Json(""));
    EXPECT_TRUE(fs::is_directory(data_dir));
    EXPECT_EQ(call("clear_log").value(), Json(nullptr));
}

// The state text holds non-ASCII characters and is written and read back unchanged. An empty text
// is saved as an empty file rather than a deleted one, and loading it answers "".
TEST_F(DataFiles, StateIsStoredByteForByte) {
    std::string state = R"({"profiles":[],"theme":"rack","name":"Stück ☕"})";
    ASSERT_EQ(call("save_state", {{"json", state}}).value(), Json(nullptr));
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), state);
    EXPECT_EQ(call("load_state").value(), Json(state));

    ASSERT_EQ(call("save_state", {{"json", ""}}).value(), Json(nullptr));
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), "");
    EXPECT_EQ(call("load_state").value(), Json(""));
}

// The first save gives the file a known version, so the second save fails only on the write and
// not on a copy.
TEST_F(DataFiles, AFailedSaveKeepsThePreviousStateAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(call("save_state", {{"json", "first"}}).has_value());
    // A read-only folder refuses the temporary file; root ignores permissions, so block the
    // temporary file's creation by turning the folder into a file's neighbour that cannot hold
    // new entries: replace the target with a folder that has content.
    fs::remove(data_dir / "profiles.json");
    // A non-empty folder under the state file's name cannot be replaced by renaming the temporary
    // file over it, so the second save must fail at its last step.
    fs::create_directories(data_dir / "profiles.json" / "inner");
    auto result = call("save_state", {{"json", "second"}});
    ASSERT_FALSE(result.has_value());
    // The message starts with the command's prefix and carries the system's numeric code in the
    // form "(os error ".
    EXPECT_TRUE(result.error().starts_with("Could not write saved state: ")) << result.error();
    EXPECT_TRUE(result.error().find("(os error ") != std::string::npos) << result.error();
    // The folder put in the file's place must survive the failed save.
    EXPECT_TRUE(fs::is_directory(data_dir / "profiles.json" / "inner"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data_dir)) {
        ++entries;
    }
    // One entry, the profiles.json folder: the temporary file written for the failed save has been
    // removed.
    EXPECT_EQ(entries, 1);
}

// Both files hold an invalid UTF-8 byte. The cause is the fixed text shown, not a system message,
// and the prefix names which file could not be read.
TEST_F(DataFiles, InvalidUtf8IsRefusedWithItsCause) {
    fs::create_directories(data_dir);
    write_bytes(data_dir / "launch-log.txt", "ok\xFF\n");
    write_bytes(data_dir / "profiles.json", "{\xC3}");
    EXPECT_EQ(call("get_log").error(),
              "Could not read log file: stream did not contain valid UTF-8");
    EXPECT_EQ(call("load_state").error(),
              "Could not read saved state: stream did not contain valid UTF-8");
}

// Whether the page can use the text is the page's to judge: load_state hands out every readable
// text as it is and leaves the file where it is; the page asks for set_aside_state before its
// first save when it cannot.
TEST_F(DataFiles, LoadingLeavesTheStateFileInPlace) {
    // Every text that is valid UTF-8 is handed back as it is: not JSON, the wrong shape, or padded
    // with spaces. The file bytes stay unchanged after each load.
    for (std::string text : {"not json", "[]", "null", R"({"profiles":"none"})", "{}",
                             R"( {"profiles":[{"id":"a"}]} )"}) {
        fs::remove_all(data_dir);
        fs::create_directories(data_dir);
        write_bytes(data_dir / "profiles.json", text);
        EXPECT_EQ(call("load_state").value(), Json(text)) << text;
        EXPECT_EQ(read_bytes(data_dir / "profiles.json"), text);
    }
    // An unreadable text fails the load, but the file is neither moved nor copied: the folder
    // still holds just that one file.
    write_bytes(data_dir / "profiles.json", "{\xC3}");
    ASSERT_FALSE(call("load_state").has_value());
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), "{\xC3}");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data_dir)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// The file stays in place until a save replaces it, so a start that ends before the user has been
// told leaves the same file for the next start to find, and to tell about.
TEST_F(DataFiles, SettingAsideCopiesTheStateAndTheNextSaveReplacesIt) {
    // Setting aside copies the state to a new name and leaves the original in place. Only the next
    // save replaces the original.
    fs::create_directories(data_dir);
    // The invalid byte inside the JSON string makes the load fail, which is the case where the
    // page asks for set_aside_state.
    write_bytes(data_dir / "profiles.json", "{\"profiles\":\"\xFF\"}");
    ASSERT_FALSE(call("load_state").has_value());
    // Set-aside copies use the "unreadable" name plus the stamp the test context supplies.
    fs::path aside = data_dir / "profiles.unreadable-20260304-050607.json";
    // The answer is the copy's path as UTF-8 text, for the page to show.
    EXPECT_EQ(call("set_aside_state").value(), Json(core::utf8_from_path(aside)));
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), "{\"profiles\":\"\xFF\"}");
    // The save needs no "original" copy of its own, because this version was already kept by
    // setting it aside.
    EXPECT_EQ(call("save_state", {{"json", "{}"}}).value(), Json(nullptr));
    EXPECT_EQ(read_bytes(aside), "{\"profiles\":\"\xFF\"}");
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), "{}");
    // Two entries: the new state and the one set-aside copy.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()), 2);
}

TEST_F(DataFiles, SettingAsideWithoutAStateFileKeepsNothing) {
    // With no state file, nothing is copied. Even given a path argument, the command answers null
    // and writes nothing into the data folder, though it still creates the folder.
    EXPECT_EQ(call("set_aside_state", {{"path", "/etc/passwd"}}).value(), Json(nullptr));
    EXPECT_TRUE(fs::is_directory(data_dir));
    EXPECT_TRUE(fs::is_empty(data_dir));
}

// What cannot be read cannot be kept, so nothing may replace it: it stays until the user has
// dealt with it.
TEST_F(DataFiles, AStateFileThatIsAFolderIsReportedAndStays) {
    // A folder under the state file's name cannot be read, so each command reports the read
    // failure and nothing is written.
    fs::create_directories(data_dir / "profiles.json" / "inner");
    auto result = call("load_state");
    ASSERT_FALSE(result.has_value());
    // The expected cause comes from reading a folder through the same file operations. The data
    // folder stands in for any folder here, so the system's wording does not have to be
    // hard-coded.
    const std::string cause = system_cause(files().read_file(data_dir));
    EXPECT_EQ(result.error(), "Could not read saved state: " + cause);
    // A save would replace a version it could neither read nor keep, so it fails with the same
    // cause as the load.
    EXPECT_EQ(call("set_aside_state").error(), "Could not set aside saved state: " + cause);
    EXPECT_EQ(call("save_state", {{"json", "{}"}}).error(),
              "Could not write saved state: " + cause);
    EXPECT_TRUE(fs::is_directory(data_dir / "profiles.json" / "inner"));
    // The folder stays and no copy or temporary file appears beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()), 1);
}

// Both calls see the same stamp, so the second copy would collide with the first. It gets the
// suffix -1 instead of replacing the first copy.
TEST_F(DataFiles, SettingAsideTwiceInOneSecondKeepsBothCopies) {
    fs::create_directories(data_dir);
    write_bytes(data_dir / "profiles.json", "first");
    ASSERT_TRUE(call("set_aside_state").has_value());
    write_bytes(data_dir / "profiles.json", "second");
    EXPECT_EQ(call("set_aside_state").value(),
              Json(core::utf8_from_path(data_dir / "profiles.unreadable-20260304-050607-1.json")));
    EXPECT_EQ(read_bytes(data_dir / "profiles.unreadable-20260304-050607.json"), "first");
    EXPECT_EQ(read_bytes(data_dir / "profiles.unreadable-20260304-050607-1.json"), "second");
}

TEST_F(DataFiles, AStateThatCannotBeReadIsNeitherKeptNorReplaced) {
    fs::create_directories(data_dir);
    write_bytes(data_dir / "profiles.json", "kept");
    // Every read fails with EACCES, whatever the path, while the real file stays readable to the
    // test.
    context.ops.files.read_file = [](const fs::path&) {
        return std::expected<std::string, platform::OsCode>(std::unexpected(EACCES));
    };
    // Each of the four commands must report the same system text for EACCES, after its own prefix.
    const std::string cause = context.ops.system.error_text(EACCES);
    EXPECT_EQ(call("load_state").error(), "Could not read saved state: " + cause);
    EXPECT_EQ(call("set_aside_state").error(), "Could not set aside saved state: " + cause);
    EXPECT_EQ(call("keep_state_copy").error(), "Could not keep a copy of saved state: " + cause);
    // A save refuses to replace a version it could not read, so it cannot have kept a copy of it
    // first.
    EXPECT_EQ(call("save_state", {{"json", "{}"}}).error(),
              "Could not write saved state: " + cause);
    // The file stays exactly as written, and the folder holds only that file.
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()), 1);
}

// What a save finds in the file decides whether that version is kept before it is replaced: only
// a version this process loaded, wrote or kept may go without a copy.
struct SaveMeeting {
    // Becomes the test name through the name generator passed to INSTANTIATE_TEST_SUITE_P.
    std::string name;
    // Runs against the fixture before the save, to give the file and the process's memory of it a
    // history.
    std::function<void(DataFiles&)> before;
    // The text of the copy the save keeps first; empty when it keeps none.
    std::string kept;
};

// Each parameter reruns the same save on a fresh fixture.
class SaveMeetsTheFile : public DataFiles, public ::testing::WithParamInterface<SaveMeeting> {};

// The save writes {"window":1} and, where the history calls for it, first keeps the version it
// finds as an "original" copy.
TEST_P(SaveMeetsTheFile, KeepingOnlyWhatTheApplicationHasNotSeen) {
    fs::create_directories(data_dir);
    // The data folder already exists, so scenarios can write profiles.json directly.
    GetParam().before(*this);
    // The save must succeed in every scenario, copy or not.
    auto answer = call("save_state", {{"json", "{\"window\":1}"}});
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), "{\"window\":1}");
    // The path an "original" copy would take, with the stamp the test context supplies.
    fs::path copy = data_dir / "profiles.original-20260304-050607.json";
    // An empty kept text means the answer is null and no copy exists. Otherwise the answer names
    // the copy, which must hold the found bytes exactly.
    if (GetParam().kept.empty()) {
        EXPECT_EQ(*answer, Json(nullptr));
        EXPECT_FALSE(fs::exists(copy));
    } else {
        EXPECT_EQ(*answer, Json(core::utf8_from_path(copy)));
        EXPECT_EQ(read_bytes(copy), GetParam().kept);
    }
    // Once written, the window's own text is known: the next save keeps nothing more.
    EXPECT_EQ(call("save_state", {{"json", "{\"window\":2}"}}).value(), Json(nullptr));
}

// Each scenario pairs a file history with the copy expected. Only a version found unchanged since
// this process loaded, saved or kept it goes without a copy.
INSTANTIATE_TEST_SUITE_P(
    DataFiles, SaveMeetsTheFile,
    ::testing::Values(
        SaveMeeting{"NoFileAtAll", [](DataFiles&) {}, ""},
        SaveMeeting{"NoFileAtLoadAndNoneNow", [](DataFiles& t) { (void)t.call("load_state"); }, ""},
        SaveMeeting{"TheFileAsLoaded",
                    [](DataFiles& t) {
                        // Loaded exactly as found, so the save may replace it without a copy.
                        write_bytes(t.data_dir / "profiles.json", "{\"loaded\":1}");
                        (void)t.call("load_state");
                    },
                    ""},
        SaveMeeting{"TheFileAsLoadedWithAByteOrderMark",
                    [](DataFiles& t) {
                        // load_state answered without the byte-order mark, but the file still
                        // holds it. The save must still recognise the file as the one loaded.
                        write_bytes(t.data_dir / "profiles.json", "\xEF\xBB\xBF{}");
                        (void)t.call("load_state");
                    },
                    ""},
        SaveMeeting{"TheFileAsLastSaved",
                    [](DataFiles& t) {
                        (void)t.call("save_state", {{"json", "{\"saved\":1}"}});
                    },
                    ""},
        SaveMeeting{"TheFileAsKeptWhenLoadingChangedIt",
                    [](DataFiles& t) {
                        // keep_state_copy records this version as kept, so a later save needs no
                        // copy of it.
                        write_bytes(t.data_dir / "profiles.json", "{\"cleaned\":1}");
                        (void)t.call("load_state");
                        (void)t.call("keep_state_copy");
                        // Deleting the copy lets the test check that the save made none of its own
                        // at that name. The save must still remember that the version was kept.
                        std::filesystem::remove(t.data_dir /
                                                "profiles.original-20260304-050607.json");
                    },
                    ""},
        SaveMeeting{
            "AlreadyHoldingTheWindowsText",
            [](DataFiles& t) { write_bytes(t.data_dir / "profiles.json", "{\"window\":1}"); }, ""},
        SaveMeeting{"EditedByHandAfterLoading",
                    [](DataFiles& t) {
                        // The file is loaded first, so the process knows one version.
                        write_bytes(t.data_dir / "profiles.json", "{\"loaded\":1}");
                        (void)t.call("load_state");
                        // Changed after the load, the file no longer matches what the process saw,
                        // so the save keeps it first.
                        write_bytes(t.data_dir / "profiles.json", "{\"by hand\":1}");
                    },
                    "{\"by hand\":1}"},
        SaveMeeting{"SyncedInAfterASave",
                    [](DataFiles& t) {
                        (void)t.call("save_state", {{"json", "{\"saved\":1}"}});
                        // The file differs from what this process last wrote, so it is copied
                        // before being replaced.
                        write_bytes(t.data_dir / "profiles.json", "{\"synced\":1}");
                    },
                    "{\"synced\":1}"},
        SaveMeeting{"PresentWhereNoneWasAtLoad",
                    [](DataFiles& t) {
                        (void)t.call("load_state");
                        // The load found no file. One that appears afterwards was never seen, so
                        // it is kept.
                        write_bytes(t.data_dir / "profiles.json", "{\"came back\":1}");
                    },
                    "{\"came back\":1}"},
        SaveMeeting{
            "PresentWithoutAnyLoad",
            [](DataFiles& t) { write_bytes(t.data_dir / "profiles.json", "{\"never read\":1}"); },
            "{\"never read\":1}"},
        SaveMeeting{"ReadableAgainAfterALoadThatFailed",
                    [](DataFiles& t) {
                        // A load that failed did not make this version known, so the save copies
                        // it byte for byte, invalid byte included.
                        write_bytes(t.data_dir / "profiles.json", "{\xFF}");
                        (void)t.call("load_state");
                    },
                    "{\xFF}"}),
    [](const ::testing::TestParamInfo<SaveMeeting>& info) { return info.param.name; });

// When the copy of an unseen version cannot be written, the save fails and the version stays in
// place.
TEST_F(DataFiles, AVersionThatCannotBeKeptFailsTheSaveAndStays) {
    fs::create_directories(data_dir);
    write_bytes(data_dir / "profiles.json", "{\"by hand\":1}");
    // Every copy write fails with ENOSPC, while ordinary atomic writes keep working.
    context.ops.files.write_copy_atomically = [](const fs::path&, std::string_view,
                                                 const fs::path&) {
        return std::expected<void, platform::OsCode>(std::unexpected(ENOSPC));
    };
    // The message explains why a copy was needed and gives the system's text for ENOSPC.
    EXPECT_EQ(call("save_state", {{"json", "{}"}}).error(),
              "Could not write saved state: the file has changed since this window loaded or "
              "saved it, and that version could not be kept: " +
                  context.ops.system.error_text(ENOSPC));
    // The hand-edited file is neither replaced nor removed.
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), "{\"by hand\":1}");
}

// A pipe or a device where the file should be holds no saved state, and reading or writing it
// could hold the data-file lane for ever: it is neither read, kept nor replaced.
TEST_F(DataFiles, APipeInTheFilesPlaceIsNeverReadNorReplaced) {
    // A real file stands in for the pipe: only its attributes are altered, so any read or
    // replacement of it would show in the checks below.
    fs::create_directories(data_dir);
    write_bytes(data_dir / "profiles.json", "a pipe, as far as the commands can tell");
    // The original attributes operation is captured by value so the wrapper can call it after
    // context.ops.files.attributes is overwritten.
    auto attributes = context.ops.files.attributes;
    context.ops.files.attributes = [attributes](const fs::path& path) {
        auto found = attributes(path);
        if (found && path.filename() == "profiles.json") {
            // Only profiles.json is reported as not regular. Other paths, including copy names,
            // keep their real attributes.
            found->is_regular_file = false;
        }
        return found;
    };
    auto read = context.ops.files.read_file;
    // Reading profiles.json fails the test. Reads of other paths pass through to the saved
    // operation.
    context.ops.files.read_file = [read](const fs::path& path) {
        EXPECT_NE(path.filename(), "profiles.json") << "the pipe was read";
        return read(path);
    };
    // The three commands that would read or replace the file stop at the attributes check, with
    // the fixed text "not a regular file".
    EXPECT_EQ(call("set_aside_state").error(),
              "Could not set aside saved state: not a regular file");
    EXPECT_EQ(call("keep_state_copy").error(),
              "Could not keep a copy of saved state: not a regular file");
    EXPECT_EQ(call("save_state", {{"json", "{}"}}).error(),
              "Could not write saved state: not a regular file");
    // Quit finds something there, and leaves it.
    EXPECT_EQ(core::restore_deleted_state(context, "{}").value(), Json(nullptr));
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), "a pipe, as far as the commands can tell");
    // The folder still holds only the untouched entry, with no copy or temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()), 1);
}

// The host's own failures for a pipe or a device reach the page in the commands' texts.
TEST_F(DataFiles, APipeRefusedByTheFileOperationsIsNamedInEachCommandsText) {
    // Here the attributes are real. The failures come from the file operations themselves,
    // carrying platform::not_a_regular_file.
    fs::create_directories(data_dir);
    write_bytes(data_dir / "profiles.json", "{}");
    write_bytes(data_dir / "launch-log.txt", "[x] entry\n");
    // A generic lambda, so it fits read_file whatever parameters it takes.
    auto refused = [](auto&&...) {
        return std::expected<std::string, platform::OsCode>(
            std::unexpected(platform::not_a_regular_file));
    };
    context.ops.files.read_file = refused;
    // The append fails at its open stage, so log_message reports "Could not open log file".
    context.ops.files.append_to_file = [](auto&&...) {
        return std::expected<void, platform::AppendError>(std::unexpected(platform::AppendError{
            platform::AppendError::Stage::open, platform::not_a_regular_file}));
    };
    // Each command puts its own prefix before the same cause text.
    EXPECT_EQ(call("load_state").error(), "Could not read saved state: not a regular file");
    EXPECT_EQ(call("get_log").error(), "Could not read log file: not a regular file");
    EXPECT_EQ(call("log_message", {{"message", "m"}}).error(),
              "Could not open log file: not a regular file");
}

// Clearing would delete the pipe itself, or wait on it through a link.
TEST_F(DataFiles, APipeInTheLogsPlaceIsNotCleared) {
    // The log starts one byte past max_log_bytes, so a normal append would delete it before
    // writing.
    fs::create_directories(data_dir);
    fs::path log = data_dir / "launch-log.txt";
    write_bytes(log, std::string(core::max_log_bytes + 1, 'x'));
    auto attributes = context.ops.files.attributes;
    // Reports the log as not a regular file while its real size stays on disk.
    context.ops.files.attributes = [attributes](const fs::path& path) {
        auto found = attributes(path);
        if (found && path.filename() == "launch-log.txt") {
            found->is_regular_file = false;
        }
        return found;
    };
    // Any removal or emptying of the log fails the test, and the lambda still returns success so
    // that command flow continues.
    auto untouched = [](const fs::path& path) {
        ADD_FAILURE() << "the pipe was touched: " << path;
        return std::expected<void, platform::OsCode>();
    };
    context.ops.files.remove_file = untouched;
    context.ops.files.empty_file = untouched;
    // Clearing checks the attributes first and touches nothing when the log is not regular.
    EXPECT_EQ(call("clear_log").error(), "Could not clear log file: not a regular file");
    // Its size says nothing of a log grown past its bound.
    (void)core::append_log_line(context, "next");
    // The log still exists, so the size rule did not delete a file that is not regular.
    EXPECT_TRUE(fs::exists(log));
}

// A start that meets the same file again, while saves keep failing, names the copy it made before.
TEST_F(DataFiles, TheSameBytesAreKeptOnce) {
    // Copies are matched by content: while the bytes are unchanged, every call names the copy
    // already made.
    fs::create_directories(data_dir);
    write_bytes(data_dir / "profiles.json", "{\"same\":1}");
    fs::path first = data_dir / "profiles.original-20260304-050607.json";
    // The first call makes the "original" copy at the stamped name.
    EXPECT_EQ(call("keep_state_copy").value(), Json(core::utf8_from_path(first)));
    EXPECT_EQ(call("keep_state_copy").value(), Json(core::utf8_from_path(first)));
    // Setting aside finds the same bytes already kept and answers with that "original" copy
    // instead of making an "unreadable" one.
    EXPECT_EQ(call("set_aside_state").value(), Json(core::utf8_from_path(first)));
    // New bytes need a new copy, and the stamped name is taken, so it gets the suffix -1.
    write_bytes(data_dir / "profiles.json", "{\"same\":2}");
    EXPECT_EQ(call("keep_state_copy").value(),
              Json(core::utf8_from_path(data_dir / "profiles.original-20260304-050607-1.json")));
    // Three entries: the state and its two copies.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()), 3);
}

// The answer leaves out the UTF-8 byte-order mark, but the file on disk is not rewritten to drop
// it.
TEST_F(DataFiles, AByteOrderMarkBeforeTheStateIsSkipped) {
    fs::create_directories(data_dir);
    write_bytes(data_dir / "profiles.json", "\xEF\xBB\xBF{\"profiles\":[]}");
    EXPECT_EQ(call("load_state").value(), Json("{\"profiles\":[]}"));
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), "\xEF\xBB\xBF{\"profiles\":[]}");
}

// Leftovers are the state file's name, or a copy's name, followed by ".tmp-", digits, "-", digits
// and nothing more. Every near miss listed in kept must survive.
TEST_F(DataFiles, LeftoverTemporaryFilesOfTheStateAndItsCopiesAreRemoved) {
    fs::create_directories(data_dir);
    // Temporary names of the state file, of an "original" copy and of a suffixed "unreadable"
    // copy.
    std::vector<std::string> leftovers = {
        "profiles.json.tmp-4242-0",
        "profiles.json.tmp-7-13",
        "profiles.original-20261215-101010.json.tmp-4242-0",
        "profiles.unreadable-20261215-101010-12.json.tmp-7-1",
    };
    // Each name here breaks the pattern in one way: a single number after .tmp-, a trailing
    // extension, letters or a sign in a number, another base name, a stamp part one digit short,
    // an empty or non-numeric suffix, or another file type.
    std::vector<std::string> kept = {
        "profiles.json",
        "launch-log.txt",
        "profiles.json.tmp-4242",
        "profiles.json.tmp-1-2.bak",
        "profiles.json.tmp-x-1",
        "profiles.json.tmp--1",
        "other.json.tmp-1-2",
        "profiles.unreadable-1.json",
        "profiles.original-20261215-101010.json",
        "profiles.original-20261215-101010.json.tmp-1",
        "profiles.original-notes.json.tmp-1-2",
        "profiles.original-2026121-101010.json.tmp-1-2",
        "profiles.original-20261215-101010-.json.tmp-1-2",
        "profiles.original-20261215-101010-x.json.tmp-1-2",
        "profiles.spare-20261215-101010.json.tmp-1-2",
        "profiles.original-20261215-101010.txt.tmp-1-2",
        "launch-log.txt.tmp-1-2",
    };
    for (const auto& name : leftovers) {
        write_bytes(data_dir / name, "{}");
    }
    for (const auto& name : kept) {
        write_bytes(data_dir / name, "{}");
    }
    // A matching name outside the data folder must not be touched: the clean-up looks only in the
    // data folder and beside a linked state file.
    write_bytes(roaming.path / "profiles.json.tmp-1-1", "{}");

    core::remove_leftover_temporary_files(context);
    for (const auto& name : leftovers) {
        EXPECT_FALSE(fs::exists(data_dir / name)) << name;
    }
    for (const auto& name : kept) {
        EXPECT_TRUE(fs::exists(data_dir / name)) << name;
    }
    EXPECT_TRUE(fs::exists(roaming.path / "profiles.json.tmp-1-1"));
}

// Export writes the text unchanged to any chosen path, and import reads it back. Failures name the
// path in quotes.
TEST_F(DataFiles, ExportAndImportKeepTheTextAndNameThePathOnFailure) {
    fs::path file = roaming.path / "corvel-loader-profiles.json";
    // The literal is split because a hex escape keeps taking hex digits: "\xBC" followed directly
    // by "ck" would read the c as part of the escape.
    std::string text = "[\n  {\"name\": \"St\xC3\xBC"
                       "ck\"}\n]";
    ASSERT_EQ(call("export_profiles", {{"path", file.string()}, {"json", text}}).value(),
              Json(nullptr));
    EXPECT_EQ(read_bytes(file), text);
    EXPECT_EQ(call("import_profiles", {{"path", file.string()}}).value(), Json(text));
    // An editor's byte-order mark is skipped; nothing else is.
    write_bytes(file, "\xEF\xBB\xBF" + text);
    EXPECT_EQ(call("import_profiles", {{"path", file.string()}}).value(), Json(text));
    // A mark after a leading space is not at the start, so it is returned as part of the text.
    write_bytes(file, " \xEF\xBB\xBF" + text);
    EXPECT_EQ(call("import_profiles", {{"path", file.string()}}).value(),
              Json(" \xEF\xBB\xBF" + text));

    // The folder does not exist, so the atomic write fails. The expected cause comes from the same
    // operation on that path.
    fs::path missing_folder = roaming.path / "nowhere" / "out.json";
    auto failed = call("export_profiles", {{"path", missing_folder.string()}, {"json", "[]"}});
    EXPECT_EQ(failed.error(), "Could not write \"" + missing_folder.string() + "\": " +
                                  system_cause(files().write_file_atomically(missing_folder, "")));
    // Export does not create missing folders.
    EXPECT_FALSE(fs::exists(roaming.path / "nowhere"));

    // Import of a missing path reports the path and the system's read failure.
    auto unreadable = call("import_profiles", {{"path", missing_folder.string()}});
    EXPECT_EQ(unreadable.error(), "Could not read \"" + missing_folder.string() +
                                      "\": " + system_cause(files().read_file(missing_folder)));
}

TEST_F(DataFiles, ImportReadsOnlyARegularFileOfAtMost16MiB) {
    // A folder is refused before any read is tried.
    EXPECT_EQ(call("import_profiles", {{"path", roaming.path.string()}}).error(),
              "Could not read \"" + roaming.path.string() + "\": not a regular file");

    fs::path big = roaming.path / "big.json";
    write_bytes(big, "");
    // 16 MiB is 16777216 bytes, so this file is one byte over and refused. resize_file fills it
    // with zero bytes.
    fs::resize_file(big, 16 * 1024 * 1024 + 1);
    EXPECT_EQ(call("import_profiles", {{"path", big.string()}}).error(),
              "Could not read \"" + big.string() + "\": larger than 16 MiB");
    // Exactly 16777216 zero bytes is accepted. Zero bytes are valid UTF-8, so the whole file comes
    // back.
    fs::resize_file(big, 16 * 1024 * 1024);
    EXPECT_EQ(call("import_profiles", {{"path", big.string()}})
                  .value()
                  .get_ref<const std::string&>()
                  .size(),
              16u * 1024 * 1024);
}

// path_exists answers a boolean and never fails for an odd path.
TEST_F(DataFiles, PathExists) {
    // An empty path answers false rather than an error.
    EXPECT_EQ(call("path_exists", {{"path", ""}}).value(), Json(false));
    EXPECT_EQ(call("path_exists", {{"path", roaming.path.string()}}).value(), Json(true));
    EXPECT_EQ(call("path_exists", {{"path", (roaming.path / "x.exe").string()}}).value(),
              Json(false));
    // The length is given explicitly because a literal stops at the NUL. Cut at the NUL, the path
    // would name the existing roaming folder and wrongly answer true.
    std::string with_nul = roaming.path.string() + std::string("\0/x", 3);
    EXPECT_EQ(call("path_exists", {{"path", with_nul}}).value(), Json(false));
}

// Each entry is the fixed stamp, the message and a newline. Embedded newlines stay as sent, and an
// empty message still writes its stamp and newline.
TEST_F(DataFiles, LogMessagesAreAppendedInOrderWithTheirStamp) {
    ASSERT_TRUE(call("log_message", {{"message", "one"}}).has_value());
    ASSERT_TRUE(call("log_message", {{"message", "two\nlines"}}).has_value());
    ASSERT_TRUE(call("log_message", {{"message", ""}}).has_value());
    std::string stamp = testing_support::fixed_stamp;
    EXPECT_EQ(call("get_log").value(),
              Json(stamp + "one\n" + stamp + "two\nlines\n" + stamp + "\n"));
    // Clearing an ordinary log removes the file rather than emptying it.
    ASSERT_EQ(call("clear_log").value(), Json(nullptr));
    EXPECT_FALSE(fs::exists(data_dir / "launch-log.txt"));
}

// The bound is inclusive. A log of exactly max_log_bytes grows by the new entry, while a log one
// byte larger is deleted first and then holds only that entry.
TEST_F(DataFiles, AnOversizedLogIsDeletedBeforeTheNextEntry) {
    fs::create_directories(data_dir);
    fs::path log = data_dir / "launch-log.txt";
    // The second pass overwrites the file left by the first, so each pass starts from exactly size
    // bytes.
    for (std::uintmax_t size : {core::max_log_bytes, core::max_log_bytes + 1}) {
        write_bytes(log, std::string(size, 'x'));
        ASSERT_TRUE(core::append_log_line(context, "next").has_value());
        // For example, a log of max_log_bytes ends at max_log_bytes plus this entry's length. A
        // log of max_log_bytes + 1 ends as just this entry.
        std::string entry = std::string(testing_support::fixed_stamp) + "next\n";
        if (size == core::max_log_bytes) {
            EXPECT_EQ(fs::file_size(log), size + entry.size());
        } else {
            EXPECT_EQ(read_bytes(log), entry);
        }
    }
}

// A folder under the log's name makes the open step fail, and the message names that step.
TEST_F(DataFiles, LogFailuresNameTheirStep) {
    fs::create_directories(data_dir / "launch-log.txt");
    auto result = core::append_log_line(context, "x");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Could not open log file: ")) << result.error();
}

// When the system cannot name the roaming folder, every command fails with its cause before
// touching any file.
TEST_F(DataFiles, AnUnknownRoamingFolderIsReported) {
    context.ops.system.roaming_data_dir = []() -> std::expected<fs::path, std::string> {
        return std::unexpected(std::string("unknown path"));
    };
    EXPECT_EQ(call("load_state").error(), "Could not resolve app data dir: unknown path");
    EXPECT_EQ(call("log_message", {{"message", "m"}}).error(),
              "Could not resolve app data dir: unknown path");
}

// A file where the roaming folder should be makes creating the data folder beneath it fail.
TEST_F(DataFiles, AFolderThatCannotBeCreatedIsReported) {
    write_bytes(roaming.path / "blocker", "");
    context.ops.system.roaming_data_dir = [this]() -> std::expected<fs::path, std::string> {
        return roaming.path / "blocker";
    };
    auto result = call("get_log");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Could not create app data dir: ")) << result.error();
}

// The copy holds the file's bytes, byte-order mark included, not the text load_state would hand
// out.
TEST_F(DataFiles, AStateThatLoadingChangedIsCopiedByteForByteAndStaysInPlace) {
    fs::create_directories(data_dir);
    const std::string stored = "\xEF\xBB\xBF{\"profiles\":[[{\"id\":\"a\"}]]}";
    write_bytes(data_dir / "profiles.json", stored);
    fs::path copy = data_dir / "profiles.original-20260304-050607.json";
    EXPECT_EQ(call("keep_state_copy").value(), Json(core::utf8_from_path(copy)));
    EXPECT_EQ(read_bytes(copy), stored);
    EXPECT_EQ(read_bytes(data_dir / "profiles.json"), stored);
    // A second copy in the same second never replaces the first.
    write_bytes(data_dir / "profiles.json", "later");
    // The stamped name is taken, so the new copy gets -1 and the first copy keeps its bytes.
    EXPECT_EQ(call("keep_state_copy").value(),
              Json(core::utf8_from_path(data_dir / "profiles.original-20260304-050607-1.json")));
    EXPECT_EQ(read_bytes(copy), stored);
}

// With no state file, keep_state_copy answers null and writes nothing, though the folder is
// created.
TEST_F(DataFiles, KeepingACopyWithoutAStateFileKeepsNothing) {
    EXPECT_EQ(call("keep_state_copy").value(), Json(nullptr));
    EXPECT_TRUE(fs::is_empty(data_dir));
}

// A failed copy write reports the system's text for ENOSPC after the command's prefix.
TEST_F(DataFiles, ACopyThatCannotBeWrittenIsReported) {
    fs::create_directories(data_dir);
    write_bytes(data_dir / "profiles.json", "{}");
    context.ops.files.write_copy_atomically = [](const fs::path&, std::string_view,
                                                 const fs::path&) {
        return std::expected<void, platform::OsCode>(std::unexpected(ENOSPC));
    };
    EXPECT_EQ(call("keep_state_copy").error(),
              "Could not keep a copy of saved state: " + context.ops.system.error_text(ENOSPC));
}

// The answer is the state file's path as UTF-8, and asking for it creates the data folder.
TEST_F(DataFiles, TheStatePathIsTheFileInTheDataFolder) {
    EXPECT_EQ(call("get_state_path").value(),
              Json(core::utf8_from_path(data_dir / "profiles.json")));
    EXPECT_TRUE(fs::is_directory(data_dir));
}

// Where the system lets the test make links at all; gives false when it does not.
bool make_link(const fs::path& target, const fs::path& link) {
    std::error_code error;
    fs::create_symlink(target, link, error);
    return !error;
}

// Makes profiles.json a symbolic link to a file in a second temporary folder. The target is not
// created here, so tests choose whether it exists.
class LinkedState : public DataFiles {
  protected:
    // Declared after the base's members, which are built first, so both data_dir and
    // elsewhere.path are ready for the paths below.
    testing_support::TempDir elsewhere;
    fs::path target = elsewhere.path / "synced-profiles.json";
    fs::path link = data_dir / "profiles.json";

    // GTEST_SKIP in SetUp skips the test body, so no linked test runs without its link.
    void SetUp() override {
        fs::create_directories(data_dir);
        if (!make_link(target, link)) {
            GTEST_SKIP() << "this system makes no symbolic links for the test";
        }
    }
};

// The save replaces the linked file, not the link: the link stays, and the target holds the new
// text.
TEST_F(LinkedState, SavesGoToTheLinkedFileAndTheLinkStays) {
    write_bytes(target, "{\"old\":1}");
    EXPECT_EQ(call("load_state").value(), Json("{\"old\":1}"));
    ASSERT_TRUE(call("save_state", {{"json", "{\"new\":2}"}}).has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_bytes(target), "{\"new\":2}");
    // The save was written beside the linked file and renamed over it: nothing else is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path), fs::directory_iterator()), 1);
}

// With the link's target absent and never loaded, all three commands fail. Nothing creates the
// target or removes the link.
TEST_F(LinkedState, ALinkToAMissingFileIsAStateThatCannotBeRead) {
    auto loaded = call("load_state");
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().starts_with("Could not read saved state: ")) << loaded.error();

    auto aside = call("set_aside_state");
    ASSERT_FALSE(aside.has_value());
    EXPECT_TRUE(aside.error().starts_with("Could not set aside saved state: ")) << aside.error();

    auto saved = call("save_state", {{"json", "{}"}});
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().starts_with("Could not write saved state: ")) << saved.error();

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(target));
}

// The set-aside copy is a regular file holding the target's bytes. The later save replaces the
// target without another copy, because the version was kept.
TEST_F(LinkedState, SettingAsideALinkedStateCopiesItsFileAndKeepsTheLink) {
    write_bytes(target, "not json");
    fs::path aside = data_dir / "profiles.unreadable-20260304-050607.json";
    EXPECT_EQ(call("set_aside_state").value(), Json(core::utf8_from_path(aside)));
    EXPECT_EQ(read_bytes(aside), "not json");
    EXPECT_FALSE(fs::is_symlink(aside));
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_TRUE(call("save_state", {{"json", "{}"}}).has_value());
    EXPECT_EQ(read_bytes(target), "{}");
    EXPECT_EQ(read_bytes(aside), "not json");
}

// The drive holding the linked file was not there at start; when it comes back, the version on
// it is one the application never read.
TEST_F(LinkedState, ALinkedFileThatComesBackIsKeptBeforeASaveReplacesIt) {
    // Neither the load nor the save can reach the target at first, so the process knows no version
    // of it.
    ASSERT_FALSE(call("load_state").has_value());
    ASSERT_FALSE(call("save_state", {{"json", "{\"default\":1}"}}).has_value());
    // The target appears afterwards, as a drive coming back would make it appear.
    write_bytes(target, "{\"real\":1}");
    fs::path copy = data_dir / "profiles.original-20260304-050607.json";
    // That version was never read, so the save copies it as "original" before writing through the
    // link.
    EXPECT_EQ(call("save_state", {{"json", "{\"default\":1}"}}).value(),
              Json(core::utf8_from_path(copy)));
    EXPECT_EQ(read_bytes(copy), "{\"real\":1}");
    EXPECT_EQ(read_bytes(target), "{\"default\":1}");
    EXPECT_TRUE(fs::is_symlink(link));
}

// The clean-up also looks in the linked file's folder, but removes only temporary names built from
// the linked file's own name.
TEST_F(LinkedState, LeftoverTemporaryFilesBesideTheLinkedFileAreRemoved) {
    write_bytes(target, "{}");
    write_bytes(elsewhere.path / "synced-profiles.json.tmp-4242-0", "{}");
    write_bytes(elsewhere.path / "synced-profiles.json.notes", "mine");
    write_bytes(elsewhere.path / "other.json.tmp-1-2", "{}");
    core::remove_leftover_temporary_files(context);
    EXPECT_FALSE(fs::exists(elsewhere.path / "synced-profiles.json.tmp-4242-0"));
    EXPECT_TRUE(fs::exists(elsewhere.path / "synced-profiles.json.notes"));
    EXPECT_TRUE(fs::exists(elsewhere.path / "other.json.tmp-1-2"));
    EXPECT_EQ(read_bytes(target), "{}");
}

// Makes launch-log.txt a symbolic link to a file in a second temporary folder. The file comes into
// being with the first entry.
class LinkedLog : public DataFiles {
  protected:
    testing_support::TempDir elsewhere;
    fs::path kept_log = elsewhere.path / "station.log";
    fs::path link = data_dir / "launch-log.txt";

    void SetUp() override {
        fs::create_directories(data_dir);
        if (!make_link(kept_log, link)) {
            GTEST_SKIP() << "this system makes no symbolic links for the test";
        }
    }
};

// Clearing a linked log empties the file the link leads to instead of deleting the link.
TEST_F(LinkedLog, ClearingEmptiesItsFileAndKeepsTheLink) {
    ASSERT_TRUE(call("log_message", {{"message", "one"}}).has_value());
    ASSERT_FALSE(read_bytes(kept_log).empty());
    EXPECT_EQ(call("clear_log").value(), Json(nullptr));
    EXPECT_TRUE(fs::is_symlink(data_dir / "launch-log.txt"));
    EXPECT_EQ(read_bytes(kept_log), "");
    EXPECT_EQ(call("get_log").value(), Json(""));
    // Logging after clearing appends to the same linked file.
    ASSERT_TRUE(call("log_message", {{"message", "two"}}).has_value());
    EXPECT_EQ(read_bytes(kept_log), std::string(testing_support::fixed_stamp) + "two\n");
}

// Emptied where it is, the log needs no room for a new file in its folder.
TEST_F(LinkedLog, ClearingMakesNoNewFile) {
    // Both atomic writers refuse, so clearing can only succeed by emptying the file in place.
    write_bytes(kept_log, "old entries\n");
    auto refuse = [](const fs::path&, auto&&...) {
        return std::expected<void, platform::OsCode>(std::unexpected(EACCES));
    };
    context.ops.files.write_file_atomically = refuse;
    context.ops.files.write_copy_atomically = refuse;
    EXPECT_EQ(call("clear_log").value(), Json(nullptr));
    EXPECT_EQ(read_bytes(kept_log), "");
    // Only the log file is left beside the link's target: no temporary file was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path), fs::directory_iterator()), 1);
}

TEST_F(LinkedLog, AtItsBoundItsFileStartsAfreshAndKeepsTheLink) {
    std::string entry = std::string(testing_support::fixed_stamp) + "next\n";
    write_bytes(kept_log, std::string(core::max_log_bytes, 'x'));
    // At exactly the bound the entry is appended, which takes the file past the bound.
    ASSERT_TRUE(core::append_log_line(context, "next").has_value());
    EXPECT_EQ(fs::file_size(kept_log), core::max_log_bytes + entry.size());

    // Now over the bound, so the file is started afresh through the link: it holds only the new
    // entry, and the link is not replaced.
    ASSERT_TRUE(core::append_log_line(context, "next").has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_bytes(kept_log), entry);
    // Only the link is in the data folder, so no plain log file was made there.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()), 1);
}

// Every copy of the state is made from the file whose bytes it holds, whose permissions it then
// takes: through a link, the file the link points at.
struct CopyOccasion {
    // Also the test name, with "Plain" or "Linked" added.
    std::string name;
    // Whether profiles.json is a link to a file in another folder.
    bool linked;
    // The command expected to make exactly one copy.
    std::function<void(DataFiles&)> make_copy;
};

// Each occasion reruns on a fresh fixture.
class CopiesAreMadeFrom : public DataFiles, public ::testing::WithParamInterface<CopyOccasion> {};

// The recorded source of the one copy must resolve to the file holding the bytes: the link's
// target when linked.
TEST_P(CopiesAreMadeFrom, TheFileWhoseBytesTheyHold) {
    testing_support::TempDir elsewhere;
    fs::create_directories(data_dir);
    fs::path original = data_dir / "profiles.json";
    if (GetParam().linked) {
        original = elsewhere.path / "synced-profiles.json";
        // Links to a file that is then written through the test's own path, so the linked case has
        // the same bytes.
        if (!make_link(original, data_dir / "profiles.json")) {
            GTEST_SKIP() << "this system makes no symbolic links for the test";
        }
    }
    // Content the process has not seen, so a save must keep a copy first.
    write_bytes(original, "{\"by hand\":1}");
    std::vector<std::pair<fs::path, fs::path>> copies;
    // The wrapper records the copy's file name and source path, then calls the captured operation
    // so the copy is really written.
    auto write_copy = context.ops.files.write_copy_atomically;
    context.ops.files.write_copy_atomically = [&](const fs::path& target, std::string_view bytes,
                                                  const fs::path& from) {
        copies.emplace_back(target.filename(), from);
        return write_copy(target, bytes, from);
    };
    GetParam().make_copy(*this);
    // One command, one copy. A second copy would mean the bytes were kept twice.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(core::is_state_copy_name(copies[0].first.string())) << copies[0].first;
    // Compared canonically so that a link, or a temporary folder reached through a link, still
    // counts as the same file.
    EXPECT_EQ(fs::canonical(copies[0].second), fs::canonical(original));
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, CopiesAreMadeFrom, ::testing::ValuesIn([] {
        std::vector<CopyOccasion> occasions;
        for (bool linked : {false, true}) {
            std::string where = linked ? "Linked" : "Plain";
            occasions.push_back({"SetAside" + where, linked,
                                 [](DataFiles& t) { (void)t.call("set_aside_state").value(); }});
            occasions.push_back({"KeptWhenLoadingChangedIt" + where, linked,
                                 [](DataFiles& t) { (void)t.call("keep_state_copy").value(); }});
            // The save finds content it never loaded, so it keeps a copy before writing "{}".
            occasions.push_back({"KeptBeforeASave" + where, linked, [](DataFiles& t) {
                                     (void)t.call("save_state", {{"json", "{}"}}).value();
                                 }});
        }
        return occasions;
    }()),
    [](const ::testing::TestParamInfo<CopyOccasion>& info) { return info.param.name; });

// At Quit, a window whose state the file held writes it again only when the file has gone.
TEST_F(DataFiles, AStateDeletedOutsideIsWrittenAgainAtQuit) {
    fs::create_directories(data_dir);
    fs::path state = data_dir / "profiles.json";
    // The save makes the window's text the file's known content.
    ASSERT_TRUE(call("save_state", {{"json", "{\"window\":1}"}}).has_value());

    // The file is present, so Quit writes nothing. The answer is null either way.
    EXPECT_EQ(core::restore_deleted_state(context, "{\"window\":1}").value(), Json(nullptr));
    EXPECT_EQ(read_bytes(state), "{\"window\":1}");

    // A file that is there stays as it is, whatever it holds.
    write_bytes(state, "{\"by hand\":1}");
    // Content changed by hand is left alone, since the file is there.
    EXPECT_EQ(core::restore_deleted_state(context, "{\"window\":1}").value(), Json(nullptr));
    EXPECT_EQ(read_bytes(state), "{\"by hand\":1}");

    fs::remove(state);
    // With the file gone, Quit writes the window's text again.
    EXPECT_EQ(core::restore_deleted_state(context, "{\"window\":1}").value(), Json(nullptr));
    EXPECT_EQ(read_bytes(state), "{\"window\":1}");

    // The whole data folder gone.
    fs::remove_all(data_dir);
    // Even with the whole data folder removed, Quit recreates it and writes the file.
    EXPECT_EQ(core::restore_deleted_state(context, "{\"window\":1}").value(), Json(nullptr));
    EXPECT_EQ(read_bytes(state), "{\"window\":1}");
}

// A sync may delete the linked file before it writes its own: the link still leads where the
// state was read.
TEST_F(LinkedState, ASaveAfterTheLinkedFileWasDeletedGoesThroughTheLink) {
    // Loading through the link records the target as the place the state came from.
    write_bytes(target, "{\"loaded\":1}");
    ASSERT_TRUE(call("load_state").has_value());
    // Only the target is removed. Its folder stays, so the link still leads to a place that can be
    // written.
    fs::remove(target);
    EXPECT_EQ(call("save_state", {{"json", "{\"window\":1}"}}).value(), Json(nullptr));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_bytes(target), "{\"window\":1}");
}

// Quit writes a missing linked file back only when its folder can be reached. Until then it fails
// and leaves the link alone.
TEST_F(LinkedState, AStateWhoseLinkedFileWasDeletedIsWrittenThroughTheLinkAtQuit) {
    write_bytes(target, "{\"window\":1}");
    ASSERT_TRUE(call("load_state").has_value());
    // A link whose file cannot be reached stays as it is: the save fails as any save would.
    fs::remove(target);
    // Removing the folder too makes the link's place unreachable, so the restore must fail.
    fs::remove(elsewhere.path);
    EXPECT_FALSE(core::restore_deleted_state(context, "{\"window\":1}").has_value());
    EXPECT_TRUE(fs::is_symlink(link));
    // With the folder back, the same call writes the target through the link.
    fs::create_directories(elsewhere.path);
    EXPECT_EQ(core::restore_deleted_state(context, "{\"window\":1}").value(), Json(nullptr));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_bytes(target), "{\"window\":1}");
}

// Everything under the folders: each file's bytes, each link's target, each folder's name.
std::map<fs::path, std::string> contents_of(std::initializer_list<fs::path> folders) {
    std::map<fs::path, std::string> found;
    for (const auto& folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            // A link is recorded by its target text and not followed, so dangling links are
            // snapshotted and any repointing shows as a difference.
            if (entry.is_symlink()) {
                found[entry.path()] = "-> " + fs::read_symlink(entry.path()).string();
            } else if (entry.is_directory()) {
                found[entry.path()] = "/";
            } else {
                found[entry.path()] = read_bytes(entry.path());
            }
        }
    }
    return found;
}

// A linked file that is gone is written again only where it was: the link, read now, must lead to
// that very place, on the drive it was on. Anywhere else the save fails, nothing is written and
// the link stays as the user made it, and Quit writes nothing either.
struct LinkAfterLoading {
    // Names the history, and with AtQuit or ThenASave added, the test.
    std::string name;
    // What became of the link and its file after the state was loaded through it.
    std::function<void(DataFiles&, const fs::path& target)> change;
    // Where the save lands: the linked file's old place, profiles.json itself, or nowhere.
    enum class Lands { where_it_was, in_a_plain_file, nowhere } lands;
    // The failure's cause, when it lands nowhere.
    std::function<std::string(DataFiles&, const fs::path& target)> cause = {};
};

// One history, tried once through save_state and once through Quit's restore.
struct MissingLinkedFileCase {
    LinkAfterLoading link;
    bool at_quit;
};

// Every case starts with the state loaded through a link to a file in a second temporary folder.
class MissingLinkedFile : public DataFiles,
                          public ::testing::WithParamInterface<MissingLinkedFileCase> {
  protected:
    // A member, so every change lambda and the snapshots see the same folder.
    testing_support::TempDir elsewhere;
    fs::path target = elsewhere.path / "synced-profiles.json";

    void SetUp() override {
        fs::create_directories(data_dir);
        if (!make_link(target, data_dir / "profiles.json")) {
            GTEST_SKIP() << "this system makes no symbolic links for the test";
        }
        // Written through its own path so the link has something to load.
        write_bytes(target, "{\"loaded\":1}");
        // The load records where the state came from. Every case is judged against that place.
        ASSERT_TRUE(call("load_state").has_value());
    }
};

TEST_P(MissingLinkedFile, IsWrittenAgainOnlyWhereTheLinkStillLeads) {
    // Structured binding to the parameter, which GetParam keeps alive for the whole test.
    const auto& [link, at_quit] = GetParam();
    const fs::path state = data_dir / "profiles.json";
    link.change(*this, target);
    // Taken after the change and before the write, so a refused write must leave both trees
    // exactly like this.
    const auto before = contents_of({roaming.path, elsewhere.path});
    const std::string json = "{\"window\":1}";
    // Quit's restore and an ordinary save must agree in every case.
    auto answer =
        at_quit ? core::restore_deleted_state(context, json) : call("save_state", {{"json", json}});
    using Lands = LinkAfterLoading::Lands;
    // A refused write must give the case's exact cause and leave every file, link and folder as it
    // was.
    if (link.lands == Lands::nowhere) {
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), "Could not write saved state: " + link.cause(*this, target));
        EXPECT_EQ(contents_of({roaming.path, elsewhere.path}), before);
        return;
    }
    ASSERT_TRUE(answer.has_value()) << answer.error();
    // Otherwise the text lands at the old target through the link, or in a plain profiles.json
    // when the link was deleted.
    const fs::path written = link.lands == Lands::where_it_was ? target : state;
    EXPECT_EQ(read_bytes(written), json);
    // The link survives exactly when the text went where it was.
    EXPECT_EQ(fs::is_symlink(state), link.lands == Lands::where_it_was);
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, MissingLinkedFile, ::testing::ValuesIn([] {
        using Lands = LinkAfterLoading::Lands;
        // Canonicalises only the folder, which exists, and adds the file name, which need not
        // exist, so the expected path is spelled the way the commands spell it.
        auto not_there = [](const fs::path& leads_to, std::string_view why) {
            return "profiles.json links to \"" +
                   core::utf8_from_path(fs::canonical(leads_to.parent_path()) /
                                        leads_to.filename()) +
                   "\", which is not there, and " + std::string(why);
        };
        // Replaces the link so it leads to another place, as a user or a sync might.
        auto point_link_at = [](DataFiles& t, const fs::path& leads_to) {
            fs::remove(t.data_dir / "profiles.json");
            fs::create_symlink(leads_to, t.data_dir / "profiles.json");
        };
        std::vector<LinkAfterLoading> links = {
            {"DeletedByASync", [](DataFiles&, const fs::path& target) { fs::remove(target); },
             Lands::where_it_was},
            {"DeletedWithItsFolderAndTheFolderMadeAgain",
             [](DataFiles&, const fs::path& target) {
                 // Removing and recreating the folder keeps the same path on the same drive, so
                 // the file is written where it was.
                 fs::remove_all(target.parent_path());
                 fs::create_directories(target.parent_path());
             },
             Lands::where_it_was},
            {"TheLinkDeleted",
             [](DataFiles& t, const fs::path&) { fs::remove(t.data_dir / "profiles.json"); },
             Lands::in_a_plain_file},
            {"TheLinkPointedAtAnotherFile",
             [=](DataFiles& t, const fs::path& target) {
                 // The old target is gone and the link now leads to a file the state never came
                 // from.
                 fs::remove(target);
                 point_link_at(t, target.parent_path() / "other.json");
             },
             Lands::nowhere,
             [=](DataFiles&, const fs::path& target) {
                 return not_there(target.parent_path() / "other.json",
                                  "the state was not loaded from or saved to that place");
             }},
            {"TheLinkPointedAtADriveThatIsNotThere",
             [=](DataFiles& t, const fs::path& target) {
                 // The link now leads into a folder that does not exist, so the cause is ENOENT's
                 // text for that folder.
                 fs::remove(target);
                 point_link_at(t, target.parent_path() / "drive" / "profiles.json");
             },
             Lands::nowhere,
             [](DataFiles& t, const fs::path&) {
                 return "profiles.json links to a folder that is not there: " +
                        t.context.ops.system.error_text(ENOENT);
             }},
            {"APlainStateReplacedByALinkToAMissingFile",
             [=](DataFiles& t, const fs::path& target) {
                 // A plain state is loaded first, so the process's last known place is the plain
                 // file and not any linked one.
                 fs::remove(t.data_dir / "profiles.json");
                 write_bytes(t.data_dir / "profiles.json", "{\"plain\":1}");
                 ASSERT_TRUE(t.call("load_state").has_value());
                 fs::remove(t.data_dir / "profiles.json");
                 // The new link leads to a file that was never loaded or saved.
                 point_link_at(t, target.parent_path() / "new.json");
             },
             Lands::nowhere,
             [=](DataFiles&, const fs::path& target) {
                 return not_there(target.parent_path() / "new.json",
                                  "the state was not loaded from or saved to that place");
             }},
            // The folder a drive was mounted on stays when the drive goes: the disk beneath it
            // holds the folder now.
            {"ItsFolderOnAnotherDrive",
             [](DataFiles& t, const fs::path& target) {
                 // The target is gone but its folder stays, as a mount point stays when its drive
                 // goes.
                 fs::remove(target);
                 auto drive_of = t.context.ops.files.drive_of;
                 // Reports a different drive for the target's folder only. fs::equivalent needs
                 // both paths to exist, and here they do.
                 t.context.ops.files.drive_of = [=](const fs::path& folder) {
                     auto drive = drive_of(folder);
                     if (drive && fs::equivalent(folder, target.parent_path())) {
                         // Any other number than the real one will do: only the mismatch matters.
                         return std::expected<platform::DriveId, platform::OsCode>(*drive + 1);
                     }
                     return drive;
                 };
             },
             Lands::nowhere,
             [=](DataFiles&, const fs::path& target) {
                 return not_there(target,
                                  "its folder is not on the drive it was on when the state was "
                                  "loaded or saved");
             }},
        };
        // Each history twice, once saved and once restored at Quit.
        std::vector<MissingLinkedFileCase> cases;
        for (const auto& link : links) {
            cases.push_back({link, false});
            cases.push_back({link, true});
        }
        return cases;
    }()),
    [](const ::testing::TestParamInfo<MissingLinkedFileCase>& info) {
        // The suffix keeps the pair of cases for each history apart in the test list.
        return info.param.link.name + (info.param.at_quit ? "AtQuit" : "ThenASave");
    });

} // namespace
