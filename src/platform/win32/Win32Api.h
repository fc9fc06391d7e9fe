// <windows.h> for this program's code. Its macros that share a name with the program's own
// (the profile operations, the guard's icon) are taken back, so that every file sees the same
// names whatever it includes first; the system's functions are called by their "A" names.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString
#undef LoadIcon
