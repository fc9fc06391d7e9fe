#include "platform/posix/Secrets.h"

#include <sys/prctl.h>

namespace zelm {

void KeepOutOfCoreDumps() {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace zelm
