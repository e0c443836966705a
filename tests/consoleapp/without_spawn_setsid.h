// Forced in front of consoleapp/process_posix.cpp for the fallback build of the process tests:
// <spawn.h> is read first and its POSIX_SPAWN_SETSID taken away, so the source's own include of
// it changes nothing and the source builds as on a system that lacks the flag.
#pragma once

#include <spawn.h>

#undef POSIX_SPAWN_SETSID
