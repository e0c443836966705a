// What the application framework takes from a Windows process.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "consoleapp/console_app.h"
#include "consoleapp/process.h"

namespace Orx::ConsoleApp {
namespace {

TEST(Win32Process, TheExecutableIsNamedByItsModuleFileName) {
  const std::string path = ExecutablePath();
  // A full path ("Z:\..." under wine) that ends in the test program's name.
  EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
  const std::string name = "windows_tests.exe";
  ASSERT_GE(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name) << path;

  TZnConsoleApp app;
  app.RestoreCodePage = false;
  EXPECT_EQ(app.ExeName(), "windows_tests.exe");
  app.SetTrimExeExtension(true);
  EXPECT_EQ(app.ExeName(), "windows_tests");
  EXPECT_EQ(app.TryHelp, "Try \"windows_tests.exe --help\" for more information.");
}

TEST(Win32Process, ArgumentsAreCountedAsTheRuntimeCountedThem) {
  EXPECT_EQ(ProcessArgumentCount(), __argc - 1);
  TZnConsoleApp app;
  app.RestoreCodePage = false;
  EXPECT_EQ(app.ArgumentCount(), __argc - 1);
}

TEST(Win32Process, ThePlatformIsWindows) {
  TZnConsoleApp app;
  app.RestoreCodePage = false;
  EXPECT_EQ(app.ExpandPlaceholders("[%OSShort% %Bits%-bit] %OS%"), "[Win 64-bit] Windows");
}

} // namespace
} // namespace Orx::ConsoleApp
