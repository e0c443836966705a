// Fuzz target: coloured text on a terminal. Random text full of control sequences (whole, cut,
// nested in strings), random items, some made of pieces of those sequences, and the engine set
// to follow the text's control sequences. Checks that
// - the segments are those of the reference model over the text with every byte of a sequence
//   made into a byte that no item holds: no match reaches into a sequence;
// - through the fake console, the text comes out whole and every colour change falls between
//   two sequences or bytes of text, never inside a sequence;
// - through the real terminal backend, a terminal (the model of tests/fakes) shows the same
//   cells as for the text itself, the text's own colour sequences put back included;
// - streamed in pieces cut anywhere, as the program hands piped input over (WriteStreamed for
//   each piece, then EndStream), the terminal receives the same bytes as for the one text.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_state.h"
#include "engine/color_parser.h"
#include "terminal/control_sequences.h"
#include "fuzz/describe_items.h"
#include "fuzz/fuzz_check.h"
#include "tests/fakes/engine_model.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/memory_terminal.h"
#include "tests/fakes/terminal_model.h"

namespace {

using Orx::Console::NoColor;
using Orx::Console::TColor;
using Orx::Console::ColorParser::TConColorParser;
using Orx::Terminal::TControlSequenceScanner;
using Orx::Fuzz::Describe;
using Orx::Fuzz::Escaped;
using TItem = Orx::Testing::TModelItem;
using TSegment = Orx::Testing::TModelSegment;

const char* const Pieces[] = {
    "\x1b[31m", "\x1b[0m",       "\x1b[m",           "\x1b[1;4m",         "\x1b[38;5;196m",
    "\x1b[48;2;1;2;3m", "\x1b[K", "\x1b[2J",         "\x1b[?25l",         "\x1b]8;;http://x/E\x1b\\",
    "\x1b]0;title\x07", "\x1b(B", "\x1b",            "\x1b[",             "\x1b]",
    "\x1bP",            "\x1b\\", "\x1b[3",          "Error",             "error",
    "E",                "31",     "m",               "\r\n",              "\n",
    " ",                "\x18",   "\xc3\xa9",        "x",                 ";",
};

std::string ConsumeColouredText(FuzzedDataProvider& input) {
  std::string text;
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 200);
  for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
    const auto choice = input.ConsumeIntegralInRange<std::size_t>(0, std::size(Pieces));
    if (choice == std::size(Pieces))
      text += input.ConsumeRandomLengthString(8);
    else
      text += Pieces[choice];
  }
  for (char& ch : text)
    if (ch == '{' || ch == '\x1a')
      ch = '['; // keeps the fake console's "{XX}" marks unambiguous
  return text;
}

/// For each byte of text: 0 for text, else the number of the sequence it belongs to.
std::vector<std::size_t> SequenceNumbers(std::string_view text) {
  std::vector<std::size_t> numbers(text.size(), 0);
  TControlSequenceScanner scanner;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (!scanner.Inside()) {
      at += TControlSequenceScanner::TextLength(text.substr(at));
      if (at == text.size())
        break;
      ++number;
    }
    const std::size_t length = scanner.ReadSequence(text.substr(at));
    for (std::size_t i = at; i < at + length; ++i)
      numbers[i] = number;
    at += length;
  }
  return numbers;
}

/// A control byte that no item holds, so that in place of a sequence's bytes it stops every
/// match of the model there; 0 when the items hold them all.
char UnusedControl(const std::vector<TItem>& items) {
  for (char ch = 1; ch < 0x20; ++ch) {
    bool used = false;
    for (const TItem& item : items)
      used = used || item.Text.find(ch) != std::string::npos;
    if (!used)
      return ch;
  }
  return 0;
}

void AddItems(TConColorParser& engine, const std::vector<TItem>& items) {
  engine.FollowControlSequences = true;
  for (const TItem& item : items)
    engine.AddHighlightedText(item.Text, item.Fg, item.Bg, item.CaseMode);
}

