// The highlight rules that -t, -c and -s make of the parsed parameters, or the invalid -s value.

#include "app/option_rules.h"
#include "app/program_options.h"
#include "cmdline/cmd_line_parser.h"
#include "engine/text_items.h"
#include "tests/cmdline/fake_command_line_source.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace GMK::App {

// Feeds hand-built parameter lists to CollectOptionRules together with a default colour string,
// and compares the outcome, an array of rules or an invalid value, with a table of cases. Option,
// Plain and NotTaken imitate the shapes of parameter that the parser leaves behind, and the last
// test repeats the walk with parameters that a real parser made from command-line words. The
// PrintTo overloads let a failing comparison show texts, colours and case modes in readable form.
void PrintTo(const TTextColorsRec& rule, std::ostream* out) {
  *out << "{\"" << rule.Text << "\", \"" << rule.Colors << "\", " << rule.CaseMode << "}";
}

void PrintTo(const TInvalidCaseValue& invalid, std::ostream* out) {
  *out << "invalid -s value \"" << invalid.Value << "\"";
}

namespace {

using namespace Orx::CmdLineParser;

// No case passes this pair to -c, so finding it in an expected rule means that no taken colour
// option came before that text.
constexpr const char* DefaultColors = "White,DarkMagenta";
// The mode expected after "-s 1"; "-s 0" and the absence of -s both lead to Insensitive.
constexpr std::uint32_t Sensitive = Orx::Console::ColorParser::CaseModeSensitive;
constexpr std::uint32_t Insensitive = Orx::Console::ColorParser::CaseModeInsensitive;

/// An option with its value attached, as the parser gives "-c=red": one parameter.
TClpParam Option(const std::string& name, const std::string& value = "") {
  TClpParam param;
  // The length of the name picks the dashes: Option("t", "a") gives "-t=a" and Option("colors",
  // "Red") gives "--colors=Red". The equals sign is written even for an empty value, so
  // Option("l") gives "-l=".
  param.Param = (name.size() == 1 ? "-" : "--") + name + "=" + value;
  // The name keeps the case it was given in, so "COLORS" reaches CollectOptionRules as it stands
  // and the matching there has to ignore case.
  param.ParsedName = name;
  param.Value = value;
  param.ParamType = name.size() == 1 ? ptShortOptionWithValue : ptLongOptionWithValue;
  param.Parsed = true;
  return param;
}

/// A free text value, or the value an option took from the next argument: no option name.
TClpParam Plain(const std::string& text) {
  TClpParam param;
  param.Param = text;
  // ParsedName is left unset, which is what tells this parameter from an option: Plain("-s") looks
  // like one but must not change the case mode. The quotes stay in Param and only select the type.
  param.ParamType = text.starts_with('"') ? ptQuoted : ptPlain;
  param.Parsed = true;
  return param;
}

/// A parameter the parser left untaken: with free values refused, say.
TClpParam NotTaken(TClpParam param) {
  // Nothing but this flag changes, so the name and value would still make a rule, and its absence
  // from the result is due to the flag alone.
  param.Parsed = false;
  return param;
}

/// The parse of the given words with the program's options, as the application sets it up.
struct TParsedWords {
  explicit TParsedWords(const TArgv& words) : Source(Testing::WordsSource(words)), Parser(Source) {
    // This setting and the registration have to come before Parse, which sorts the words into
    // options and free text by what it has been told so far.
    Parser.SetAcceptAllNonOptions(true);
    RegisterProgramOptions(Parser);
    Parser.Parse();
  }

