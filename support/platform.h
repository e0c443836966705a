#pragma once
// Process-wide set-up of the platform, and the operating system's error texts.

#include <string>

namespace Orx {

/// Prepares the standard streams before anything is read or written: on POSIX a write to a
/// closed pipe must fail with an error instead of killing the process; on Windows the streams
/// carry bytes unchanged.
void PrepareStandardStreams();

/// The operating system's message for an error code.
std::string OsErrorMessage(int code);

/// True when code is the error of a write to a pipe whose reader has gone.
bool IsClosedPipeError(int code);

} // namespace Orx
