#pragma once
// A file that holds given bytes while a test needs them: the input of a program under test.

#include <string>
#include <string_view>

namespace Orx::Testing {

class TTempFile {
public:
  /// Writes content to a new file in /tmp; throws std::runtime_error when that fails.
  explicit TTempFile(std::string_view content);
  /// Removes the file.
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  const std::string& Path() const { return Path_; }

private:
  std::string Path_;
};

} // namespace Orx::Testing
