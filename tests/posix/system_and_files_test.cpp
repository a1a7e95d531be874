/*
 * Checks the native POSIX system and file operations against the real file system. Each test makes
 * its own TempDir and takes fresh tables from platform::native_system_ops or native_file_ops.
 * Results come back as std::expected, and their error side is compared with errno constants such
 * as ENOENT, EACCES and ELOOP. Files are prepared and inspected with std::filesystem and fstream,
 * so each expectation sets an operation against the standard library's own view of the folder. The
 * last test goes through core::invoke_handler with a test context and runs the handler's tasks
 * inline.
 */
#include "platform/platform.h"

#include "core/dispatch.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(PosixSystem, ErrorTextCarriesTheCode) {
    auto ops = platform::native_system_ops();
    // The system's message comes first, then the code in parentheses: ENOENT is 2, so the text
    // ends in "(os error 2)".
    EXPECT_EQ(ops.error_text(ENOENT), "No such file or directory (os error 2)");
    // For a code this far out of the usual range, only the suffix is checked, because the message
    // part varies by C library.
    EXPECT_TRUE(ops.error_text(99999).ends_with(" (os error 99999)"));
    // The platform's own code gets its text alone, without the "(os error …)" suffix.
    EXPECT_EQ(ops.error_text(platform::not_a_regular_file), "not a regular file");
}

TEST(PosixSystem, RoamingFolderFollowsXdgDataHome) {
    auto ops = platform::native_system_ops();
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The value is copied now because setenv may invalidate the pointer getenv returned.
    std::string saved_value = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/srv/data-home", 1);
    EXPECT_EQ(ops.roaming_data_dir().value(), fs::path("/srv/data-home"));
    // A relative XDG_DATA_HOME is ignored, so the folder falls back to HOME joined with
    // .local/share, as the XDG base directory rules say.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ops.roaming_data_dir().value(), fs::path("/home/someone/.local/share"));
    // Only XDG_DATA_HOME is put back; HOME keeps the value set above for the rest of the process.
    if (saved) {
        setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(PosixFiles, AtomicWriteReplacesTheWholeFile) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    fs::path target = folder.path / "profiles.json";
    // The old content is longer than "new", so a write that overwrote in place instead of
    // replacing would leave its tail, and the read below would show it.
    std::ofstream(target) << "an older, longer content";
    ASSERT_TRUE(files.write_file_atomically(target, "new").has_value());
    EXPECT_EQ(files.read_file(target).value(), "new");
    // Exactly one entry proves that no temporary file was left beside the target.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(PosixFiles, AtomicWriteKeepsTheModeOfTheFileItReplaces) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    // 0200 grants writing but not reading, so the replacement must not depend on reading the old
    // file.
    for (auto mode : {fs::perms(0600), fs::perms(0640), fs::perms(0664), fs::perms(0200)}) {
        fs::path target = folder.path / "profiles.json";
        std::ofstream(target) << "old";
        fs::permissions(target, mode, fs::perm_options::replace);
        ASSERT_TRUE(files.write_file_atomically(target, "new").has_value());
        // The mode is streamed as an int so that a failure shows which round broke.
        EXPECT_EQ(fs::status(target).permissions(), mode) << static_cast<int>(mode);
        // The mode is reset to 0600 before reading, because a 0200 file cannot be opened for
        // reading.
        fs::permissions(target, fs::perms(0600), fs::perm_options::replace);
        EXPECT_EQ(files.read_file(target).value(), "new");
    }
}

// Root may write anything, so the file's own mode decides, as it does for its owner.
TEST(PosixFiles, AtomicWriteRefusesAReadOnlyFileAndLeavesItWhole) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    fs::path target = folder.path / "profiles.json";
    std::ofstream(target) << "kept";
    // 0444 stops every writer the file's mode governs, so the write must fail with EACCES before
    // anything is replaced.
    fs::permissions(target, fs::perms(0444), fs::perm_options::replace);
    auto result = files.write_file_atomically(target, "lost");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), EACCES);
    EXPECT_EQ(files.read_file(target).value(), "kept");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0444));
    // One entry left means the refused write cleaned up any temporary file it had made.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

