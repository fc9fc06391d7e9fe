// The Win32 adapters against the real thing, under wine or Windows: the registry, the guard's
// named mutex and window class, optional libraries, what a Media Foundation media type says of
// the picture's shape.
#include "platform/win32/Win32Api.h"

#include <gtest/gtest.h>
// After <windows.h>.
#include <tlhelp32.h>

#include <string>

#include "app/DetectInstance.h"
#include "platform/win32/MediaFoundationShape.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32SaverWindow.h"
#include "platform/win32/Win32Services.h"
#include "settings/Profile.h"
#include "settings/Settings.h"

namespace zelm {
namespace {

constexpr char kTestKey[] = "HKEY_CURRENT_USER\\Software\\RQZ\\ZelmAdapterTest";

class Registry : public ::testing::Test {
  protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\RQZ\\ZelmAdapterTest"); }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\RQZ\\ZelmAdapterTest");
    }
    Win32RegistryStore store;
};

TEST_F(Registry, ValuesKeepTheirTypeAndBytesAndNamesIgnoreCase) {
    const std::string binary("\x01\x00\xff\x7f", 4);
    const struct {
        const char* name;
        RegValue value;
    } cases[] = {
        {"Text", RegValue::String("C:\\Videos\\clip one.mp4")},
        {"Empty", RegValue::String("")},
        {"Number", RegValue::Dword(0xfffffc18)},
        {"Blob", RegValue::Binary(binary)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store.SetValue(kTestKey, c.name, c.value)) << c.name;
    }
    for (const auto& c : cases) {
        const auto read = store.GetValue(kTestKey, FoldCase(c.name));
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(*read, c.value) << c.name;
    }
    // A missing value differs from an empty one; a missing key reads as missing.
    EXPECT_FALSE(store.GetValue(kTestKey, "Missing").has_value());
    EXPECT_FALSE(store.GetValue(std::string(kTestKey) + "\\Nowhere", "Text").has_value());
    EXPECT_FALSE(store.GetValue("HKEY_NOWHERE\\Software", "Text").has_value());
}

TEST_F(Registry, TheProfileReadsWhatTheRegistryHolds) {
    // Written the way a .reg import or another program would: straight into the registry.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\RQZ\\ZelmAdapterTest\\Config", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD volume = 2500;
    RegSetValueExA(key, "VOLUME", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&volume),
                   sizeof volume);
    const char path[] = "C:\\clip.avi";
    RegSetValueExA(key, "filename0", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegCloseKey(key);

    CProfile profile(store, "ZelmAdapterTest");
    profile.SetRegistryKey("RQZ");
    EXPECT_EQ(profile.GetProfileInt(kConfigSection, "Volume", 1000), 2500u);
    EXPECT_EQ(profile.GetProfileString(kConfigSection, "FileName0", ""), "C:\\clip.avi");
    EXPECT_TRUE(profile.WriteProfileInt(kConfigSection, "Volume", 1000));
    EXPECT_EQ(profile.GetProfileInt(kConfigSection, "Volume", 0), 1000u);
}

TEST(Guard, TheNamedMutexIsSeenByTheNextCreatorAndTheClassRegistersTwice) {
    Win32InstancePlatform platform;
    const std::string name = FormatGuardName("ZelmAdapterTest", platform.ModuleInstance(),
                                             platform.LoadArrowCursor(), platform.LoadIcon(128));
    // The module's own resources hold no arrow cursor; this test program has no icon 128.
    EXPECT_EQ(platform.LoadArrowCursor(), 0u);
    const auto first = platform.CreateNamedMutex(name);
    ASSERT_NE(first.handle, 0u);
    EXPECT_FALSE(first.alreadyExists);
    const auto second = platform.CreateNamedMutex(name);
    EXPECT_TRUE(second.alreadyExists);
    CloseHandle(reinterpret_cast<HANDLE>(second.handle));
    CloseHandle(reinterpret_cast<HANDLE>(first.handle));
    // Once every handle is closed the name is free again.
    const auto third = platform.CreateNamedMutex(name);
    EXPECT_FALSE(third.alreadyExists);
    CloseHandle(reinterpret_cast<HANDLE>(third.handle));

    EXPECT_TRUE(platform.RegisterWindowClass(name));
    EXPECT_TRUE(platform.RegisterWindowClass(name));  // already registered by this module
}

