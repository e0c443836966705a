// What the application object takes from the Linux process and platform: the executable's name,
// the argument count, the platform names in the version text, and the helper that opens an
// address. The helper is replaced by a stand-in script found first on PATH.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cmdline/command_line_source.h"
#include "consoleapp/console_app.h"

namespace Orx::ConsoleApp {
namespace {

namespace fs = std::filesystem;

const std::string PointerBits = std::to_string(sizeof(void*) * 8);

TEST(ConsoleAppProcess, ExeNameIsTheRunningBinarysFileName) {
  TZnConsoleApp app("TExeApp");
  EXPECT_EQ(app.ExeName(), "consoleapp_tests");
  app.SetTrimExeExtension(true);
  EXPECT_TRUE(app.TrimExeExtension());
  EXPECT_EQ(app.ExeName(), "consoleapp_tests");
  app.SetTrimExeExtension(false);
  EXPECT_EQ(app.ExeName(), "consoleapp_tests");
}

TEST(ConsoleAppProcess, TheDefaultHintIsBuiltOnceFromTheUntrimmedName) {
  TZnConsoleApp app("THintApp");
  const std::string hint = "Try \"consoleapp_tests --help\" for more information.";
  EXPECT_EQ(app.TryHelp, hint);
  app.SetTrimExeExtension(true);
  EXPECT_EQ(app.TryHelp, hint) << "the field is not rebuilt by the setter";
}

// Installs an argument vector in the process source for one test and puts the old one back.
class TArgumentCountTest : public ::testing::Test {
protected:
  TArgumentCountTest() : Saved(CmdLineParser::ProcessCommandLineSource().ArgumentVector()) {}
  ~TArgumentCountTest() override { Install(Saved); }

  static void Install(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    CmdLineParser::SetProcessArguments(static_cast<int>(arguments.size()), argv.data());
  }

  std::vector<std::string> Saved;
};

struct TArgumentCase {
  std::vector<std::string> Argv;
  std::int32_t Count;
};

TEST_F(TArgumentCountTest, TheProgramNameIsNotCounted) {
  const std::vector<TArgumentCase> cases = {
      {{}, 0},
      {{"/usr/bin/gmk"}, 0},
      {{"/usr/bin/gmk", "-t"}, 1},
      {{"/usr/bin/gmk", "-t", "", "a b"}, 3},
  };
  for (const TArgumentCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Argv.size()) + " items");
    Install(c.Argv);
    TZnConsoleApp app("TArgsApp");
    EXPECT_EQ(app.ArgumentCount(), c.Count);
  }
}

// Today's date as the version text shows it.
std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

TEST(ConsoleAppProcess, RightAfterConstructionTheFullNameShowsClassPlatformAndToday) {
  // Read the date on both sides, so that a run across midnight still passes.
  const std::string before = TodayText();
  TZnConsoleApp app("TFreshApp");
  const std::string after = TodayText();

  const std::string prefix = std::string("TFreshApp 0.0 [Linux ") + PointerBits + "-bit] (";
  const std::string fullName = app.AppFullNameStr();
  EXPECT_TRUE(fullName == prefix + before + ")" || fullName == prefix + after + ")") << fullName;
  EXPECT_EQ(app.BannerStr(), fullName + "\r\n\r\n, ");
}

TEST(ConsoleAppProcess, PlatformPlaceholdersNameTheBuildPlatform) {
  TZnConsoleApp app("TPlatformApp");
  EXPECT_EQ(app.ExpandPlaceholders("%OSShort%/%OS%/%osshort%/%os%"), "Linux/Linux/Linux/Linux");
  EXPECT_EQ(app.ExpandPlaceholders("%Bits%"), PointerBits);
}

