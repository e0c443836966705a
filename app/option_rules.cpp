/*
 * Turns parsed parameters into highlight rules in one walk from left to right. ParsedParams copies
 * the parser's results into a plain list, and CollectOptionRules carries the current colours and
 * case mode along it.
 */
#include "app/option_rules.h"

#include "app/program_options.h"
#include "engine/text_items.h"
#include "support/strings.h"

namespace GMK::App {

using namespace Orx::CmdLineParser;
using Orx::Console::ColorParser::CaseModeInsensitive;
using Orx::Console::ColorParser::CaseModeSensitive;

namespace {

/// The help names these colours, which the engine knows by other names.
std::string WithColorAliases(const std::string& colors) {
  // Works on substrings, so a name is replaced on either side of the comma: "Black,Lime" becomes
  // "Black,LightGreen".
  const std::string limeReplaced = Orx::Strings::ReplaceAll(colors, "Lime", "LightGreen", true);
  return Orx::Strings::ReplaceAll(limeReplaced, "Fuchsia", "LightMagenta", true);
}

} // namespace

TClpParams ParsedParams(const TZnCmdLineParser& parser) {
  TClpParams params;
  for (std::int32_t i = 0; i < parser.ParsedParamCount(); ++i)
    params.push_back(parser.GetParsedParam(i));
  return params;
}

TOptionRules CollectOptionRules(const TClpParams& params, const std::string& defaultColors) {
  TTextColorsArray rules;
  std::string colors = defaultColors;
  std::uint32_t caseMode = CaseModeInsensitive;
  for (const TClpParam& param : params) {
    if (!param.Parsed)
      continue;
    if (IsNameOf(ColorsOption, param.ParsedName)) {
      colors = WithColorAliases(TrimQuotes(param.Value, '"'));
    } else if (IsNameOf(GlowmarkOption, param.ParsedName)) {
      // Copies the state of this moment, so later options leave the rule alone: -t a -s 1 -t b
      // gives a rule ignoring case for a and a case-sensitive one for b.
      rules.push_back({TrimQuotes(param.Value, '"'), colors, caseMode});
    } else if (IsNameOf(CaseSensitiveOption, param.ParsedName)) {
      if (param.Value == "1")
        caseMode = CaseModeSensitive;
      else if (param.Value == "0")
        caseMode = CaseModeInsensitive;
      else
        return TInvalidCaseValue{param.Value}; // the rules so far are dropped with the run
    }
  }
  return rules;
}

} // namespace GMK::App
