// Forced in front of every POSIX source by scripts/check-posix.sh, after the strict feature
// macros have taken effect.
//
// Those macros hide from glibc's headers everything beyond POSIX.1-2008, and with it two
// functions that the inline code of libstdc++ 12 calls on Linux: syscall (the futex wait behind
// <atomic> and <memory>) and pthread_cond_clockwait (<mutex>). Declaring just these two, as glibc
// declares them, lets the standard library compile while every other call stays checked; the
// script rejects these two names in the project's own sources.
#pragma once

#include <pthread.h>
#include <time.h>

extern "C" long syscall(long number, ...) noexcept;
extern "C" int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                      clockid_t clock, const struct timespec* until) noexcept;
