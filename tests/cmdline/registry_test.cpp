// Option registration, merging, lookups and the presence queries.

#include <gtest/gtest.h>

#include "cmdline/cmd_line_parser.h"
#include "fake_command_line_source.h"

namespace Orx::CmdLineParser {
namespace {

using Testing::TFakeCommandLineSource;
using Testing::WordsSource;

// The values are part of the interface: they are stored and compared as plain numbers.
static_assert(vtNone == 0 && vtRequired == 1 && vtOptional == 2);
// The value for both names is the sum of the two single ones, 1 + 2 = 3.
static_assert(ontNotSet == 0 && ontShort == 1 && ontLong == 2 && ontShortAndLong == 3);
static_assert(ptCommand == 0 && ptStickedParam == 1 && ptPlain == 2 && ptShortOption == 3 &&
              ptShortOptionWithValue == 4 && ptLongOption == 5 && ptLongOptionWithValue == 6 &&
              ptBarePrefix == 7 && ptEndOfOptions == 8 && ptQuoted == 9);
static_assert(clmProcessCommandLine == 0 && clmArgumentVector == 1);
static_assert(ufPlain == 0 && ufAligned == 1 && ufTwoColumns == 2);

// A parser on an empty command line, with short registration helpers.
struct TRegistry {
  // The three helpers pass different value types and descriptions, so that a test can tell which
  // registration wrote an option last.
  void Short(std::string_view name, std::string_view valueName = "V") {
    Parser.RegisterShortOption(name, vtRequired, false, false, "short desc", valueName, "g");
  }
  void Long(std::string_view name) {
    Parser.RegisterLongOption(name, vtNone, false, false, "long desc", "V", "g");
  }
  void Both(std::string_view shortName, std::string_view longName) {
    Parser.RegisterOption(shortName, longName, vtOptional, true, false, "desc", "V", "g");
  }
  // Uses at(), so a wrong index throws and fails the test instead of reading past the end.
  const TClpOption& Option(std::size_t index) const { return Parser.Options().at(index); }

