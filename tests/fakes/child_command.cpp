#include "tests/fakes/child_command.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace Orx::Testing {
namespace {

// Written by CMake: the emulator's items as string literals, each followed by a comma.
const char* const EmulatorItems[] = {
#include "target_emulator.inc"
    nullptr};

} // namespace

const std::vector<std::string>& TargetEmulator() {
  static const std::vector<std::string> emulator = [] {
    std::vector<std::string> items;
    for (const char* const* item = EmulatorItems; *item != nullptr; ++item)
      items.emplace_back(*item);
    return items;
  }();
  return emulator;
}

TChildCommand::TChildCommand(const std::string& program, const std::vector<std::string>& args)
    : Items(TargetEmulator()) {
  Items.push_back(program);
  Items.insert(Items.end(), args.begin(), args.end());
  // Pointers are taken only after the last insertion, since growing Items could move the strings
  // and leave earlier pointers dangling.
  for (std::string& item : Items)
    Pointers.push_back(item.data());
  Pointers.push_back(nullptr);
}

void SetNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void WriteAllTo(int fd, const std::string& bytes, const char* to) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      throw std::runtime_error(std::string("write to ") + to + " failed");
    done += static_cast<std::size_t>(n);
  }
}

} // namespace Orx::Testing