// A copy of a private file is private too, even before its bytes are all written.
TEST(PosixFiles, ACopyTakesTheModeOfTheFileItCopies) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    fs::path original = folder.path / "profiles.json";
    std::ofstream(original) << "{}";
    for (auto mode : {fs::perms(0600), fs::perms(0640), fs::perms(0644), fs::perms(0444)}) {
        fs::permissions(original, mode, fs::perm_options::replace);
        // Each mode gets its own copy name from its int value: 0600 is 384, giving copy-384.json;
        // 0444 is 292, giving copy-292.json.
        fs::path copy = folder.path / ("copy-" + std::to_string(static_cast<int>(mode)) + ".json");
        // Even a 0444 copy must be written, because the mode is applied to a new file whose bytes
        // are still being written.
        ASSERT_TRUE(files.write_copy_atomically(copy, "{}", original).has_value());
        EXPECT_EQ(fs::status(copy).permissions(), mode) << static_cast<int>(mode);
        EXPECT_EQ(files.read_file(copy).value(), "{}");
    }
    // If the file whose mode is to be copied is missing, the write fails with ENOENT and leaves no
    // copy behind.
    auto without_original =
        files.write_copy_atomically(folder.path / "x.json", "{}", folder.path / "gone.json");
    ASSERT_FALSE(without_original.has_value());
    EXPECT_EQ(without_original.error(), ENOENT);
    EXPECT_FALSE(fs::exists(folder.path / "x.json"));
}

TEST(PosixFiles, EmptyingAFileKeepsItsPlaceModeAndLinks) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    fs::path log = folder.path / "station.log";
    std::ofstream(log) << "entries\n";
    fs::permissions(log, fs::perms(0640), fs::perm_options::replace);
    // A link to the log shows that emptying truncates the file in place rather than replacing it,
    // which would leave the link on an old file.
    fs::create_symlink(log, folder.path / "launch-log.txt");
    ASSERT_TRUE(files.empty_file(log).has_value());
    EXPECT_EQ(fs::file_size(log), 0u);
    EXPECT_EQ(fs::status(log).permissions(), fs::perms(0640));
    EXPECT_TRUE(fs::is_symlink(folder.path / "launch-log.txt"));
    // Two entries are the log and its link, so no temporary file remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 2);
    // Emptying a missing path fails with ENOENT instead of creating an empty file.
    EXPECT_EQ(files.empty_file(folder.path / "none").error(), ENOENT);
    EXPECT_FALSE(fs::exists(folder.path / "none"));
}

TEST(PosixFiles, AtomicWriteIntoAMissingFolderFailsWithoutCreatingIt) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    // The parent folder does not exist, and the write must not create it.
    auto result = files.write_file_atomically(folder.path / "missing" / "x.json", "[]");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ENOENT);
    EXPECT_FALSE(fs::exists(folder.path / "missing"));
}

// A link may point through further links, with a path relative to its own folder.
TEST(PosixFiles, LinksResolveToTheFileAtTheirEnd) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    fs::create_directories(folder.path / "real");
    std::ofstream(folder.path / "real" / "state.json") << "x";
    // The first link is relative and resolves against its own folder, while the second points at
    // the first by an absolute path.
    fs::create_symlink("real/state.json", folder.path / "first");
    fs::create_symlink(folder.path / "first", folder.path / "second");
    // The expected path is canonical because resolving a link chain yields a fully resolved path.
    const fs::path real = fs::canonical(folder.path / "real" / "state.json");
    EXPECT_EQ(files.resolve_links(folder.path / "second").value(), real);
    // Plain files, folders and paths where nothing is stand for themselves.
    EXPECT_EQ(files.resolve_links(folder.path / "real").value(), folder.path / "real");
    EXPECT_EQ(files.resolve_links(folder.path / "none").value(), folder.path / "none");
    fs::create_symlink(folder.path / "gone", folder.path / "dangling");
    EXPECT_EQ(files.resolve_links(folder.path / "dangling").error(), ENOENT);
}

// Where a link leads even when nothing is there: the chain is followed to its end and the folder
// it ends in is resolved, so the place compares with the one a link to a present file gives.
TEST(PosixFiles, ALinkLeadsWhereItPointsEvenWhenNothingIsThere) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    fs::create_directories(folder.path / "real");
    // A folder link means the file's place can only be found by resolving the folder it ends in.
    fs::create_directory_symlink("real", folder.path / "linked-folder");
    fs::create_symlink("linked-folder/state.json", folder.path / "first");
    fs::create_symlink(folder.path / "first", folder.path / "second");
    // canonical is taken of the folder only, since state.json does not exist yet and canonical
    // fails on a missing path.
    const fs::path place = fs::canonical(folder.path / "real") / "state.json";
    EXPECT_EQ(files.link_destination(folder.path / "second").value(), place);
    std::ofstream(place) << "x";
    // The answer is the same before and after the file exists, and resolve_links agrees once it
    // does.
    EXPECT_EQ(files.link_destination(folder.path / "second").value(), place);
    EXPECT_EQ(files.resolve_links(folder.path / "second").value(), place);
    // Paths that are no links stand for themselves.
    EXPECT_EQ(files.link_destination(folder.path / "real").value(), folder.path / "real");
    EXPECT_EQ(files.link_destination(folder.path / "none").value(), folder.path / "none");

    fs::create_symlink(folder.path / "gone" / "state.json", folder.path / "into-nothing");
    EXPECT_EQ(files.link_destination(folder.path / "into-nothing").error(), ENOENT);
    // Two links pointing at each other never end, which gives ELOOP.
    fs::create_symlink("loop-b", folder.path / "loop-a");
    fs::create_symlink("loop-a", folder.path / "loop-b");
    EXPECT_EQ(files.link_destination(folder.path / "loop-a").error(), ELOOP);
}

