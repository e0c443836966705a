#include "app/app.h"

#include <variant>

#include "app/program_options.h"
#include "cmdline/cmd_line_parser.h"
#include "console/color_markup.h"
#include "console/console_state.h"
#include "engine/color_parser.h"
#include "support/end_request.h"
#include "support/in_stream.h"
#include "support/strings.h"

namespace GMK::App {

using namespace Orx::CmdLineParser;
using Orx::Console::ColorParser::CaseModeInsensitive;

namespace {

/// Standard input is read in blocks of this size: big enough that a read costs little next to
/// the work on its bytes, small enough that a block and the piece made of it are still in the
/// processor's cache when they are copied and searched.
constexpr std::size_t InputBlockSize = 64 * 1024;

const TTextColorsArray LogWordPresets = {
    {"Error", "White,LightRed", CaseModeInsensitive},
    {"Failed", "Red,Black", CaseModeInsensitive},
    {"Fail", "Red,Black", CaseModeInsensitive},
    {"cannot", "LightMagenta,Black", CaseModeInsensitive},
    {"can't", "LightMagenta,Black", CaseModeInsensitive},
    {"not found", "LightMagenta,Black", CaseModeInsensitive},
    {"Warning", "LightYellow,Black", CaseModeInsensitive},
    {"Success", "LightGreen,Black", CaseModeInsensitive},
};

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
  RegisterProgramOptions(parser);

  ExtraInfo = "\r\nOPTIONS\r\n" + parser.OptionsUsageStr("  ", HelpOptionsGroup, 110, "  ", 30);
}

void TApp::ProcessOptions() {
  TZnCmdLineParser& parser = *CmdLineParser;
  if (parser.ErrorCount() > 0) {
    DisplayShortUsageAndExit(parser.ErrorsStr(), ExitCodeSyntaxError);
    return;
  }
  AppParams.LogColors = OptionOccurred(parser, LogColorsOption);
  if (Orx::Console::IsStdInRedirected())
    Input = std::make_unique<Orx::TInStream>(Orx::PlatformStdInSource(), InputBlockSize);
  OptionRules = CollectOptionRules(ParsedParams(parser), DefaultHighlightColors);
  RunKind = DecideRunKind();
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
  case TRunKind::Text:
    break; // the main action writes the text
  }
}

TRunKind TApp::DecideRunKind() {
  // Everything here is known from the command line, before any input is read, so that runs
  // that need no input answer at once and the others can stream.
  const TZnCmdLineParser& parser = *CmdLineParser;
  if (ArgumentCount() == 0 || OptionOccurred(parser, HelpOption) ||
      OptionOccurred(parser, HelpSynonymOption))
    return TRunKind::Help;
  if (OptionOccurred(parser, HomePageOption))
    return TRunKind::HomePage;
  if (OptionOccurred(parser, VersionOption))
    return TRunKind::Version;
  if (OptionOccurred(parser, LicenseOption))
    return TRunKind::License;
  if (std::holds_alternative<TInvalidCaseValue>(OptionRules))
    return TRunKind::InvalidCaseValue;
  return TRunKind::Text;
}

void TApp::DisplayNoInputText() {
  DisplayError("No input text was provided!");
  ExitCode = ExitCodeOtherError;
  Terminate();
}

void TApp::DisplayInvalidCaseValue() {
  if (!AnyInputText()) {
    if (Orx::InputCutShort())
      Terminate(); // a signal ended the input before it brought anything: nothing to say
    else
      DisplayNoInputText();
    return;
  }
  DisplayError("Invalid value for the \"-s\" option: " +
               std::get<TInvalidCaseValue>(OptionRules).Value);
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
  // Only a run with valid rules gets here: an invalid -s value has ended it.
  const TTextColorsArray& optionRules = std::get<TTextColorsArray>(OptionRules);
  TTextColorsArray rules;
  if (AppParams.LogColors)
    rules = LogWordPresets;
  rules.insert(rules.end(), optionRules.begin(), optionRules.end());
  WriteHighlighted(rules);
}

void TApp::SetUpEngine(Orx::Console::ColorParser::TConColorParser& engine,
                       const TTextColorsArray& rules) {
  engine.CaseSensitive = false;
  // On a terminal the text's own control sequences are not text: they stay whole and its
  // colours come back after each highlight.
  engine.FollowControlSequences = Orx::Console::InterpretsControlSequences();
  for (const TTextColorsRec& rule : rules)
    engine.AddHighlightedText(rule.Text, rule.Colors, rule.CaseMode);
}

void TApp::WriteHighlighted(const TTextColorsArray& rules) {
  // One text, piped input first and the free text values after it, handed to the engine piece by
  // piece as it arrives; the engine writes each byte once no match can change its colours.
  Orx::Console::ColorParser::TConColorParser engine;
  SetUpEngine(engine, rules);
  bool anyText = false;
  std::string piece;
  const auto writePiece = [&] {
    anyText = anyText || !piece.empty();
    if (!piece.empty())
      engine.WriteStreamed(piece);
    piece.clear();
  };
  if (Input != nullptr)
    while (Input->AppendArrived(piece, Orx::Strings::LineBreak))
      writePiece();
  if (Orx::InputCutShort()) {
    // A signal ended the input: the text is what arrived. The piece holds only the line end
    // the stream gives a last line at its end, which never came, and the free text values,
    // which come after the input's end, never come either: the program was asked to stop.
    piece.clear();
  } else {
    AppendFreeTextValues(piece);
  }
  writePiece();
  if (!anyText) {
    if (!Orx::InputCutShort())
      DisplayNoInputText();
    return;
  }
  engine.EndStream();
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
    Orx::Console::WriteLine(message);
  DisplayUsage();
  DisplayTryHelp();
  ExitCode = exitCode;
  Terminate();
}

void TApp::DisplayMessageAndExit(const std::string& message, std::int32_t exitCode) {
  Orx::Console::WriteLine(message);
  ExitCode = exitCode;
  Terminate();
}

} // namespace GMK::App
