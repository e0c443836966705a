// The source over descriptor 0: what it tells about the size of what is left to read.

#include "support/in_stream.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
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

TEST(PlatformStdInSource, HintsAtWhatIsLeftOfARegularFile) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string text(10000, 'x');
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  std::fflush(file);
  std::rewind(file);
  TStdInRedirect redirect(::fileno(file));
  TByteSource& source = PlatformStdInSource();
  EXPECT_EQ(source.SizeHint(), 10000u);
  char buffer[1000];
  ASSERT_EQ(source.ReadSome(buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(source.SizeHint(), 9000u);
  ASSERT_EQ(::lseek(STDIN_FILENO, 0, SEEK_END), 10000);
  EXPECT_EQ(source.SizeHint(), 0u) << "nothing left";
  std::fclose(file);
}

TEST(PlatformStdInSource, GivesNoHintForAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  {
    TStdInRedirect redirect(fds[0]);
    EXPECT_EQ(PlatformStdInSource().SizeHint(), 0u);
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

} // namespace
} // namespace Orx
