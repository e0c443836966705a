// The promise that makes gmk safe in a pipeline, checked end to end over many random runs: what
// reaches the terminal, with the colour sequences taken out, is exactly the piped text with every
// line end turned into CR LF, followed by the free text values, whatever the text and the rules.

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "tests/fakes/process_runner.h"

namespace {

using Orx::Testing::RunProgram;
using Orx::Testing::TRunOptions;
using Orx::Testing::TRunResult;
using Orx::Testing::TStdinKind;
using Orx::Testing::TStdoutKind;

#ifdef GMK_SANITIZED_BUILD
constexpr int Runs = 80;
#else
constexpr int Runs = 250;
#endif

// The texts the program builds: the piped lines, each ended by CR LF whatever ended it, up to a
// byte 26; then the free text values without one pair of enclosing double quotes.
std::string ExpectedText(const std::string& input, const std::vector<std::string>& values) {
  std::string text;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < input.size() && input[i] != '\x1a'; ++i) {
    const char ch = input[i];
    if (ch != '\r' && ch != '\n') {
      line += ch;
      open = true;
      continue;
    }
    if (ch == '\r' && i + 1 < input.size() && input[i + 1] == '\n')
      ++i;
    text += line + "\r\n";
    line.clear();
    open = false;
  }
  if (open)
    text += line + "\r\n";
  for (const std::string& value : values)
    text += value.size() >= 2 && value.front() == '"' && value.back() == '"'
                ? value.substr(1, value.size() - 2)
                : value;
  return text;
}

// The output without the SGR sequences the terminal backend writes: ESC [ digits and ; then m.
std::string WithoutColorSequences(const std::string& output) {
  std::string text;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < output.size() &&
             (std::isdigit(static_cast<unsigned char>(output[end])) || output[end] == ';'))
        ++end;
      if (end < output.size() && output[end] == 'm') {
        i = end;
        continue;
      }
    }
    text += output[i];
  }
  return text;
}

class TRandomRun {
public:
  explicit TRandomRun(std::uint32_t seed) : Random(seed) {}

  // Text bytes of every kind but ESC, which would make the colour sequences ambiguous (the
  // hostile-input tests pass ESC through on their own); the byte 26 is rare, as it ends the input.
  char TextByte() {
    static const std::string common =
        "abcxyzABCXYZ Error error FAILED warning \t0123456789.,;:-_\"'<>=/\\";
    switch (Pick(0, 19)) {
    case 0:
      return '\r';
    case 1:
    case 2:
      return '\n';
    case 3:
      return '\0';
    case 4:
      return static_cast<char>(Pick(0x80, 0xFF)); // UTF-8 pieces and invalid bytes
    case 5: {
      if (Pick(0, 30) == 0)
        return '\x1a';
      const int control = Pick(1, 31);
      return static_cast<char>(control == 26 || control == 27 ? 28 : control);
    }
    default:
      return common[static_cast<std::size_t>(Pick(0, static_cast<int>(common.size()) - 1))];
    }
  }

  std::string Text(int maxLength) {
    std::string text(static_cast<std::size_t>(Pick(0, maxLength)), ' ');
    for (char& ch : text)
      ch = TextByte();
    return text;
  }

  // An argument the parser takes as plain text: not empty, no NUL, no option prefix.
  std::string PlainArgument(const std::string& input) {
    std::string value;
    if (!input.empty() && Pick(0, 2) > 0) {
      const auto from = static_cast<std::size_t>(Pick(0, static_cast<int>(input.size()) - 1));
      value = input.substr(from, static_cast<std::size_t>(Pick(1, 8)));
    } else {
      value = Text(10);
    }
    std::erase(value, '\0');
    if (Pick(0, 5) == 0)
      value = "\"" + value + "\"";
    if (value.empty() || value.front() == '-' || value.front() == '/')
      value.insert(0, "w");
    return value;
  }

  std::vector<std::string> Options(const std::string& input) {
    static const char* const colors[] = {
        "red",       "yellow,darkred",    "lime",           "Fuchsia,Lime",
        "none,Blue", "White FG,Black BG", "no such colour", ","};
    std::vector<std::string> options;
    if (Pick(0, 3) == 0)
      options.push_back("-l");
    for (int i = Pick(1, 6); i > 0; --i) {
      switch (Pick(0, 3)) {
      case 0:
        options.insert(options.end(), {"-c", colors[Pick(0, 7)]});
        break;
      case 1:
        options.insert(options.end(), {"-s", Pick(0, 1) == 0 ? "0" : "1"});
        break;
      default:
        options.insert(options.end(),
                       {Pick(0, 1) == 0 ? "-t" : "--glowmark", PlainArgument(input)});
        break;
      }
    }
    return options;
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }

private:
  std::mt19937 Random;
};

TEST(GmkInvariant, TheTextComesOutWhateverTheRules) {
  for (int run = 0; run < Runs; ++run) {
    TRandomRun random(static_cast<std::uint32_t>(run));
    TRunOptions options;
    options.Program = GMK_EXE_PATH;
    options.Input = random.Text(run % 10 == 0 ? 20000 : 600);
    options.Stdin = random.Pick(0, 3) == 0 ? TStdinKind::File : TStdinKind::Pipe;
    options.Stdout = TStdoutKind::Terminal;
    std::vector<std::string> values;
    for (int i = random.Pick(0, 2); i > 0; --i)
      values.push_back(random.PlainArgument(options.Input));
    // The free values first: after an option without its value one would be taken as the value.
    options.Args = values;
    for (const std::string& option : random.Options(options.Input))
      options.Args.push_back(option);

    const TRunResult r = RunProgram(options);
    const std::string expected = ExpectedText(options.Input, values);
    const std::string context = "run " + std::to_string(run) + ", arguments " +
                                ::testing::PrintToString(options.Args) + ", input " +
                                ::testing::PrintToString(options.Input);
    EXPECT_EQ(r.Errors, "") << context;
    if (expected.empty()) {
      EXPECT_EQ(r.ExitCode, 1) << context;
      EXPECT_EQ(WithoutColorSequences(r.Output), "No input text was provided!\r\n") << context;
      continue;
    }
    EXPECT_EQ(r.ExitCode, 0) << context;
    EXPECT_EQ(WithoutColorSequences(r.Output), expected) << context;
    if (::testing::Test::HasFailure())
      break; // one failing run tells the story; the others would repeat it
  }
}

} // namespace