// A temporary folder with a stand-in "xdg-open" first on PATH. The stand-in waits until the test
// has created "go" (so a GoToUrl that waited for its helper would show up as "go=missing"),
// then writes where its standard streams lead, whether it leads a session of its own (so that our
// terminal's hang-up cannot reach it) and every argument it received to "args".
class TOpenUrlTest : public ::testing::Test {
protected:
  TOpenUrlTest() {
    std::string pattern = (fs::temp_directory_path() / "gmk-consoleapp-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    Dir = pattern;
    const char* path = std::getenv("PATH");
    HadPath = path != nullptr;
    SavedPath = HadPath ? path : "";
  }

  ~TOpenUrlTest() override {
    if (HadPath)
      ::setenv("PATH", SavedPath.c_str(), 1);
    else
      ::unsetenv("PATH");
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
  }

  void InstallStandIn() {
    const fs::path script = Dir / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                             "dir='"
                          << Dir.string()
                          << "'\n"
                             "in=$(readlink /proc/$$/fd/0)\n"
                             "out=$(readlink /proc/$$/fd/1)\n"
                             "err=$(readlink /proc/$$/fd/2)\n"
                             // Field 6 of /proc/PID/stat, 4 after the name in parentheses.
                             "session_of() {\n"
                             "  read -r stat < /proc/$1/stat\n"
                             "  set -- ${stat##*) }\n"
                             "  echo \"$4\"\n"
                             "}\n"
                             "if [ \"$(session_of $$)\" = $$ ]; then session=own; "
                             "else session=\"$(session_of $$)\"; fi\n"
                             "n=0\n"
                             "while [ ! -e \"$dir/go\" ] && [ $n -lt 200 ]; do\n"
                             "  sleep 0.05; n=$((n + 1))\n"
                             "done\n"
                             "{\n"
                             "  if [ -e \"$dir/go\" ]; then echo go=seen; else echo go=missing; fi\n"
                             "  echo \"in=$in out=$out err=$err\"\n"
                             "  echo \"session=$session\"\n"
                             "  echo \"count=$#\"\n"
                             "  for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                             "} > \"$dir/args.tmp\"\n"
                             "mv \"$dir/args.tmp\" \"$dir/args\"\n";
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    PutFirstOnPath(Dir);
  }

  void PutFirstOnPath(const fs::path& folder) {
    const std::string path = HadPath ? folder.string() + ":" + SavedPath : folder.string();
    ::setenv("PATH", path.c_str(), 1);
  }

  // Lets the stand-in go on, then waits for its report; empty when none came.
  std::string StandInReport() {
    std::ofstream(Dir / "go") << "go\n";
    const fs::path report = Dir / "args";
    for (int i = 0; i < 400 && !fs::exists(report); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream in(report);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static std::string ExpectedReport(const std::vector<std::string>& arguments) {
    std::string report = "go=seen\nin=/dev/null out=/dev/null err=/dev/null\nsession=own\n";
    report += "count=" + std::to_string(arguments.size()) + "\n";
    for (const std::string& argument : arguments)
      report += "[" + argument + "]\n";
    return report;
  }

  std::set<std::string> FolderEntries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Dir))
      names.insert(entry.path().filename().string());
    return names;
  }

  fs::path Dir;
  bool HadPath = false;
  std::string SavedPath;
  TZnConsoleApp App{"TOpenApp"};
};

TEST_F(TOpenUrlTest, TheAddressReachesTheHelperAsOneUntouchedArgument) {
  InstallStandIn();
  // Every shell metacharacter: if a shell stood between, the address would be split, expanded
  // or run, and a "pwned" file would appear in the folder.
  const std::string address = std::string("https://example.org/a b;touch ") + Dir.string() +
                              "/pwned-$$ $(touch " + Dir.string() + "/pwned2) `id` 'q' \"d\" & "
                              "| < > * ~ $HOME\\n\ttab";
  App.GoToUrl(address);
  EXPECT_EQ(StandInReport(), ExpectedReport({address}));
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"args", "go", "xdg-open"}));
}

TEST_F(TOpenUrlTest, TheHomePageIsOpenedWithTheHomePageAddress) {
  InstallStandIn();
  App.HomePage = "https://example.org/home?a=1&b=2#top";
  App.GoToHomePage();
  EXPECT_EQ(StandInReport(), ExpectedReport({"https://example.org/home?a=1&b=2#top"}));
}

TEST_F(TOpenUrlTest, AnEmptyAddressIsHandedOverAsAnEmptyArgument) {
  InstallStandIn();
  App.GoToHomePage();
  EXPECT_EQ(StandInReport(), ExpectedReport({""}));
}

TEST_F(TOpenUrlTest, AMissingHelperIsNotReported) {
  // Only the empty folder on PATH: there is no helper to start.
  ::setenv("PATH", Dir.c_str(), 1);
  EXPECT_NO_THROW(App.GoToUrl("https://example.org/"));
  EXPECT_FALSE(App.Terminated);
}

} // namespace
} // namespace Orx::ConsoleApp
