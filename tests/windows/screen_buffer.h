#pragma once
// A console screen buffer of a test's own, for programs to write into and for the test to read
// back cell by cell, and the start of a program with its standard output there. Writing into a
// buffer of its own, a test neither depends on nor disturbs what the visible console shows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/windows_api.h"

namespace Orx::Testing {

class TScreenBuffer {
public:
  /// An inheritable buffer of width columns and at least rows rows (as many as the console's
  /// window has) with the output mode mode; where it cannot be had (no console, a width the
  /// console refuses), Valid is false and Error says why.
  TScreenBuffer(SHORT width, SHORT rows, DWORD mode);
  ~TScreenBuffer();
  TScreenBuffer(const TScreenBuffer&) = delete;
  TScreenBuffer& operator=(const TScreenBuffer&) = delete;

  bool Valid() const { return Handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return Handle; }
  SHORT Width() const { return Width_; }
  DWORD Mode() const;
  /// count cells from the top left, row after row, as bytes of the console's output code page.
  std::string Chars(DWORD count) const;
  std::vector<WORD> Attributes(DWORD count) const;
  /// The cursor's place, in cells from the top left, row after row.
  DWORD CursorCell() const;

  std::string Error;

private:
  HANDLE Handle = INVALID_HANDLE_VALUE;
  SHORT Width_ = 0;
};

/// argument quoted for a command line, so that the C runtime's split gives it back as it is.
std::string QuotedArgument(std::string_view argument);

/// Runs commandLine with standard output and standard error on output and standard input from
/// input (the NUL device where it is nullptr); its exit code, or nothing, with error, where it
/// did not start or did not end within a minute.
std::optional<DWORD> RunWithOutput(std::string commandLine, HANDLE output, HANDLE input,
                                   std::string& error);

} // namespace Orx::Testing
