#pragma once
// POSIX only: the argument vector that starts a program the project built. A cross build's
// programs cannot run here by themselves, so they run through the emulator the build was
// configured with (CMAKE_CROSSCOMPILING_EMULATOR, qemu-user for arm64), which then comes first;
// a native build starts the program itself. Made before fork, so that the child only calls exec.
// Also what both sides of the fork do to the descriptors between them.

#include <string>
#include <vector>

namespace Orx::Testing {

/// The emulator and its options, empty on a native build.
const std::vector<std::string>& TargetEmulator();

class TChildCommand {
public:
  /// program with args (program name not included).
  TChildCommand(const std::string& program, const std::vector<std::string>& args);
  // The argument vector points into the items.
  TChildCommand(const TChildCommand&) = delete;
  TChildCommand& operator=(const TChildCommand&) = delete;

  /// The file to execute: the emulator, or the program itself.
  const char* Path() const { return Items.front().c_str(); }
  /// The argument vector for exec, null-terminated; its first item is Path().
  char* const* Argv() const { return Pointers.data(); }

private:
  std::vector<std::string> Items;
  std::vector<char*> Pointers;
};

/// Sets O_NONBLOCK on fd, keeping its other status flags. Only a system call: a forked child may
/// use it too.
void SetNonBlocking(int fd);

/// Writes every byte to fd, the pipe into a child's input, going on after interrupted writes;
/// throws std::runtime_error naming `to` when a write fails.
void WriteAllTo(int fd, const std::string& bytes, const char* to);

} // namespace Orx::Testing
