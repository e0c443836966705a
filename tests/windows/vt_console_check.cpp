// Runs gmk.exe on a console screen buffer of its own with a given output mode and checks what
// the buffer's cells hold afterwards against the bytes the Linux build wrote on a terminal for
// the same input and rules (scripts/test-windows.sh makes them).
//
//   gmk_vt_console_check MODE WIDTH EXPECTED EXIT INPUT REPORT GMK [ARGUMENT...]
//
// MODE is the buffer's output mode (a number, 0x... for hex), WIDTH its width in columns,
// EXPECTED the file of the Linux bytes, EXIT the exit code they came with, INPUT the file on
// gmk's standard input (- for none: the NUL device, a character device, as /dev/null is on
// Linux), REPORT where the verdict goes: run under wine on a terminal, standard output is the
// console, which wine draws over. Exit code 0: the cells hold the bytes, 1: they do not, 2: the
// check could not be made.
//
// The console does not act on sequences here (wine shows their bytes as characters), so every
// byte takes a cell of its own, read back in the console's output code page, which is set to
// 437 for the run, where each byte is one character. Without ENABLE_PROCESSED_OUTPUT in the
// mode, the console shows CR, LF, BS and TAB as characters too, and the cells hold the bytes
// exactly, one after the other; with it, CR and LF move the cursor as they do on a console and
// no other control byte but ESC may come.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "screen_buffer.h"

namespace {

using Orx::Testing::TScreenBuffer;

constexpr UINT SingleByteCodePage = 437;

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Visible(std::string_view bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

/// What the cells show for bytes on a processed console of width columns: CR to the first
/// column, LF to the next row's (a console returns on it, as DISABLE_NEWLINE_AUTO_RETURN is
/// off), every other byte one cell, wrapping at the width. Empty, with error, where the bytes
/// hold a control byte that the console would act on otherwise.
std::string ProcessedCells(std::string_view bytes, std::size_t width, std::string& error) {
  std::string cells;
  std::size_t row = 0, column = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      ++row;
      column = 0;
    } else if (c < 0x20 && c != 0x1B) {
      error = "byte " + std::to_string(at) + " is a control the console acts on: " +
              Visible(bytes.substr(at, 1));
      return {};
    } else {
      if (cells.size() < (row + 1) * width)
        cells.resize((row + 1) * width, ' ');
      cells[row * width + column] = static_cast<char>(c);
      if (++column == width) {
        ++row;
        column = 0;
      }
    }
  }
  cells.resize((row + 1) * width, ' ');
  return cells;
}

std::size_t FirstDifference(std::string_view a, std::string_view b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at])
    ++at;
  return at;
}

struct TCheck {
  DWORD Mode = 0;
  SHORT Width = 0;
  std::string Expected;
  DWORD ExpectedExit = 0;
  const char* Input = "-";
  std::string CommandLine;
};

enum TVerdict { Same = 0, Different = 1, NotMade = 2 };

/// The verdict, said in report.
TVerdict Check(const TCheck& check, std::ostringstream& report) {
  const bool processed = (check.Mode & ENABLE_PROCESSED_OUTPUT) != 0;
  std::string error;
  const std::string wanted = processed ? ProcessedCells(check.Expected, check.Width, error)
                                       : check.Expected;
  if (!error.empty()) {
    report << "cannot check on a processed console: " << error << "\n";
    return NotMade;
  }
  const std::size_t rows = wanted.size() / check.Width + 2;
  if (rows > 32766) {
    report << "too many bytes for one screen buffer: " << wanted.size() << "\n";
    return NotMade;
  }
  const TScreenBuffer buffer(check.Width, static_cast<SHORT>(rows),
                             check.Mode);
  if (!buffer.Valid()) {
    report << buffer.Error << "\n";
    return NotMade;
  }
  HANDLE input = nullptr;
  if (std::string_view(check.Input) != "-") {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    input = ::CreateFileA(check.Input, GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input == INVALID_HANDLE_VALUE) {
      report << "cannot open " << check.Input << ", error " << ::GetLastError() << "\n";
      return NotMade;
    }
  }
  const UINT codePage = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(SingleByteCodePage);
  const auto exitCode = Orx::Testing::RunWithOutput(check.CommandLine, buffer.Get(), input, error);
  const UINT codePageAfter = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(codePage);
  if (input != nullptr)
    ::CloseHandle(input);
  if (!exitCode) {
    report << error << "\n";
    return NotMade;
  }

  bool same = true;
  if (*exitCode != check.ExpectedExit) {
    report << "exit code " << *exitCode << ", on Linux " << check.ExpectedExit << "\n";
    same = false;
  }
  if (buffer.Mode() != check.Mode) {
    report << "the output mode is " << buffer.Mode() << " afterwards, not " << check.Mode << "\n";
    same = false;
  }
  if (codePageAfter != SingleByteCodePage) {
    report << "the output code page is " << codePageAfter << " afterwards\n";
    same = false;
  }
  // A cell more than the bytes take, so that one written after them shows.
  const DWORD count = static_cast<DWORD>(std::min<std::size_t>(
      wanted.size() + (processed ? 0 : 1), static_cast<std::size_t>(rows) * check.Width));
  const std::string cells = buffer.Chars(count);
  const std::string expectedCells = processed ? wanted : wanted + ' ';
  if (cells != expectedCells) {
    const std::size_t at = FirstDifference(cells, expectedCells);
    const std::size_t from = at > 24 ? at - 24 : 0;
    report << "the cells differ from cell " << at << " (row " << at / check.Width << ", column "
           << at % check.Width << ") on:\n  cells: " << Visible(std::string_view(cells).substr(from, 64))
           << "\n  Linux: " << Visible(std::string_view(expectedCells).substr(from, 64)) << "\n";
    same = false;
  }
  if (!processed && buffer.CursorCell() != wanted.size()) {
    report << "the cursor is at cell " << buffer.CursorCell() << ", not after the " << wanted.size()
           << " bytes\n";
    same = false;
  }
  if (same)
    report << "the cells hold the " << check.Expected.size() << " bytes, exit code " << *exitCode
           << ", output mode " << check.Mode << " as it was\n";
  return same ? Same : Different;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: gmk_vt_console_check MODE WIDTH EXPECTED EXIT INPUT REPORT GMK "
                         "[ARGUMENT...]\n");
    return 2;
  }
  TCheck check;
  check.Mode = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 0));
  check.Width = static_cast<SHORT>(std::atoi(argv[2]));
  check.Expected = ReadFile(argv[3]);
  check.ExpectedExit = static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10));
  check.Input = argv[5];
  const char* reportPath = argv[6];
  for (int i = 7; i < argc; ++i)
    check.CommandLine += (i > 7 ? " " : "") + Orx::Testing::QuotedArgument(argv[i]);
  std::ostringstream report;
  const TVerdict verdict = Check(check, report);
  std::ofstream(reportPath, std::ios::binary) << report.str();
  return verdict;
}
