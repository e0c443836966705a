// Windows only: the command line as the user typed it, and the C runtime's argument vector.

#include <cstdlib>

#include "support/windows_api.h"

#include "cmdline/command_line_source.h"

namespace Orx::CmdLineParser {
namespace {

// Into the system's ANSI code page: characters that it cannot represent do not survive, as the
// program's logic works on the system's 8-bit strings only.
std::string ToAnsi(const wchar_t* text) {
  if (text == nullptr || *text == L'\0')
    return std::string();
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1)
    return std::string();
  std::string result(static_cast<std::size_t>(size), '\0');
  const int written =
      ::WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), size, nullptr, nullptr);
  if (written <= 1)
    return std::string();
  result.resize(static_cast<std::size_t>(written - 1)); // without the terminating zero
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

// The C runtime keeps __argc and __argv itself: there is nothing to store.
void SetProcessArguments(int, char**) {}

} // namespace Orx::CmdLineParser
