#pragma once
// Module GMK.App: the Glowmark application. Its run registers the options, parses the command
// line, answers the informational options and has the highlight engine write the input text,
// streamed as it arrives, with the highlight rules that -t, -c, -s and -l describe; piped input
// that the run does not need is read to its end and dropped.

#include <cstdint>
#include <memory>
#include <string>

#include "app/option_rules.h"
#include "consoleapp/console_app.h"
#include "support/in_stream.h"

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
  /// The input text is streamed to the engine as it arrives and never gathered: this stays
  /// empty.
  std::string Text;
  bool LogColors = false;
};

/// What a run does once its command line has parsed; decided once, from the options alone.
enum class TRunKind {
  Help,
  HomePage,
  Version,
  License,
  InvalidCaseValue,
  /// The text highlighted as it arrives: piped input, then the free text values.
  Text,
};

class TApp : public Orx::ConsoleApp::TZnConsoleApp {
public:
  TApp() : TZnConsoleApp("TApp") {}

  /// Fills in the application information, the help texts and the defaults of the run.
  void Init();
  /// RegisterOptions, Parse, ProcessOptions, then PerformMainAction unless terminated; last,
  /// reads and drops whatever piped input the run did not need.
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
  TRunKind DecideRunKind();
  void AppendFreeTextValues(std::string& text);
  /// Whether there is any text, reading no more of the input than its first byte.
  bool AnyInputText();
  void DisplayNoInputText();
  /// The invalid -s value is the answer unless there is no text at all.
  void DisplayInvalidCaseValue();
  /// Reads the rest of piped input without keeping it, so that the program writing into the
  /// pipe is never cut off.
  void DrainInput();
  static void SetUpEngine(Orx::Console::ColorParser::TConColorParser& engine,
                          const TTextColorsArray& rules);
  /// Highlights piped input as it arrives, then the free text values, as one text.
  void WriteHighlighted(const TTextColorsArray& rules);

  /// Found before the input is read: the rules of -t, -c and -s, or the invalid -s value.
  TOptionRules OptionRules;
  TRunKind RunKind = TRunKind::Text;
  /// Piped input, shared by every phase of the run; none when standard input is not read.
  std::unique_ptr<Orx::TInStream> Input;
};

/// The global application object, set by the program entry while it exists.
extern TApp* App;

/// The program's exit procedure: finishes the application object when there is one.
void AppExitHandler();

/// The program entry: creates, runs and frees the application, reports an escaped exception.
/// Returns the exit code.
int RunProgram();

} // namespace GMK::App
