// Fuzz target: WriteColoredText and WriteColoredTextLine through the fake console, against a
// model of the markup rules: every byte outside the tags must reach the output unchanged and in
// the colours the rules give it, and the console must end in the colours the rules leave.
//
// Input: a flags byte (bit 0: standard output is a console; bit 1: write a line; bit 2 and 3: set
// a foreground or background colour before the call), the start-up attribute byte, a colour
// byte for the colours set before the call, then the text. '{' in the text becomes '(' so that
// the fake's "{XX}" marks stay unambiguous.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/color_markup.h"
#include "console/color_spec.h"
#include "console/console_state.h"
#include "fuzz/console_replay.h"
#include "fuzz/fuzz_check.h"
#include "support/std_out.h"
#include "tests/fakes/fake_console.h"

namespace {

using Orx::Console::NoColor;
using Orx::Console::TColor;
using Orx::Fuzz::ApplyColors;
using Orx::Fuzz::Escaped;

constexpr std::string_view OpenTag = "<color=";
constexpr std::string_view CloseTag = "</color>";

struct TModel {
  std::string Bytes;
  std::vector<std::uint16_t> Attrs;
  std::uint16_t FinalAttr = 0;

  void Write(std::string_view text, std::uint16_t attr) {
    Bytes += text;
    Attrs.insert(Attrs.end(), text.size(), attr);
  }
};

// The markup rules, step by step: text before a tag in the colours in force, a closed stretch in
// its tag's colours, then back to the start-up colours; a tag without '>' is lost with the rest
// written plain; a tag without a closing tag is dropped and the scan goes on after it.
TModel ModelMarkup(std::string_view text, std::uint16_t inForce, std::uint16_t startup, bool line) {
  TModel model;
  std::uint16_t attr = inForce;
  if (text.find(OpenTag) == std::string_view::npos) {
    model.Write(text, attr);
  } else {
    std::string_view s = text;
    for (;;) {
      const std::size_t open = s.find(OpenTag);
      if (open == std::string_view::npos) {
        model.Write(s, attr);
        break;
      }
      model.Write(s.substr(0, open), attr);
      s.remove_prefix(open + OpenTag.size());
      const std::size_t gt = s.find('>');
      if (gt == std::string_view::npos) {
        model.Write(s, attr);
        break;
      }
      const std::string_view spec = s.substr(0, gt);
      s.remove_prefix(gt + 1);
      const std::size_t close = s.find(CloseTag);
      if (close == std::string_view::npos)
        continue;
      TColor fg = NoColor, bg = NoColor;
      Orx::Console::ParseColorSpec(spec, fg, bg);
      model.Write(s.substr(0, close), ApplyColors(attr, fg, bg, NoColor));
      attr = startup;
      s.remove_prefix(close + CloseTag.size());
    }
    attr = startup;
  }
  if (line)
    model.Write("\r\n", attr);
  model.FinalAttr = attr;
  return model;
}

struct TRig {
  Orx::TStringSink Sink;
  Orx::TOutStream Stream{Sink};
  Orx::Testing::TFakeConsole Fake{Sink};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3)
    return 0;
  const std::uint8_t flags = data[0];
  const auto startup = static_cast<std::uint16_t>(data[1]);
  const std::uint8_t presetColor = data[2];
  std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  for (char& ch : text)
    if (ch == '{')
      ch = '(';
  const bool console = (flags & 1) != 0, line = (flags & 2) != 0;
  const bool presetFg = (flags & 4) != 0, presetBg = (flags & 8) != 0;

  static TRig rig;
  rig.Sink.Data.clear();
  rig.Fake.Calls.clear();
  rig.Fake.AttributesSet.clear();
  rig.Fake.OutputIsConsole = console;
  rig.Fake.StartupAttr = startup;
  Orx::Console::ResetConsoleModule();
  Orx::Console::StartConsole(rig.Fake, rig.Stream);
  if (presetFg)
    Orx::Console::SetFgColor(presetColor & 0x0F);
  if (presetBg)
    Orx::Console::SetBgColor(presetColor >> 4);
  const std::uint16_t inForce = Orx::Console::ConsoleState().CurrentTextAttr;

  if (line)
    Orx::Console::WriteColoredTextLine(text);
  else
    Orx::Console::WriteColoredText(text);
  rig.Stream.Flush();

  const TModel model = ModelMarkup(text, inForce, startup, line);
  const auto where = [&text] { return "text \"" + Escaped(text) + "\""; };
  if (!console) {
    FUZZ_CHECK(rig.Sink.Data == model.Bytes, where() + "\ngot   \"" + Escaped(rig.Sink.Data) +
                                                 "\"\nmodel \"" + Escaped(model.Bytes) + "\"");
    return 0;
  }
  const Orx::Fuzz::TShownText shown = Orx::Fuzz::ReplayConsole(rig.Sink.Data, startup);
  FUZZ_CHECK(shown.Bytes == model.Bytes, where() + "\ngot   \"" + Escaped(shown.Bytes) +
                                             "\"\nmodel \"" + Escaped(model.Bytes) + "\"");
  for (std::size_t i = 0; i < model.Attrs.size(); ++i)
    FUZZ_CHECK(shown.Attrs[i] == model.Attrs[i], where() + ": byte " + std::to_string(i) +
                                                     " shown in " + std::to_string(shown.Attrs[i]) +
                                                     ", model " + std::to_string(model.Attrs[i]));
  FUZZ_CHECK(shown.FinalAttr == model.FinalAttr, where() + ": ends in " +
                                                     std::to_string(shown.FinalAttr) + ", model " +
                                                     std::to_string(model.FinalAttr));
  return 0;
}
