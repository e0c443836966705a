/*
 * Builds what exec needs as two lists in step: strings that own the text, and pointers into them
 * closed by a null.
 */
#include "tests/fakes/child_command.h"

#include <fcntl.h>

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

} // namespace Orx::Testing
