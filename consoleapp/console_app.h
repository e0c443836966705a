#pragma once
// Module Orx.ConsoleApp: the base of a console application. Holds the information texts the
// help is made of, writes them and error messages with console colours, builds the banner and
// version line from templates with placeholders, and carries the Terminated flag with which a
// run stops early. It owns the command-line parser and a logger.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/color_spec.h"

namespace Orx::CmdLineParser {
class TZnCmdLineParser;
}
namespace Orx::SimpleLogger {
class TZnSimpleLogger;
}

namespace Orx::ConsoleApp {

using Console::TConsoleColors;

/// A calendar date and time of day; only the date is ever shown.
struct TDateTime {
  std::int32_t Year = 0;
  std::int32_t Month = 0;
  std::int32_t Day = 0;
  std::int32_t Hour = 0;
  std::int32_t Minute = 0;
  std::int32_t Second = 0;
};

/// The local date and time now.
TDateTime CurrentLocalDateTime();

struct TAppVersion {
  std::uint16_t MajorVersion = 0;
  std::uint16_t MinorVersion = 0;
  std::uint16_t Release = 0;
  std::uint16_t Build = 0;
};

using TExitProcedure = void (*)();

class TZnConsoleApp {
public:
  /// appName is the default AppName: the name of the concrete application class.
  explicit TZnConsoleApp(std::string appName = "TZnConsoleApp");
  virtual ~TZnConsoleApp();
  TZnConsoleApp(const TZnConsoleApp&) = delete;
  TZnConsoleApp& operator=(const TZnConsoleApp&) = delete;

  /// Hooks without effect here; Done must stay harmless when called repeatedly.
  void Run() {}
  void Done() {}
  /// Sets Terminated, then calls ExitProcedure when one is installed; never ends the process.
  void Terminate();

  /// Number of command-line arguments, the program name not counted.
  std::int32_t ArgumentCount() const;
  /// The running executable's file name, without its extension when TrimExeExtension is set.
  std::string ExeName() const;
  void SetTrimExeExtension(bool value);
  bool TrimExeExtension() const { return TrimExeExtension_; }
  void SetAppFullNameFormat(const std::string& value);
  const std::string& AppFullNameFormat() const { return AppFullNameFormat_; }

  /// Asks the platform to open address; the outcome is ignored.
  void GoToUrl(const std::string& address);
  void GoToHomePage();

  /// Writes text line by line, rendering colour markup (when UseColors).
  void DisplayText(std::string_view text);
  /// Writes every line of text in colors, returning to the start-up colours before each line end.
  void DisplayTextInColors(std::string_view text, TConsoleColors colors);
  /// DisplayTextInColors with ErrorColors.
  void DisplayError(std::string_view message);
  /// Writes the flagged sections in this fixed order.
  void DisplaySections(bool banner, bool usage, bool extraInfo, bool helpNotes, bool examples,
                       bool tryHelp);
  void DisplayBanner();
  void DisplayUsage();
  void DisplayExtraInfo();
  void DisplayHelpNotes();
  void DisplayExamples();
  void DisplayTryHelp();
  void DisplayLicense();

  /// The template with every placeholder but %AppFullName% replaced.
  std::string ExpandPlaceholders(std::string_view templateText) const;
  /// The expanded full name; removes %AppFullName% from AppFullNameFormat for good.
  std::string AppFullNameStr();
  std::string BannerStr();
  /// AppDate as YYYY.MM.DD.
  std::string AppDateStr() const;

  std::string Author;
  std::string BannerFormat = "%AppFullName%%ENDL%%Description%%ENDL%%Author%, %HomePage%";
  std::unique_ptr<CmdLineParser::TZnCmdLineParser> CmdLineParser;
  std::string Description;
  std::string Examples;
  TExitProcedure ExitProcedure = nullptr;
  std::string HelpNotes;
  std::string HelpPage;
  std::string HomePage;
  std::string LicenseText;
  std::string LicenseName;
  std::string AppName;
  std::string Usage;
  bool Terminated = false;
  std::string TryHelp;
  std::string ExtraInfo;
  TAppVersion Version;
  std::uint8_t Bits = sizeof(void*) * 8;
  TDateTime AppDate;
  TConsoleColors ErrorColors{15, 4};
  TConsoleColors SecondColors{15, 5};
  TConsoleColors ThirdColors{15, 2};
  bool RestoreCodePage = true;
  bool UseColors = true;
  std::unique_ptr<SimpleLogger::TZnSimpleLogger> Logger;

private:
  bool TrimExeExtension_ = false;
  std::string AppFullNameFormat_ =
      "%AppName% %MajorVersion%.%MinorVersion% [%OSShort% %Bits%-bit] (%AppDate%)";
};

/// The file name in path (after the last backslash, slash or drive colon), without its
/// extension (from the last ".") when trimExtension is set.
std::string FileNameOfPath(std::string_view path, bool trimExtension);

} // namespace Orx::ConsoleApp
