#include "screen_buffer.h"

#include <algorithm>

namespace Orx::Testing {
namespace {

constexpr DWORD RunTimeoutMs = 60'000;

class TOwnedHandle {
public:
  explicit TOwnedHandle(HANDLE handle) : Handle(handle) {}
  ~TOwnedHandle() {
    if (Handle != nullptr && Handle != INVALID_HANDLE_VALUE)
      ::CloseHandle(Handle);
  }
  TOwnedHandle(const TOwnedHandle&) = delete;
  TOwnedHandle& operator=(const TOwnedHandle&) = delete;
  HANDLE Get() const { return Handle; }

private:
  HANDLE Handle;
};

} // namespace

TScreenBuffer::TScreenBuffer(SHORT width, SHORT rows, DWORD mode) : Width_(width) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE buffer =
      ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) {
    Error = "no console attached, error " + std::to_string(::GetLastError());
    return;
  }
  // A buffer is never smaller than the console's window: under wine on a terminal, the whole
  // default buffer, 150 rows.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(buffer, &info);
  rows = std::max<SHORT>(rows, static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1));
  if (!::SetConsoleScreenBufferSize(buffer, COORD{width, rows}) ||
      !::GetConsoleScreenBufferInfo(buffer, &info) || info.dwSize.X != width ||
      info.dwSize.Y != rows) {
    Error = "the console refused a buffer of " + std::to_string(width) + " x " +
            std::to_string(rows) + ", error " + std::to_string(::GetLastError());
    ::CloseHandle(buffer);
    return;
  }
  DWORD modeSet = 0;
  if (!::SetConsoleMode(buffer, mode) || !::GetConsoleMode(buffer, &modeSet) || modeSet != mode) {
    Error = "the console refused the output mode " + std::to_string(mode);
    ::CloseHandle(buffer);
    return;
  }
  Handle = buffer;
}

TScreenBuffer::~TScreenBuffer() {
  if (Valid())
    ::CloseHandle(Handle);
}

DWORD TScreenBuffer::Mode() const {
  DWORD mode = 0;
  return ::GetConsoleMode(Handle, &mode) ? mode : ~DWORD{0};
}

std::string TScreenBuffer::Chars(DWORD count) const {
  std::string chars(count, '\0');
  DWORD read = 0;
  ::ReadConsoleOutputCharacterA(Handle, chars.data(), count, COORD{0, 0}, &read);
  chars.resize(read);
  return chars;
}

std::vector<WORD> TScreenBuffer::Attributes(DWORD count) const {
  std::vector<WORD> attrs(count, 0);
  DWORD read = 0;
  ::ReadConsoleOutputAttribute(Handle, attrs.data(), count, COORD{0, 0}, &read);
  attrs.resize(read);
  return attrs;
}

DWORD TScreenBuffer::CursorCell() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(Handle, &info);
  return static_cast<DWORD>(info.dwCursorPosition.Y) * static_cast<DWORD>(Width_) +
         static_cast<DWORD>(info.dwCursorPosition.X);
}

std::string QuotedArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
    return std::string(argument);
  // Backslashes count only in front of a quote, where each stands for half of what is written.
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + '"';
}

std::optional<DWORD> RunWithOutput(std::string commandLine, HANDLE output, HANDLE input,
                                   std::string& error) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const TOwnedHandle nul(input == nullptr
                             ? ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             &inherit, OPEN_EXISTING, 0, nullptr)
                             : nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input == nullptr ? nul.Get() : input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    error = "did not start, error " + std::to_string(::GetLastError()) + ": " + commandLine;
    return std::nullopt;
  }
  const TOwnedHandle child(process.hProcess), thread(process.hThread);
  if (::WaitForSingleObject(child.Get(), RunTimeoutMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(child.Get(), 1);
    ::WaitForSingleObject(child.Get(), RunTimeoutMs);
    error = "did not end within a minute: " + commandLine;
    return std::nullopt;
  }
  DWORD exitCode = 0;
  ::GetExitCodeProcess(child.Get(), &exitCode);
  return exitCode;
}

} // namespace Orx::Testing
