// Where the saver's PAM service file is, without PAM itself: the lock asks whether a password
// check is there, and only its prompt process links PAM.
#pragma once

#include <string>

namespace zelm {

inline constexpr char kPamService[] = "zelm";

// The folder that holds the PAM service files in effect.
std::string PamServiceFolder();
// The saver's service file.
std::string PamServiceFile();
// The service's file is there, readable or not: a file that cannot be read refuses every
// password rather than leaving the screen without one.
bool PamServiceConfigured();

}  // namespace zelm
