// Every value of the "Config" section, declared once: its name, type, the default each reader
// assumes when it is missing, the range readers repair it into, and what it means. Readers differ
// on purpose (the dialog starts a fresh install at attenuation 1000, the players at 5000), so each
// entry carries one default per reader. The readers take names and defaults from here, and the
// README's settings table is checked against it.
#pragma once

#include <cstddef>
#include <iterator>

#include "settings/RegistryStore.h"

namespace zelm {

// The values, in the order of the table below.
enum class Setting {
    kFileName,
    kNumFiles,
    kVolume,
    kMute,
    kRandom,
    kMultiMonitors,
    kNumMonitors,
    kPasswordDelay,
    kMouseSensitivity,
    kVideoSize,
    kVideoSizeNum,
    kMaintainAspect,
    kLastDirectory,
    kCount
};

enum class Reader {
    kPlayer,   // the saver, the preview and hosted playback, each at its start
    kPreview,  // the preview's own reads: the players' defaults, under the preview's spelling
    kDialog,   // the configuration dialog
};

struct ReaderDefault {
    bool reads = false;
    int number = 0;         // integer values
    const char* text = "";  // string values
};
constexpr ReaderDefault Reads(int number) {
    return {true, number, ""};
}
constexpr ReaderDefault Reads(const char* text) {
    return {true, 0, text};
}
inline constexpr ReaderDefault kNotRead{};

// A stored value outside low..high reads as `replacement`, which the reader writes back at once.
struct Repair {
    bool repairs = false;
    int low = 0;
    int high = 0;
    int replacement = 0;
};

struct ConfigValue {
    Setting id;
    const char* name;  // for the play list the stem: "FileName0" upwards (FileNameKey)
    RegType type;      // kRegDword or kRegSz
    ReaderDefault player;
    ReaderDefault dialog;
    Repair repair;
    const char* meaning;                // one line, as the README's settings table says it
    const char* previewName = nullptr;  // the preview's own spelling, where it has one

    constexpr const ReaderDefault& Default(Reader reader) const {
        return reader == Reader::kDialog ? dialog : player;
    }
    constexpr const char* NameFor(Reader reader) const {
        return reader == Reader::kPreview && previewName ? previewName : name;
    }
};

inline constexpr ConfigValue kConfigValues[] = {
    {Setting::kFileName,
     "FileName",
     kRegSz,
     Reads(""),
     Reads(""),
     {},
     "play-list entries (full paths), ended by an empty entry"},
    {Setting::kNumFiles,
     "NumFiles",
     kRegDword,
     Reads(1),
     kNotRead,
     {},
     "number of play-list entries",
     "Numfiles"},
    {Setting::kVolume,
     "Volume",
     kRegDword,
     Reads(5000),
     Reads(1000),
     {true, 0, 7000, 1000},
     "attenuation in hundredths of a decibel"},
    {Setting::kMute,
     "Mute",
     kRegDword,
     Reads(0),
     Reads(0),
     {},
     "on (nonzero): no sound at all, whatever the volume"},
    {Setting::kRandom,
     "Random",
     kRegDword,
     Reads(0),
     Reads(0),
     {},
     "on (nonzero): random play order; off: list order"},
    {Setting::kMultiMonitors,
     "MMonitors",
     kRegDword,
     Reads(0),
     Reads(0),
     {},
     "on (nonzero): the saver spans all monitors; set off when the dialog finds fewer than two"},
    {Setting::kNumMonitors,
     "NumMonitors",
     kRegDword,
     kNotRead,
     kNotRead,
     {},
     "monitors present when the dialog last opened"},
    {Setting::kPasswordDelay,
     "PasswordDelay",
     kRegDword,
     Reads(10),
     Reads(10),
     {},
     "seconds during which no password is asked"},
    {Setting::kMouseSensitivity,
     "MouseSensitivity",
     kRegDword,
     Reads(25),
     Reads(25),
     {},
     "pixels the pointer may move between two checks"},
    {Setting::kVideoSize,
     "VideoSize",
     kRegDword,
     Reads(1),
     Reads(1),
     {},
     "picture size: 0 the file's own, 1 full screen, 2 ping-pong, or a width (320 to 1280)"},
    {Setting::kVideoSizeNum,
     "VideoSizeNum",
     kRegDword,
     kNotRead,
     Reads(7),
     {},
     "the size's radio button, 0 to 8"},
    {Setting::kMaintainAspect,
     "MaintainAspect",
     kRegDword,
     Reads(1),
     Reads(1),
     {},
     "1: keep the video's proportions; any other value: off"},
    {Setting::kLastDirectory,
     "Last Directory",
     kRegSz,
     kNotRead,
     Reads("\\"),
     {},
     "folder files were last added from (unset: the current drive's root on Windows, the "
     "videos folder on Linux)"},
};

constexpr bool InSettingOrder() {
    for (std::size_t i = 0; i < std::size(kConfigValues); ++i) {
        if (static_cast<std::size_t>(kConfigValues[i].id) != i)
            return false;
    }
    return std::size(kConfigValues) == static_cast<std::size_t>(Setting::kCount);
}
static_assert(InSettingOrder(), "one entry per Setting, in the enum's order");

constexpr const ConfigValue& ConfigEntry(Setting setting) {
    return kConfigValues[static_cast<std::size_t>(setting)];
}

// The name writers store a value under.
constexpr const char* NameOf(Setting setting) {
    return ConfigEntry(setting).name;
}

// One reader's read of one integer value: the name it reads and its default. Made when the
// program is compiled, so a reader cannot ask for a value the table says it does not read.
struct IntRead {
    consteval IntRead(Setting setting, Reader reader)
        : name(ConfigEntry(setting).NameFor(reader)),
          fallback(ConfigEntry(setting).Default(reader).number) {
        const ConfigValue& entry = ConfigEntry(setting);
        if (entry.type != kRegDword || !entry.Default(reader).reads)
            throw "this reader does not read this integer value";
    }
    const char* name;
    int fallback;
};

// The same for a string value.
struct TextRead {
    consteval TextRead(Setting setting, Reader reader)
        : name(ConfigEntry(setting).NameFor(reader)),
          fallback(ConfigEntry(setting).Default(reader).text) {
        const ConfigValue& entry = ConfigEntry(setting);
        if (entry.type != kRegSz || !entry.Default(reader).reads || setting == Setting::kFileName)
            throw "this reader does not read this string value (list entries: ReadListEntry)";
    }
    const char* name;
    const char* fallback;
};

}  // namespace zelm
