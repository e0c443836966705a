// The application object's life: its defaults, Terminate and the exit procedure, and the
// destructor that puts the console's output code page back.

#include "consoleapp/console_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/fakes/console_fixture.h"

namespace Orx::ConsoleApp {
namespace {

using Testing::TConsoleTest;

TEST(ConsoleAppDefaults, ConstructionGivesTheDocumentedValues) {
  TZnConsoleApp app("TSomeApp");
  EXPECT_EQ(app.AppName, "TSomeApp");
  EXPECT_EQ(app.BannerFormat, "%AppFullName%%ENDL%%Description%%ENDL%%Author%, %HomePage%");
  EXPECT_EQ(app.AppFullNameFormat(),
            "%AppName% %MajorVersion%.%MinorVersion% [%OSShort% %Bits%-bit] (%AppDate%)");
  EXPECT_EQ(app.ErrorColors.FgColor, 15);
  EXPECT_EQ(app.ErrorColors.BgColor, 4);
  EXPECT_EQ(app.SecondColors.BgColor, 5);
  EXPECT_EQ(app.ThirdColors.BgColor, 2);
  EXPECT_EQ(app.Version.MajorVersion, 0);
  EXPECT_EQ(app.Version.MinorVersion, 0);
  EXPECT_FALSE(app.Terminated);
  EXPECT_FALSE(app.TrimExeExtension());
  EXPECT_TRUE(app.RestoreCodePage);
  EXPECT_TRUE(app.UseColors);
  EXPECT_TRUE(app.ExitProcedure == nullptr);
  EXPECT_TRUE(app.CmdLineParser != nullptr);
  EXPECT_TRUE(app.Logger != nullptr);
  // The loop walks the addresses of the string members, so each field is compared in place inside
  // the object.
  for (const std::string* text : {&app.Author, &app.Description, &app.Examples, &app.HelpNotes,
                                  &app.HelpPage, &app.HomePage, &app.LicenseText,
                                  &app.LicenseName, &app.Usage, &app.ExtraInfo})
    EXPECT_EQ(*text, "");
}

// What the exit procedure saw: a plain function cannot capture, so it reports here.
int ExitProcedureCalls = 0;
// Not owned. The fixture points it at its own App and clears it again; while it is null the
// procedure records false.
const TZnConsoleApp* ObservedApp = nullptr;
bool TerminatedWhenCalled = false;

// Returns normally, so control goes back to Terminate and the test can go on to check the state
// afterwards.
void CountingExitProcedure() {
  ++ExitProcedureCalls;
  TerminatedWhenCalled = ObservedApp != nullptr && ObservedApp->Terminated;
}

// The counters above are globals that outlive a single test, so the constructor resets them for
// each one. App is a member and is therefore built before the constructor body runs, which makes
// taking its address there valid.
class TTerminateTest : public TConsoleTest {
protected:
  TTerminateTest() {
    StartFakeConsole();
    ExitProcedureCalls = 0;
    TerminatedWhenCalled = false;
    ObservedApp = &App;
  }
  // This body runs before the member App is destroyed, so the global pointer is never left
  // pointing at a dead object.
  ~TTerminateTest() override { ObservedApp = nullptr; }

  TZnConsoleApp App{"TTerminateApp"};
};

TEST_F(TTerminateTest, WithoutAnExitProcedureOnlyTheFlagIsSet) {
  App.Terminate();
  EXPECT_TRUE(App.Terminated);
  // A second call on an application already terminated must leave the flag set.
  App.Terminate();
  EXPECT_TRUE(App.Terminated);
  EXPECT_EQ(ExitProcedureCalls, 0);
  EXPECT_EQ(Output(), "");
}

TEST_F(TTerminateTest, TheExitProcedureRunsAfterTheFlagIsSetAndReturns) {
  App.ExitProcedure = CountingExitProcedure;
  App.Terminate();
  EXPECT_EQ(ExitProcedureCalls, 1);
  EXPECT_TRUE(TerminatedWhenCalled) << "the procedure must see the run as terminated";
  App.Terminate();
  EXPECT_EQ(ExitProcedureCalls, 2) << "every call of Terminate runs it";
  EXPECT_TRUE(App.Terminated);
  EXPECT_EQ(App.ExitProcedure, &CountingExitProcedure) << "the object never changes it";
}

// Terminated is checked on both sides of Terminate: Run and Done must not set it beforehand, and
// Done must not reset it afterwards.
TEST_F(TTerminateTest, RunAndDoneChangeNothingHoweverOftenCalled) {
  App.Run();
  App.Done();
  App.Done();
  EXPECT_FALSE(App.Terminated);
  App.Terminate();
  App.Done();
  EXPECT_TRUE(App.Terminated) << "nothing clears the flag";
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Fake.CountCalls("SetTextAttribute"), 0);
}

struct TCodePageCase {
  const char* What;
  bool RestoreCodePage;
  bool SetSucceeds;
  // The page in force when the destructor runs. If it equals the saved 437, no set call is
  // expected even with restoring switched on.
  std::uint32_t PageAtDestruction;
  int SetCalls;
  std::uint32_t PageAfter;
};

// The fake starts on code page 437, which the console module saves at start-up.
class TCodePageTest : public TConsoleTest {};

TEST_F(TCodePageTest, TheDestructorPutsTheOutputCodePageBackWhenAsked) {
  const std::vector<TCodePageCase> cases = {
      {"changed page, restore on", true, true, 65001, 1, 437},
      {"changed page, restore off", false, true, 65001, 0, 65001},
      {"unchanged page", true, true, 437, 0, 437},
      {"failed restore is ignored", true, false, 65001, 1, 65001},
  };
  for (const TCodePageCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Must come before StartFakeConsole, which is when the page is saved: the preceding row can
    // leave 65001 behind, and that would then be taken as the start-up page.
    Fake.CodePage = 437;
    Fake.SetCodePageSucceeds = c.SetSucceeds;
    StartFakeConsole();
    // Held by pointer so that reset() below runs the destructor at a chosen point, with the fake
    // still there to be inspected.
    auto app = std::make_unique<TZnConsoleApp>("TCodePageApp");
    app->RestoreCodePage = c.RestoreCodePage;
    // Written straight into the fake, after construction, to stand for a page changed during the
    // run. Clearing the call list next means only the destructor's own calls are counted.
    Fake.CodePage = c.PageAtDestruction;
    Fake.Calls.clear();
    EXPECT_NO_THROW(app.reset());
    EXPECT_EQ(Fake.CountCalls("SetOutputCodePage"), c.SetCalls);
    if (c.SetCalls > 0) {
      EXPECT_EQ(Fake.CountCalls("SetOutputCodePage(437)"), 1) << "the page saved at start-up";
    }
    // Tells an attempt from a success: in the last row one call is made and refused, so the page
    // stays 65001, while in the first row the same call brings back 437.
    EXPECT_EQ(Fake.CodePage, c.PageAfter);
    EXPECT_EQ(Output(), "");
  }
}

} // namespace
} // namespace Orx::ConsoleApp