void CheckSegments(const std::string& text, const std::vector<TItem>& items,
                   const std::vector<std::size_t>& numbers, const std::string& where) {
  const char stop = UnusedControl(items);
  if (stop == 0)
    return;
  std::string masked = text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A sequence ended by a byte above 0x7F may cut a UTF-8 character in two, which the
    // engine upper-cases with the bytes around it and the model could not.
    if (numbers[i] != 0 && static_cast<unsigned char>(text[i]) >= 0x80 &&
        (i + 1 == text.size() || numbers[i + 1] != numbers[i]))
      return;
    if (numbers[i] != 0)
      masked[i] = stop;
  }
  const std::vector<TSegment> model =
      Orx::Testing::ModelSegments(masked, items, false, NoColor, NoColor);
  TConColorParser engine;
  AddItems(engine, items);
  engine.SetText(text);
  engine.Parse();
  const auto& segments = engine.Segments();
  FUZZ_CHECK(segments.size() == model.size(), where);
  std::size_t at = 0;
  for (std::size_t i = 0; i < model.size(); ++i) {
    FUZZ_CHECK(segments[i].Text == text.substr(at, model[i].Text.size()) &&
                   segments[i].FgColor == model[i].Fg && segments[i].BgColor == model[i].Bg,
               where + "\nsegment " + std::to_string(i) + " \"" + Escaped(segments[i].Text) +
                   "\" differs from the model's \"" + Escaped(model[i].Text) + "\"");
    at += model[i].Text.size();
  }
}

/// Writes text with the fake console, which marks every colour change in the output.
void CheckColourChangesFallBetweenSequences(const std::string& text,
                                            const std::vector<TItem>& items,
                                            const std::vector<std::size_t>& numbers,
                                            const std::string& where) {
  Orx::TStringSink sink;
  Orx::TOutStream stream(sink);
  Orx::Testing::TFakeConsole fake(sink);
  fake.InterpretsSequences = true;
  Orx::Console::ResetConsoleModule();
  Orx::Console::StartConsole(fake, stream);
  {
    TConColorParser engine;
    AddItems(engine, items);
    engine.SetText(text);
    engine.ParseAndWriteText();
  }
  stream.Flush();
  Orx::Console::ResetConsoleModule();
  std::string bytes;
  for (std::size_t i = 0; i < sink.Data.size(); ++i) {
    if (sink.Data[i] != '{') {
      bytes += sink.Data[i];
      continue;
    }
    const std::size_t at = bytes.size();
    FUZZ_CHECK(at == 0 || at == text.size() || numbers[at - 1] == 0 ||
                   numbers[at - 1] != numbers[at],
               where + "\na colour change inside a sequence, at byte " + std::to_string(at));
    i = sink.Data.find('}', i);
    FUZZ_CHECK(i != std::string::npos, where);
  }
  FUZZ_CHECK(bytes == text, where + "\nwritten \"" + Escaped(bytes) + "\"");
}

