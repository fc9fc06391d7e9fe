// Where the program keeps its files for the user.
#pragma once

#include <string>

namespace zelm {

// The user's home folder: $HOME, else the password database's entry.
std::string HomeDirectory();

// $XDG_CONFIG_HOME/RQZ/user.reg, with ~/.config when the variable is unset or not absolute.
std::string DefaultSettingsFilePath();

// Beside the settings file: $XDG_CONFIG_HOME/RQZ/user.key.
std::string DefaultKeyFilePath();

// $XDG_RUNTIME_DIR, or a private folder of the user's made 0700 in the temporary folder.
// Empty when no safe folder can be had (wrong owner or mode, or a link).
std::string RuntimeDirectory();

}  // namespace zelm
