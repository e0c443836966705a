#pragma once
// The process's standard output as a TOutStream. The console module writes everything there;
// standard error takes only a report that standard output itself refused.

#include "support/out_stream.h"

namespace Orx {

/// The platform's standard output stream.
TOutStream& PlatformStdOut();

/// The sink over the platform's standard output (file descriptor 1, or the standard output
/// handle on Windows). Implemented once per platform.
TByteSink& PlatformStdOutSink();

/// The sink over the platform's standard error (file descriptor 2, or the standard error handle
/// on Windows), unbuffered. Implemented once per platform.
TByteSink& PlatformStdErrSink();

} // namespace Orx
