// Windows only: the executable's path, the argument count and the shell.

#include <cstdlib>
#include <vector>

#include "support/windows_api.h"
#include <shellapi.h>

#include "consoleapp/process.h"

namespace Orx::ConsoleApp {

std::string ExecutablePath() {
  // The result fills the whole buffer when the path was cut; long paths get a bigger one.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), size);
    if (length == 0)
      return std::string();
    if (length < size)
      return std::string(buffer.data(), length);
  }
  return std::string();
}

std::int32_t ProcessArgumentCount() {
  // As the C runtime's start-up counted them; the program name is item 0.
  return __argc > 0 ? static_cast<std::int32_t>(__argc - 1) : 0;
}

void OpenWithDefaultHandler(const std::string& address) {
  // ShellExecuteA returns at once; what it answers is not examined.
  ::ShellExecuteA(nullptr, "open", address.c_str(), "", "", SW_SHOW);
}

std::string_view PlatformShortName() { return "Win"; }

std::string_view PlatformName() { return "Windows"; }

} // namespace Orx::ConsoleApp
