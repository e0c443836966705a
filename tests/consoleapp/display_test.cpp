// The display operations on a fake console that starts in light grey on black (0x07): each
// "{XX}" in an expected output is an attribute word handed to the console at that point.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_state.h"
#include "consoleapp/console_app.h"
#include "tests/fakes/console_fixture.h"

namespace Orx::ConsoleApp {
namespace {

using Console::NoColor;
using Testing::TConsoleTest;

class TDisplayTest : public TConsoleTest {
protected:
  TDisplayTest() { StartFakeConsole(); }

  TZnConsoleApp App{"TDisplayApp"};
};

struct TTextCase {
  std::string Text;
  std::string Output;
};

TEST_F(TDisplayTest, DisplayTextWritesEveryLineWithItsOwnLineEnd) {
  const std::vector<TTextCase> cases = {
      {"", ""},
      {"one line", "one line\r\n"},
      {"a\r\nb", "a\r\nb\r\n"},
      // A leading break gives an empty first line; a trailing one no empty last line.
      {"\r\nUsage", "\r\nUsage\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},
      {"\r\n", "\r\n"},
      // Only CR LF breaks a line; a lone LF or CR is part of the line.
      {"a\nb\rc", "a\nb\rc\r\n"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE("text \"" + c.Text + "\"");
    App.DisplayText(c.Text);
    EXPECT_EQ(Output(), c.Output);
    EXPECT_EQ(Fake.CountCalls("SetTextAttribute"), 0) << "plain text changes no colour";
    ClearOutput();
  }
}

TEST_F(TDisplayTest, DisplayTextRendersMarkupOneLineAtATime) {
  const std::vector<TTextCase> cases = {
      {"<color=yellow>Usage</color>: gmk", "{0E}Usage{07}: gmk{07}\r\n"},
      {"plain\r\n<color=red>x</color>\r\nplain", "plain\r\n{0C}x{07}{07}\r\nplain\r\n"},
      // A stretch opened on one line and closed on the next is not carried across: the first
      // line loses its unclosed tag, the second keeps its closing tag as text.
      {"<color=red>a\r\nb</color>", "a{07}\r\nb</color>\r\n"},
      // A closing tag on a line without an opening tag is plain text.
      {"x </color> y", "x </color> y\r\n"},
      {"<COLOR=red>x</COLOR>", "<COLOR=red>x</COLOR>\r\n"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE("text \"" + c.Text + "\"");
    App.DisplayText(c.Text);
    EXPECT_EQ(Output(), c.Output);
    EXPECT_EQ(Console::ConsoleState().CurrentTextAttr, 0x07);
    ClearOutput();
  }
}

TEST_F(TDisplayTest, WithoutColoursTextsAreWrittenAsTheyStandWithOneLineEnd) {
  App.UseColors = false;
  const std::vector<TTextCase> cases = {
      {"<color=red>a</color>\r\nb", "<color=red>a</color>\r\nb\r\n"},
      {"a\r\n", "a\r\n\r\n"},
      {"", "\r\n"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE("text \"" + c.Text + "\"");
    App.DisplayText(c.Text);
    EXPECT_EQ(Output(), c.Output);
    ClearOutput();
    App.DisplayError(c.Text);
    EXPECT_EQ(Output(), c.Output);
    EXPECT_EQ(Fake.CountCalls("SetTextAttribute"), 0);
    ClearOutput();
  }
}

struct TColorsCase {
  std::string Text;
  Console::TConsoleColors Colors;
  std::string Output;
};

TEST_F(TDisplayTest, EveryLineIsColouredAndResetBeforeItsLineEnd) {
  const std::vector<TColorsCase> cases = {
      {"oops", {15, 4}, "{0F}{4F}oops{07}\r\n"},
      {"first\r\nsecond", {15, 4}, "{0F}{4F}first{07}\r\n{0F}{4F}second{07}\r\n"},
      {"\r\nafter", {14, NoColor}, "{0E}{07}\r\n{0E}after{07}\r\n"},
      {"oops\r\n", {NoColor, 1}, "{17}oops{07}\r\n"},
      {"oops", {NoColor, NoColor}, "oops{07}\r\n"},
      // Markup is not interpreted here: it is written in the message colours.
      {"<color=red>x</color>", {15, 4}, "{0F}{4F}<color=red>x</color>{07}\r\n"},
      {"", {15, 4}, ""},
  };
  for (const TColorsCase& c : cases) {
    SCOPED_TRACE("text \"" + c.Text + "\"");
    App.DisplayTextInColors(c.Text, c.Colors);
    EXPECT_EQ(Output(), c.Output);
    ClearOutput();
  }
}

TEST_F(TDisplayTest, DisplayErrorUsesTheErrorColours) {
  App.DisplayError("Bad value\r\nTry again");
  EXPECT_EQ(Output(), "{0F}{4F}Bad value{07}\r\n{0F}{4F}Try again{07}\r\n");
  ClearOutput();

  App.DisplayError("");
  EXPECT_EQ(Output(), "");
  EXPECT_TRUE(Fake.Calls.empty());

  App.ErrorColors = {14, 1};
  App.DisplayError("x");
  EXPECT_EQ(Output(), "{0E}{1E}x{07}\r\n");
}

TEST_F(TDisplayTest, AnErrorWithoutABackgroundKeepsTheCurrentOne) {
  Console::SetBgColor(1);
  ClearOutput();
  App.ErrorColors = {15, NoColor};
  App.DisplayError("a\r\nb");
  // White on the blue in force; the second line starts from the start-up colours after the
  // reset of the first.
  EXPECT_EQ(Output(), "{1F}a{07}\r\n{0F}b{07}\r\n");
  EXPECT_EQ(Fake.CountCalls("SetTextAttribute"), 4) << "no background was handed over";
}

class TSectionsTest : public TDisplayTest {
protected:
  TSectionsTest() {
    // Each section names a placeholder: only the banner is expanded.
    App.AppName = "Tool";
    App.BannerFormat = "Banner %AppName%";
    App.Usage = "Usage %AppName%";
    App.ExtraInfo = "Extra %AppFullName%";
    App.HelpNotes = "Notes %ENDL%";
    App.Examples = "Examples\r\n  gmk";
    App.TryHelp = "Try %HelpPage%";
    App.LicenseText = "License %Author%\r\nline 2";
  }
};

TEST_F(TSectionsTest, AllSectionsComeInTheirFixedOrder) {
  App.DisplaySections(true, true, true, true, true, true);
  EXPECT_EQ(Output(), "Banner Tool\r\nUsage %AppName%\r\nExtra %AppFullName%\r\nNotes %ENDL%\r\n"
                      "Examples\r\n  gmk\r\nTry %HelpPage%\r\n");
  ClearOutput();
  App.DisplaySections(false, false, false, false, false, false);
  EXPECT_EQ(Output(), "");
}

struct TSectionCase {
  const char* What;
  void (TZnConsoleApp::*Display)();
  std::string Output;
};

TEST_F(TSectionsTest, EachSingleSectionWritesOnlyItsOwnText) {
  const std::vector<TSectionCase> cases = {
      {"banner", &TZnConsoleApp::DisplayBanner, "Banner Tool\r\n"},
      {"usage", &TZnConsoleApp::DisplayUsage, "Usage %AppName%\r\n"},
      {"extra info", &TZnConsoleApp::DisplayExtraInfo, "Extra %AppFullName%\r\n"},
      {"help notes", &TZnConsoleApp::DisplayHelpNotes, "Notes %ENDL%\r\n"},
      {"examples", &TZnConsoleApp::DisplayExamples, "Examples\r\n  gmk\r\n"},
      {"try help", &TZnConsoleApp::DisplayTryHelp, "Try %HelpPage%\r\n"},
      {"license", &TZnConsoleApp::DisplayLicense, "License %Author%\r\nline 2\r\n"},
  };
  for (const TSectionCase& c : cases) {
    SCOPED_TRACE(c.What);
    (App.*c.Display)();
    EXPECT_EQ(Output(), c.Output);
    ClearOutput();
  }
}

TEST_F(TDisplayTest, TheDefaultBannerIsWrittenAsThreeLines) {
  App.AppName = "Tool";
  App.Version = {1, 0, 0, 0};
  App.SetAppFullNameFormat("%AppName% %MajorVersion%.%MinorVersion%");
  App.Description = "Shows <color=yellow>colours</color>";
  App.Author = "Ann";
  App.HomePage = "https://home.example";
  App.DisplayBanner();
  EXPECT_EQ(Output(), "Tool 1.0\r\nShows {0E}colours{07}{07}\r\nAnn, https://home.example\r\n");
}

TEST_F(TDisplayTest, AnEmptySectionWritesNothing) {
  App.DisplayUsage();
  App.DisplayExamples();
  App.DisplayLicense();
  EXPECT_EQ(Output(), "");
}

} // namespace
} // namespace Orx::ConsoleApp
