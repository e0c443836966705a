/*
 * Gives a command-line program its information texts and the means to show them. The texts are
 * public fields; the section methods send them through DisplayText, which picks out lines with
 * colour markup, while errors go through DisplayTextInColors in one pair of colours. The banner
 * alone among the sections is built from templates: BannerStr expands its format, then puts in the
 * full name, itself expanded from a second format. Both output paths read UseColors on each call,
 * so it may change between calls.
 */
#include "consoleapp/console_app.h"

#include <ctime>

#include "cmdline/cmd_line_parser.h"
#include "console/color_markup.h"
#include "console/console_state.h"
#include "consoleapp/process.h"
#include "support/simple_logger.h"
#include "support/strings.h"

namespace Orx::ConsoleApp {
namespace {

using Strings::LineBreak;
// Searched for with its case as written; a line without it skips the markup renderer.
constexpr std::string_view MarkupTag = "<color=";

std::string ReplaceIgnoringCase(std::string_view text, std::string_view placeholder,
                                std::string_view value) {
  return Strings::ReplaceAll(text, placeholder, value, true);
}

// Pads but does not cut: 7 gives "07", 2024 stays "2024".
std::string TwoDigits(std::int32_t number) {
  return Strings::PadLeft(std::to_string(number), 2, '0');
}

} // namespace

TDateTime CurrentLocalDateTime() {
  const std::time_t now = std::time(nullptr);
  // The program has one thread, so the shared buffer of localtime is safe here.
  const std::tm* local = std::localtime(&now);
  // A time that cannot be converted gives the all-zero date, which AppDateStr shows as "00.00.00".
  if (local == nullptr)
    return {};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
  return {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
          local->tm_hour,        local->tm_min,     local->tm_sec};
}

std::string FileNameOfPath(std::string_view path, bool trimExtension) {
  // The directory goes before the extension is looked for, so the dot in "/opt/v1.2/app" is not
  // taken for one. "C:\bin\app.tar.exe" trims to "app.tar", and a path ending in a separator gives
  // an empty name.
  const std::size_t cut = path.find_last_of("\\/:");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (trimExtension) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
      name = name.substr(0, dot);
  }
  return std::string(name);
}

TZnConsoleApp::TZnConsoleApp(std::string appName)
    : CmdLineParser(std::make_unique<CmdLineParser::TZnCmdLineParser>()),
      AppName(std::move(appName)), AppDate(CurrentLocalDateTime()),
      Logger(std::make_unique<SimpleLogger::TZnSimpleLogger>()) {
  // Built once, while TrimExeExtension_ is still false; setting that later changes what ExeName
  // returns, not this text.
  TryHelp = "Try \"" + ExeName() + " --help\" for more information.";
}

// Defined here because the unique_ptr members need the complete parser and logger types, which the
// header only declares.
TZnConsoleApp::~TZnConsoleApp() {
  Done();
  if (RestoreCodePage)
    Console::RestoreOutputCodePage();
  Logger.reset();
  CmdLineParser.reset();
}

void TZnConsoleApp::Terminate() {
  // Set before the call, so that ExitProcedure already sees the flag.
  Terminated = true;
  if (ExitProcedure != nullptr)
    ExitProcedure();
}

std::int32_t TZnConsoleApp::ArgumentCount() const { return ProcessArgumentCount(); }

std::string TZnConsoleApp::ExeName() const {
  return FileNameOfPath(ExecutablePath(), TrimExeExtension_);
}

void TZnConsoleApp::SetTrimExeExtension(bool value) {
  if (TrimExeExtension_ != value)
    TrimExeExtension_ = value;
}

void TZnConsoleApp::SetAppFullNameFormat(const std::string& value) {
  if (AppFullNameFormat_ != value)
    AppFullNameFormat_ = value;
}

void TZnConsoleApp::GoToUrl(const std::string& address) { OpenWithDefaultHandler(address); }

void TZnConsoleApp::GoToHomePage() { GoToUrl(HomePage); }

void TZnConsoleApp::DisplayText(std::string_view text) {
  if (!UseColors) {
    Console::WriteLine(text); // markup included, as it stands
    return;
  }
  Strings::TStringArray lines;
  Strings::SplitStr(text, LineBreak, lines);
  for (const std::string& line : lines) {
    if (line.find(MarkupTag) != std::string::npos) {
      Console::WriteColoredTextLine(line);
    } else {
      Console::Write(line);
      Console::WriteLineEnd();
    }
  }
  Console::Flush();
}

