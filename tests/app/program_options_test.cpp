// The options table: what registering it gives the parser, and how the run asks for its options.

#include "app/program_options.h"
#include "cmdline/cmd_line_parser.h"
#include "tests/cmdline/fake_command_line_source.h"

#include <gtest/gtest.h>
#include <string>

namespace GMK::App {
namespace {

using namespace Orx::CmdLineParser;

// Holds the ProgramOptions table against a parser that RegisterProgramOptions has filled: row by
// row for the settings, then by parsing a one-word command line for every name and asking
// OptionOccurred about all rows. NameTypeOf and WordFor derive the expected name type and the word
// to parse from the row itself, so these tests cover a new row without being edited. Each parse
// has its own source and parser, so no option seen earlier can carry over.
TClpOptionNameType NameTypeOf(const TProgramOption& option) {
  // A row without either name would also come out as ontLong here;
  // NamesAreUniqueAndEveryOptionHasOne is what rules such a row out.
  if (option.ShortName.empty())
    return ontLong;
  return option.LongName.empty() ? ontShort : ontShortAndLong;
}

/// The one word that gives the option on a command line in the form asked for, with a value if
/// it takes one.
std::string WordFor(const TProgramOption& option, bool longForm) {
  std::string word =
      longForm ? "--" + std::string(option.LongName) : "-" + std::string(option.ShortName);
  // The value is attached, as in "-t=x", so that the option remains a single word and needs no
  // following argument.
  if (option.ValueType != vtNone)
    word += "=x";
  return word;
}

TEST(ProgramOptions, EveryRowIsRegisteredInTableOrderWithItsSettings) {
  Testing::TFakeCommandLineSource source = Testing::WordsSource({});
  TZnCmdLineParser parser(source);
  RegisterProgramOptions(parser);
  // Has to be an ASSERT: the loop indexes the parser's options by the size of the table and would
  // read past the end of a shorter list.
  ASSERT_EQ(parser.Options().size(), ProgramOptions.size());
  for (std::size_t i = 0; i < ProgramOptions.size(); ++i) {
    const TProgramOption& row = ProgramOptions[i];
    const TClpOption& option = parser.Options()[i];
    SCOPED_TRACE(option.ShortName + "|" + option.LongName);
    EXPECT_EQ(option.ShortName, row.ShortName);
    EXPECT_EQ(option.LongName, row.LongName);
    EXPECT_EQ(option.NameType, NameTypeOf(row));
    EXPECT_EQ(option.ValueType, row.ValueType);
    EXPECT_EQ(option.Hidden, row.Hidden);
    // The expected value is fixed for all rows rather than taken from the row.
    EXPECT_FALSE(option.Flag);
    EXPECT_EQ(option.Description, row.Description);
    EXPECT_EQ(option.ValueName, row.ValueName);
    EXPECT_EQ(option.Group, row.Group);
  }
}

TEST(ProgramOptions, NamesAreUniqueAndEveryOptionHasOne) {
  for (std::size_t i = 0; i < ProgramOptions.size(); ++i) {
    const TProgramOption& row = ProgramOptions[i];
    EXPECT_FALSE(row.ShortName.empty() && row.LongName.empty()) << i;
    for (std::size_t j = i + 1; j < ProgramOptions.size(); ++j) {
      const TProgramOption& other = ProgramOptions[j];
      // Empty names are let through because several rows may lack a short name; the same holds for
      // long names below.
      EXPECT_TRUE(row.ShortName.empty() || row.ShortName != other.ShortName) << row.ShortName;
      EXPECT_TRUE(row.LongName.empty() || row.LongName != other.LongName) << row.LongName;
    }
  }
}

// Each option given alone, in each of its forms, is the one that occurred and no other is.
TEST(ProgramOptions, OptionOccurredInEitherFormAndNoOtherDid) {
  for (const TProgramOption& given : ProgramOptions) {
    for (const bool longForm : {false, true}) {
      // For a missing name WordFor would build a bare "-" or "--", which gives no option.
      if ((longForm ? given.LongName : given.ShortName).empty())
        continue;
      const std::string word = WordFor(given, longForm);
      SCOPED_TRACE(word);
      Testing::TFakeCommandLineSource source = Testing::WordsSource({word});
      TZnCmdLineParser parser(source);
      RegisterProgramOptions(parser);
      parser.Parse();
      ASSERT_EQ(parser.ErrorsStr(), "");
      // Rows are told apart by address, so both loops must go over the table by reference; a copy
      // in either would make the comparison false even for the given option.
      for (const TProgramOption& asked : ProgramOptions)
        EXPECT_EQ(OptionOccurred(parser, asked), &asked == &given)
            << asked.ShortName << "|" << asked.LongName;
    }
  }
}

TEST(ProgramOptions, IsNameOfEitherNameIgnoringCase) {
  struct TCase {
    const TProgramOption* Option;
    const char* ParsedName;
    bool Expected;
  };
  // An empty parsed name matches no option, not even one that lacks a short or long name itself;
  // otherwise free text, which carries no option name, could pass for LicenseOption. Beginnings of
  // a name such as "glow" do not match either.
  const TCase cases[] = {
      {&GlowmarkOption, "t", true},        {&GlowmarkOption, "T", true},
      {&GlowmarkOption, "glowmark", true}, {&GlowmarkOption, "GlowMark", true},
      {&GlowmarkOption, "", false},        {&GlowmarkOption, "tt", false},
      {&GlowmarkOption, "glow", false},    {&GlowmarkOption, "c", false},
      {&HelpSynonymOption, "?", true},     {&HelpSynonymOption, "", false},
      {&LicenseOption, "", false},         {&LicenseOption, "LICENSE", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Option->LongName) + " / " + c.ParsedName);
    EXPECT_EQ(IsNameOf(*c.Option, c.ParsedName), c.Expected);
  }
}

} // namespace
} // namespace GMK::App
