// The banner and version texts: placeholder replacement, the full-name template, the date text
// and the file name of an executable path. None of these writes output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consoleapp/console_app.h"

namespace Orx::ConsoleApp {
namespace {

// An application whose every field has a distinct value, so that each placeholder shows where it
// went. The version template leaves out the platform names, which belong to the platform tests.
class TPlaceholderTest : public ::testing::Test {
protected:
  TPlaceholderTest() {
    App.AppName = "Tool";
    App.Version = {3, 14, 15, 92};
    App.Bits = 32;
    App.AppDate = {2021, 3, 5, 23, 59, 58};
    App.Description = "Desc";
    App.Author = "Ann";
    App.HomePage = "https://home.example";
    App.HelpPage = "https://help.example";
    App.SetAppFullNameFormat("%AppName% %MajorVersion%.%MinorVersion%");
  }

  TZnConsoleApp App{"TPlaceholderApp"};
};

struct TExpandCase {
  std::string Template;
  std::string Expected;
};

TEST_F(TPlaceholderTest, EveryPlaceholderIsReplacedWhereverItStands) {
  const std::vector<TExpandCase> cases = {
      {"", ""},
      {"no placeholders here", "no placeholders here"},
      {"%AppName%", "Tool"},
      {"v%MajorVersion%.%MinorVersion%", "v3.14"},
      {"%Bits%-bit", "32-bit"},
      {"(%AppDate%)", "(2021.03.05)"},
      {"a%ENDL%b", "a\r\nb"},
      {"%Description%|%Author%|%HomePage%|%HelpPage%",
       "Desc|Ann|https://home.example|https://help.example"},
      // Letter case is ignored in matching.
      {"%appname% %APPNAME% %aPpNaMe% %endl%", "Tool Tool Tool \r\n"},
      // Every occurrence, also back to back.
      {"%AppName%%AppName% and %AppName%", "ToolTool and Tool"},
      // Words the table does not list, and stray or unclosed percent signs, stay.
      {"%Foo% %ExeName% %AppName", "%Foo% %ExeName% %AppName"},
      {"%%AppName%% 100%", "%Tool% 100%"},
      // The full name is left for BannerStr.
      {"%AppFullName% %appfullname%", "%AppFullName% %appfullname%"},
  };
  for (const TExpandCase& c : cases) {
    SCOPED_TRACE("template \"" + c.Template + "\"");
    EXPECT_EQ(App.ExpandPlaceholders(c.Template), c.Expected);
  }
}

TEST_F(TPlaceholderTest, NumbersArePlainDecimal) {
  App.Version = {0, 7, 0, 0};
  App.Bits = 64;
  EXPECT_EQ(App.ExpandPlaceholders("%MajorVersion%.%MinorVersion% %Bits%"), "0.7 64");
  App.Version = {65535, 10, 0, 0};
  EXPECT_EQ(App.ExpandPlaceholders("%MajorVersion%.%MinorVersion%"), "65535.10");
}

struct TOrderCase {
  const char* What;
  std::string TZnConsoleApp::*Field;
  std::string Value;
  std::string Template;
  std::string Expected;
};

// A value inserted by a step is searched by the later steps only, never by its own or earlier.
TEST_F(TPlaceholderTest, AnInsertedValueIsSearchedOnlyByTheLaterSteps) {
  const std::vector<TOrderCase> cases = {
      {"description naming the author", &TZnConsoleApp::Description, "by %Author%",
       "%Description%", "by Ann"},
      {"description naming the application", &TZnConsoleApp::Description, "%AppName% tool",
       "%Description%", "%AppName% tool"},
      {"application name naming the version", &TZnConsoleApp::AppName, "T%MajorVersion%",
       "%AppName%", "T3"},
      {"home page naming a line break", &TZnConsoleApp::HomePage, "a%ENDL%b", "%HomePage%",
       "a%ENDL%b"},
      {"help page naming itself", &TZnConsoleApp::HelpPage, "%HelpPage%", "%HelpPage%!",
       "%HelpPage%!"},
      {"empty author", &TZnConsoleApp::Author, "", "[%Author%]", "[]"},
  };
  for (const TOrderCase& c : cases) {
    SCOPED_TRACE(c.What);
    TZnConsoleApp app("TOrderApp");
    app.Version = App.Version;
    app.Author = "Ann";
    app.*c.Field = c.Value;
    EXPECT_EQ(app.ExpandPlaceholders(c.Template), c.Expected);
  }
}

TEST_F(TPlaceholderTest, ExpandingChangesNoField) {
  App.BannerFormat = "%AppFullName% %AppName%";
  App.SetAppFullNameFormat("%AppFullName%%AppName%");
  const TZnConsoleApp& constApp = App;
  EXPECT_EQ(constApp.ExpandPlaceholders(App.BannerFormat), "%AppFullName% Tool");
  EXPECT_EQ(App.BannerFormat, "%AppFullName% %AppName%");
  EXPECT_EQ(App.AppFullNameFormat(), "%AppFullName%%AppName%");
}

TEST_F(TPlaceholderTest, TheFullNameFormatLosesItsOwnPlaceholderForGood) {
  App.SetAppFullNameFormat("%AppFullName%%AppName% v%MajorVersion%%appFULLname%");
  EXPECT_EQ(App.AppFullNameStr(), "Tool v3");
  EXPECT_EQ(App.AppFullNameFormat(), "%AppName% v%MajorVersion%") << "the field stays cleaned";
  EXPECT_EQ(App.AppFullNameStr(), "Tool v3");
  // The template is expanded anew on each call: later field changes show.
  App.AppName = "Other";
  EXPECT_EQ(App.AppFullNameStr(), "Other v3");
}

TEST_F(TPlaceholderTest, TheBannerExpandsTheFullNameLast) {
  EXPECT_EQ(App.BannerStr(), "Tool 3.14\r\nDesc\r\nAnn, https://home.example");

  App.BannerFormat = "[%appfullname%] %AppFullName%%ENDL%%AppName%";
  EXPECT_EQ(App.BannerStr(), "[Tool 3.14] Tool 3.14\r\nTool");

  // A field value that brings the placeholder in is expanded too, since this step comes last.
  App.BannerFormat = "%Description%";
  App.Description = "see %AppFullName%";
  EXPECT_EQ(App.BannerStr(), "see Tool 3.14");

  // Building the banner cleans the full-name template as AppFullNameStr does.
  App.SetAppFullNameFormat("%AppName%%AppFullName%");
  App.BannerFormat = "%AppFullName%";
  EXPECT_EQ(App.BannerStr(), "Tool");
  EXPECT_EQ(App.AppFullNameFormat(), "%AppName%");
}

TEST_F(TPlaceholderTest, TheDefaultBannerWithoutAuthorAndHomePageEndsInACommaAndBlank) {
  App.Author.clear();
  App.HomePage.clear();
  EXPECT_EQ(App.BannerStr(), "Tool 3.14\r\nDesc\r\n, ");
  App.Description.clear();
  EXPECT_EQ(App.BannerStr(), "Tool 3.14\r\n\r\n, ");
}

struct TDateCase {
  TDateTime Date;
  std::string Expected;
};

TEST_F(TPlaceholderTest, TheDateIsPaddedToTwoDigitsAndNeverCut) {
  const std::vector<TDateCase> cases = {
      {{2021, 3, 5, 0, 0, 0}, "2021.03.05"},
      {{2020, 10, 13, 12, 30, 0}, "2020.10.13"},
      {{2024, 1, 9, 0, 0, 0}, "2024.01.09"},
      {{1999, 12, 31, 23, 59, 59}, "1999.12.31"},
      {{12345, 6, 7, 0, 0, 0}, "12345.06.07"},
      {{7, 1, 1, 0, 0, 0}, "07.01.01"},
  };
  for (const TDateCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    App.AppDate = c.Date;
    EXPECT_EQ(App.AppDateStr(), c.Expected);
    EXPECT_EQ(App.ExpandPlaceholders("%AppDate%"), c.Expected);
  }
}

struct TPathCase {
  std::string Path;
  std::string Name;
  std::string Trimmed;
};

TEST(FileNameOfPath, KeepsThePartAfterTheLastSeparatorAndTrimsTheLastExtension) {
  const std::vector<TPathCase> cases = {
      {"C:\\Tools\\tool.exe", "tool.exe", "tool"},
      {"C:\\Tools\\my.tool.exe", "my.tool.exe", "my.tool"},
      {"/usr/bin/gmk", "gmk", "gmk"},
      {"C:gmk.exe", "gmk.exe", "gmk"},
      {"gmk", "gmk", "gmk"},
      {"gmk.exe", "gmk.exe", "gmk"},
      // A dot in a folder name is no extension of the file.
      {"C:\\my.tools\\gmk", "gmk", "gmk"},
      {"/opt/v1.2/bin/gmk", "gmk", "gmk"},
      // The last of the three separators counts, whichever it is.
      {"a/b\\c:d.txt", "d.txt", "d"},
      {"C:\\Tools/sub\\gmk.exe", "gmk.exe", "gmk"},
      // Everything from the last "." on goes, even when nothing is left.
      {"/home/u/.profile", ".profile", ""},
      {"name.", "name.", "name"},
      {"C:\\Tools\\", "", ""},
      {"", "", ""},
  };
  for (const TPathCase& c : cases) {
    SCOPED_TRACE("path \"" + c.Path + "\"");
    EXPECT_EQ(FileNameOfPath(c.Path, false), c.Name);
    EXPECT_EQ(FileNameOfPath(c.Path, true), c.Trimmed);
  }
}

} // namespace
} // namespace Orx::ConsoleApp
