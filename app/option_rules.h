#pragma once
// The highlight rules that -t, -c and -s describe, found from the parsed parameters alone: no
// parser, console or input is needed to know them.

#include "cmdline/cmd_line_parser.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace GMK::App {

/// One highlight rule: a text, its colours ("Fg,Bg") and its case mode.
struct TTextColorsRec {
  std::string Text;
  std::string Colors;
  std::uint32_t CaseMode = 0;

  friend bool operator==(const TTextColorsRec&, const TTextColorsRec&) = default;
};
using TTextColorsArray = std::vector<TTextColorsRec>;

/// An -s value other than 1 and 0; the run reports it instead of highlighting.
struct TInvalidCaseValue {
  std::string Value;

  friend bool operator==(const TInvalidCaseValue&, const TInvalidCaseValue&) = default;
};

/// The rules of the -t options, or the -s value that made them void.
using TOptionRules = std::variant<TTextColorsArray, TInvalidCaseValue>;

/// The parameters of the parser's last parse, in command-line order.
Orx::CmdLineParser::TClpParams ParsedParams(const Orx::CmdLineParser::TZnCmdLineParser& parser);

/// One rule per -t, in command-line order, with the colours of the last -c before it
/// (defaultColors before any) and the case mode of the last -s before it (ignoring case before
/// any). Parameters the parser did not take and those without an option name (values, free text)
/// are passed over. The first -s value other than 1 and 0 ends the walk and is the result.
TOptionRules CollectOptionRules(const Orx::CmdLineParser::TClpParams& params,
                                const std::string& defaultColors);

} // namespace GMK::App
