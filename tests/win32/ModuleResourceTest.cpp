// What Windows reads of Zelm.scr without running it (the name in the screen-saver list, the
// icons, the version strings, the manifest), read back from the built module under wine; and
// what the system makes of that manifest, which this program carries as well.
#include <gtest/gtest.h>

#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32Registry.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zelm {
namespace {

class ModuleResources : public ::testing::Test {
  protected:
    void SetUp() override {
        module = LoadLibraryExA(ZELM_MODULE, nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << ZELM_MODULE;
    }
    void TearDown() override {
        if (module)
            FreeLibrary(module);
    }
    // A resource's bytes; empty when there is none.
    std::string Resource(LPCSTR id, LPCSTR type, HMODULE from) {
        const HRSRC found = FindResourceA(from, id, type);
        if (!found)
            return {};
        const void* data = LockResource(LoadResource(from, found));
        return std::string(static_cast<const char*>(data), SizeofResource(from, found));
    }
    std::string Version(const std::string& name) {
        std::vector<char> block(GetFileVersionInfoSizeA(ZELM_MODULE, nullptr));
        if (block.empty() ||
            !GetFileVersionInfoA(ZELM_MODULE, 0, static_cast<DWORD>(block.size()), block.data()))
            return {};
        char* value = nullptr;
        UINT length = 0;
        const std::string path = "\\StringFileInfo\\040904b0\\" + name;
        if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
            return {};
        return std::string(value, length ? length - 1 : 0);
    }

    HMODULE module = nullptr;
};

TEST_F(ModuleResources, TheScreenSaverListsNameIsStringOne) {
    wchar_t wide[64] = {};
    EXPECT_EQ(LoadStringW(module, 1, wide, 64), 4);
    EXPECT_STREQ(wide, L"Zelm");
    char narrow[64] = {};
    EXPECT_EQ(LoadStringA(module, 1, narrow, sizeof narrow), 4);
    EXPECT_STREQ(narrow, "Zelm");
}

// Each size the shell asks for is there, and each makes an icon of that size.
TEST_F(ModuleResources, TheIconComesInEachSizeTheShellAsksFor) {
    const std::string group = Resource(MAKEINTRESOURCEA(128), RT_GROUP_ICON, module);
    ASSERT_GE(group.size(), 6u);
    WORD count = 0;
    std::memcpy(&count, group.data() + 4, sizeof count);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        const auto width = static_cast<unsigned char>(group[6 + 14 * i]);
        sizes.insert(width == 0 ? 256 : width);  // 0 stands for 256
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));
    for (const int size : sizes) {
        SCOPED_TRACE(size);
        const int id = LookupIconIdFromDirectoryEx(
            reinterpret_cast<BYTE*>(const_cast<char*>(group.data())), TRUE, size, size, 0);
        std::string image = Resource(MAKEINTRESOURCEA(id), RT_ICON, module);
        ASSERT_FALSE(image.empty());
        HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(image.data()),
                                              static_cast<DWORD>(image.size()), TRUE, 0x00030000,
                                              size, size, 0);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST_F(ModuleResources, TheVersionNamesItsMakersAndItsLicence) {
    EXPECT_EQ(Version("CompanyName"), "Zelm developers");
    EXPECT_NE(Version("LegalCopyright").find("GPL-3.0-or-later"), std::string::npos)
        << Version("LegalCopyright");
    EXPECT_EQ(Version("ProductName"), "Zelm");
    EXPECT_EQ(Version("OriginalFilename"), "Zelm.scr");
}

// This program carries the module's manifest (ModuleManifest.rc): what the system reads from it
// here, it reads from the module.
TEST_F(ModuleResources, TheManifestIsTheOneThisProgramRunsUnder) {
    const std::string own = Resource(MAKEINTRESOURCEA(1), RT_MANIFEST, GetModuleHandleA(nullptr));
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(Resource(MAKEINTRESOURCEA(1), RT_MANIFEST, module), own);
}

// A setting of this program's manifest as the system's loader reads it, in its namespace.
std::wstring ManifestSetting(const wchar_t* space, const wchar_t* name) {
    wchar_t value[64] = {};
    SIZE_T length = 0;
    if (!QueryActCtxSettingsW(0, nullptr, space, name, value, 64, &length))
        return {};
    return value;
}

// The 8-bit calls are UTF-8: a name in scripts no ANSI code page holds together goes through
// the "A" file calls and comes back as it was.
TEST(ModuleManifest, MakesThe8BitCallsUtf8) {
    EXPECT_EQ(ManifestSetting(L"http://schemas.microsoft.com/SMI/2019/WindowsSettings",
                              L"activeCodePage"),
              L"UTF-8");
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    char folder[MAX_PATH * 3] = {};
    ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
    const std::string name = "Видео_视频_🎬.mp4";
    const std::string path = std::string(folder) + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(std::string(found.cFileName), name);
    // The same file by its wide name.
    std::wstring wide(MAX_PATH * 2, L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
                    CP_UTF8, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()))) -
                1);
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// Wide names into the program's text: whole in UTF-8, and nothing for a name UTF-8 cannot hold
// (a lone surrogate, which a file name on NTFS may have), which no engine could open again.
TEST(ModuleManifest, NamesNarrowWholeOrNotAtAll) {
    EXPECT_EQ(Narrow(L"\u0412\u0438\u0434\u0435\u043e_\u89c6\u9891_\U0001F3AC.mp4"),
              std::optional<std::string>("Видео_视频_🎬.mp4"));
    EXPECT_EQ(Narrow(L"plain.mp4"), std::optional<std::string>("plain.mp4"));
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD83C), L'.', L'm', L'p', L'4', 0};
    EXPECT_EQ(Narrow(lone), std::nullopt);
    EXPECT_EQ(Narrow(L""), std::nullopt);
}

