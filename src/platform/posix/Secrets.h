// A process that may be handed a password (the lock's prompt, the proxy's credentials).
#pragma once

namespace zelm {

// From now on the process writes no core file, and the user's other processes cannot attach to
// it or read its memory: what was typed into it stays in it. Children that run another program
// start dumpable again.
void KeepOutOfCoreDumps();

}  // namespace zelm
