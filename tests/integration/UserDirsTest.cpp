// The user's videos folder as xdg-user-dir finds it: the parsing of user-dirs.dirs, and the
// file itself where $XDG_CONFIG_HOME says.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "platform/posix/Folders.h"

namespace zelm {
namespace {

TEST(UserDirs, ReadAsXdgUserDirReadsThem) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", "/home/me/Videos"},
        {"# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
         "  XDG_VIDEOS_DIR = \"/srv/films/\"  \n",
         "/srv/films"},
        {"XDG_VIDEOS_DIR=\"$HOME\"", "/home/me"},
        {"XDG_VIDEOS_DIR=\"$HOME/My \\\"Films\\\"\"\n", "/home/me/My \"Films\""},
        // The last line that counts wins; the ones that do not count are skipped.
        {"XDG_VIDEOS_DIR=\"$HOME/Old\"\nXDG_VIDEOS_DIR=\"$HOME/New\"\n"
         "XDG_VIDEOS_DIR=\"Relative\"\n",
         "/home/me/New"},
        {"XDG_VIDEOS_DIR=\"Videos\"\n", ""},            // relative: not allowed
        {"XDG_VIDEOS_DIR=$HOME/Videos\n", ""},          // unquoted
        {"XDG_VIDEOS_DIR=\"$HOMEVideos\"\n", ""},       // not below home
        {"XDG_VIDEOS_DIRS=\"/x\"\n", ""},               // another name
        {"#XDG_VIDEOS_DIR=\"/x\"\n", ""},               // a comment
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", ""},  // missing
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UserDirFromText(c.text, "VIDEOS", "/home/me"), c.expected);
    }
}

// Puts an environment variable back as it was.
struct KeptVariable {
    explicit KeptVariable(const char* variable) : name(variable) {
        if (const char* value = std::getenv(name))
            was = value;
    }
    ~KeptVariable() { was ? setenv(name, was->c_str(), 1) : unsetenv(name); }
    const char* name;
    std::optional<std::string> was;
};

TEST(UserDirs, TheVideosFolderWhenItIsOneElseHome) {
    KeptVariable keptHome("HOME"), keptConfig("XDG_CONFIG_HOME");
    test::TempDir home;
    mkdir((home / "config").c_str(), 0700);
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    EXPECT_EQ(VideosFolder(), home.Path());  // no user-dirs.dirs

    test::WriteFile(home / "config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    EXPECT_EQ(VideosFolder(), home.Path());  // named, but not there
    mkdir((home / "Filme").c_str(), 0700);
    EXPECT_EQ(VideosFolder(), home / "Filme");

    // $XDG_CONFIG_HOME unset: ~/.config.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(VideosFolder(), home.Path());
    mkdir((home / ".config").c_str(), 0700);
    test::WriteFile(home / ".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    EXPECT_EQ(VideosFolder(), home / "Filme");
}

}  // namespace
}  // namespace zelm
