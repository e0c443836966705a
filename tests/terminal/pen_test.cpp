// The terminal's pen: what each SGR parameter does to it, in both the ';' and the ':' forms,
// and its parameters written out again, which must set the very same pen.

#include "terminal/pen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Orx::Terminal {
namespace {

/// The parameters that set the pen made of sgrs from the defaults, as FormatPen writes them.
std::string PenAfter(const std::vector<std::string>& sgrs) {
  TPen pen;
  for (const std::string& parameters : sgrs)
    ApplySgr(pen, parameters);
  char out[MaxPenParameters];
  return std::string(out, FormatPen(pen, out));
}

TEST(TerminalPen, FollowsEveryKindOfParameter) {
  struct Case {
    const char* Name;
    std::vector<std::string> Sgrs;
    std::string Pen;
  };
  const Case cases[] = {
      {"nothing", {}, "0"},
      {"the sixteen colours", {"31;42", "94", "103"}, "0;94;103"},
      {"the defaults of each side", {"31;42", "39"}, "0;42"},
      {"an empty parameter and the empty SGR are resets", {"1;31", ";4"}, "0;4"},
      {"the empty SGR", {"1;31", ""}, "0"},
      {"256 colours and true colours", {"38;5;196;48;2;1;2;3"}, "0;38;5;196;48;2;1;2;3"},
      {"colon forms are kept as they came, with and without a colour space",
       {"38:5:22", "48:2::10:20:30"},
       "0;38:5:22;48:2::10:20:30"},
      {"true colour with three fields after the 2, which terminals read in two ways",
       {"38:2:1:2:3"},
       "0;38:2:1:2:3"},
      {"a colon form replaces a ';' form of the same colour", {"38;5;1", "38:5:1"}, "0;38:5:1"},
      {"and the other way round", {"58:5:1", "58;5;1"}, "0;58;5;1"},
      {"the longest colon form that is kept as the colour",
       {"31", "38:2:1:00000255:0000128:0000"},
       "0;38:2:1:00000255:0000128:0000"},
      {"a longer one is kept as a code without a meaning, after its side",
       {"31", "38:2:1:0000000255:000000128:000"},
       "0;31;38:2:1:0000000255:000000128:000"},
      {"one too long for that as well is dropped, the side left as it was",
       {"31", "38:2:1:00000000255:000000128:000"},
       "0;31"},
      {"a 256-colour index below 16 stays an index", {"38;5;1"}, "0;38;5;1"},
      {"codes after an extended colour", {"38;5;2;1;41"}, "0;1;38;5;2;41"},
      {"the attributes", {"1;2;3;5;7;8;9;53"}, "0;1;2;3;5;7;8;9;53"},
      {"rapid blink replaces slow blink", {"5", "6"}, "0;6"},
      {"22 ends bold and faint, 23 italic and fraktur", {"1;2;3;20", "22;23"}, "0"},
      {"the offs", {"4;5;7;8;9;53", "24;25;27;28;29;55"}, "0"},
      {"underline styles", {"4:3"}, "0;4:3"},
      {"21 is a double underline", {"21"}, "0;21"},
      {"4:2 is one as well, 4:0 none", {"4:2"}, "0;21"},
      {"4:0 ends the underline", {"4", "4:0"}, "0"},
      {"the underline colour in both forms",
       {"58;5;9", "4"},
       "0;4;58;5;9"},
      {"the colon form of the underline colour is kept", {"58:2::1:2:3"}, "0;58:2::1:2:3"},
      {"59 ends the underline colour", {"58;5;9", "59"}, "0"},
      {"fonts, fraktur and the rest of ECMA-48",
       {"12;20;26;51;53;61;73"},
       "0;20;26;51;53;73;12;61"},
      {"their offs", {"12;20;26;51;53;61;73", "10;23;50;54;55;65;75"}, "0"},
      {"a code without a meaning is kept as it came", {"66;1"}, "0;1;66"},
      {"and so is a sub-parameter without one", {"1:2"}, "0;1:2"},
      {"a reset forgets those too", {"66", "0"}, "0"},
      {"an extended colour of a kind not modelled keeps its values with it",
       {"38;3;1;2;3;1"},
       "0;1;38;3;1;2;3"},
      {"an extended colour out of range is kept, not applied", {"48;5;256"}, "0;48;5;256"},
      {"a side's code without a meaning goes out after the side",
       {"38:2:1:2;31", "38;3;1;2;3"},
       "0;31;38;3;1;2;3"},
      {"setting the side drops it, and only that side's",
       {"38:2:1:2;48;3;1;2;3;66;31:1", "44"},
       "0;44;38:2:1:2;66;31:1"},
      {"59 drops the underline colour's", {"58:2:1", "59"}, "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PenAfter(c.Sgrs), c.Pen) << c.Name;
}

TEST(TerminalPen, KeepsABoundedRoomForUnknownCodesDroppingTheOldest) {
  TPen pen;
  for (int code = 66; code < 73; ++code)
    ApplySgr(pen, std::to_string(code) + "0000");
  char out[MaxPenParameters];
  const std::string shown(out, FormatPen(pen, out));
  EXPECT_LE(pen.UnknownSize, TPen::UnknownCapacity);
  EXPECT_EQ(shown.substr(shown.size() - 7), ";720000") << shown;
  EXPECT_EQ(shown.find("660000"), std::string::npos) << shown;
}

TEST(TerminalPen, DropsAnUnknownCodeWithSemicolonsWhole) {
  TPen pen;
  ApplySgr(pen, "38;3;1;2;3;660000;660000;660000"); // the room, full
  ApplySgr(pen, "670000");
  char out[MaxPenParameters];
  EXPECT_EQ(std::string(out, FormatPen(pen, out)), "0;660000;660000;660000;670000")
      << "no part of 38;3;1;2;3 may be left to read as italic, underline and the rest";
}

TEST(TerminalPen, PensAreEqualWhenTheyLeaveATerminalAlike) {
  struct Case {
    const char* Name;
    std::string One, Other;
    bool Equal;
  };
  const Case cases[] = {
      {"a colon form and the ';' form of its colour", "38:2::1:2:3", "38;2;1;2;3", false},
      {"colon forms with and without the colour space", "38:2::1:2:3", "38:2:1:2:3", false},
      {"the same bytes", "1;38:5:9", "1;38:5:9", true},
      {"the same colour set twice", "38;5;9;38;5;9", "38;5;9", true},
      {"codes of different sides in either order", "38:2:1:2;48:2:1:2", "48:2:1:2;38:2:1:2",
       true},
      {"codes of one side in either order", "38:2:1:2;38;3;1;2;3", "38;3;1;2;3;38:2:1:2", false},
      {"an unknown code and none", "66", "", false},
  };
  for (const Case& c : cases) {
    TPen one, other;
    ApplySgr(one, c.One);
    ApplySgr(other, c.Other);
    EXPECT_EQ(one == other, c.Equal) << c.Name;
  }
}

TEST(TerminalPen, TheLongestPenFitsItsRoom) {
  const std::string longest = "1;2;3;5;7;8;9;20;26;51;53;73;4:3;19;64;"
                              "38:2:1:00000255:0000128:0000;48:2:1:00000255:0000128:0000;"
                              "58:2:1:00000255:0000128:0000;661234567890123456789012345678";
  TPen pen;
  ApplySgr(pen, longest);
  char out[MaxPenParameters];
  const std::size_t length = FormatPen(pen, out);
  EXPECT_LT(length, MaxPenParameters);
  EXPECT_EQ(std::string(out, length), "0;" + longest);
}

/// A random SGR's parameters out of a table of valid ones.
std::string RandomParameters(std::mt19937& random) {
  static const char* const codes[] = {
      "0",  "1",        "2",          "3",           "4",  "4:3",         "5",  "6",
      "7",  "8",        "9",          "21",          "22", "23",          "24", "25",
      "27", "28",       "29",         "53",          "55", "31",          "92", "39",
      "44", "107",      "49",         "38;5;123",    "48;2;1;2;3", "38:2::9:8:7", "58;5;4",
      "59", "58:5:200", "12",         "10",          "20", "26",          "50", "51",
      "52", "54",       "60",         "65",          "73", "74",          "75", "66",
      "38:2:1:2:3", "48:5:7", "38;3;1;2;3", "48:2:1:2", "31:1", "58:2:1",
  };
  std::string parameters;
  const std::size_t count = 1 + random() % 4;
  for (std::size_t i = 0; i < count; ++i)
    parameters += (i > 0 ? ";" : "") + std::string(codes[random() % std::size(codes)]);
  return parameters;
}

TEST(TerminalPen, WrittenOutItSetsTheSamePen) {
  std::mt19937 random(2027);
  for (int round = 0; round < 3000; ++round) {
    TPen pen;
    const std::size_t count = random() % 6;
    for (std::size_t i = 0; i < count; ++i)
      ApplySgr(pen, RandomParameters(random));
    char out[MaxPenParameters];
    const std::size_t length = FormatPen(pen, out);
    ASSERT_LT(length, MaxPenParameters);
    TPen again;
    ApplySgr(again, std::string_view(out, length));
    ASSERT_TRUE(again == pen) << std::string(out, length);
    EXPECT_EQ(pen.IsDefault(), length == 1) << std::string(out, length);
  }
}

TEST(TerminalPen, AColourChangeNamesTheSidesThatDifferAndSetsThem) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    TPen from, to;
    ApplySgr(from, RandomParameters(random));
    to = from;
    TPen other;
    ApplySgr(other, RandomParameters(random));
    to.Fg = other.Fg;
    to.Bg = other.Bg;
    char out[MaxPenParameters];
    const std::size_t length = FormatSideChanges(from, to, out);
    EXPECT_EQ(length == 0, from == to);
    TPen changed = from;
    ApplySgr(changed, std::string_view(out, length));
    if (length > 0) {
      ASSERT_TRUE(changed == to) << std::string(out, length);
    }
  }
}

TEST(TerminalPen, TheProgramsColoursAreThePaletteEntriesOfTheirCodes) {
  TPen text;
  ApplySgr(text, "1;38;5;22;48;5;9");
  const TPen shown = WithColors(text, {15, 5}); // White on DarkMagenta: 97 and 45
  char out[MaxPenParameters];
  EXPECT_EQ(std::string(out, FormatPen(shown, out)), "0;1;97;45");
  const TPen oneSide = WithColors(text, {9, TTerminalColors::TerminalDefault});
  EXPECT_EQ(std::string(out, FormatPen(oneSide, out)), "0;1;91;48;5;9");
}

} // namespace
} // namespace Orx::Terminal
