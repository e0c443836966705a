/*
 * Carries the option table to the parser and answers questions about the parsed result in terms of
 * table rows, so that callers need not handle the short and long names themselves.
 */
#include "app/program_options.h"

#include "support/strings.h"

namespace GMK::App {
namespace {

void RegisterProgramOption(Orx::CmdLineParser::TZnCmdLineParser& parser,
                           const TProgramOption& option) {
  // The parser never reads the flag; every option is registered without it.
  constexpr bool flag = false;
  // An empty name selects the call: "?" has no long name and "license" no short one, while "h" and
  // "help" are registered together.
  if (option.LongName.empty())
    parser.RegisterShortOption(option.ShortName, option.ValueType, flag, option.Hidden,
                               option.Description, option.ValueName, option.Group);
  else if (option.ShortName.empty())
    parser.RegisterLongOption(option.LongName, option.ValueType, flag, option.Hidden,
                              option.Description, option.ValueName, option.Group);
  else
    parser.RegisterOption(option.ShortName, option.LongName, option.ValueType, flag, option.Hidden,
                          option.Description, option.ValueName, option.Group);
}

bool SameNameIgnoringCase(std::string_view registered, std::string_view parsed) {
  // Without the first test an empty parsed name would match any option that lacks one of its
  // names.
  return !registered.empty() &&
         Orx::Strings::AsciiUpperCase(registered) == Orx::Strings::AsciiUpperCase(parsed);
}

} // namespace

void RegisterProgramOptions(Orx::CmdLineParser::TZnCmdLineParser& parser) {
  for (const TProgramOption& option : ProgramOptions)
    RegisterProgramOption(parser, option);
}

bool OptionOccurred(const Orx::CmdLineParser::TZnCmdLineParser& parser,
                    const TProgramOption& option) {
  // Asked by the long name, the parser counts the short form as well.
  if (!option.LongName.empty())
    return parser.IsLongOptionExists(option.LongName);
  // Reached by options without a long name, such as "?".
  return parser.IsShortOptionExists(option.ShortName);
}

// Case is ignored here, so "T" counts as -t.
bool IsNameOf(const TProgramOption& option, std::string_view parsedName) {
  return SameNameIgnoringCase(option.ShortName, parsedName) ||
         SameNameIgnoringCase(option.LongName, parsedName);
}

} // namespace GMK::App