void TZnConsoleApp::DisplayTextInColors(std::string_view text, TConsoleColors colors) {
  if (!UseColors) {
    Console::WriteLine(text); // markup included, as it stands
    return;
  }
  Strings::TStringArray lines;
  Strings::SplitStr(text, LineBreak, lines);
  for (const std::string& line : lines) {
    // The colours are set again for each line because the reset below ends them. A side given as
    // NoColor is not set at all.
    if (colors.FgColor != Console::NoColor)
      Console::SetFgColor(colors.FgColor);
    if (colors.BgColor != Console::NoColor)
      Console::SetBgColor(colors.BgColor);
    Console::Write(line);
    // Back to the start-up colours first, so the line end and the rest of the console line
    // are not painted in the message colours.
    Console::ResetColors();
    Console::WriteLineEnd();
  }
  Console::Flush();
}

void TZnConsoleApp::DisplayError(std::string_view message) {
  DisplayTextInColors(message, ErrorColors);
}

void TZnConsoleApp::DisplaySections(bool banner, bool usage, bool extraInfo, bool helpNotes,
                                    bool examples, bool tryHelp) {
  if (banner)
    DisplayText(BannerStr());
  // This and the sections below are shown without ExpandPlaceholders, so a "%AppName%" in them
  // stays as written.
  if (usage)
    DisplayText(Usage);
  if (extraInfo)
    DisplayText(ExtraInfo);
  if (helpNotes)
    DisplayText(HelpNotes);
  if (examples)
    DisplayText(Examples);
  if (tryHelp)
    DisplayText(TryHelp);
}

void TZnConsoleApp::DisplayBanner() { DisplaySections(true, false, false, false, false, false); }
void TZnConsoleApp::DisplayUsage() { DisplaySections(false, true, false, false, false, false); }
void TZnConsoleApp::DisplayExtraInfo() {
  DisplaySections(false, false, true, false, false, false);
}
void TZnConsoleApp::DisplayHelpNotes() {
  DisplaySections(false, false, false, true, false, false);
}
void TZnConsoleApp::DisplayExamples() { DisplaySections(false, false, false, false, true, false); }
void TZnConsoleApp::DisplayTryHelp() { DisplaySections(false, false, false, false, false, true); }
void TZnConsoleApp::DisplayLicense() { DisplayText(LicenseText); }

std::string TZnConsoleApp::ExpandPlaceholders(std::string_view templateText) const {
  // Each step works on the previous step's result, so a value inserted early is searched by
  // the later steps: the order is part of the contract.
  std::string s(templateText);
  s = ReplaceIgnoringCase(s, "%AppName%", AppName);
  s = ReplaceIgnoringCase(s, "%MajorVersion%", std::to_string(Version.MajorVersion));
  s = ReplaceIgnoringCase(s, "%MinorVersion%", std::to_string(Version.MinorVersion));
  s = ReplaceIgnoringCase(s, "%OSShort%", PlatformShortName());
  s = ReplaceIgnoringCase(s, "%OS%", PlatformName());
  // to_string promotes the 8-bit number to int, so 64 comes out as digits, not as a character.
  s = ReplaceIgnoringCase(s, "%Bits%", std::to_string(Bits));
  s = ReplaceIgnoringCase(s, "%AppDate%", AppDateStr());
  // Coming before the description, this leaves a "%ENDL%" inside Description unreplaced, whereas
  // one inside AppName becomes a line break.
  s = ReplaceIgnoringCase(s, "%ENDL%", LineBreak);
  s = ReplaceIgnoringCase(s, "%Description%", Description);
  s = ReplaceIgnoringCase(s, "%Author%", Author);
  s = ReplaceIgnoringCase(s, "%HomePage%", HomePage);
  s = ReplaceIgnoringCase(s, "%HelpPage%", HelpPage);
  return s;
}

std::string TZnConsoleApp::AppFullNameStr() {
  // A full name cannot contain itself: ExpandPlaceholders would leave the placeholder standing in
  // the result. The stored format changes, which is why this method is not const.
  AppFullNameFormat_ = ReplaceIgnoringCase(AppFullNameFormat_, "%AppFullName%", "");
  return ExpandPlaceholders(AppFullNameFormat_);
}

std::string TZnConsoleApp::BannerStr() {
  // "%AppFullName%" survives this step and is filled in last, so one that arrives with Description
  // or Author is replaced too.
  const std::string banner = ExpandPlaceholders(BannerFormat);
  return ReplaceIgnoringCase(banner, "%AppFullName%", AppFullNameStr());
}

std::string TZnConsoleApp::AppDateStr() const {
  return TwoDigits(AppDate.Year) + "." + TwoDigits(AppDate.Month) + "." + TwoDigits(AppDate.Day);
}

} // namespace Orx::ConsoleApp
