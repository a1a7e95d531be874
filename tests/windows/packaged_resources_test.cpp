// The resources that the Windows build of the application carries, read back from an executable
// linked with them.

#include "platform/platform.h"
#include "platform/windows/executable_path.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Maps the executable as data only, so its resources can be read without running or initialising
// it. The module is freed on destruction, and copying is deleted so it is freed only once.
struct LoadedImage {
    HMODULE module = nullptr;
    explicit LoadedImage(const fs::path& path)
        : module(LoadLibraryExW(path.c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~LoadedImage() {
        if (module != nullptr) {
            FreeLibrary(module);
        }
    }
    LoadedImage(const LoadedImage&) = delete;
    LoadedImage& operator=(const LoadedImage&) = delete;

    // Copies one resource's raw bytes. A resource that is absent or cannot be locked gives an
    // empty string, which the tests treat as missing.
    std::string bytes(LPCWSTR name, LPCWSTR type) const {
        HRSRC found = FindResourceW(module, name, type);
        if (found == nullptr) {
            return {};
        }
        HGLOBAL loaded = LoadResource(module, found);
        auto* data = static_cast<const char*>(LockResource(loaded));
        return data == nullptr ? std::string() : std::string(data, SizeofResource(module, found));
    }
};

// The executable linked with the application's resources, expected in the same folder as this test
// program. value() throws if this program's own path cannot be found.
fs::path probe() {
    return platform::windows::executable_path().value().parent_path() /
           "corvel_child_tool_packaged_resources.exe";
}

#pragma pack(push, 2)
// One entry of a group-icon directory. Packing to 2 bytes gives the 14-byte layout of the resource
// (4 bytes, 2 words, a double word, a word); natural alignment would pad it to 16.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bit_count;
    DWORD size;
    WORD id;
};
#pragma pack(pop)

TEST(PackagedResources, IconGroup32512HoldsSixTrueColourSizes) {
    LoadedImage image(probe());
    ASSERT_NE(image.module, nullptr);
    std::string group = image.bytes(MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    // The group starts with a 6-byte header: a reserved word, a type word, then the entry count at
    // offset 4.
    ASSERT_GE(group.size(), 6u);
    WORD count = 0;
    std::memcpy(&count, group.data() + 4, sizeof count);
    ASSERT_EQ(count, 6);
    // The resource must hold exactly the header and the entries: 6 + 6 × 14 = 90 bytes.
    ASSERT_EQ(group.size(), 6 + count * sizeof(GroupIconEntry));
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        GroupIconEntry entry{};
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        // A width byte of 0 stands for 256 pixels, since one byte cannot hold 256.
        sizes.push_back(entry.width == 0 ? 256 : entry.width);
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.bit_count, 32);
        // Each entry's id must name an icon image that is present in the file.
        EXPECT_FALSE(
            image.bytes(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3)).empty()); // RT_ICON
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
}

std::wstring version_string(const std::vector<char>& block, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    // Language 0000 with code page 04B0 (1200, UTF-16) selects the string table, matching the
    // translation checked below.
    std::wstring key = L"\\StringFileInfo\\000004B0\\" + name;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) {
        return L"<missing>";
    }
    // The returned length counts the terminating NUL, which is dropped here.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(PackagedResources, VersionInformationNamesTheProductAndMaker) {
    std::wstring path = probe().native();
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    EXPECT_EQ(version_string(block, L"ProductName"), L"Corvel Dezuro");
    EXPECT_EQ(version_string(block, L"FileDescription"), L"Corvel Dezuro");
    EXPECT_EQ(version_string(block, L"ProductVersion"), L"2.0.6");
    EXPECT_EQ(version_string(block, L"FileVersion"), L"2.0.6");
    EXPECT_EQ(version_string(block, L"CompanyName"), L"tovrin");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first, so the major part 2 is in the high word and 0 in the low.
    // The LS double word holds the third part 6 above a build of 0.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 2));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 6));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 2));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 6));

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // Exactly one language and code-page pair: two WORDs, 4 bytes.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0000);
    EXPECT_EQ(translation[1], 1200);
}

// Counts each enumerated name through the int whose address rides in the LONG_PTR parameter.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK count_name(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST(PackagedResources, TheOneManifestAsksOnlyForTheModernCommonControls) {
    LoadedImage image(probe());
    ASSERT_NE(image.module, nullptr);
    int manifests = 0;
    EnumResourceNamesW(image.module, MAKEINTRESOURCEW(24), count_name,
                       reinterpret_cast<LONG_PTR>(&manifests)); // RT_MANIFEST
    EXPECT_EQ(manifests, 1);
    // The single manifest is expected under id 1.
    std::string manifest = image.bytes(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos)
        << manifest;
    // No execution level: the program runs with the rights of whoever starts it.
    EXPECT_EQ(manifest.find("requestedExecutionLevel"), std::string::npos);
    EXPECT_EQ(manifest.find("trustInfo"), std::string::npos);
}

TEST(PackagedResources, TheApplicationIconLoadsAsTheDefaultWindowIcon) {
    auto result = platform::native_process_ops().run_hidden("corvel_child_tool_packaged_resources",
                                                            {"window-icon"}, {});
    ASSERT_TRUE(result.has_value()) << result.error();
    int width = GetSystemMetrics(SM_CXICON);
    int height = GetSystemMetrics(SM_CYICON);
    // A metric below 1 falls back to 32. The child prints "{width}x{height} " before the pixel
    // bytes, so the prefix alone is compared.
    std::string size = std::to_string(width < 1 ? 32 : width) + "x" +
                       std::to_string(height < 1 ? 32 : height) + " ";
    ASSERT_TRUE(result->out.starts_with(size)) << result->out.substr(0, 40);
}

} // namespace
