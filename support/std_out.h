#pragma once
// The process's standard output as a TOutStream. The console module writes everything there.

#include "support/out_stream.h"

namespace Orx {

/// The platform's standard output stream.
TOutStream& PlatformStdOut();

/// The sink over the platform's standard output (file descriptor 1, or the standard output
/// handle on Windows). Implemented once per platform.
TByteSink& PlatformStdOutSink();

} // namespace Orx
