// POSIX only: the sink over file descriptor 1.

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "support/errors.h"
#include "support/std_out.h"

namespace Orx {
namespace {

class TFdSink : public TByteSink {
public:
  explicit TFdSink(int fd) : Fd(fd) {}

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
        throw EInOutError("Write to standard output failed", error);
      }
      if (n == 0)
        throw EInOutError("Write to standard output failed", 0);
      data += n;
      left -= static_cast<std::size_t>(n);
    }
  }

private:
  int Fd;
};

} // namespace

TByteSink& PlatformStdOutSink() {
  static TFdSink sink(STDOUT_FILENO);
  return sink;
}

} // namespace Orx
