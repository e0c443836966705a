// The process command line on Windows: a child is started with an exact command line, and it
// reports how the parser read it (command_line_echo.cpp).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/windows_api.h"

namespace {

// Runs a helper program as a child process and compares the arguments it prints with the expected
// lists. RunEcho launches it with standard output and error on a pipe, reads until the pipe ends,
// waits for the exit and hands the text to ParseEcho, which sorts the lines into a TEcho. Each
// test builds its command line with the quoted program path first, since the parser has to skip
// that before the arguments.
struct TEcho {
  std::string Count;
  std::vector<std::string> TypedArgs;  // mode 0
  std::vector<std::string> VectorArgs; // mode 1
};

std::wstring EchoProgram() { return std::filesystem::path(GMK_CMDLINE_ECHO_PATH).wstring(); }

/// Parses the helper's output; lines end in "\n" or "\r\n".
TEcho ParseEcho(const std::string& output) {
  TEcho echo;
  bool vector = false;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    // A last line without a line end is still taken; at then passes the size and the loop stops.
    if (end == std::string::npos)
      end = output.size();
    std::string line = output.substr(at, end - at);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    at = end + 1;
    // Arguments arrive in brackets, so an argument -- is printed as [--] and is not mistaken for
    // the separator. An empty argument arrives as [] and is stored as an empty string.
    if (line.rfind("count=", 0) == 0)
      echo.Count = line.substr(6);
    else if (line == "--")
      vector = true;
    else if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
      (vector ? echo.VectorArgs : echo.TypedArgs).push_back(line.substr(1, line.size() - 2));
  }
  return echo;
}

/// Starts program with exactly commandLine and returns what it wrote.
TEcho RunEcho(const std::wstring& program, const std::wstring& commandLine) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  // The child must inherit the write end, so both ends are created inheritable; the read end is
  // then taken out because only this process uses it.
  EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  std::wstring mutableLine = commandLine; // CreateProcessW may write into it
  const BOOL started = ::CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &process);
  ::CloseHandle(writeEnd);
  EXPECT_TRUE(started) << "error " << ::GetLastError();
  std::string output;
  if (started) {
    char chunk[4096];
    DWORD got = 0;
    // Reading ends once no write handle is left: the parent's copy is closed above, the child's
    // goes when it exits. Reading comes before the wait because a child blocked on a full pipe
    // would never exit.
    while (::ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0)
      output.append(chunk, got);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  ::CloseHandle(readEnd);
  return ParseEcho(output);
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

TEST(Win32CommandLine, TypedTextIsSplitByTheSplittingRules) {
  struct TCase {
    const wchar_t* Text; // after the program name and one blank
    std::vector<std::string> Expected;
  };
  // Expected pieces keep their quotes. A quote after = holds the blank in "two words", but one
  // inside a word, as in a"b c"d, does not. In "a"b the second quote is followed by a letter and
  // closes nothing, so the argument runs to the end.
  const TCase cases[] = {
      {LR"(-t "two words" -c red)", {"-t", R"("two words")", "-c", "red"}},
      {LR"(-t="two words")", {R"(-t="two words")"}},
      {L"--colors=red,black   x", {"--colors=red,black", "x"}},
      {LR"(a"b c"d)", {R"(a"b)", R"(c"d)"}},
      {LR"(-t "a"b c -s 1)", {"-t", R"("a"b c -s 1)"}},
      {LR"("" x)", {R"("")", "x"}},
      {LR"(a\" b)", {R"(a\")", "b"}}, // no escape character
      {L"", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::filesystem::path(c.Text).string()));
    EXPECT_EQ(RunEcho(EchoProgram(), Quoted(EchoProgram()) + L" " + c.Text).TypedArgs,
              c.Expected);
  }
}

TEST(Win32CommandLine, AQuotedProgramPathWithBlanksIsTheProgramName) {
  // The process id keeps simultaneous runs out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("gmk cmdline " + std::to_string(::GetCurrentProcessId()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path copy = dir / "echo with blanks.exe";
  std::filesystem::copy_file(GMK_CMDLINE_ECHO_PATH, copy,
                             std::filesystem::copy_options::overwrite_existing);
  const TEcho echo = RunEcho(copy.wstring(), Quoted(copy.wstring()) + L" -t x");
  // Windows will not delete a running executable; RunEcho has already waited for the child to
  // exit.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(echo.TypedArgs, (std::vector<std::string>{"-t", "x"}));
}

TEST(Win32CommandLine, TextArrivesInTheAnsiCodePage) {
  // The expected bytes E9 and EF are those of code page 1252 and differ in others.
  if (::GetACP() != 1252)
    GTEST_SKIP() << "the system code page is " << ::GetACP() << ", not 1252";
  const TEcho echo = RunEcho(EchoProgram(), Quoted(EchoProgram()) + L" caf\u00E9 na\u00EFve");
  EXPECT_EQ(echo.TypedArgs, (std::vector<std::string>{"caf\xE9", "na\xEFve"}));
}

TEST(Win32CommandLine, TheArgumentVectorIsTheRuntimes) {
  // The C runtime removes quotes and knows the backslash escape; mode 0 keeps the text as is.
  const TEcho echo =
      RunEcho(EchoProgram(), Quoted(EchoProgram()) + LR"( -t "two words" a\"b)");
  // The program name is not counted.
  EXPECT_EQ(echo.Count, "3");
  EXPECT_EQ(echo.VectorArgs, (std::vector<std::string>{"-t", "two words", R"(a"b)"}));
  EXPECT_EQ(echo.TypedArgs, (std::vector<std::string>{"-t", R"("two words")", R"(a\"b)"}));
}

} // namespace
