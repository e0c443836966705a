// The promise that makes gmk safe in a pipeline, checked end to end over many random runs: what
// reaches the terminal, with the colour sequences taken out, is exactly the piped text with every
// line end turned into CR LF, followed by the free text values, whatever the text and the rules.
// A text with control sequences of its own keeps them: the terminal shows the same text, gets
// each of the text's sequences unchanged and in order, and only colours beyond them.

#include "tests/app/screen_checks.h"
#include "tests/fakes/line_ends.h"
#include "tests/fakes/process_runner.h"
#include "tests/fakes/terminal_model.h"

#include <cctype>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Orx::Testing::RunProgram;
using Orx::Testing::TRunOptions;
using Orx::Testing::TRunResult;
using Orx::Testing::TStdinKind;
using Orx::Testing::TStdoutKind;

#ifdef GMK_SANITIZED_BUILD
constexpr int Runs = 80;
constexpr int SequenceRuns = 60;
#else
constexpr int Runs = 250;
constexpr int SequenceRuns = 250;
#endif

// The texts the program builds: the piped lines, each ended by CR LF whatever ended it, up to a
// byte 26; then the free text values without one pair of enclosing double quotes.
std::string ExpectedText(const std::string& input, const std::vector<std::string>& values) {
  std::string text = Orx::Testing::WithCrLfLineEnds(input);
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

  // Text with control sequences of every kind among its bytes, some of them cut short.
  std::string TextWithSequences(int maxLength) {
    std::string text;
    const auto length = static_cast<std::size_t>(Pick(0, maxLength));
    KeptSgrBytes = 0;
    while (text.size() < length) {
      if (Pick(0, 2) > 0)
        text += Text(12);
      else
        text += Pick(0, 5) == 0 ? CutShort(Sequence()) : Sequence();
    }
    return text;
  }

private:
  std::string Sequence() {
    switch (Pick(0, 9)) {
    case 0:
      return OtherCsi();
    case 1:
      return StringSequence();
    case 2:
      return EscapeSequence();
    case 3:
      return "\x1b"; // alone: whatever follows goes on it
    default:
      return Sgr();
    }
  }

  std::string CutShort(const std::string& sequence) {
    return sequence.substr(0, static_cast<std::size_t>(Pick(1, static_cast<int>(sequence.size()))));
  }

  std::string SgrCode() {
    static const int plain[] = {0,  1,  2,  3,  4,  5,  6,  7,   8,   9,   21, 22, 23,
                                24, 25, 27, 28, 29, 30, 31, 33,  36,  37,  39, 40, 42,
                                45, 47, 49, 90, 91, 93, 97, 100, 101, 103, 107};
    const auto byte = [this] { return std::to_string(Pick(0, 255)); };
    switch (Pick(0, 5)) {
    case 0:
      return (Pick(0, 1) == 0 ? "38;5;" : "48;5;") + byte();
    case 1:
      return (Pick(0, 1) == 0 ? "38;2;" : "48;2;") + byte() + ";" + byte() + ";" + byte();
    default:
      return std::to_string(plain[Pick(0, static_cast<int>(std::size(plain)) - 1)]);
    }
  }

  // A well-formed SGR sequence. The text's colours that gmk keeps to put back after a highlight
  // are bounded, and the oldest go: a reset now and then keeps them within the bound, so that
  // what the terminal shows after a highlight is the text's own.
  std::string Sgr() {
    std::string codes = Pick(0, 8) == 0 ? "" : SgrCode();
    for (int i = Pick(0, 3); i > 0; --i)
      codes += ";" + SgrCode();
    std::string sequence = "\x1b[" + codes + "m";
    const bool resets = codes.empty() || codes == "0" || codes.starts_with("0;");
    if (resets) {
      KeptSgrBytes = sequence.size();
    } else if (KeptSgrBytes + sequence.size() > 160) {
      sequence.insert(0, "\x1b[0m");
      KeptSgrBytes = sequence.size() - 4;
    } else {
      KeptSgrBytes += sequence.size();
    }
    return sequence;
  }

  std::string OtherCsi() {
    static const char* const sequences[] = {"\x1b[K",   "\x1b[2J",  "\x1b[?25l",   "\x1b[12;40H",
                                            "\x1b[3 q", "\x1b[>0c", "\x1b[1;31 m", "\x1b[?1m"};
    return sequences[Pick(0, static_cast<int>(std::size(sequences)) - 1)];
  }

  std::string StringSequence() {
    static const char* const openings[] = {"\x1b]8;;http://example.com/Error",
                                           "\x1b]0;error: t",
                                           "\x1b]8;;",
                                           "\x1bPq#0;2",
                                           "\x1b_apc",
                                           "\x1b^pm",
                                           "\x1bXsos"};
    const std::string opening = openings[Pick(0, static_cast<int>(std::size(openings)) - 1)];
    return opening + (Pick(0, 1) == 0 ? "\x07" : "\x1b\\");
  }

  std::string EscapeSequence() {
    static const char* const sequences[] = {"\x1b"
                                            "7",
                                            "\x1b"
                                            "8",
                                            "\x1b(B",
                                            "\x1b=",
                                            "\x1b"
                                            "E",
                                            "\x1b#8",
                                            "\x1b c"};
    return sequences[Pick(0, static_cast<int>(std::size(sequences)) - 1)];
  }

  std::mt19937 Random;
  std::size_t KeptSgrBytes = 0; ///< the SGR bytes since the last reset, as gmk keeps them
};