  // Stands before Parser because Parser's initializer uses it.
  TFakeCommandLineSource Source = WordsSource({});
  TZnCmdLineParser Parser{Source};
};

// The helpers live in a plain struct so that a table test can also create extra registries of its
// own, which it could not do with the fixture.
class RegistryTest : public ::testing::Test, public TRegistry {};

// Other tests lean on these defaults: leftover words are errors, case counts, and registering a
// name again updates the option. Usage format 1 is ufAligned.
TEST_F(RegistryTest, ConstructionDefaults) {
  EXPECT_FALSE(Parser.AcceptAllNonOptions());
  EXPECT_EQ(Parser.CommandLineMode(), clmProcessCommandLine);
  EXPECT_EQ(Parser.UsageFormat(), 1);
  EXPECT_EQ(Parser.EndOfOptionsMarker(), "--");
  EXPECT_EQ(Parser.CommandPosition(), -1);
  EXPECT_FALSE(Parser.IgnoreCase());
  EXPECT_FALSE(Parser.AllowDuplicateOptions());
  EXPECT_EQ(Parser.SelectedCommand(), "");
}

// Blanks and tabs around the names are cut off, so later lookups use the bare names. Exists stays
// false, as only parsing sets it.
TEST_F(RegistryTest, RegisterOptionStoresEverythingTrimmed) {
  Parser.RegisterOption(" x\t", "  long ", vtRequired, true, true, "Desc", "VAL", "grp");
  ASSERT_EQ(Parser.Options().size(), 1u);
  const TClpOption& option = Option(0);
  EXPECT_EQ(option.ShortName, "x");
  EXPECT_EQ(option.LongName, "long");
  EXPECT_EQ(option.ValueType, vtRequired);
  EXPECT_EQ(option.NameType, ontShortAndLong);
  EXPECT_TRUE(option.Flag);
  EXPECT_TRUE(option.Hidden);
  EXPECT_FALSE(option.Exists);
  EXPECT_EQ(option.Description, "Desc");
  EXPECT_EQ(option.ValueName, "VAL");
  EXPECT_EQ(option.Group, "grp");
}

// Names are trimmed before they are tested for being empty, so blanks alone count as no name, and
// without a name there is nothing to register.
TEST_F(RegistryTest, RegisterOptionWithBlankNamesRegistersNothing) {
  Both("   ", "");
  Both("", " \t ");
  EXPECT_TRUE(Parser.Options().empty());
}

TEST_F(RegistryTest, RegisterOptionNameTypeFollowsTheNamesGiven) {
  Both("a", "");
  Both("", "bee");
  Both("c", "cee");
  EXPECT_EQ(Option(0).NameType, ontShort);
  EXPECT_EQ(Option(1).NameType, ontLong);
  EXPECT_EQ(Option(2).NameType, ontShortAndLong);
}

// The third call finds the option by "x" and overwrites both names, the empty long one included.
// NameType follows, and the option keeps its place in the list, so indexes of other options stay
// valid.
TEST_F(RegistryTest, ReRegisteringByShortNameUpdatesInPlaceAndCanDropTheLongName) {
  Both("x", "ex");
  Both("y", "why");
  Both("x", "");
  ASSERT_EQ(Parser.Options().size(), 2u);
  EXPECT_EQ(Option(0).ShortName, "x");
  EXPECT_EQ(Option(0).LongName, "");
  EXPECT_EQ(Option(0).NameType, ontShort);
  EXPECT_EQ(Option(1).ShortName, "y");
}

// "b" is not known as a short name, so the long name decides and the option is renamed from "a" to
// "b" instead of a second one being added.
TEST_F(RegistryTest, ReRegisteringFindsTheOptionByLongNameWhenTheShortNameIsNew) {
  Both("a", "name");
  Both("b", "name");
  ASSERT_EQ(Parser.Options().size(), 1u);
  EXPECT_EQ(Option(0).ShortName, "b");
  EXPECT_EQ(Option(0).NameType, ontShortAndLong);
}

TEST_F(RegistryTest, RegisterShortOptionOnAnEmptyListKeepsTheValueNamePassed) {
  Short("?", "");
  ASSERT_EQ(Parser.Options().size(), 1u);
  EXPECT_EQ(Option(0).NameType, ontShort);
  EXPECT_EQ(Option(0).ValueName, "");
}

// Each row registers twice and expects one option. Names add up: a short registration never takes
// away a long name or the reverse, unlike RegisterOption, where an empty name replaces the old
// one.
TEST_F(RegistryTest, RegisterShortAndLongOptionMergeNameTypes) {
  struct TCase {
    const char* Title;
    void (*Setup)(TRegistry&);
    TClpOptionNameType Expected;
  };
  const TCase cases[] = {
      {"short name given to a long-only option",
       [](TRegistry& r) {
         r.Long("n");
         r.Short("n");
       },
       ontShortAndLong},
      {"long name given to a short-only option",
       [](TRegistry& r) {
         r.Short("n");
         r.Long("n");
       },
       ontShortAndLong},
      {"short option re-registered",
       [](TRegistry& r) {
         r.Short("n");
         r.Short("n");
       },
       ontShort},
      {"long option re-registered",
       [](TRegistry& r) {
         r.Long("n");
         r.Long("n");
       },
       ontLong},
      {"both names stay after a short registration",
       [](TRegistry& r) {
         r.Both("n", "nn");
         r.Short("n");
       },
       ontShortAndLong},
      {"both names stay after a long registration",
       [](TRegistry& r) {
         r.Both("n", "nn");
         r.Long("nn");
       },
       ontShortAndLong},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    // A new registry for each row, as options left from the row before would spoil the count of
    // one.
    TRegistry fresh;
    c.Setup(fresh);
    ASSERT_EQ(fresh.Parser.Options().size(), 1u); // merged, never appended
    EXPECT_EQ(fresh.Option(0).NameType, c.Expected);
  }
}

// RegisterShortOption also finds an option that has the word only as its long name, and merges
// with it. The other settings are replaced, so vtNone from the first call becomes vtRequired.
TEST_F(RegistryTest, RegisterShortOptionKeepsTheOtherName) {
  Long("name");
  Short("name");
  EXPECT_EQ(Option(0).ShortName, "name");
  EXPECT_EQ(Option(0).LongName, "name");
  EXPECT_EQ(Option(0).ValueType, vtRequired); // the settings of the last registration
  EXPECT_EQ(Option(0).Description, "short desc");
}

// With duplicates allowed no registration looks for an existing option, so all three are kept. A
// lookup by name stops at the first, index 0, and does not reach the later ones.
TEST_F(RegistryTest, AllowDuplicateOptionsAppendsAndTheFirstIsFound) {
  Parser.SetAllowDuplicateOptions(true);
  Both("x", "ex");
  Both("x", "ex");
  Short("x");
  EXPECT_EQ(Parser.Options().size(), 3u);
  EXPECT_EQ(Parser.FindShortOption("x"), 0);
}

// Both options have one empty name. Without a special case for the empty text, a search for ""
// would match that side and return an option nobody asked for.
TEST_F(RegistryTest, FindOfAnEmptyNameIsMinusOneEvenForAnUnnamedSide) {
  Both("", "long");
  Both("s", "");
  EXPECT_EQ(Parser.FindShortOption(""), -1);
  EXPECT_EQ(Parser.FindLongOption(""), -1);
  EXPECT_EQ(Parser.FindOption(""), -1);
}

// These stay two options, because RegisterOption compares the short name "x" with short names
// only. FindOption then prefers index 1, whose short name matches, to index 0, which comes earlier
// but matches by its long name.
TEST_F(RegistryTest, FindOptionLooksAtShortNamesFirst) {
  Both("", "x");
  Both("x", "other");
  EXPECT_EQ(Parser.FindOption("x"), 1);
  EXPECT_EQ(Parser.FindLongOption("x"), 0);
  EXPECT_EQ(Parser.FindOption("other"), 1);
  EXPECT_EQ(Parser.FindOption("none"), -1);
}

// The options are registered before the switch is turned on, so case must be folded at lookup and
// not when a name is stored.
TEST_F(RegistryTest, IgnoreCaseFoldsAsciiLettersOnly) {
  Both("t", "help");
  Both("\xe4", "");
  EXPECT_EQ(Parser.FindShortOption("T"), -1);
  Parser.SetIgnoreCase(true);
  EXPECT_EQ(Parser.FindShortOption("T"), 0);
  EXPECT_EQ(Parser.FindLongOption("HeLP"), 0);
  EXPECT_EQ(Parser.FindShortOption("\xc4"), -1); // a Latin-1 letter is not folded
}

// The result is the index in the order of adding, and the short and the full name lead to the same
// entry.
TEST_F(RegistryTest, FindCommandMatchesEitherNameAndHonoursIgnoreCase) {
  Parser.AddCommand({"build", "b", "", 0});
  Parser.AddCommand({"clean", "c", "", 0});
  EXPECT_EQ(Parser.FindCommand("c"), 1);
  EXPECT_EQ(Parser.FindCommand("build"), 0);
  EXPECT_FALSE(Parser.IsCommandRegistered("BUILD"));
  Parser.SetIgnoreCase(true);
  EXPECT_TRUE(Parser.IsCommandRegistered("BUILD"));
}

TEST_F(RegistryTest, GetOptionExtraInfoCopiesOrEmpties) {
  Parser.AddOptionExtraInfo({"x", 4, "one\r\ntwo"});
  // Filled with old values on purpose: a failed lookup has to clear all three fields, so that a
  // caller who reuses the variable never sees the info of another option.
  TClpOptionExtraInfo info{"stale", 9, "stale"};
  EXPECT_FALSE(Parser.GetOptionExtraInfo("X", info)); // exact match, whatever IgnoreCase says
  EXPECT_EQ(info.OptionName, "");
  EXPECT_EQ(info.Indent, 0);
  EXPECT_EQ(info.Info, "");
  ASSERT_TRUE(Parser.GetOptionExtraInfo("x", info));
  EXPECT_EQ(info.Indent, 4);
  EXPECT_EQ(info.Info, "one\r\ntwo");
}

// An option with both names counts on both sides: "a" and "?" make two short ones, "alpha" and
// "only-long" two long ones, although only three options are registered.
TEST_F(RegistryTest, OptionCountsIncludeHiddenOptions) {
  Both("a", "alpha");
  Parser.RegisterShortOption("?", vtNone, false, true, "", "", "");
  Long("only-long");
  EXPECT_EQ(Parser.ShortOptionCount(), 2);
  EXPECT_EQ(Parser.LongOptionCount(), 2);
}

// The command line holds "-h", but the queries do not start parsing by themselves; until Parse is
// called they answer as if nothing had been typed.
TEST(RegistryQueries, NothingExistsBeforeParse) {
  TFakeCommandLineSource source = WordsSource({"-h"});
  TZnCmdLineParser parser(source);
  parser.RegisterOption("h", "help", vtNone, false, false, "", "", "");
  EXPECT_FALSE(parser.IsOptionExists("h"));
  EXPECT_FALSE(parser.IsLongOptionExists("help"));
  EXPECT_EQ(parser.ErrorCount(), 0);
  EXPECT_EQ(parser.ParsedParamCount(), 0);
  EXPECT_EQ(parser.UnknownParamCount(), 0);
  EXPECT_EQ(parser.ErrorsStr(), "");
}

// Presence belongs to the option, not to the spelling: "--help" makes the query for "h" true. The
// two options named "v" remain apart, so "-v" marks only the one with the short name.
TEST(RegistryQueries, PresenceQueriesLookUpByEitherName) {
  TFakeCommandLineSource source = WordsSource({"-v", "--help"});
  TZnCmdLineParser parser(source);
  parser.RegisterOption("h", "help", vtNone, false, false, "", "", "");
  parser.RegisterOption("v", "", vtNone, false, false, "", "", "");
  parser.RegisterOption("", "v", vtNone, false, false, "", "", ""); // another option, not given
  parser.Parse();
  EXPECT_TRUE(parser.IsShortOptionExists("h")); // given in its long form
  EXPECT_TRUE(parser.IsLongOptionExists("help"));
  EXPECT_TRUE(parser.IsShortOptionExists("v"));
  EXPECT_FALSE(parser.IsLongOptionExists("v"));
  EXPECT_TRUE(parser.IsOptionExists("v")); // the short one occurred
  EXPECT_FALSE(parser.IsOptionExists("x"));
}

// With one parameter, index 0 is the only valid one. Both ends are tested: 1 lies just past the
// list, and -1, the value that lookups return for "not found", must throw as well.
TEST(RegistryQueries, IndexGettersRefuseAnIndexOutsideTheList) {
  TFakeCommandLineSource source = WordsSource({"a"});
  TZnCmdLineParser parser(source);
  parser.SetAcceptAllNonOptions(true);
  parser.Parse();
  EXPECT_EQ(parser.GetUnknownParam(0).Param, "a");
  EXPECT_THROW(parser.GetUnknownParam(1), std::out_of_range);
  EXPECT_THROW(parser.GetParsedParam(-1), std::out_of_range);
}

} // namespace
} // namespace Orx::CmdLineParser