TEST(Libraries, AbsentLibrariesAndEntriesAreNull) {
    Win32LibraryLoader loader;
    EXPECT_EQ(loader.Load("Sage.dll"), nullptr);
    void* kernel = loader.Load("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(loader.Find(kernel, "GetTickCount"), nullptr);
    EXPECT_EQ(loader.Find(kernel, "System_Agent_Detect"), nullptr);
    loader.Free(kernel);
}

std::string Text(const VideoShape& shape) {
    return std::to_string(shape.width) + "x" + std::to_string(shape.height) + " " +
           std::to_string(shape.pixelAspectX) + ":" + std::to_string(shape.pixelAspectY) + " " +
           std::to_string(shape.rotation);
}

// Media Foundation's own attribute store: each pair packed into 64 bits the way the system
// packs it (width and numerator in the high half), and what a type leaves out.
TEST(MediaFoundationShape, ReadFromTheSystemsMediaTypesAndAStreamsCurrentType) {
    ASSERT_EQ(MFStartup(MF_VERSION, MFSTARTUP_LITE), S_OK);
    auto make = [](bool size, bool aspect, bool rotation) {
        IMFMediaType* type = nullptr;
        EXPECT_EQ(MFCreateMediaType(&type), S_OK);
        type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264);
        if (size)
            MFSetAttributeSize(type, MF_MT_FRAME_SIZE, 720, 576);
        if (aspect)
            MFSetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, 64, 45);
        if (rotation)
            type->SetUINT32(MF_MT_VIDEO_ROTATION, MFVideoRotationFormat_270);
        return type;
    };
    const struct {
        bool size, aspect, rotation;
        const char* shape;
    } cases[] = {
        {true, true, true, "720x576 64:45 270"},
        {true, false, false, "720x576 1:1 0"},
        {false, true, false, "0x0 64:45 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        IMFMediaType* type = make(c.size, c.aspect, c.rotation);
        EXPECT_EQ(Text(ReadVideoShape(*type)), c.shape);
        type->Release();
    }

    // A decoder's frame of 1088 lines holding 1080; an aperture outside the frame counts not.
    for (const auto& [lines, shape] :
         {std::pair{1080u, "1920x1080 1:1 0"}, std::pair{1100u, "1920x1088 1:1 0"}}) {
        SCOPED_TRACE(shape);
        IMFMediaType* type = make(false, false, false);
        MFSetAttributeSize(type, MF_MT_FRAME_SIZE, 1920, 1088);
        MFVideoArea area{};
        area.Area = {1920, static_cast<LONG>(lines)};
        type->SetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&area), sizeof area);
        EXPECT_EQ(Text(ReadVideoShape(*type)), shape);
        type->Release();
    }

    // A source's stream: its handler's current type.
    IMFMediaType* type = make(true, true, true);
    IMFStreamDescriptor* stream = nullptr;
    ASSERT_EQ(MFCreateStreamDescriptor(0, 1, &type, &stream), S_OK);
    EXPECT_EQ(Text(ReadVideoShape(*stream)), "0x0 1:1 0");  // no current type yet
    IMFMediaTypeHandler* handler = nullptr;
    ASSERT_EQ(stream->GetMediaTypeHandler(&handler), S_OK);
    ASSERT_EQ(handler->SetCurrentMediaType(type), S_OK);
    EXPECT_EQ(Text(ReadVideoShape(*stream)), "720x576 64:45 270");
    handler->Release();
    stream->Release();
    type->Release();
    MFShutdown();
}

}  // namespace
}  // namespace zelm

namespace zelm {
namespace {

int ThreadsOfThisProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    CloseHandle(snapshot);
    return count;
}

// The watch's thread goes with the watcher: nothing of it is left to touch the freed watcher.
TEST(HungWorkWatcher, ItsThreadEndsWithIt) {
    const int before = ThreadsOfThisProcess();
    {
        HungWorkWatcher watcher;
        const HungWorkWatch watch{{0, 0}, 25};
        watcher.Watch(&watch);
        EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
        watcher.Watch(nullptr);
    }
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

}  // namespace
}  // namespace zelm
