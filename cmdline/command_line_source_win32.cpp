// Windows only: the typed command line and the C runtime's argument vector.

#include <windows.h>
#include <cstdlib>

#include "cmdline/command_line_source.h"

namespace Orx::CmdLineParser {
namespace {

// Characters that the ANSI code page cannot represent do not survive; the program's logic works
// on the system's 8-bit strings only.
std::string ToAnsi(const wchar_t* text) {
  if (text == nullptr || *text == L'\0')
    return std::string();
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1)
    return std::string();
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(size - 1)); // drop the terminating zero
  return result;
}

class TWin32CommandLineSource final : public TCommandLineSource {
public:
  std::string ProcessCommandLine() override { return ToAnsi(::GetCommandLineW()); }

  std::vector<std::string> ArgumentVector() override {
    std::vector<std::string> items;
    if (__argv == nullptr)
      return items;
    for (int i = 0; i < __argc && __argv[i] != nullptr; ++i)
      items.emplace_back(__argv[i]);
    return items;
  }

  bool HasTypedCommandLine() override { return true; }
};

} // namespace

TCommandLineSource& ProcessCommandLineSource() {
  static TWin32CommandLineSource source;
  return source;
}

// The C runtime keeps __argc/__argv itself; nothing to store.
void SetProcessArguments(int, char**) {}

} // namespace Orx::CmdLineParser
