// POSIX only: the source over file descriptor 0.

#include <cerrno>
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
      if (n >= 0)
        return static_cast<std::size_t>(n);
      if (errno != EINTR)
        throw EInOutError("Read from standard input failed", errno);
    }
  }

private:
  int Fd;
};

} // namespace

TByteSource& PlatformStdInSource() {
  static TFdSource source(STDIN_FILENO);
  return source;
}

} // namespace Orx
