// POSIX only: the source over file descriptor 0.

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "support/errors.h"
#include "support/in_stream.h"

namespace Orx {
namespace {

class TFdSource : public TByteSource {
public:
  explicit TFdSource(int fd) : Fd(fd) {}

  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t n = ::read(Fd, buffer, capacity);
      if (n >= 0) {
        Started = true;
        return static_cast<std::size_t>(n);
      }
      const int error = errno;
      if (error == EINTR)
        continue;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        // Made non-blocking by whoever shares the pipe: nothing has arrived yet, so wait for it.
        pollfd ready{Fd, POLLIN, 0};
        ::poll(&ready, 1, -1);
        continue;
      }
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