/// The bytes a terminal receives for a text that write hands to an engine set up as the program
/// sets it up there, the text's control sequences followed, and then the text ended.
template <class TWrite>
std::string OnTerminal(const std::vector<TItem>& items, const TWrite& write) {
  Orx::TStringSink sink;
  Orx::TOutStream stream(sink);
  Orx::Testing::TMemoryTerminal terminal(sink);
  Orx::Console::ResetConsoleModule();
  Orx::Console::StartConsole(terminal, stream);
  {
    TConColorParser engine;
    AddItems(engine, items);
    engine.FollowControlSequences = Orx::Console::InterpretsControlSequences();
    write(engine);
  }
  Orx::Console::EndText(); // as the program ends every text
  Orx::Console::ResetConsoleModule();
  return sink.Data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string text = ConsumeColouredText(input);
  // Now and then longer than the pieces and blocks the engine searches one by one, so that
  // sequences and matches meet their edges.
  if (input.ConsumeIntegralInRange(0, 15) == 15 && !text.empty()) {
    const std::string unit = text;
    while (text.size() < 40 * 1024)
      text += unit;
  }
  std::vector<TItem> items(input.ConsumeIntegralInRange<std::size_t>(0, 6));
  for (TItem& item : items) {
    const auto from = input.ConsumeIntegralInRange<std::size_t>(0, text.size());
    item.Text = text.substr(from, input.ConsumeIntegralInRange<std::size_t>(1, 8));
    if (item.Text.empty())
      item.Text = "E";
    item.Fg = input.ConsumeBool() ? static_cast<TColor>(input.ConsumeIntegral<std::uint8_t>() % 16)
                                  : NoColor;
    item.Bg = input.ConsumeBool() ? static_cast<TColor>(input.ConsumeIntegral<std::uint8_t>() % 16)
                                  : NoColor;
    item.CaseMode = input.ConsumeIntegralInRange<std::uint32_t>(0, 3);
  }
  const std::string where = Describe(text, items);
  const std::vector<std::size_t> numbers = SequenceNumbers(text);

  CheckSegments(text, items, numbers, where);
  CheckColourChangesFallBetweenSequences(text, items, numbers, where);

  const std::string shown = OnTerminal(items, [&](TConColorParser& engine) {
    engine.SetText(text);
    engine.ParseAndWriteText();
  });
  Orx::Testing::TTerminalModel ofText, ofShown;
  ofText.Feed(text);
  ofShown.Feed(shown);
  FUZZ_CHECK(ofShown.Text() == ofText.Text(),
             where + "\nshown \"" + Escaped(shown) + "\"\ncells \"" + Escaped(ofShown.Text()) +
                 "\"\ntext's \"" + Escaped(ofText.Text()) + "\"");
  // Only the program's colours of the sixteen may differ from the text's own pen, and the
  // terminal is left outside any sequence, in its defaults.
  for (std::size_t cell = 0; cell < ofShown.CellCount(); ++cell) {
    const auto mine = ofShown.Cell(cell).Colors, its = ofText.Cell(cell).Colors;
    const auto gmksOwn = [](Orx::Testing::TTermColor color) {
      return color.Kind == Orx::Testing::TTermColor::TKind::Palette;
    };
    FUZZ_CHECK(mine.Attributes == its.Attributes && mine.UnderlineColor == its.UnderlineColor &&
                   (mine.Fg == its.Fg || gmksOwn(mine.Fg)) && (mine.Bg == its.Bg || gmksOwn(mine.Bg)),
               where + "\nshown \"" + Escaped(shown) + "\"\ncell " + std::to_string(cell) + " in " +
                   Orx::Testing::Describe(mine) + ", the text's " + Orx::Testing::Describe(its));
  }
  FUZZ_CHECK(!ofShown.InsideSequence() && ofShown.ColorsInForce() == Orx::Testing::TCellColors{},
             where + "\nshown \"" + Escaped(shown) + "\" leaves the terminal in " +
                 Orx::Testing::Describe(ofShown.ColorsInForce()));

  // The same text streamed: cut at up to eight places anywhere, inside sequences, characters,
  // line ends and matches, and never into an empty piece, which the program does not hand over.
  // An empty text is no stream: the program writes its no-input text instead.
  if (!text.empty()) {
    std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(1, 8));
    for (std::size_t& cut : cuts)
      cut = input.ConsumeIntegralInRange<std::size_t>(0, text.size());
    cuts.push_back(text.size());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    if (cuts.front() == 0)
      cuts.erase(cuts.begin());
    const std::string inBatches = OnTerminal(items, [&](TConColorParser& engine) {
      std::size_t from = 0;
      for (const std::size_t cut : cuts) {
        engine.WriteStreamed(std::string_view(text).substr(from, cut - from));
        from = cut;
      }
      engine.EndStream();
    });
    std::string pieces;
    for (const std::size_t cut : cuts)
      pieces += " " + std::to_string(cut);
    FUZZ_CHECK(inBatches == shown, where + "\npieces ending at" + pieces + "\nstreamed \"" +
                                       Escaped(inBatches) + "\"\nwhole \"" + Escaped(shown) +
                                       "\"");
  }
  return 0;
}