// Under the UTF-8 code page a string of bytes that are not UTF-8 (a scrambled credential) would
// lose them in the narrow calls: the bytewise form keeps every byte, in the form earlier
// builds stored (a character of the system's own code page for each byte), so that what they
// stored reads back.
TEST(ModuleManifest, TheBytewiseRegistryFormKeepsEveryByteAsEarlierBuildsStoredIt) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\RQZ\\ZelmTest\\Bytewise";
    Win32RegistryStore store;
    std::string every;
    for (int byte = 1; byte < 256; ++byte)
        every += static_cast<char>(byte);
    ASSERT_TRUE(store.SetValueBytewise(key, "Every", RegValue::String(every)));
    EXPECT_EQ(store.GetValueBytewise(key, "Every"), RegValue::String(every));

    // "É€" as the narrow call stored the bytes C9 80 on a Western European system.
    DWORD codePage = 0;
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                   reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t));
    ASSERT_EQ(codePage, 1252u) << "the prefix's system code page";
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\RQZ\\ZelmTest\\Bytewise", 0, nullptr,
                              0, KEY_WRITE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    const wchar_t earlier[] = L"\u00c9\u20ac";
    ASSERT_EQ(RegSetValueExW(handle, L"Earlier", 0, REG_SZ, reinterpret_cast<const BYTE*>(earlier),
                             sizeof earlier),
              ERROR_SUCCESS);
    RegCloseKey(handle);
    EXPECT_EQ(store.GetValueBytewise(key, "Earlier"), RegValue::String("\xc9\x80"));
    // Text stays text in the plain form.
    EXPECT_EQ(store.GetValue(key, "Earlier"), RegValue::String("\u00c9\u20ac"));
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\RQZ\\ZelmTest");
}

// Each monitor at its own scale, in physical pixels: per-monitor version 2 where the system
// knows it (Windows 10 1703 and later), per monitor on older ones (dpiAware's "/pm"). Wine 8
// calls every process per-monitor aware, whatever its manifest says: what it shows is what the
// loader reads.
TEST(ModuleManifest, AsksForPerMonitorDpiAwareness) {
    EXPECT_EQ(
        ManifestSetting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
        L"PerMonitorV2");
    EXPECT_EQ(
        ManifestSetting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
        L"true/pm");
}

// The answer's layout since Windows 10 (mingw-w64's headers have the older one, without the
// version field, and so a shorter element).
struct CompatibilityElement {
    GUID id;
    ACTCTX_COMPATIBILITY_ELEMENT_TYPE type;
    ULONGLONG maxVersionTested;
};
struct CompatibilityInformation {
    DWORD elementCount;
    CompatibilityElement elements[1];
};

// What the loader took from the compatibility section: Windows 10 and 11 among the systems the
// module knows, so that the system gives it its own behaviour and its true version.
TEST(ModuleManifest, NamesWindows10And11AsSupported) {
    SIZE_T needed = 0;
    // The process's own context (the program's manifest): no handle.
    QueryActCtxW(0, nullptr, nullptr, CompatibilityInformationInActivationContext, nullptr, 0,
                 &needed);
    ASSERT_GT(needed, sizeof(DWORD));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(QueryActCtxW(0, nullptr, nullptr, CompatibilityInformationInActivationContext,
                             buffer.data(), buffer.size(), &needed));
    const auto* info = reinterpret_cast<const CompatibilityInformation*>(buffer.data());
    ASSERT_EQ(needed, offsetof(CompatibilityInformation, elements) +
                          info->elementCount * sizeof(CompatibilityElement));
    // {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}
    const GUID windows10 = {
        0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
    bool found = false;
    std::string seen;
    for (DWORD i = 0; i < info->elementCount; ++i) {
        const CompatibilityElement& element = info->elements[i];
        found = found || (element.type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS &&
                          IsEqualGUID(element.id, windows10));
        char text[64];
        std::snprintf(text, sizeof text, " %d:%08lx", static_cast<int>(element.type),
                      static_cast<unsigned long>(element.id.Data1));
        seen += text;
    }
    EXPECT_TRUE(found) << "the elements:" << seen;
}

}  // namespace
}  // namespace zelm
