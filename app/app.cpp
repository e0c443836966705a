#include "app/app.h"

#include "cmdline/cmd_line_parser.h"
#include "console/color_markup.h"
#include "console/console_state.h"
#include "engine/color_parser.h"
#include "support/in_stream.h"
#include "support/strings.h"

namespace GMK::App {

using namespace Orx::CmdLineParser;

namespace {

constexpr std::uint32_t CaseSensitiveMode = 1;
constexpr std::uint32_t CaseInsensitiveMode = 2;

/// Standard input is read in blocks of this size: big enough that a read costs little next to
/// the work on its bytes, small enough that a block and the batch of lines made of it are still
/// in the processor's cache when they are copied and searched. Measured on a 200 MB log through
/// a pseudo-terminal: 128 KiB blocks took a fifth more system time than 64 KiB ones.
constexpr std::size_t InputBlockSize = 64 * 1024;

const TTextColorsArray LogWordPresets = {
    {"Error", "White,LightRed", CaseInsensitiveMode},
    {"Failed", "Red,Black", CaseInsensitiveMode},
    {"Fail", "Red,Black", CaseInsensitiveMode},
    {"cannot", "LightMagenta,Black", CaseInsensitiveMode},
    {"can't", "LightMagenta,Black", CaseInsensitiveMode},
    {"not found", "LightMagenta,Black", CaseInsensitiveMode},
    {"Warning", "LightYellow,Black", CaseInsensitiveMode},
    {"Success", "LightGreen,Black", CaseInsensitiveMode},
};

std::string WithColorAliases(const std::string& colors) {
  const std::string limeReplaced = Orx::Strings::ReplaceAll(colors, "Lime", "LightGreen", true);
  return Orx::Strings::ReplaceAll(limeReplaced, "Fuchsia", "LightMagenta", true);
}

void WritePlainLine(const std::string& message) {
  Orx::Console::Write(message);
  Orx::Console::WriteLineEnd();
  Orx::Console::Flush();
}

} // namespace

void TApp::Run() {
  TZnConsoleApp::Run();
  RegisterOptions();
  CmdLineParser->Parse();
  ProcessOptions();
  if (!Terminated)
    PerformMainAction();
  DrainInput();
}

void TApp::RegisterOptions() {
  TZnCmdLineParser& parser = *CmdLineParser;
  parser.SetCommandLineMode(clmProcessCommandLine);
  parser.SetUsageFormat(ufTwoColumns);
  parser.SetAcceptAllNonOptions(true);

  parser.RegisterOption("t", "glowmark", vtRequired, false, false, "Text to be highlighted.", "STR",
                        "info");
  parser.RegisterOption("c", "colors", vtRequired, false, false,
                        "The foreground and background color used to highlight the specified "
                        "text. See the list of available colors below.",
                        "FgColor[,BgColor]", "info");
  parser.RegisterOption("s", "case-sensitive", vtRequired, false, false,
                        "Consider the character case when searching for the text to highlight. "
                        "By default -s=0 (not case sensitive).",
                        "1|0", "info");
  parser.RegisterOption("l", "log-colors", vtNone, false, false,
                        "Highlight some special words used in the logs such as Error, Failed, "
                        "Warning, Success etc.",
                        "", "info");
  parser.RegisterOption("h", "help", vtNone, false, false, "Show this help.", "", "info");
  parser.RegisterShortOption("?", vtNone, false, true, "", "", "");
  parser.RegisterOption("V", "version", vtNone, false, false, "Show application version.", "",
                        "info");
  parser.RegisterLongOption("license", vtNone, false, false, "Display program license.", "",
                            "info");
  parser.RegisterLongOption("home", vtNone, false, false,
                            "Opens program home page in the default browser.", "", "info");

  ExtraInfo = "\r\nOPTIONS\r\n" + parser.OptionsUsageStr("  ", "info", 110, "  ", 30);
}

void TApp::ProcessOptions() {
  TZnCmdLineParser& parser = *CmdLineParser;
  if (parser.ErrorCount() > 0) {
    DisplayShortUsageAndExit(parser.ErrorsStr(), ExitCodeSyntaxError);
    return;
  }
  AppParams.LogColors = parser.IsOptionExists("log-colors");
  if (Orx::Console::IsStdInRedirected())
    Input = std::make_unique<Orx::TInStream>(Orx::PlatformStdInSource(), InputBlockSize);
  const bool optionRulesValid = CollectOptionRules(OptionRules, InvalidCaseValue);
  RunKind = DecideRunKind(optionRulesValid);
  switch (RunKind) {
  case TRunKind::Help:
    DisplayHelpAndExit(ExitCodeOK);
    break;
  case TRunKind::HomePage:
    GoToHomePage();
    Terminate();
    break;
  case TRunKind::Version:
    DisplayMessageAndExit(AppFullNameStr(), ExitCodeOK);
    break;
  case TRunKind::License:
    Orx::Console::WriteColoredTextLine("<color=white,black>" + LicenseName + "</color>");
    DisplayLicense();
    Terminate();
    break;
  case TRunKind::InvalidCaseValue:
    DisplayInvalidCaseValue();
    break;
  case TRunKind::StreamedText:
  case TRunKind::WholeText:
    break; // the main action gathers the text
  }
}

TRunKind TApp::DecideRunKind(bool optionRulesValid) {
  // Everything here is known from the command line, before any input is read, so that runs
  // that need no input answer at once and the others can stream.
  TZnCmdLineParser& parser = *CmdLineParser;
  if (ArgumentCount() == 0 || parser.IsLongOptionExists("help") || parser.IsOptionExists("?"))
    return TRunKind::Help;
  if (parser.IsLongOptionExists("home"))
    return TRunKind::HomePage;
  if (parser.IsOptionExists("version"))
    return TRunKind::Version;
  if (parser.IsLongOptionExists("license"))
    return TRunKind::License;
  if (!optionRulesValid)
    return TRunKind::InvalidCaseValue;
  // A rule with a line end may match across lines, so it needs the whole text.
  if (Input != nullptr && !AnyRuleSpansLines(OptionRules))
    return TRunKind::StreamedText;
  return TRunKind::WholeText;
}

bool TApp::AnyRuleSpansLines(const TTextColorsArray& rules) {
  for (const TTextColorsRec& rule : rules)
    if (rule.Text.find_first_of("\r\n") != std::string::npos)
      return true;
  return false;
}

void TApp::DisplayNoInputText() {
  DisplayError("No input text was provided!");
  ExitCode = ExitCodeOtherError;
  Terminate();
}

void TApp::DisplayInvalidCaseValue() {
  if (!AnyInputText()) {
    DisplayNoInputText();
    return;
  }
  DisplayError("Invalid value for the \"-s\" option: " + InvalidCaseValue);
  DisplayTryHelp();
  ExitCode = ExitCodeSyntaxError;
  Terminate();
}

bool TApp::AnyInputText() {
  // The free text values first: with one of them the input need not even have begun. Any byte
  // of the input but a leading 26 makes a line.
  std::string freeText;
  AppendFreeTextValues(freeText);
  return !freeText.empty() || (Input != nullptr && !Input->Eof());
}

void TApp::AppendFreeTextValues(std::string& text) {
  TZnCmdLineParser& parser = *CmdLineParser;
  for (std::int32_t i = 0; i < parser.UnknownParamCount(); ++i)
    text += TrimQuotes(parser.GetUnknownParam(i).Param, '"');
}

void TApp::DrainInput() {
  if (Input == nullptr)
    return;
  // The answer is on the screen before the wait for the end of an input that may never end.
  Orx::Console::Flush();
  Input->SkipToEnd();
}

void TApp::PerformMainAction() {
  TTextColorsArray rules;
  if (AppParams.LogColors)
    rules = LogWordPresets;
  rules.insert(rules.end(), OptionRules.begin(), OptionRules.end());
  if (RunKind == TRunKind::StreamedText)
    StreamHighlighted(rules);
  else
    WriteHighlighted(rules);
}

bool TApp::CollectOptionRules(TTextColorsArray& rules, std::string& invalidCaseValue) {
  TZnCmdLineParser& parser = *CmdLineParser;
  std::string colors = DefaultHighlightColors;
  std::uint32_t caseMode = CaseInsensitiveMode;
  for (std::int32_t i = 0; i < parser.ParsedParamCount(); ++i) {
    const TClpParam param = parser.GetParsedParam(i);
    if (!param.Parsed)
      continue;
    const std::string name = Orx::Strings::AsciiUpperCase(param.ParsedName);
    if (name == "C" || name == "COLORS") {
      colors = WithColorAliases(TrimQuotes(param.Value, '"'));
    } else if (name == "T" || name == "GLOWMARK") {
      rules.push_back({TrimQuotes(param.Value, '"'), colors, caseMode});
    } else if (name == "S" || name == "CASE-SENSITIVE") {
      if (param.Value == "1") {
        caseMode = CaseSensitiveMode;
      } else if (param.Value == "0") {
        caseMode = CaseInsensitiveMode;
      } else {
        // The walk stops here; the rules gathered so far are dropped with the run.
        invalidCaseValue = param.Value;
        return false;
      }
    }
  }
  return true;
}

void TApp::SetUpEngine(Orx::Console::ColorParser::TConColorParser& engine,
                       const TTextColorsArray& rules) {
  engine.CaseSensitive = false;
  for (const TTextColorsRec& rule : rules)
    engine.AddHighlightedText(rule.Text, rule.Colors, rule.CaseMode);
}

void TApp::StreamHighlighted(const TTextColorsArray& rules) {
  // No rule spans a line end, so the text can be highlighted line by line: each batch of the
  // lines that have arrived is written and flushed before more input is awaited. Colour
  // sequences depend only on the colours of the bytes, so the bytes are those of the whole text.
  Orx::Console::ColorParser::TConColorParser engine;
  SetUpEngine(engine, rules);
  std::string batch;
  bool anyText = false;
  for (bool more = true; more;) {
    batch.clear();
    more = Input->AppendArrivedLines(batch, "\r\n");
    if (!more)
      AppendFreeTextValues(batch);
    if (batch.empty())
      continue;
    anyText = true;
    engine.SetText(std::move(batch));
    engine.ParseAndWriteText();
    batch = engine.TakeText();
  }
  if (!anyText)
    DisplayNoInputText();
}

void TApp::WriteHighlighted(const TTextColorsArray& rules) {
  if (Input != nullptr)
    Input->AppendAllLines(AppParams.Text, "\r\n");
  AppendFreeTextValues(AppParams.Text);
  if (AppParams.Text.empty()) {
    DisplayNoInputText();
    return;
  }
  Orx::Console::ColorParser::TConColorParser engine;
  SetUpEngine(engine, rules);
  // The text is not needed here any more; moving it saves a copy of what may be a huge input.
  engine.SetText(std::move(AppParams.Text));
  // Parse and WriteText in one pass: the same bytes, written while the search goes on, and no
  // segment kept.
  engine.ParseAndWriteText();
}

void TApp::DisplayHelpAndExit(std::int32_t exitCode) {
  DisplayBanner();
  DisplayUsage();
  DisplayExtraInfo();
  DisplayHelpNotes();
  DisplayExamples();
  ExitCode = exitCode;
  Terminate();
}

void TApp::DisplayShortUsageAndExit(const std::string& message, std::int32_t exitCode) {
  if (!message.empty())
    WritePlainLine(message);
  DisplayUsage();
  DisplayTryHelp();
  ExitCode = exitCode;
  Terminate();
}

void TApp::DisplayMessageAndExit(const std::string& message, std::int32_t exitCode) {
  WritePlainLine(message);
  ExitCode = exitCode;
  Terminate();
}

} // namespace GMK::App
