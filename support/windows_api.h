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

namespace Orx {

/// Holds an SRW lock exclusively from its making to its end: what a console control handler,
/// which runs on a thread of its own, and the program's thread share.
class TExclusiveLock {
public:
  explicit TExclusiveLock(SRWLOCK& lock) : Lock(lock) { ::AcquireSRWLockExclusive(&Lock); }
  ~TExclusiveLock() { ::ReleaseSRWLockExclusive(&Lock); }
  TExclusiveLock(const TExclusiveLock&) = delete;
  TExclusiveLock& operator=(const TExclusiveLock&) = delete;

private:
  SRWLOCK& Lock;
};

} // namespace Orx
