// POSIX only: the sinks over file descriptors 1 and 2.

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "support/errors.h"
#include "support/std_out.h"

namespace Orx {
namespace {

class TFdSink : public TByteSink {
public:
  /// failure: the message of the EInOutError that a failed write throws.
  TFdSink(int fd, const char* failure) : Fd(fd), Failure(failure) {}

  void WriteAll(std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(Fd, data, left);
      if (n < 0) {
        // Read errno before anything else runs: building the message may call the library.
        const int error = errno;
        if (error == EINTR)
          continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
          // Made non-blocking by whoever shares the descriptor: full for now, not broken.
          pollfd ready{Fd, POLLOUT, 0};
          ::poll(&ready, 1, -1);
          continue;
        }
        throw EInOutError(Failure, error);
      }
      if (n == 0)
        throw EInOutError(Failure, 0);
      data += n;
      left -= static_cast<std::size_t>(n);
    }
  }

private:
  int Fd;
  const char* Failure;
};

} // namespace

TByteSink& PlatformStdOutSink() {
  static TFdSink sink(STDOUT_FILENO, "Write to standard output failed");
  return sink;
}

TByteSink& PlatformStdErrSink() {
  static TFdSink sink(STDERR_FILENO, "Write to standard error failed");
  return sink;
}

} // namespace Orx
