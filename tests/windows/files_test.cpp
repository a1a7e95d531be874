/*
 * Tests platform::native_file_ops on real temporary folders. It covers attributes, creating
 * folders, reading, removing, atomic writes and copies, emptying, appending, resolving links,
 * listing, drives, and refusing pipes and devices. An atomic write or copy must leave either the
 * old target or the new content, with no temporary file left behind. It must also keep the
 * replaced or copied file's hidden and read-only flags and its access list. The helpers hold files
 * open the way another program would, and read or set access lists through the Win32 security
 * calls. Errors are OS codes compared with Win32 constants, and is_not_found groups the codes that
 * mean something is missing.
 */
#include "platform/files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each call returns a fresh FileOps, so tests call files() wherever one is needed.
platform::FileOps files() {
    return platform::native_file_ops();
}

// Counting entries shows that no temporary file was left next to the target.
int entries_in(const fs::path& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

// Holds a file open the way another program might, for as long as it lives.
struct OpenedElsewhere {
    // This may be INVALID_HANDLE_VALUE if the open failed. Tests check it where it matters, and
    // the destructor closes it either way.
    HANDLE handle;
    OpenedElsewhere(const fs::path& path, DWORD access, DWORD share)
        : handle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenedElsewhere() { CloseHandle(handle); }
};

TEST(WindowsFiles, AttributesTellFilesFromFoldersAndGiveTheSize) {
    testing_support::TempDir folder;
    std::ofstream(folder.path / L"f\u00FC.txt", std::ios::binary) << "12345";
    // The ü in the name checks that wide paths get through.
    auto file = files().attributes(folder.path / L"f\u00FC.txt");
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->is_directory);
    EXPECT_EQ(file->size, 5u);
    EXPECT_TRUE(files().attributes(folder.path).value().is_directory);
    auto missing = files().attributes(folder.path / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), ERROR_FILE_NOT_FOUND);
    // A missing file and a missing parent folder give different codes.
    EXPECT_EQ(files().attributes(folder.path / "no" / "x").error(), ERROR_PATH_NOT_FOUND);
}

TEST(WindowsFiles, CreateDirectoriesMakesEveryMissingParent) {
    testing_support::TempDir folder;
    fs::path deep = folder.path / L"a" / L"\u65E5\u672C" / L"c";
    ASSERT_TRUE(files().create_directories(deep).has_value());
    EXPECT_TRUE(fs::is_directory(deep));
    // A second call on a folder that already exists still succeeds.
    EXPECT_TRUE(files().create_directories(deep).has_value());

    std::ofstream(folder.path / "plain") << "x";
    auto under_file = files().create_directories(folder.path / "plain" / "sub");
    // A path under a file cannot be made, but no specific code is required.
    EXPECT_FALSE(under_file.has_value());
    auto over_file = files().create_directories(folder.path / "plain");
    ASSERT_FALSE(over_file.has_value());
    // An existing file at the target path gives ERROR_ALREADY_EXISTS.
    EXPECT_EQ(over_file.error(), ERROR_ALREADY_EXISTS);
}

TEST(WindowsFiles, ReadAndRemove) {
    testing_support::TempDir folder;
    fs::path path = folder.path / "bytes.bin";
    // The bytes include NUL, CR LF and 0xFF, all of which must come back unchanged.
    std::string bytes("a\0\r\n\xFF", 5);
    ASSERT_TRUE(files().write_file_atomically(path, bytes).has_value());
    EXPECT_EQ(files().read_file(path).value(), bytes);
    {
        // Another program writing the file does not keep it from being read.
        OpenedElsewhere writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_EQ(files().read_file(path).value(), bytes);
    }
    ASSERT_TRUE(files().remove_file(path).has_value());
    EXPECT_EQ(files().read_file(path).error(), ERROR_FILE_NOT_FOUND);
    // Removing the file a second time reports that it was not found.
    EXPECT_EQ(files().remove_file(path).error(), ERROR_FILE_NOT_FOUND);
}

TEST(WindowsFiles, AtomicWriteReplacesTheWholeFileAndLeavesNothingBehind) {
    testing_support::TempDir folder;
    fs::path target = folder.path / "profiles.json";
    // The older content is longer than the new one, so any leftover tail bytes would show.
    std::ofstream(target) << "an older, longer content";
    ASSERT_TRUE(files().write_file_atomically(target, "new").has_value());
    EXPECT_EQ(files().read_file(target).value(), "new");
    EXPECT_EQ(entries_in(folder.path), 1);
}

