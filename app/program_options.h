#pragma once
// The program's options in one table. Registration, the run, the tests and the checks of the man
// page and the shell completions all read it, so that no copy of a name can drift away.

#include "cmdline/cmd_line_parser.h"

#include <array>
#include <string_view>

namespace GMK::App {

/// One option, with what the command-line parser is told about it.
struct TProgramOption {
  std::string_view ShortName; ///< empty for an option with a long name only
  std::string_view LongName;  ///< empty for an option with a short name only
  Orx::CmdLineParser::TClpValueType ValueType;
  bool Hidden;
  std::string_view Description;
  std::string_view ValueName;
  std::string_view Group;
};

/// The group of the options that the help lists.
inline constexpr std::string_view HelpOptionsGroup = "info";

/// The parser's value types, short enough for the rows below.
namespace Options {
using Orx::CmdLineParser::vtNone;
using Orx::CmdLineParser::vtRequired;
} // namespace Options

// Short name, long name, value type, hidden, description, value name, group.
// clang-format off
inline constexpr TProgramOption GlowmarkOption{
    "t", "glowmark", Options::vtRequired, false,
    "Text to be highlighted.",
    "STR", HelpOptionsGroup};
inline constexpr TProgramOption ColorsOption{
    "c", "colors", Options::vtRequired, false,
    "The foreground and background color used to highlight the specified text. See the list of "
    "available colors below.",
    "FgColor[,BgColor]", HelpOptionsGroup};
inline constexpr TProgramOption CaseSensitiveOption{
    "s", "case-sensitive", Options::vtRequired, false,
    "Consider the character case when searching for the text to highlight. By default -s=0 "
    "(not case sensitive).",
    "1|0", HelpOptionsGroup};
inline constexpr TProgramOption LogColorsOption{
    "l", "log-colors", Options::vtNone, false,
    "Highlight some special words used in the logs such as Error, Failed, Warning, Success etc.",
    "", HelpOptionsGroup};
inline constexpr TProgramOption HelpOption{
    "h", "help", Options::vtNone, false,
    "Show this help.",
    "", HelpOptionsGroup};
/// Another way to ask for the help, left out of it.
inline constexpr TProgramOption HelpSynonymOption{
    "?", "", Options::vtNone, true,
    "",
    "", ""};
inline constexpr TProgramOption VersionOption{
    "V", "version", Options::vtNone, false,
    "Show application version.",
    "", HelpOptionsGroup};
inline constexpr TProgramOption LicenseOption{
    "", "license", Options::vtNone, false,
    "Display program license.",
    "", HelpOptionsGroup};
inline constexpr TProgramOption HomePageOption{
    "", "home", Options::vtNone, false,
    "Opens program home page in the default browser.",
    "", HelpOptionsGroup};
// clang-format on

/// Every option, in the order of registration, which is also their order in the help.
inline constexpr std::array ProgramOptions{
    GlowmarkOption,    ColorsOption,  CaseSensitiveOption, LogColorsOption, HelpOption,
    HelpSynonymOption, VersionOption, LicenseOption,       HomePageOption,
};

/// Registers every option of the table, in its order: an option with both names through
/// RegisterOption, one with a single name through RegisterShortOption or RegisterLongOption.
void RegisterProgramOptions(Orx::CmdLineParser::TZnCmdLineParser& parser);

/// Whether the option occurred on the command line, in either of its forms.
bool OptionOccurred(const Orx::CmdLineParser::TZnCmdLineParser& parser,
                    const TProgramOption& option);

/// Whether a parsed parameter's name is the short or the long name of the option, ignoring the
/// case of ASCII letters.
bool IsNameOf(const TProgramOption& option, std::string_view parsedName);

} // namespace GMK::App
