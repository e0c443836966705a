// Classifying and parsing the arguments against the program's options, and the error text.

#include <gtest/gtest.h>

#include "app/program_options.h"
#include "cmdline/cmd_line_parser.h"
#include "fake_command_line_source.h"

namespace Orx::CmdLineParser {
namespace {

using GMK::App::RegisterProgramOptions;
using Testing::TFakeCommandLineSource;
using Testing::WordsSource;

// A parser over the given words, with the program's options registered.
struct TParsed {
  // Settings and options must be in place before Parse runs, as it judges the arguments by them.
  // Tests therefore only look at the outcome and pass false when leftover words should be errors.
  explicit TParsed(const TArgv& args, bool acceptAllNonOptions = true)
      : Source(WordsSource(args)), Parser(Source) {
    Parser.SetAcceptAllNonOptions(acceptAllNonOptions);
    RegisterProgramOptions(Parser);
    Parser.Parse();
  }

  // An unknown name is reported as a failure and then answered with the first option, so that -1
  // is never turned into a huge index.
  const TClpOption& Option(std::string_view name) const {
    const std::int32_t index = Parser.FindOption(name);
    EXPECT_GE(index, 0) << name;
    return Parser.Options().at(static_cast<std::size_t>(index < 0 ? 0 : index));
  }
  // Gives the free parameters as text in the order the parser holds them, so that a test can
  // compare the whole list at once.
  std::vector<std::string> UnknownParams() const {
    std::vector<std::string> params;
    for (std::int32_t i = 0; i < Parser.UnknownParamCount(); ++i)
      params.push_back(Parser.GetUnknownParam(i).Param);
    return params;
  }

