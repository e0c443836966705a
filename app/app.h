#pragma once
// Module GMK.App: the Glowmark application. Its run registers the options, parses the command
// line, answers the informational options, gathers the input text and has the highlight engine
// write it with the highlight rules that -t, -c, -s and -l describe.

#include <cstdint>
#include <string>
#include <vector>

#include "consoleapp/console_app.h"

namespace Orx::Console::ColorParser {
class TConColorParser;
}

namespace GMK::App {

inline constexpr std::int32_t ExitCodeOK = 0;
inline constexpr std::int32_t ExitCodeOtherError = 1;
inline constexpr std::int32_t ExitCodeSyntaxError = 2;

/// The process-wide exit code; the process ends with it.
extern std::int32_t ExitCode;

struct TAppParams {
  std::string Text;
  bool LogColors = false;
};

/// One highlight rule: a text, its colour specification and its case mode.
struct TTextColorsRec {
  std::string Text;
  std::string Colors;
  std::uint32_t CaseMode = 0;
};
using TTextColorsArray = std::vector<TTextColorsRec>;

class TApp : public Orx::ConsoleApp::TZnConsoleApp {
public:
  TApp() : TZnConsoleApp("TApp") {}

  /// Fills in the application information, the help texts and the defaults of the run.
  void Init();
  /// RegisterOptions, Parse, ProcessOptions, then PerformMainAction unless terminated.
  void Run();

  void RegisterOptions();
  void ProcessOptions();
  void PerformMainAction();

  void DisplayHelpAndExit(std::int32_t exitCode);
  void DisplayShortUsageAndExit(const std::string& message, std::int32_t exitCode);
  void DisplayMessageAndExit(const std::string& message, std::int32_t exitCode);

  TAppParams AppParams;
  std::string DefaultHighlightColors;

private:
  void ReadStandardInput();
  void AppendFreeTextValues(std::string& text);
  /// True when the run shows the help, the version or the license or opens the home page.
  bool IsInformationalRun();
  static bool AnyRuleSpansLines(const TTextColorsArray& rules);
  void DisplayNoInputText();
  /// Appends one rule per -t, in command-line order, with the -c and -s in force before it.
  /// Returns false on an invalid -s value, which it hands back.
  bool CollectOptionRules(TTextColorsArray& rules, std::string& invalidCaseValue);
  static void SetUpEngine(Orx::Console::ColorParser::TConColorParser& engine,
                          const TTextColorsArray& rules);
  /// Highlights piped input batch by batch as its lines arrive, then the free text values.
  void StreamHighlighted(const TTextColorsArray& rules);
  void WriteHighlighted(const TTextColorsArray& rules);

  /// Found before the input is read: the rules of -t, -c and -s, or the invalid -s value.
  TTextColorsArray OptionRules;
  bool OptionRulesValid = true;
  std::string InvalidCaseValue;
  /// Piped input is highlighted as it arrives instead of being gathered first.
  bool StreamInput = false;
};

/// The global application object, set by the program entry while it exists.
extern TApp* App;

/// The program's exit procedure: finishes the application object when there is one.
void AppExitHandler();

/// The program entry: creates, runs and frees the application, reports an escaped exception.
/// Returns the exit code.
int RunProgram();

} // namespace GMK::App
