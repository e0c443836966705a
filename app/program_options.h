#pragma once
// The program's options in one table. Registration, the run, the tests and the checks of the man
// page and the shell completions all read it, so that no copy of a name can drift away.

#include "cmdline/cmd_line_parser.h"
#include "support/strings.h"

#include <array>
#include <string_view>

namespace GMK::App {

/// One option, with what the command-line parser is told about it.
struct TProgramOption {
  std::string_view ShortName; ///< empty for an option with a long name only
  std::string_view LongName;  ///< empty for an option with a short name only
  Orx::CmdLineParser::TClpValueType ValueType = Orx::CmdLineParser::vtNone;
  bool Hidden = false;
  std::string_view Description;
  std::string_view ValueName;
  std::string_view Group;
};

/// The group of the options that the help lists.
inline constexpr std::string_view HelpOptionsGroup = "info";

inline constexpr TProgramOption GlowmarkOption{
    .ShortName = "t",
    .LongName = "glowmark",
    .ValueType = Orx::CmdLineParser::vtRequired,
    .Hidden = false,
    .Description = "Text to be highlighted.",
    .ValueName = "STR",
    .Group = HelpOptionsGroup,
};
inline constexpr TProgramOption ColorsOption{
    .ShortName = "c",
    .LongName = "colors",
    .ValueType = Orx::CmdLineParser::vtRequired,
    .Hidden = false,
    .Description = "The foreground and background color used to highlight the specified text. "
                   "See the list of available colors below.",
    .ValueName = "FgColor[,BgColor]",
    .Group = HelpOptionsGroup,
};
inline constexpr TProgramOption CaseSensitiveOption{
    .ShortName = "s",
    .LongName = "case-sensitive",
    .ValueType = Orx::CmdLineParser::vtRequired,
    .Hidden = false,
    .Description = "Consider the character case when searching for the text to highlight. "
                   "By default -s=0 (not case sensitive).",
    .ValueName = "1|0",
    .Group = HelpOptionsGroup,
};
inline constexpr TProgramOption LogColorsOption{
    .ShortName = "l",
    .LongName = "log-colors",
    .ValueType = Orx::CmdLineParser::vtNone,
    .Hidden = false,
    .Description = "Highlight some special words used in the logs such as Error, Failed, "
                   "Warning, Success etc.",
    .ValueName = "",
    .Group = HelpOptionsGroup,
};
inline constexpr TProgramOption HelpOption{
    .ShortName = "h",
    .LongName = "help",
    .ValueType = Orx::CmdLineParser::vtNone,
    .Hidden = false,
    .Description = "Show this help.",
    .ValueName = "",
    .Group = HelpOptionsGroup,
};
/// Another way to ask for the help, left out of it.
inline constexpr TProgramOption HelpSynonymOption{
    .ShortName = "?",
    .LongName = "",
    .ValueType = Orx::CmdLineParser::vtNone,
    .Hidden = true,
    .Description = "",
    .ValueName = "",
    .Group = "",
};
inline constexpr TProgramOption VersionOption{
    .ShortName = "V",
    .LongName = "version",
    .ValueType = Orx::CmdLineParser::vtNone,
    .Hidden = false,
    .Description = "Show application version.",
    .ValueName = "",
    .Group = HelpOptionsGroup,
};
inline constexpr TProgramOption LicenseOption{
    .ShortName = "",
    .LongName = "license",
    .ValueType = Orx::CmdLineParser::vtNone,
    .Hidden = false,
    .Description = "Display program license.",
    .ValueName = "",
    .Group = HelpOptionsGroup,
};
inline constexpr TProgramOption HomePageOption{
    .ShortName = "",
    .LongName = "home",
    .ValueType = Orx::CmdLineParser::vtNone,
    .Hidden = false,
    .Description = "Opens program home page in the default browser.",
    .ValueName = "",
    .Group = HelpOptionsGroup,
};

/// Every option, in the order of registration, which is also their order in the help.
inline constexpr std::array ProgramOptions{
    GlowmarkOption,    ColorsOption,  CaseSensitiveOption, LogColorsOption, HelpOption,
    HelpSynonymOption, VersionOption, LicenseOption,       HomePageOption,
};

namespace Detail {

inline void RegisterProgramOption(Orx::CmdLineParser::TZnCmdLineParser& parser,
                                  const TProgramOption& option) {
  // The parser never reads the flag; every option is registered without it.
  constexpr bool flag = false;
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

inline bool SameNameIgnoringCase(std::string_view registered, std::string_view parsed) {
  return !registered.empty() &&
         Orx::Strings::AsciiUpperCase(registered) == Orx::Strings::AsciiUpperCase(parsed);
}

} // namespace Detail

// Defined here rather than in a library of the app, so that the parser's own tests and fuzz
// target register the program's options with nothing but the parser.

/// Registers every option of the table, in its order: an option with both names through
/// RegisterOption, one with a single name through RegisterShortOption or RegisterLongOption.
inline void RegisterProgramOptions(Orx::CmdLineParser::TZnCmdLineParser& parser) {
  for (const TProgramOption& option : ProgramOptions)
    Detail::RegisterProgramOption(parser, option);
}

/// Whether the option occurred on the command line, in either of its forms.
inline bool OptionOccurred(const Orx::CmdLineParser::TZnCmdLineParser& parser,
                           const TProgramOption& option) {
  // Asked by the long name, the parser counts the short form as well.
  if (!option.LongName.empty())
    return parser.IsLongOptionExists(option.LongName);
  return parser.IsShortOptionExists(option.ShortName);
}

/// Whether a parsed parameter's name is the short or the long name of the option, ignoring the
/// case of ASCII letters.
inline bool IsNameOf(const TProgramOption& option, std::string_view parsedName) {
  return Detail::SameNameIgnoringCase(option.ShortName, parsedName) ||
         Detail::SameNameIgnoringCase(option.LongName, parsedName);
}

} // namespace GMK::App
