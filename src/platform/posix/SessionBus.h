// The session's message bus, for the toolkit's and the sound output's sake. Qt asks for the
// session bus (for assistive tools), and so do the sound servers' client libraries the player's
// sound output uses; in a session that has none (no DBUS_SESSION_BUS_ADDRESS, no user bus in
// XDG_RUNTIME_DIR), libdbus then starts a bus daemon of its own on the X display
// (dbus-launch --autolaunch), which outlives us.
#pragma once

#include <vector>

namespace zelm {

// In a session without a bus, sets DBUS_SESSION_BUS_ADDRESS to an address that connects to
// nothing, so that no bus is started for us; in any other session it changes nothing. Call
// before the toolkit or the player starts, while the process has one thread.
void StayOffAStartedSessionBus();

// The environment for a program this process starts: its own, without the address set above,
// so that the program meets the session as it is.
std::vector<char*> EnvironmentForPrograms();

}  // namespace zelm
