// The source over descriptor 0 on a pipe that another program has made non-blocking.

#include "support/in_stream.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace Orx {
namespace {

/// Puts fd at descriptor 0 for its lifetime, then the old standard input back.
class TStdInRedirect {
public:
  explicit TStdInRedirect(int fd) : Saved(::dup(STDIN_FILENO)) { ::dup2(fd, STDIN_FILENO); }
  ~TStdInRedirect() {
    ::dup2(Saved, STDIN_FILENO);
    ::close(Saved);
  }
  TStdInRedirect(const TStdInRedirect&) = delete;
  TStdInRedirect& operator=(const TStdInRedirect&) = delete;

private:
  int Saved;
};

/// The state letter of a thread of this process in /proc: 'S' while it waits in the kernel.
char ThreadState(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  const std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
}

TEST(PlatformStdInSource, WaitsOnANonBlockingPipeUntilInputArrives) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  {
    TStdInRedirect redirect(fds[0]);
    std::string got, failure;
    std::atomic<bool> failed{false};
    std::atomic<pid_t> reader{0};
    std::thread reading([&] {
      reader = static_cast<pid_t>(::syscall(SYS_gettid));
      char buffer[16];
      try {
        got.assign(buffer, PlatformStdInSource().ReadSome(buffer, sizeof buffer));
      } catch (const std::exception& error) {
        failure = error.what();
        failed = true;
      }
    });
    // Nothing has been written: the read finds the pipe empty and must wait, not fail.
    while (!failed && (reader == 0 || ThreadState(reader) != 'S'))
      ::poll(nullptr, 0, 1);
    ASSERT_EQ(::write(fds[1], "late", 4), 4);
    reading.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(got, "late");
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

} // namespace
} // namespace Orx