// Where the terminal shows gmk's output otherwise than the input, only the colours of a
// highlight may differ: gmk sets no attribute and only colours of the 16.
std::string CellsAltered(const Orx::Testing::TTerminalModel& input,
                         const Orx::Testing::TTerminalModel& output) {
  using Orx::Testing::TTermColor;
  const auto gmksOwn = [](TTermColor color) { return color.Kind == TTermColor::TKind::Palette; };
  for (std::size_t i = 0; i < input.CellCount() && i < output.CellCount(); ++i) {
    const auto before = input.Cell(i).Colors;
    const auto after = output.Cell(i).Colors;
    if (after.Attributes != before.Attributes || (after.Fg != before.Fg && !gmksOwn(after.Fg)) ||
        (after.Bg != before.Bg && !gmksOwn(after.Bg)))
      return "cell " + std::to_string(i) + " is " + Orx::Testing::DescribeCellOf(output, i) +
             ", in the input " + Orx::Testing::DescribeCellOf(input, i);
  }
  return {};
}

/// gmk on a terminal with input, random free text values (into values) and random options.
TRunOptions RandomRun(TRandomRun& random, std::string input, std::vector<std::string>& values) {
  TRunOptions options;
  options.Program = GMK_EXE_PATH;
  options.Input = std::move(input);
  options.Stdout = TStdoutKind::Terminal;
  for (int i = random.Pick(0, 2); i > 0; --i)
    values.push_back(random.PlainArgument(options.Input));
  // The free values first: after an option without its value one would be taken as the value.
  options.Args = values;
  for (const std::string& option : random.Options(options.Input))
    options.Args.push_back(option);
  return options;
}

TEST(GmkInvariant, TheTextComesOutWhateverTheRules) {
  for (int run = 0; run < Runs; ++run) {
    TRandomRun random(static_cast<std::uint32_t>(run));
    std::vector<std::string> values;
    std::string input = random.Text(run % 10 == 0 ? 20000 : 600);
    const TStdinKind stdinKind = random.Pick(0, 3) == 0 ? TStdinKind::File : TStdinKind::Pipe;
    TRunOptions options = RandomRun(random, std::move(input), values);
    options.Stdin = stdinKind;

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

TEST(GmkInvariant, TheTextsOwnSequencesComeOutUnchangedWhateverTheRules) {
  using Orx::Testing::ScreenOf;
  for (int run = 0; run < SequenceRuns; ++run) {
    TRandomRun random(static_cast<std::uint32_t>(1000000 + run));
    std::vector<std::string> values;
    const TRunOptions options =
        RandomRun(random, random.TextWithSequences(run % 10 == 0 ? 20000 : 600), values);

    const TRunResult r = RunProgram(options);
    const std::string expected = ExpectedText(options.Input, values);
    const std::string context = "run " + std::to_string(run) + ", arguments " +
                                ::testing::PrintToString(options.Args) + ", input " +
                                ::testing::PrintToString(options.Input) + ", output " +
                                ::testing::PrintToString(r.Output);
    EXPECT_EQ(r.Errors, "") << context;
    EXPECT_EQ(r.ExitCode, expected.empty() ? 1 : 0) << context;
    if (!expected.empty()) {
      const auto input = ScreenOf(Orx::Testing::ClosedAtTheEnd(expected));
      const auto output = ScreenOf(r.Output);
      EXPECT_EQ(Orx::Testing::TextAltered(input, output), "") << context;
      EXPECT_EQ(Orx::Testing::SequencesAltered(input, output), "") << context;
      EXPECT_EQ(Orx::Testing::OdditiesAdded(input, output), "") << context;
      EXPECT_EQ(CellsAltered(input, output), "") << context;
      EXPECT_EQ(Orx::Testing::LeftOtherwiseThanFound(output), "") << context;
    }
    if (::testing::Test::HasFailure())
      break;
  }
}

} // namespace