TEST(WindowsFiles, AFailedAtomicWriteKeepsTheTargetAndRemovesTheTemporaryFile) {
    testing_support::TempDir folder;
    fs::path target = folder.path / "profiles.json";
    std::ofstream(target) << "kept";
    {
        // A reader that does not share deletion keeps the file from being replaced.
        OpenedElsewhere reader(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(reader.handle, INVALID_HANDLE_VALUE);
        auto result = files().write_file_atomically(target, "lost");
        ASSERT_FALSE(result.has_value());
        // No specific code is required, only that the failure is reported as a nonzero code.
        EXPECT_NE(result.error(), 0);
    }
    EXPECT_EQ(files().read_file(target).value(), "kept");
    // The target keeps its content, and the temporary file is gone.
    EXPECT_EQ(entries_in(folder.path), 1);

    fs::create_directories(folder.path / "folder" / "inner");
    // A target that is a folder is refused, and the folder's contents stay untouched.
    EXPECT_FALSE(files().write_file_atomically(folder.path / "folder", "x").has_value());
    EXPECT_TRUE(fs::is_directory(folder.path / "folder" / "inner"));
    // Two entries remain: profiles.json and the folder.
    EXPECT_EQ(entries_in(folder.path), 2);
}

TEST(WindowsFiles, AtomicWriteKeepsTheAttributesOfTheFileItReplaces) {
    testing_support::TempDir folder;
    fs::path target = folder.path / "profiles.json";
    std::ofstream(target) << "old";
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(files().write_file_atomically(target, "new").has_value());
    EXPECT_EQ(files().read_file(target).value(), "new");
    // The hidden flag set on the old file survives the replacement.
    EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(entries_in(folder.path), 1);
}

// Whether a file's access list is cut off from its folder's, and how many entries it holds; none
// when it cannot be read.
std::optional<std::pair<bool, DWORD>> access_list_of(const fs::path& path) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The descriptor is allocated by the call and list points into it. That is why AceCount is
    // read before LocalFree.
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // A missing list counts as zero entries.
    std::pair<bool, DWORD> found{(control & SE_DACL_PROTECTED) != 0, list ? list->AceCount : 0};
    LocalFree(descriptor);
    return found;
}

// Cuts the file's access list off from its folder's, with one entry; gives the list as it then
// reads, or nothing where the system keeps no access list of a file's own.
std::optional<std::pair<bool, DWORD>> give_access_list_of_its_own(const fs::path& file) {
    // One entry gives everyone full access without inheritance. Together with the protected flag,
    // this drops the entries inherited from the folder, so the list should read (true, 1).
    EXPLICIT_ACCESS_W access{};
    BuildExplicitAccessWithNameW(&access, const_cast<wchar_t*>(L"EVERYONE"), FILE_ALL_ACCESS,
                                 SET_ACCESS, NO_INHERITANCE);
    PACL list = nullptr;
    if (SetEntriesInAclW(1, &access, nullptr, &list) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const DWORD set =
        SetNamedSecurityInfoW(const_cast<wchar_t*>(file.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, list, nullptr);
    // The list is freed once it has been applied, before the result is read back.
    LocalFree(list);
    auto given = access_list_of(file);
    // Any result other than a protected list with exactly one entry counts as unsupported, and the
    // caller skips the test.
    if (set != ERROR_SUCCESS || given != std::make_pair(true, DWORD{1})) {
        return std::nullopt;
    }
    return given;
}

// A file its owner made private keeps its access list through a save.
TEST(WindowsFiles, AtomicWriteKeepsTheAccessListOfTheFileItReplaces) {
    testing_support::TempDir folder;
    fs::path target = folder.path / "profiles.json";
    std::ofstream(target) << "old";
    auto before = give_access_list_of_its_own(target);
    if (!before) {
        GTEST_SKIP() << "this system keeps no access list of a file's own";
    }
    ASSERT_TRUE(files().write_file_atomically(target, "new").has_value());
    EXPECT_EQ(files().read_file(target).value(), "new");
    // The comparison covers only the protected flag and the entry count, not the entries
    // themselves.
    EXPECT_EQ(access_list_of(target), before);
}

// A copy is no more open than the file it copies: it takes its attributes, read-only included,
// and its access list.
TEST(WindowsFiles, ACopyTakesTheAttributesOfTheFileItCopies) {
    testing_support::TempDir folder;
    fs::path original = folder.path / "profiles.json";
    std::ofstream(original) << "{}";
    for (DWORD attributes : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_READONLY},
                             DWORD{FILE_ATTRIBUTE_NORMAL}}) {
        ASSERT_TRUE(SetFileAttributesW(original.c_str(), attributes));
        // The attribute value goes into the name so each pass writes its own copy.
        fs::path copy = folder.path / (L"copy-" + std::to_wstring(attributes) + L".json");
        ASSERT_TRUE(files().write_copy_atomically(copy, "{}", original).has_value());
        EXPECT_EQ(files().read_file(copy).value(), "{}");
        const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
        // Only the hidden and read-only flags are compared. FILE_ATTRIBUTE_NORMAL expects neither.
        EXPECT_EQ(GetFileAttributesW(copy.c_str()) & kept, attributes & kept) << attributes;
        SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL); // so the folder can be removed
    }
    SetFileAttributesW(original.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Four entries remain: the original and one copy per pass.
    EXPECT_EQ(entries_in(folder.path), 4);
    auto without_original =
        files().write_copy_atomically(folder.path / "x.json", "{}", folder.path / "gone.json");
    ASSERT_FALSE(without_original.has_value());
    // A missing original is reported as not found, and the count below shows nothing was written.
    EXPECT_TRUE(files().is_not_found(without_original.error()));
    EXPECT_EQ(entries_in(folder.path), 4);
}

