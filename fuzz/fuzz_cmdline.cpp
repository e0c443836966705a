// Fuzz target: SplitCommandLine on any typed command line, then Parse of the arguments with the
// program's nine options, as the program sets the parser up and without accepting free values.
// Checks that splitting loses no character but the separating blanks, and that the parse accounts
// for every argument exactly once: as an option, as the value an option took, as a free
// parameter, or as the end-of-options marker and what follows it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/cmd_line_parser.h"
#include "fuzz/fuzz_check.h"
#include "tests/cmdline/fake_command_line_source.h"
#include "app/program_options.h"

namespace {

using namespace Orx::CmdLineParser;
using Orx::Fuzz::Escaped;

std::string WithoutBlanks(std::string_view text) {
  std::string result;
  for (const char ch : text)
    if (ch != ' ')
      result += ch;
  return result;
}

std::string Joined(const TArgv& args) {
  std::string result;
  for (const std::string& arg : args)
    result += "[" + Escaped(arg) + "]";
  return result;
}

void CheckSplit(std::string_view text, const TArgv& args) {
  const auto where = [&] { return "text \"" + Escaped(text) + "\" -> " + Joined(args); };
  std::string all;
  for (const std::string& arg : args) {
    FUZZ_CHECK(!arg.empty(), where());
    // Only a quoted section keeps blanks.
    FUZZ_CHECK(arg.find(' ') == std::string::npos || arg.find('"') != std::string::npos, where());
    all += arg;
  }
  FUZZ_CHECK(WithoutBlanks(all) == WithoutBlanks(text), where());

  // The typed command line of the process goes through the same splitter, behind the program
  // name that BuildArgv drops.
  TArgv appended{"kept"};
  SplitCommandLine(text, appended);
  FUZZ_CHECK(appended.size() == args.size() + 1 && appended.front() == "kept", where());
  Testing::TFakeCommandLineSource typed = Testing::TypedSource("gmk " + std::string(text));
  TZnCmdLineParser parser(typed);
  FUZZ_CHECK(parser.Argv() == args, where() + " typed: " + Joined(parser.Argv()));
}

bool IsOptionType(TClpParamType type) {
  return type == ptShortOption || type == ptShortOptionWithValue || type == ptLongOption ||
         type == ptLongOptionWithValue;
}

void CheckParse(const TArgv& args, bool acceptAll) {
  Testing::TFakeCommandLineSource words = Testing::WordsSource(args);
  TZnCmdLineParser parser(words);
  parser.SetCommandLineMode(clmProcessCommandLine);
  parser.SetUsageFormat(ufTwoColumns);
  parser.SetAcceptAllNonOptions(acceptAll);
  GMK::App::RegisterProgramOptions(parser);
  parser.Parse();
  const auto where = [&] { return "args " + Joined(args) + (acceptAll ? " (accept all)" : ""); };

  FUZZ_CHECK(parser.Argv() == args, where());
  const std::int32_t count = parser.ParsedParamCount();
  FUZZ_CHECK(count == static_cast<std::int32_t>(args.size()), where());

  // Every parameter in exactly one role.
  std::vector<int> roles(static_cast<std::size_t>(count), 0);
  for (std::int32_t i = 0; i < parser.UnknownParamCount(); ++i) {
    const TClpUnknownParam unknown = parser.GetUnknownParam(i);
    FUZZ_CHECK(unknown.Index >= 0 && unknown.Index < count, where());
    FUZZ_CHECK(unknown.Param == parser.GetParsedParam(unknown.Index).Param, where());
    ++roles[static_cast<std::size_t>(unknown.Index)];
  }
  std::int32_t marker = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    const TClpParam param = parser.GetParsedParam(i);
    FUZZ_CHECK(param.Param == args[static_cast<std::size_t>(i)], where());
    if (param.ParamType == ptEndOfOptions && marker < 0) {
      marker = i;
      ++roles[static_cast<std::size_t>(i)];
    } else if (marker >= 0) {
      ++roles[static_cast<std::size_t>(i)];
    } else if (IsOptionType(param.ParamType)) {
      ++roles[static_cast<std::size_t>(i)];
      FUZZ_CHECK(!acceptAll || param.Parsed, where());
      const std::int32_t k = param.ParamType <= ptShortOptionWithValue
                                 ? parser.FindShortOption(param.ParsedName)
                                 : parser.FindLongOption(param.ParsedName);
      if (k >= 0)
        FUZZ_CHECK(parser.Options()[static_cast<std::size_t>(k)].Exists, where());
      // A value taken from the next parameter.
      const bool attached =
          param.Param.find('=', param.ParamType <= ptShortOptionWithValue ? 1 : 2) !=
          std::string::npos;
      if (k >= 0 && !attached && i + 1 < count &&
          parser.Options()[static_cast<std::size_t>(k)].ValueType != vtNone) {
        const TClpParam next = parser.GetParsedParam(i + 1);
        if (next.ParamType == ptPlain || next.ParamType == ptQuoted) {
          FUZZ_CHECK(param.Value == next.Param, where());
          ++roles[static_cast<std::size_t>(i + 1)];
        }
      }
    }
  }
  for (std::int32_t i = 0; i < count; ++i)
    FUZZ_CHECK(roles[static_cast<std::size_t>(i)] == 1,
               where() + ": parameter " + std::to_string(i) + " has " +
                   std::to_string(roles[static_cast<std::size_t>(i)]) + " roles");
  if (marker >= 0)
    FUZZ_CHECK(parser.ParamsAfterEndMarker().size() == static_cast<std::size_t>(count - marker - 1),
               where());

  const TClpErrors& errors = parser.Errors();
  FUZZ_CHECK(static_cast<std::int32_t>(errors.size()) == parser.ErrorCount(), where());
  bool lineBreaks = false;
  for (const TClpError& error : errors) {
    FUZZ_CHECK(error.Index >= 0 && error.Index < count, where());
    FUZZ_CHECK(!acceptAll || error.Message != "Unknown parameter", where());
    lineBreaks = lineBreaks || error.Param.find_first_of("\r\n") != std::string::npos;
  }
  const std::string text = parser.ErrorsStr();
  FUZZ_CHECK(errors.empty() == text.empty(), where());
  if (!errors.empty() && !lineBreaks) {
    std::size_t lines = 1;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
      ++lines;
    FUZZ_CHECK(lines == errors.size() && text.back() == ')', where() + "\n" + Escaped(text));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TArgv args;
  SplitCommandLine(text, args);
  CheckSplit(text, args);
  CheckParse(args, true);
  CheckParse(args, false);
  return 0;
}