TEST(PosixFiles, TheDriveOfAFolderIsItsFileSystems) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    fs::create_directories(folder.path / "inner");
    const auto drive = files.drive_of(folder.path);
    ASSERT_TRUE(drive.has_value()) << drive.error();
    EXPECT_EQ(files.drive_of(folder.path / "inner").value(), *drive);
    // On Linux, /proc is a file system of its own, so it must give a different drive from the
    // temporary folder.
    EXPECT_NE(files.drive_of("/proc").value(), *drive);
    // The not-found error is recognised through is_not_found instead of a fixed code.
    EXPECT_TRUE(files.is_not_found(files.drive_of(folder.path / "none").error()));
}

// A drive unmounted from its folder leaves the folder on the disk beneath: another drive.
TEST(PosixFiles, AMountFolderIsAnotherDriveOnceItsDriveIsGone) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    const fs::path mount_folder = folder.path / "drive";
    fs::create_directories(mount_folder);
    // Mounting needs privileges most test runs lack, so the test is skipped instead of failed when
    // the mount is refused.
    if (::mount("corvel-test", mount_folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "this system lets the test mount nothing";
    }
    // The drive is read while the mount stands, then the folder is unmounted at once, before any
    // assertion can end the test and leave the mount behind.
    const auto mounted = files.drive_of(mount_folder);
    ::umount(mount_folder.c_str());
    ASSERT_TRUE(mounted.has_value()) << mounted.error();
    EXPECT_NE(files.drive_of(mount_folder).value(), *mounted);
    // After unmounting, the folder lies on the same drive as its parent.
    EXPECT_EQ(files.drive_of(mount_folder).value(), files.drive_of(folder.path).value());
}

TEST(PosixFiles, AppendCreatesAndExtends) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    fs::path log = folder.path / "launch-log.txt";
    // The first append creates the missing file, and the second extends it.
    ASSERT_TRUE(files.append_to_file(log, "a\n").has_value());
    ASSERT_TRUE(files.append_to_file(log, "b\n").has_value());
    EXPECT_EQ(files.read_file(log).value(), "a\nb\n");
    // Four bytes are "a\n" plus "b\n".
    EXPECT_EQ(files.attributes(log).value().size, 4u);
    // A folder cannot be opened for appending, so the error reports the open stage.
    auto into_folder = files.append_to_file(folder.path, "x");
    ASSERT_FALSE(into_folder.has_value());
    EXPECT_EQ(into_folder.error().stage, platform::AppendError::Stage::open);
}

TEST(PosixFiles, APipeIsNoRegularFile) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    std::ofstream(folder.path / "c") << "c";
    // "a" was never created, unlike "c", so reading it reports not found.
    EXPECT_TRUE(files.is_not_found(files.read_file(folder.path / "a").error()));

    ASSERT_EQ(::mkfifo((folder.path / "pipe").c_str(), 0600), 0);
    // attributes reports on the pipe without opening it, so this returns at once.
    EXPECT_FALSE(files.attributes(folder.path / "pipe").value().is_regular_file);
    EXPECT_TRUE(files.attributes(folder.path / "c").value().is_regular_file);
}

// A pipe has no end until something writes to it; reading it would hold the host for good.
TEST(PosixFiles, ImportingAPipeFailsAtOnce) {
    testing_support::TempDir folder;
    core::Context context = testing_support::make_test_context(folder.path);
    fs::path pipe = folder.path / "profiles.json";
    // The pipe sits where the import expects a file, and nothing ever writes to it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::optional<core::CommandResult> answer;
    // The executor runs each task at once, so answer is set before invoke_handler returns.
    core::invoke_handler(
        context, {"import_profiles", core::Json{{"path", pipe.string()}}},
        [&](core::CommandResult result) { answer = std::move(result); },
        [](std::function<void()> task) { task(); });
    ASSERT_TRUE(answer.has_value());
    // The error quotes the path and then gives the text of platform::not_a_regular_file.
    EXPECT_EQ(answer->error(), "Could not read \"" + pipe.string() + "\": not a regular file");
}

} // namespace
