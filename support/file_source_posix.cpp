// POSIX only: the source over file descriptor 0.

#include <cerrno>
#include <unistd.h>

#include "support/errors.h"
#include "support/in_stream.h"
#include "support/input_wait_posix.h"

namespace Orx {
namespace {

class TFdSource : public TByteSource {
public:
  explicit TFdSource(int fd) : Fd(fd) {}

  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    for (;;) {
      // A signal that ends the program while it waits here ends the input instead: what
      // arrived before is written out.
      if (!WaitForInput(Fd))
        return 0;
      const ssize_t n = ::read(Fd, buffer, capacity);
      if (n >= 0) {
        Started = true;
        return static_cast<std::size_t>(n);
      }
      const int error = errno;
      // Interrupted, or made non-blocking by whoever shares the pipe and emptied by them since
      // the wait: wait again.
      if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK)
        continue;
      // A standard input that was closed before the program started (`gmk ... <&-`) is no
      // input at all, not a failure. Only the very first read can tell that; later, EBADF would
      // mean input lost on the way.
      if (error == EBADF && !Started)
        return 0;
      throw EInOutError("Read from standard input failed", error);
    }
  }

private:
  int Fd;
  bool Started = false;
};

} // namespace

TByteSource& PlatformStdInSource() {
  static TFdSource source(STDIN_FILENO);
  return source;
}

} // namespace Orx
