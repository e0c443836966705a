#pragma once
// The process's standard output as a TOutStream. Everything the program writes goes here.

#include "support/out_stream.h"

namespace Orx {

/// The standard output stream: the platform's, or the one installed by SetStdOut.
TOutStream& StdOut();

/// Routes StdOut to another stream (tests, benchmarks); nullptr goes back to the platform's.
/// Returns the stream installed before, or nullptr when that was the platform's.
TOutStream* SetStdOut(TOutStream* stream);

/// The platform's own standard output stream, whatever SetStdOut installed.
TOutStream& PlatformStdOut();

/// The sink over the platform's standard output (file descriptor 1, or the standard output
/// handle on Windows). Implemented once per platform.
TByteSink& PlatformStdOutSink();

} // namespace Orx