  // Must stay declared before Parser: members are initialised in the order of declaration, and
  // Parser is constructed from this source.
  Testing::TFakeCommandLineSource Source;
  TZnCmdLineParser Parser;
};

// Name also becomes the last part of the gtest test name, so it must be unique in the table and
// hold only letters, digits and underscores.
struct TRulesCase {
  const char* Name;
  TClpParams Params;
  TOptionRules Expected;
};

// Without this overload gtest would describe a failing parameter by the raw bytes of the struct.
void PrintTo(const TRulesCase& rulesCase, std::ostream* out) {
  *out << rulesCase.Name;
}

class CollectOptionRulesTest : public ::testing::TestWithParam<TRulesCase> {};

TEST_P(CollectOptionRulesTest, FromTheParameters) {
  EXPECT_EQ(CollectOptionRules(GetParam().Params, DefaultColors), GetParam().Expected);
}

// Colours and case mode are a running state that each text option copies into its rule: with
// "Red", a, b, "Blue,Black", c the first two rules are Red and the third is Blue,Black. An invalid
// -s replaces the whole result, wherever it stands. Aliases are replaced inside longer words too,
// so DarkLime becomes DarkLightGreen. One pair of quotes comes off texts and colours but not off
// the -s value, which is why "1" in quotes is invalid.
const TRulesCase RulesCases[] = {
    {"NoParameters", {}, TTextColorsArray{}},
    {"DefaultsBeforeAnyColorsOrCase",
     {Option("t", "a")},
     TTextColorsArray{{"a", DefaultColors, Insensitive}}},
    {"ColorsBeforeAndBetweenTexts",
     {Option("c", "Red"), Option("t", "a"), Option("t", "b"), Option("c", "Blue,Black"),
      Option("t", "c")},
     TTextColorsArray{
         {"a", "Red", Insensitive}, {"b", "Red", Insensitive}, {"c", "Blue,Black", Insensitive}}},
    {"CaseOneThenZero",
     {Option("s", "1"), Option("t", "a"), Option("s", "0"), Option("t", "b")},
     TTextColorsArray{{"a", DefaultColors, Sensitive}, {"b", DefaultColors, Insensitive}}},
    {"InvalidCaseValueDropsTheRulesBeforeIt",
     {Option("t", "a"), Option("s", "yes"), Option("t", "b")},
     TInvalidCaseValue{"yes"}},
    {"EmptyCaseValueIsInvalid", {Option("s", "")}, TInvalidCaseValue{""}},
    {"QuotedCaseValueIsInvalid", {Option("s", "\"1\"")}, TInvalidCaseValue{"\"1\""}},
    {"FirstInvalidCaseValueWins", {Option("s", "x"), Option("s", "y")}, TInvalidCaseValue{"x"}},
    {"InvalidCaseValueAfterTheLastText",
     {Option("t", "a"), Option("s", "2")},
     TInvalidCaseValue{"2"}},
    {"ColorAliasesIgnoringCase",
     {Option("c", "lime,FUCHSIA"), Option("t", "a")},
     TTextColorsArray{{"a", "LightGreen,LightMagenta", Insensitive}}},
    {"ColorAliasesInsideLongerValues",
     {Option("c", "DarkLime,Fuchsias"), Option("t", "a")},
     TTextColorsArray{{"a", "DarkLightGreen,LightMagentas", Insensitive}}},
    {"OnePairOfQuotesTrimmedFromTextsAndColors",
     {Option("c", "\"Red\""), Option("t", "\"a b\""), Option("t", "\"\"c\"\""), Option("t", "\"")},
     TTextColorsArray{
         {"a b", "Red", Insensitive}, {"\"c\"", "Red", Insensitive}, {"\"", "Red", Insensitive}}},
    {"QuotedAliasIsStillAnAlias",
     {Option("c", "\"Lime\""), Option("t", "a")},
     TTextColorsArray{{"a", "LightGreen", Insensitive}}},
    {"EmptyText", {Option("t", "")}, TTextColorsArray{{"", DefaultColors, Insensitive}}},
    {"LongOptionNames",
     {Option("colors", "Red"), Option("case-sensitive", "1"), Option("glowmark", "a")},
     TTextColorsArray{{"a", "Red", Sensitive}}},
    {"OptionNamesIgnoringCase",
     {Option("COLORS", "Red"), Option("S", "1"), Option("T", "a"), Option("Glowmark", "b")},
     TTextColorsArray{{"a", "Red", Sensitive}, {"b", "Red", Sensitive}}},
    {"UntakenParametersIgnored",
     {NotTaken(Option("c", "Red")), NotTaken(Option("s", "x")), NotTaken(Option("t", "a")),
      Option("t", "b")},
     TTextColorsArray{{"b", DefaultColors, Insensitive}}},
    {"FreeTextAndTakenValuesIgnored",
     {Plain("t"), Plain("c"), Plain("\"-t\""), Plain("-s"), Option("t", "a"), Plain("a")},
     TTextColorsArray{{"a", DefaultColors, Insensitive}}},
    {"OtherOptionsIgnored",
     {Option("l"), Option("h"), Option("?"), Option("V"), Option("license"), Option("home"),
      Option("x", "1"), Option("t", "a")},
     TTextColorsArray{{"a", DefaultColors, Insensitive}}},
    {"ColorsAndCaseAfterTheLastTextChangeNothing",
     {Option("t", "a"), Option("c", "Red"), Option("s", "1")},
     TTextColorsArray{{"a", DefaultColors, Insensitive}}},
};

// The lambda names each test after its case; without it gtest would number them, and inserting a
// case would shift the numbers.
INSTANTIATE_TEST_SUITE_P(Cases, CollectOptionRulesTest, ::testing::ValuesIn(RulesCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The table passes the same default throughout, so a function that ignored its argument and used
// that constant would pass there and fail here.
TEST(CollectOptionRules, TheDefaultColorsAreThoseGiven) {
  EXPECT_EQ(CollectOptionRules({Option("t", "a")}, "Black,Yellow"),
            TOptionRules(TTextColorsArray{{"a", "Black,Yellow", Insensitive}}));
}

// The same walk over what the parser really makes of command lines: values taken from the next
// argument, attached ones, quotes kept, free text among the options.
TEST(CollectOptionRules, FromParsedCommandLines) {
  struct TCase {
    TArgv Words;
    TOptionRules Expected;
  };
  // In the second row "-s=1" makes the rule for t sensitive, then "/s" with "0" makes the rule for
  // c insensitive, so slash and dash forms share one state. The t after -t is a value and starts
  // no option. In the third row the parser keeps the quotes around 1, which makes the value
  // invalid.
  const TCase cases[] = {
      {{"text", "-c", "lime", "-t", "\"a b\"", "free", "--colors=Black,Fuchsia", "--glowmark", "x"},
       TTextColorsArray{{"a b", "LightGreen", Insensitive},
                        {"x", "Black,LightMagenta", Insensitive}}},
      {{"-s=1", "-t", "t", "/s", "0", "/t=c"},
       TTextColorsArray{{"t", DefaultColors, Sensitive}, {"c", DefaultColors, Insensitive}}},
      {{"-l", "-t", "a", "--case-sensitive", "\"1\""}, TInvalidCaseValue{"\"1\""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Words));
    const TParsedWords parsed(c.Words);
    // A parse error would make the comparison below meaningless, so the test stops here instead.
    ASSERT_EQ(parsed.Parser.ErrorsStr(), "");
    EXPECT_EQ(CollectOptionRules(ParsedParams(parsed.Parser), DefaultColors), c.Expected);
  }
}

} // namespace
} // namespace GMK::App
