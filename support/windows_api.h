#pragma once
// Windows only: <windows.h> without its min and max macros and its rarely used parts, the same
// way in every file that needs it.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
