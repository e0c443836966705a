// Fuzz target: OptionsUsageStr with random options, layouts and widths, and WrapText with random
// texts and widths. Checks that wrapping ends (libFuzzer's timeout catches a loop), that it never
// drops or repeats a visible character, and that every line keeps within the width wherever the
// layout promises it: the aligned layouts, a positive width and room right of the indent.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/cmd_line_parser.h"
#include "fuzz/fuzz_check.h"
#include "tests/cmdline/fake_command_line_source.h"

namespace {

using namespace Orx::CmdLineParser;
using Orx::Fuzz::Escaped;

std::string Visible(std::string_view text) {
  std::string result;
  for (const char ch : text)
    if (static_cast<unsigned char>(ch) >= 33)
      result += ch;
  return result;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t at = text.find("\r\n");
    lines.push_back(text.substr(0, at));
    if (at == std::string_view::npos)
      return lines;
    text.remove_prefix(at + 2);
  }
}

// The longest line, when every line must keep within limit; 0 when all do.
std::size_t LongestOver(std::string_view text, std::size_t limit) {
  std::size_t longest = 0;
  for (const std::string_view line : Lines(text))
    if (line.size() > limit)
      longest = std::max(longest, line.size());
  return longest;
}

void CheckWrap(FuzzedDataProvider& input) {
  const std::int32_t maxLineLen = input.ConsumeIntegralInRange<std::int32_t>(-4, 160);
  const std::int32_t indent = input.ConsumeIntegralInRange<std::int32_t>(-4, 200);
  const std::string text = input.ConsumeRandomLengthString(600);
  const std::string wrapped = WrapText(text, maxLineLen, indent);
  const auto where = [&] {
    return "WrapText(\"" + Escaped(text) + "\", " + std::to_string(maxLineLen) + ", " +
           std::to_string(indent) + ") = \"" + Escaped(wrapped) + "\"";
  };
  FUZZ_CHECK(Visible(wrapped) == Visible(text), where());
  if (maxLineLen <= 0 || HasLineBreak(text))
    return;
  // Without room right of the indent a line may hold the indent and a whole width more.
  const auto limit =
      static_cast<std::size_t>(indent < maxLineLen ? maxLineLen : std::max(indent, 0) + maxLineLen);
  FUZZ_CHECK(LongestOver(wrapped, limit) == 0, where());
}

const char* const Groups[] = {"", "info", "other"};

void CheckUsage(FuzzedDataProvider& input) {
  Testing::TFakeCommandLineSource source = Testing::WordsSource({});
  TZnCmdLineParser parser(source);
  const auto usageFormat = input.ConsumeIntegralInRange<std::int32_t>(-1, 3);
  parser.SetUsageFormat(usageFormat);
  bool lineBreaks = false;
  const int optionCount = input.ConsumeIntegralInRange(0, 10);
  for (int i = 0; i < optionCount; ++i) {
    const int how = input.ConsumeIntegralInRange(0, 2);
    const std::string shortName = input.ConsumeRandomLengthString(6);
    const std::string longName = input.ConsumeRandomLengthString(30);
    const auto valueType = static_cast<TClpValueType>(input.ConsumeIntegralInRange(0, 2));
    const bool hidden = input.ConsumeBool();
    const std::string description = input.ConsumeRandomLengthString(400);
    const std::string valueName = input.ConsumeRandomLengthString(20);
    const char* group = Groups[input.ConsumeIntegralInRange(0, 2)];
    lineBreaks = lineBreaks || HasLineBreak(shortName) || HasLineBreak(longName) ||
                 HasLineBreak(description) || HasLineBreak(valueName);
    if (how == 0)
      parser.RegisterOption(shortName, longName, valueType, false, hidden, description, valueName,
                            group);
    else if (how == 1)
      parser.RegisterShortOption(shortName, valueType, false, hidden, description, valueName,
                                 group);
    else
      parser.RegisterLongOption(longName, valueType, false, hidden, description, valueName, group);
  }
  const std::string linePrefix = input.ConsumeRandomLengthString(8);
  const std::string descSeparator = input.ConsumeRandomLengthString(6);
  const char* groupName = Groups[input.ConsumeIntegralInRange(0, 2)];
  std::int32_t maxLineLen = input.ConsumeIntegralInRange<std::int32_t>(-4, 200);
  std::int32_t maxNamesWidth = input.ConsumeIntegralInRange<std::int32_t>(-4, 200);
  lineBreaks = lineBreaks || HasLineBreak(linePrefix) || HasLineBreak(descSeparator);

  const std::string usage =
      parser.OptionsUsageStr(linePrefix, groupName, maxLineLen, descSeparator, maxNamesWidth);
  const auto where = [&] {
    return "format " + std::to_string(usageFormat) + ", width " + std::to_string(maxLineLen) +
           ", names " + std::to_string(maxNamesWidth) + ", prefix \"" + Escaped(linePrefix) +
           "\", separator \"" + Escaped(descSeparator) + "\":\n" + Escaped(usage);
  };
  FUZZ_CHECK(usage.empty() || static_cast<unsigned char>(usage.back()) >= 33, where());
  // Wrapping only drops blanks at the ends of lines, so every listed description is still there.
  if (usageFormat == ufPlain || usageFormat == ufAligned || usageFormat == ufTwoColumns) {
    const std::string shown = Visible(usage);
    for (const TClpOption& option : parser.Options())
      if (!option.Hidden && (*groupName == 0 || option.Group == groupName))
        FUZZ_CHECK(shown.find(Visible(option.Description)) != std::string::npos,
                   where() + "\nlost: \"" + Escaped(option.Description) + "\"");
  }

  if (maxNamesWidth >= maxLineLen) {
    maxLineLen = 90;
    maxNamesWidth = 30;
  }
  // The description column is never right of maxNamesWidth, so continuation lines are indented
  // by at most that and the separator.
  const bool aligned = usageFormat == ufAligned || usageFormat == ufTwoColumns;
  const std::int32_t indent =
      std::max(maxNamesWidth, 0) + static_cast<std::int32_t>(descSeparator.size());
  if (aligned && !lineBreaks && indent < maxLineLen)
    FUZZ_CHECK(LongestOver(usage, static_cast<std::size_t>(maxLineLen)) == 0, where());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool())
    CheckWrap(input);
  else
    CheckUsage(input);
  return 0;
}