TEST(WindowsFiles, ACopyTakesTheAccessListOfTheFileItCopies) {
    testing_support::TempDir folder;
    fs::path original = folder.path / "profiles.json";
    std::ofstream(original) << "{}";
    auto before = give_access_list_of_its_own(original);
    if (!before) {
        GTEST_SKIP() << "this system keeps no access list of a file's own";
    }
    fs::path copy = folder.path / "profiles.original-20261215-101010.json";
    ASSERT_TRUE(files().write_copy_atomically(copy, "{}", original).has_value());
    EXPECT_EQ(access_list_of(copy), before);
}

TEST(WindowsFiles, EmptyingAFileKeepsItWhereItIsWithItsAttributes) {
    testing_support::TempDir folder;
    fs::path log = folder.path / "station.log";
    std::ofstream(log) << "entries\r\n";
    ASSERT_TRUE(SetFileAttributesW(log.c_str(), FILE_ATTRIBUTE_HIDDEN));
    {
        // A viewer holding the log open, sharing everything, does not keep it from being emptied.
        OpenedElsewhere viewer(log, GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        ASSERT_NE(viewer.handle, INVALID_HANDLE_VALUE);
        // The file is emptied in place while another handle still holds it.
        ASSERT_TRUE(files().empty_file(log).has_value());
    }
    EXPECT_EQ(files().attributes(log).value().size, 0u);
    EXPECT_NE(GetFileAttributesW(log.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // Size 0 with the hidden flag kept and a single entry means the file was not replaced by a new
    // one.
    EXPECT_EQ(entries_in(folder.path), 1);
    // A missing file is reported as not found and is not created.
    EXPECT_TRUE(files().is_not_found(files().empty_file(folder.path / "none").error()));
    EXPECT_EQ(entries_in(folder.path), 1);
}

TEST(WindowsFiles, AtomicWriteRefusesAReadOnlyFileAndLeavesItWhole) {
    testing_support::TempDir folder;
    fs::path target = folder.path / "profiles.json";
    std::ofstream(target) << "kept";
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    auto result = files().write_file_atomically(target, "lost");
    ASSERT_FALSE(result.has_value());
    // A read-only target is refused with ERROR_ACCESS_DENIED. Both its content and its flag stay
    // as they were.
    EXPECT_EQ(result.error(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(files().read_file(target).value(), "kept");
    EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(entries_in(folder.path), 1);
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL); // so the folder can be removed
}

TEST(WindowsFiles, AtomicWriteIntoAMissingFolderFailsWithoutCreatingIt) {
    testing_support::TempDir folder;
    auto result = files().write_file_atomically(folder.path / "missing" / "x.json", "[]");
    ASSERT_FALSE(result.has_value());
    // A missing folder gives ERROR_PATH_NOT_FOUND, and the write does not create the folder.
    EXPECT_EQ(result.error(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(folder.path / "missing"));
}

TEST(WindowsFiles, LinksResolveToTheFileAtTheirEnd) {
    testing_support::TempDir folder;
    fs::create_directories(folder.path / "real");
    std::ofstream(folder.path / "real" / "state.json", std::ios::binary) << "x";
    const fs::path link = folder.path / "state-link.json";
    const fs::path dangling = folder.path / "dangling.json";
    // Plain files, folders and paths where nothing is stand for themselves.
    EXPECT_EQ(files().resolve_links(folder.path / "real" / "state.json").value(),
              folder.path / "real" / "state.json");
    EXPECT_EQ(files().resolve_links(folder.path / "real").value(), folder.path / "real");
    EXPECT_EQ(files().resolve_links(folder.path / "none").value(), folder.path / "none");

    constexpr DWORD unprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    // The return values are ignored because whether the links exist is checked below.
    CreateSymbolicLinkW(link.c_str(), (folder.path / "real" / "state.json").c_str(), unprivileged);
    CreateSymbolicLinkW(dangling.c_str(), (folder.path / "gone.json").c_str(), unprivileged);
    // Wine answers that it made the links but makes none.
    if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesW(dangling.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    auto resolved = files().resolve_links(link);
    ASSERT_TRUE(resolved.has_value()) << resolved.error();
    EXPECT_TRUE(fs::equivalent(*resolved, folder.path / "real" / "state.json"));
    EXPECT_FALSE(resolved->native().starts_with(L"\\\\?\\")) << resolved->string();
    auto gone = files().resolve_links(dangling);
    ASSERT_FALSE(gone.has_value());
    // A link whose target is missing is reported as not found.
    EXPECT_TRUE(files().is_not_found(gone.error())) << gone.error();
}

TEST(WindowsFiles, AppendCreatesExtendsAndSharesTheFile) {
    testing_support::TempDir folder;
    fs::path log = folder.path / "launch-log.txt";
    // The first append creates the file.
    ASSERT_TRUE(files().append_to_file(log, "a\n").has_value());
    {
        // A viewer holding the log open, sharing everything, does not block the next entry.
        OpenedElsewhere viewer(log, GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        ASSERT_NE(viewer.handle, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(files().append_to_file(log, "b\n").has_value());
    }
    EXPECT_EQ(files().read_file(log).value(), "a\nb\n");
    // Four bytes means neither entry was lost or written twice.
    EXPECT_EQ(files().attributes(log).value().size, 4u);
}

TEST(WindowsFiles, AppendFailuresTellTheStage) {
    testing_support::TempDir folder;
    auto into_folder = files().append_to_file(folder.path, "x");
    ASSERT_FALSE(into_folder.has_value());
    // Appending to a folder fails at the open stage with ERROR_ACCESS_DENIED.
    EXPECT_EQ(into_folder.error().stage, platform::AppendError::Stage::open);
    EXPECT_EQ(into_folder.error().code, ERROR_ACCESS_DENIED);
    auto missing_folder = files().append_to_file(folder.path / "no" / "log.txt", "x");
    ASSERT_FALSE(missing_folder.has_value());
    // A missing parent folder gives ERROR_PATH_NOT_FOUND. The stage is not checked here.
    EXPECT_EQ(missing_folder.error().code, ERROR_PATH_NOT_FOUND);
}

TEST(WindowsFiles, ListingGivesTheNames) {
    testing_support::TempDir folder;
    std::ofstream(folder.path / L"b", std::ios::binary) << "b";
    std::ofstream(folder.path / L"c\u00FC", std::ios::binary) << "a";

    // Listing gives bare names, not full paths, in no set order, so they are sorted before
    // comparing.
    auto names = files().list_folder(folder.path).value();
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<fs::path>{L"b", L"c\u00FC"}));

    // A missing file, a missing parent and a missing folder to list all count as not found.
    // ERROR_ACCESS_DENIED does not.
    EXPECT_TRUE(files().is_not_found(files().read_file(folder.path / L"a").error()));
    EXPECT_TRUE(files().is_not_found(files().read_file(folder.path / L"x" / L"y").error()));
    EXPECT_TRUE(files().is_not_found(files().list_folder(folder.path / L"x").error()));
    EXPECT_FALSE(files().is_not_found(ERROR_ACCESS_DENIED));
}

// Without a link, a path stands for itself; a link, where the system lets the test make one,
// leads to its place even when nothing is there, in the form a link to a present file gives.
TEST(WindowsFiles, ALinkLeadsWhereItPointsEvenWhenNothingIsThere) {
    testing_support::TempDir folder;
    fs::create_directories(folder.path / "real");
    EXPECT_EQ(files().link_destination(folder.path / "real").value(), folder.path / "real");
    EXPECT_EQ(files().link_destination(folder.path / "none").value(), folder.path / "none");

    const fs::path link = folder.path / "state-link.json";
    constexpr DWORD unprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    // The relative target is read against the link's own folder, and real\state.json does not
    // exist yet.
    CreateSymbolicLinkW(link.c_str(), L"real\\state.json", unprivileged);
    if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    auto missing = files().link_destination(link);
    ASSERT_TRUE(missing.has_value()) << missing.error();
    std::ofstream(folder.path / "real" / "state.json", std::ios::binary) << "x";
    // Once the file exists, the path from link_destination equals the one resolve_links gives.
    EXPECT_EQ(*missing, files().resolve_links(link).value());
    EXPECT_EQ(files().link_destination(link).value(), *missing);
}

TEST(WindowsFiles, TheDriveOfAFolderIsItsVolume) {
    testing_support::TempDir folder;
    fs::create_directories(folder.path / "inner");
    const auto drive = files().drive_of(folder.path);
    ASSERT_TRUE(drive.has_value()) << drive.error();
    // A sub-folder lies on the same drive as its parent.
    EXPECT_EQ(files().drive_of(folder.path / "inner").value(), *drive);
    // A missing path is reported as not found.
    EXPECT_TRUE(files().is_not_found(files().drive_of(folder.path / "none").error()));
}

// A server end of a named pipe that nobody writes to: reading its other end would wait for good.
struct SilentPipe {
    // The process id and tick count keep the pipe name apart from other runs.
    std::wstring name = L"\\\\.\\pipe\\corvel-test-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(GetTickCount64());
    // The server end is created but never connected or written to.
    HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    ~SilentPipe() { CloseHandle(server); }
};

TEST(WindowsFiles, APipeIsRefusedByEveryAccessWithoutWaiting) {
    using Access = std::function<std::optional<platform::OsCode>(const fs::path&)>;
    const std::vector<std::pair<std::string, Access>> accesses = {
        {"read",
         [](const fs::path& path) -> std::optional<platform::OsCode> {
             auto read = files().read_file(path);
             return read ? std::nullopt : std::optional(read.error());
         }},
        {"append",
         [](const fs::path& path) -> std::optional<platform::OsCode> {
             auto appended = files().append_to_file(path, "x\n");
             return appended ? std::nullopt : std::optional(appended.error().code);
         }},
    };
    for (const auto& [name, access] : accesses) {
        SilentPipe pipe;
        ASSERT_NE(pipe.server, INVALID_HANDLE_VALUE) << GetLastError();
        // The access runs on its own thread so that a hang can be noticed and ended.
        auto done = std::async(std::launch::async, access, fs::path(pipe.name));
        // Should the access wait after all, the server goes, which ends it, and the test says so.
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << name << " waited on the pipe";
            // Disconnecting the server ends the waiting access, so done.get() below can return.
            DisconnectNamedPipe(pipe.server);
        }
        // Every access must give platform::not_a_regular_file rather than wait on the pipe.
        EXPECT_EQ(done.get(), platform::not_a_regular_file) << name;
    }
}

TEST(WindowsFiles, OnlyAFileOnDiskIsARegularFile) {
    testing_support::TempDir folder;
    std::ofstream(folder.path / L"f", std::ios::binary) << "f";
    EXPECT_TRUE(files().attributes(folder.path / L"f").value().is_regular_file);
    EXPECT_FALSE(files().attributes(folder.path).value().is_regular_file);
    // The NUL device has attributes but is not a regular file.
    auto device = files().attributes(L"\\\\.\\NUL");
    ASSERT_TRUE(device.has_value()) << device.error();
    EXPECT_FALSE(device->is_regular_file);
}

} // namespace
