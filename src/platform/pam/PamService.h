// Where the saver's PAM service file is, without PAM itself: the lock says which service checks
// the password, and only its prompt process links PAM.
#pragma once

#include <string>

namespace zelm {

inline constexpr char kPamService[] = "zelm";
// What PAM checks with for a service without a file of its own, as for every PAM program: a
// password is always asked once due, and a missing file never leaves the screen open.
inline constexpr char kPamFallbackService[] = "other";

// The folder that holds the PAM service files in effect.
std::string PamServiceFolder();
// The saver's service file.
std::string PamServiceFile();
// The service's file is there, readable or not: a file that cannot be read refuses every
// password rather than handing the check to the fallback service.
bool PamServiceConfigured();

}  // namespace zelm
