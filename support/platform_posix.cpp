// POSIX only.

#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/platform.h"

namespace Orx {

// Once the signal is ignored, writing to a closed pipe returns EPIPE instead.
void PrepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }

std::string OsErrorMessage(int code) { return std::strerror(code); }

bool IsClosedPipeError(int code) { return code == EPIPE; }

} // namespace Orx
