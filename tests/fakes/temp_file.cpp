/*
 * Creates a uniquely named file, writes the content in the constructor and unlinks the file in the
 * destructor.
 */
#include "tests/fakes/temp_file.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace Orx::Testing {

TTempFile::TTempFile(std::string_view content) {
  char path[] = "/tmp/gmk-test-input-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0)
    throw std::runtime_error("mkstemp failed");
  Path_ = path;
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    // No destructor runs for an object whose constructor throws, so the file is removed here.
    if (n <= 0) {
      ::close(fd);
      ::unlink(path);
      throw std::runtime_error("write to " + Path_ + " failed");
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

TTempFile::~TTempFile() {
  ::unlink(Path_.c_str());
}

} // namespace Orx::Testing
