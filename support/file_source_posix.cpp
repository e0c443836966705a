// POSIX only: the source over file descriptor 0.

#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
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

  /// What is left of a file redirected to standard input, so that a whole input read into
  /// memory takes one allocation instead of being copied as it grows.
  std::uint64_t SizeHint() override {
    struct stat info {};
    if (::fstat(Fd, &info) != 0 || !S_ISREG(info.st_mode))
      return 0;
    const off_t at = ::lseek(Fd, 0, SEEK_CUR);
    if (at < 0 || at >= info.st_size)
      return 0;
    return static_cast<std::uint64_t>(info.st_size - at);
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