  // Declared before Parser, which the constructor builds from it.
  TFakeCommandLineSource Source;
  TZnCmdLineParser Parser;
};

// A quote at the start decides before any prefix is looked at, so a quoted "-t" is no option. A
// prefix with at most a separator after it is bare, but "--=x" counts as an option with an empty
// name because a value follows. The slash introduces short options only, which makes "/help=1" a
// short one.
TEST(ClassifyParam, KindsByPrefixQuoteAndSeparator) {
  struct TCase {
    const char* Text;
    TClpParamType Expected;
  };
  const TCase cases[] = {
      {"--", ptEndOfOptions},
      {"\"-t\"", ptQuoted},
      {"\"", ptQuoted},
      {"-", ptBarePrefix},
      {"/", ptBarePrefix},
      {"-=", ptBarePrefix},
      {"/=", ptBarePrefix},
      {"--=", ptBarePrefix},
      {"---x", ptLongOption},
      {"--name", ptLongOption},
      {"--name=v", ptLongOptionWithValue},
      {"--=x", ptLongOptionWithValue},
      {"-5", ptShortOption},
      {"/?", ptShortOption},
      {"-abc", ptShortOption},
      {"-t=", ptShortOptionWithValue},
      {"-=x", ptShortOptionWithValue},
      {"/help=1", ptShortOptionWithValue},
      {"text", ptPlain},
      {"a-b=c", ptPlain},
      {"+x", ptPlain},
  };
  // No options are registered here: the kind follows from the text alone, not from whether the
  // name is known.
  TFakeCommandLineSource source = WordsSource({});
  TZnCmdLineParser parser(source);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(parser.ClassifyParam(c.Text), c.Expected);
  }
}

// "--" has two roles, end marker and long prefix. Once the marker is "++", only the prefix role is
// left, and with no name behind it the result is a bare prefix.
TEST(ClassifyParam, ADifferentEndMarkerLeavesTheBareLongPrefix) {
  TFakeCommandLineSource source = WordsSource({});
  TZnCmdLineParser parser(source);
  parser.SetEndOfOptionsMarker("++");
  EXPECT_EQ(parser.ClassifyParam("--"), ptBarePrefix);
  EXPECT_EQ(parser.ClassifyParam("++"), ptEndOfOptions);
}

// Only the prefix itself is removed, so "---x" keeps one dash. "-abc" is one option named "abc",
// not three, and the value starts after the first "=", so that later ones belong to it.
TEST(Parse, OptionNamesWithoutPrefixAndValue) {
  struct TCase {
    const char* Param;
    const char* ParsedName;
    const char* Value;
  };
  const TCase cases[] = {
      {"---x", "-x", ""},  {"-5", "5", ""},
      {"/?", "?", ""},     {"--colors=red", "colors", "red"},
      {"-abc", "abc", ""}, {"-c=red,black=x", "c", "red,black=x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Param);
    TParsed parsed({c.Param});
    // ASSERT, because reading parameter 0 of an empty list would throw.
    ASSERT_EQ(parsed.Parser.ParsedParamCount(), 1);
    EXPECT_EQ(parsed.Parser.GetParsedParam(0).ParsedName, c.ParsedName);
    EXPECT_EQ(parsed.Parser.GetParsedParam(0).Value, c.Value);
  }
}

// In the failing rows the next word is an option, a bare prefix, the end marker or absent, and "t"
// is reported at its own position, counted from 1. Quoted text may begin with a dash and still be
// a value; it keeps its quotes.
TEST(Parse, ValueTakenFromTheNextParameterOnlyWhenPlainOrQuoted) {
  struct TCase {
    TArgv Args;
    const char* TValue; // option t's Value afterwards
    bool TValueTaken;   // the second parameter was consumed as the value
    const char* ErrorsStr;
  };
  const TCase cases[] = {
      {{"-t", "x"}, "x", true, ""},
      {{"-t", "\"-x y\""}, "\"-x y\"", true, ""},
      {{"--glowmark", "x"}, "x", true, ""},
      {{"-t", "-c", "red"}, "", false, "t - Option requires value  (Position: 1)"},
      {{"-t", "-"}, "", false, "t - Option requires value  (Position: 1)"},
      {{"-t", "--", "x"}, "", false, "t - Option requires value  (Position: 1)"},
      {{"a", "-t"}, "", false, "t - Option requires value  (Position: 2)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    TParsed parsed(c.Args);
    EXPECT_EQ(parsed.Option("t").Value, c.TValue);
    // The option counts as given even where its value is missing, so callers have to look at the
    // errors as well.
    EXPECT_TRUE(parsed.Option("t").Exists);
    EXPECT_EQ(parsed.Parser.ErrorsStr(), c.ErrorsStr);
    // The option is the first parameter in each row but the one that starts with "a", where it is
    // the second.
    const TClpParam option = parsed.Parser.GetParsedParam(c.Args[0] == "a" ? 1 : 0);
    EXPECT_EQ(option.Value, c.TValue);
    // The word that served as the value stays in the parsed list, marked as parsed but with no
    // name or value of its own. Its text is found at the option.
    if (c.TValueTaken) {
      const TClpParam value = parsed.Parser.GetParsedParam(1);
      EXPECT_TRUE(value.Parsed);
      EXPECT_EQ(value.ParsedName, "");
      EXPECT_EQ(value.Value, "");
      EXPECT_EQ(parsed.Parser.UnknownParamCount(), 0); // a consumed value is no free parameter
    }
  }
}

// The error for "-t" must not use up "-c": parsing goes on with the very next parameter, which
// then takes "red".
TEST(Parse, RequiredValueFollowedByAnotherOptionStillLetsThatOptionTakeItsValue) {
  TParsed parsed({"-t", "-c", "red"});
  EXPECT_EQ(parsed.Option("c").Value, "red");
  EXPECT_EQ(parsed.Parser.ErrorCount(), 1);
}

TEST(Parse, BarePrefixAfterARequiredOptionBecomesAFreeParameter) {
  TParsed parsed({"-t", "-"});
  EXPECT_EQ(parsed.UnknownParams(), (std::vector<std::string>{"-"}));
}

// "-t=" satisfies a required value with an empty one. An option's Value alone therefore can't tell
// an empty value from a missing one; the error count does.
TEST(Parse, AttachedValues) {
  TParsed empty({"-t="});
  EXPECT_EQ(empty.Parser.ErrorCount(), 0);
  EXPECT_TRUE(empty.Option("t").Exists);
  EXPECT_EQ(empty.Option("t").Value, "");

  TParsed colors({"-c=red,black=x"});
  EXPECT_EQ(colors.Parser.ErrorCount(), 0);
  EXPECT_EQ(colors.Option("c").Value, "red,black=x");

  // An attached value is not followed by a search for another one.
  TParsed attached({"--colors=red", "x"});
  EXPECT_EQ(attached.Option("c").Value, "red");
  EXPECT_EQ(attached.UnknownParams(), (std::vector<std::string>{"x"}));
}

// The refused value remains visible in the parsed parameter but is not copied to the option.
TEST(Parse, ValueOnAnOptionWithoutValueIsAnErrorButTheOptionIsSeen) {
  TParsed parsed({"-l=1"});
  EXPECT_EQ(parsed.Parser.ErrorsStr(), "l - Option does not accept value  (Position: 1)");
  EXPECT_EQ(parsed.Parser.GetParsedParam(0).Value, "1");
  EXPECT_TRUE(parsed.Option("l").Exists);
  EXPECT_EQ(parsed.Option("l").Value, "");
}

// The error names the option without its prefix, so "-=x" gives a message that starts with a
// blank. A short spelling is looked up among short names and a long one among long names, which is
// why "/help" and "--t" both fail although "help" and "t" are registered.
TEST(Parse, UnregisteredOptions) {
  struct TCase {
    const char* Param;
    const char* ErrorsStr;
  };
  const TCase cases[] = {
      {"-=x", " - Unregistered option  (Position: 1)"},
      {"-T", "T - Unregistered option  (Position: 1)"},       // case counts by default
      {"/help", "help - Unregistered option  (Position: 1)"}, // a short option named help
      {"--t", "t - Unregistered option  (Position: 1)"},
      {"-x=1", "x - Unregistered option  (Position: 1)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Param);
    TParsed parsed({c.Param});
    EXPECT_EQ(parsed.Parser.ErrorsStr(), c.ErrorsStr);
    EXPECT_EQ(parsed.Parser.UnknownParamCount(), 0); // an option is never a free parameter
  }
}

// The presence query may use the long name although the short one was typed, since both belong to
// the same option.
TEST(Parse, SlashAndDashNameTheSameShortOption) {
  TParsed slash({"/h"});
  TParsed dash({"-h"});
  TParsed question({"/?"});
  EXPECT_TRUE(slash.Parser.IsLongOptionExists("help"));
  EXPECT_TRUE(dash.Parser.IsLongOptionExists("help"));
  EXPECT_TRUE(question.Parser.IsOptionExists("?"));
  EXPECT_EQ(slash.Parser.ErrorCount() + dash.Parser.ErrorCount() + question.Parser.ErrorCount(), 0);
}

// Values take up places in the parsed list as well: eight words give eight entries, with the
// second "-c" at 4 and the second "-t" at 6. Each entry keeps its own value, while the option ends
// up with the last one.
TEST(Parse, RepeatedOptionsKeepCommandLineOrderAndTheLastValue) {
  TParsed parsed({"-c", "red", "-t", "a", "-c", "blue", "-t", "b"});
  ASSERT_EQ(parsed.Parser.ParsedParamCount(), 8);
  EXPECT_EQ(parsed.Parser.GetParsedParam(0).Value, "red");
  EXPECT_EQ(parsed.Parser.GetParsedParam(4).Value, "blue");
  EXPECT_EQ(parsed.Parser.GetParsedParam(6).ParsedName, "t");
  EXPECT_EQ(parsed.Parser.GetParsedParam(6).Value, "b");
  EXPECT_EQ(parsed.Option("c").Value, "blue");
  EXPECT_EQ(parsed.Parser.ErrorCount(), 0);
}

// "-x" is not registered, yet it raises no error here because words after the marker are not
// parsed. The marker itself stays in the parsed list as entry 1.
TEST(Parse, EndOfOptionsMarkerSetsTheRestAside) {
  TParsed parsed({"a", "--", "b", "-x"});
  EXPECT_EQ(parsed.Parser.ErrorCount(), 0);
  EXPECT_EQ(parsed.UnknownParams(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(parsed.Parser.ParamsAfterEndMarker(), (TArgv{"b", "-x"}));
  EXPECT_TRUE(parsed.Parser.GetParsedParam(1).Parsed);

  // Even without accepting free parameters, what follows the marker is no error.
  TParsed strict({"--", "b"}, false);
  EXPECT_EQ(strict.Parser.ErrorCount(), 0);
  EXPECT_EQ(strict.Parser.UnknownParamCount(), 0);
}

// Errors come in two passes, options first and leftovers after them, so they are not sorted by
// position. Position counts from 1 and Index from 0: "a" has position 1 and index 0.
TEST(Parse, LeftoversAreReportedAfterTheOptionErrors) {
  TParsed parsed({"a", "-x", "\"q\"", "-t"}, false);
  EXPECT_EQ(parsed.Parser.ErrorsStr(), "x - Unregistered option  (Position: 2)\r\n"
                                       "t - Option requires value  (Position: 4)\r\n"
                                       "a - Unknown parameter  (Position: 1)\r\n"
                                       "\"q\" - Unknown parameter  (Position: 3)");
  ASSERT_EQ(parsed.Parser.ErrorCount(), 4);
  EXPECT_EQ(parsed.Parser.Errors()[2].Index, 0);
  // Free parameters are still recorded, in parameter order.
  EXPECT_EQ(parsed.UnknownParams(), (std::vector<std::string>{"a", "\"q\""}));
  EXPECT_EQ(parsed.Parser.GetUnknownParam(1).Index, 2);
}

// "-l" takes no value, so "c" stays free. It is the second free parameter but the third word,
// hence Index 2.
TEST(Parse, FreeParametersKeepTheirQuotesAndOrder) {
  TParsed parsed({"\"a b\"", "-l", "c", "/"});
  EXPECT_EQ(parsed.UnknownParams(), (std::vector<std::string>{"\"a b\"", "c", "/"}));
  EXPECT_EQ(parsed.Parser.GetUnknownParam(1).Index, 2);
  EXPECT_TRUE(parsed.Parser.IsOptionExists("log-colors"));
}

// ArgIndex counts the empty arguments too, from 0 after the program name, which gives 1 and 3.
// Positions in messages count only the parameters that were kept, which gives 1 and 2.
TEST(Parse, EmptyArgumentsAreSkippedAndPositionsCountTheRest) {
  TParsed parsed({"", "-x", "", "y"}, false);
  ASSERT_EQ(parsed.Parser.ParsedParamCount(), 2);
  EXPECT_EQ(parsed.Parser.GetParsedParam(0).ArgIndex, 1);
  EXPECT_EQ(parsed.Parser.GetParsedParam(1).ArgIndex, 3);
  EXPECT_EQ(parsed.Parser.ErrorsStr(), "x - Unregistered option  (Position: 1)\r\n"
                                       "y - Unknown parameter  (Position: 2)");
}

// "-s 1" is read back by its long name. The last query shows that a registered option that was not
// typed is reported as absent.
TEST(Parse, ProgramOptionsAreFoundByTheNamesTheApplicationAsksFor) {
  TParsed parsed({"-V", "--license", "--home", "-s", "1"});
  EXPECT_TRUE(parsed.Parser.IsOptionExists("version"));
  EXPECT_TRUE(parsed.Parser.IsLongOptionExists("license"));
  EXPECT_TRUE(parsed.Parser.IsLongOptionExists("home"));
  EXPECT_EQ(parsed.Option("case-sensitive").Value, "1");
  EXPECT_FALSE(parsed.Parser.IsOptionExists("?"));
  EXPECT_EQ(parsed.Parser.ErrorCount(), 0);
}

TEST(Parse, CommandPositionAndStickedParameters) {
  TFakeCommandLineSource source = WordsSource({"b", "file.txt", "", "x"});
  TZnCmdLineParser parser(source);
  parser.SetAcceptAllNonOptions(true);
  parser.SetCommandPosition(1);
  parser.AddCommand({"build", "b", "", 0});
  parser.AddStickedParam({2, "", "", ""});
  parser.AddStickedParam({4, "", "", ""});
  parser.Parse();
  // The command is reported as it was typed, "b", not by its full name "build".
  EXPECT_EQ(parser.SelectedCommand(), "b");
  EXPECT_EQ(parser.StickedParams()[0].Value, "file.txt");
  // "x" stands at argument position 4 but is the third parsed parameter: the entry for 3 is
  // looked for and missing.
  EXPECT_EQ(parser.ErrorsStr(),
            "x - Sticked parameter not registered at position 3  (Position: 3)");
  // A word that fails as a sticked parameter is not offered as a free one, even though free
  // parameters are accepted here.
  EXPECT_EQ(parser.UnknownParamCount(), 0);

  // An unknown command leaves the selection empty and gives one error only; it is not reported
  // again as an unknown parameter.
  TFakeCommandLineSource unknownSource = WordsSource({"run"});
  TZnCmdLineParser unknown(unknownSource);
  unknown.SetCommandPosition(1);
  unknown.AddCommand({"build", "b", "", 0});
  unknown.Parse();
  EXPECT_EQ(unknown.SelectedCommand(), "");
  EXPECT_EQ(unknown.ErrorsStr(), "run - Unknown command  (Position: 1)");
}

} // namespace
} // namespace Orx::CmdLineParser
