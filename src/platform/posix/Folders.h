// Where the program keeps its files for the user.
#pragma once

#include <string>
#include <vector>

namespace zelm {

// The user's home folder: $HOME, else the password database's entry.
std::string HomeDirectory();

// $XDG_CONFIG_HOME/RQZ/user.reg, with ~/.config when the variable is unset or not absolute.
std::string DefaultSettingsFilePath();

// The folder a user-dirs.dirs text gives for `name` ("VIDEOS" for XDG_VIDEOS_DIR), read as
// xdg-user-dir reads it: a double-quoted value, "$HOME" or "$HOME/..." (made absolute with
// home) or an absolute path, backslash taking the next character as it is; the last such line
// counts, any other value is ignored. Empty when the text gives none.
std::string UserDirFromText(const std::string& text, const std::string& name,
                            const std::string& home);

// The user's videos folder: what $XDG_CONFIG_HOME/user-dirs.dirs names (read, never run), when
// that is a folder; else the home folder.
std::string VideosFolder();

// Beside the settings file: $XDG_CONFIG_HOME/RQZ/user.key.
std::string DefaultKeyFilePath();

// This program's full path; empty when the system does not say.
std::string OwnProgramPath();

// A program of ours that zelm starts (the player, the prompt, the settings side): beside this
// program (a build, a plain install), else in installedFolder, where the package puts it.
std::string HelperProgram(const std::string& name, const std::string& installedFolder);

// Where the single-instance guard may keep its lock file, best first: $XDG_RUNTIME_DIR, a
// private folder of the user's made 0700 in the temporary folder, then one in the user's
// cache folder ($XDG_CACHE_HOME, else ~/.cache). Each is the user's own, not a link, and
// writable by no one else; a folder that fails is left out.
std::vector<std::string> GuardFolders();

}  // namespace zelm
