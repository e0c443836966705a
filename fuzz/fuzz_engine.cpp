// Fuzz target: the highlight engine through its public operations, with random texts and search
// items, against the reference model that paints the text byte by byte. Checks that the segments
// joined give the text, that no two neighbouring segments share their colours, that every byte
// carries the model's colours, and that WriteText, through the fake console, shows every byte of
// the text in those colours and leaves the console in its start-up colours; also when the text is
// streamed in pieces cut anywhere.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console_state.h"
#include "engine/color_parser.h"
#include "fuzz/console_replay.h"
#include "fuzz/describe_items.h"
#include "fuzz/fuzz_check.h"
#include "support/std_out.h"
#include "tests/fakes/engine_model.h"
#include "tests/fakes/fake_console.h"

namespace {

using Orx::Console::NoColor;
using Orx::Console::TColor;
using Orx::Console::ColorParser::TConColorParser;
using Orx::Console::ColorParser::TConParTextRec;
using Orx::Fuzz::Describe;
using Orx::Fuzz::Escaped;
using Orx::Testing::ModelSegments;
using TItem = Orx::Testing::TModelItem;
using TSegment = Orx::Testing::TModelSegment;

// Mostly console colours, often NoColor, now and then a byte that is neither.
TColor ConsumeColor(FuzzedDataProvider& input) {
  const auto value = input.ConsumeIntegral<std::uint8_t>();
  if (value < 128)
    return static_cast<TColor>(value % 16);
  return value < 224 ? NoColor : value;
}

// A piece of the text, as it stands or with its ASCII case turned round, so that items match;
// or bytes of their own.
std::string ConsumeItemText(FuzzedDataProvider& input, const std::string& text) {
  const int how = input.ConsumeIntegralInRange(0, 2);
  if (how == 0 || text.empty())
    return input.ConsumeRandomLengthString(12);
  const std::size_t from = input.ConsumeIntegralInRange<std::size_t>(0, text.size() - 1);
  const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 16);
  std::string piece = text.substr(from, length);
  if (how == 2)
    for (char& ch : piece)
      if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
        ch = static_cast<char>(ch ^ 0x20);
  return piece;
}

/// Up to a few thousand items made from seed: mostly short pieces of the text, as they are or
/// with their ASCII case turned round, so that they overlap everywhere, and some bytes of their
/// own.
void AddManyItems(std::uint32_t seed, const std::string& text, std::vector<TItem>& items) {
  std::minstd_rand random(seed);
  const auto below = [&random](std::size_t limit) { return random() % limit; };
  for (std::size_t count = 100 + below(3000); count > 0; --count) {
    TItem item;
    const std::size_t length = 1 + below(below(4) == 0 ? 40 : 6);
    item.Text = text.substr(below(text.size()), length);
    for (char& ch : item.Text)
      if (below(3) == 0 && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')))
        ch = static_cast<char>(ch ^ 0x20);
    if (below(8) == 0)
      item.Text += static_cast<char>(below(256));
    item.Fg = static_cast<TColor>(below(17) == 16 ? NoColor : below(16));
    item.Bg = static_cast<TColor>(below(17) == 16 ? NoColor : below(16));
    item.CaseMode = static_cast<std::uint32_t>(below(4));
    items.push_back(std::move(item));
  }
}

std::string Describe(const std::vector<TConParTextRec>& segments) {
  std::string result;
  for (const TConParTextRec& segment : segments)
    result += "\n  segment \"" + Escaped(segment.Text) + "\" " + std::to_string(segment.FgColor) +
              "," + std::to_string(segment.BgColor);
  return result;
}

struct TRig {
  Orx::TStringSink Sink;
  Orx::TOutStream Stream{Sink};
  Orx::Testing::TFakeConsole Fake{Sink};
};

template <typename TContext>
void CheckWritten(const TRig& rig, const std::vector<TSegment>& model, std::uint16_t startup,
                  bool console, const TContext& context) {
  std::string text;
  for (const TSegment& segment : model)
    text += segment.Text;
  if (!console) {
    FUZZ_CHECK(rig.Sink.Data == text, context() + "\nwritten \"" + Escaped(rig.Sink.Data) + "\"");
    return;
  }
  const Orx::Fuzz::TShownText shown = Orx::Fuzz::ReplayConsole(rig.Sink.Data, startup);
  FUZZ_CHECK(shown.Bytes == text, context() + "\nshown \"" + Escaped(shown.Bytes) + "\"");
  std::size_t at = 0;
  for (const TSegment& segment : model) {
    // A bare line end goes out in the start-up colours.
    const std::uint16_t want =
        segment.Text == "\r\n" ? startup
                               : Orx::Fuzz::ApplyColors(startup, segment.Fg, segment.Bg, NoColor);
    for (std::size_t i = 0; i < segment.Text.size(); ++i, ++at)
      FUZZ_CHECK(shown.Attrs[at] == want, context() + "\nbyte " + std::to_string(at) +
                                              " shown in " + std::to_string(shown.Attrs[at]) +
                                              ", model " + std::to_string(want));
  }
  FUZZ_CHECK(shown.FinalAttr == startup,
             context() + "\nthe console ends in " + std::to_string(shown.FinalAttr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string text = input.ConsumeRandomLengthString(4096);
  for (char& ch : text)
    if (ch == '{')
      ch = '['; // keeps the fake console's "{XX}" marks unambiguous
  // Now and then a text longer than the pieces of 4 KiB that the engine searches one by one, so
  // that matches meet the edges of pieces as well.
  const bool big = input.ConsumeIntegralInRange(0, 31) == 31 && !text.empty();
  if (big) {
    const std::string unit = text;
    while (text.size() < 20 * 1024)
      text += unit;
  }
  const bool caseSensitive = input.ConsumeBool();
  // The fake console's records make colour changes slow; on a big text the colours of the
  // segments are checked, and the written text only for its bytes.
  const bool console = input.ConsumeBool() && !big;
  const bool parseTwice = input.ConsumeBool();
  const bool retext = input.ConsumeBool();
  const auto splitChoice = input.ConsumeIntegral<std::uint16_t>();
  const TColor defaultFg = input.ConsumeBool() ? ConsumeColor(input) : NoColor;
  const TColor defaultBg = input.ConsumeBool() ? ConsumeColor(input) : NoColor;
  const auto startup = static_cast<std::uint16_t>(input.ConsumeIntegral<std::uint8_t>());
  std::vector<TItem> items(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (TItem& item : items) {
    item.Text = ConsumeItemText(input, text);
    item.Fg = ConsumeColor(input);
    item.Bg = ConsumeColor(input);
    item.CaseMode = input.ConsumeIntegralInRange<std::uint32_t>(0, 3);
  }
  // Now and then thousands more, too many to take from the input one by one.
  if (!big && !text.empty() && input.ConsumeIntegralInRange(0, 15) == 15)
    AddManyItems(input.ConsumeIntegral<std::uint32_t>(), text, items);

  TConColorParser engine;
  engine.CaseSensitive = caseSensitive;
  engine.DefaultFgColor = defaultFg;
  engine.DefaultBgColor = defaultBg;
  engine.SetText(text);
  for (const TItem& item : items)
    engine.AddHighlightedText(item.Text, item.Fg, item.Bg, item.CaseMode);
  engine.Parse();
  if (retext)
    engine.SetText("another text"); // the segments found keep the text they were found in

  const std::vector<TSegment> model =
      ModelSegments(text, items, caseSensitive, defaultFg, defaultBg);
  const auto context = [&] { return Describe(text, items) + Describe(engine.Segments()); };
  const std::vector<TConParTextRec>& segments = engine.Segments();
  FUZZ_CHECK(segments.size() == model.size(), context());
  std::string joined;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const TConParTextRec& segment = segments[i];
    joined += segment.Text;
    FUZZ_CHECK(!segment.Text.empty() && segment.CaseMode == 0, context());
    FUZZ_CHECK(i == 0 || segment.FgColor != segments[i - 1].FgColor ||
                   segment.BgColor != segments[i - 1].BgColor,
               context());
    FUZZ_CHECK(segment.Text == model[i].Text && segment.FgColor == model[i].Fg &&
                   segment.BgColor == model[i].Bg,
               context() + "\nsegment " + std::to_string(i) + " differs from the model");
  }
  FUZZ_CHECK(joined == text, context());

  if (parseTwice && !retext) {
    engine.Parse(); // appends the same segments once more
    FUZZ_CHECK(engine.Segments().size() == 2 * model.size(), context());
    for (std::size_t i = 0; i < model.size(); ++i)
      FUZZ_CHECK(engine.Segments()[model.size() + i].Text == model[i].Text, context());
  }

  static TRig rig;
  rig.Sink.Data.clear();
  rig.Fake.Calls.clear();
  rig.Fake.AttributesSet.clear();
  rig.Fake.OutputIsConsole = console;
  rig.Fake.StartupAttr = startup;
  Orx::Console::ResetConsoleModule();
  Orx::Console::StartConsole(rig.Fake, rig.Stream);
  const auto where = [&] { return Describe(text, items); };
  // Writing the segments does not depend on the length of the text.
  if (!big) {
    engine.WriteText();
    rig.Stream.Flush();
    std::vector<TSegment> written = model;
    if (parseTwice && !retext)
      written.insert(written.end(), model.begin(), model.end());
    CheckWritten(rig, written, startup, console, where);
  }

  // The one-pass writer writes what Parse and WriteText write on an engine without segments.
  if (!retext) {
    rig.Stream.Flush();
    rig.Sink.Data.clear();
    engine.ParseAndWriteText();
    rig.Stream.Flush();
    CheckWritten(rig, model, startup, console, [&] { return where() + "\n(ParseAndWriteText)"; });
  }

  // Streamed in pieces cut anywhere, as the program hands piped input over, the text shows the
  // same: matches cross the cuts, and nothing is written twice or lost.
  {
    TConColorParser streamed;
    streamed.CaseSensitive = caseSensitive;
    streamed.DefaultFgColor = defaultFg;
    streamed.DefaultBgColor = defaultBg;
    for (const TItem& item : items)
      streamed.AddHighlightedText(item.Text, item.Fg, item.Bg, item.CaseMode);
    rig.Stream.Flush();
    rig.Sink.Data.clear();
    std::minstd_rand cuts(static_cast<std::uint32_t>(splitChoice) | 1u);
    std::vector<std::size_t> at;
    for (std::size_t from = 0; from < text.size();) {
      const std::size_t piece = 1 + cuts() % (cuts() % 4 == 0 ? 5000 : 17);
      streamed.WriteStreamed(std::string_view(text).substr(from, piece));
      from += piece;
      at.push_back(std::min(from, text.size()));
    }
    streamed.EndStream();
    rig.Stream.Flush();
    CheckWritten(rig, model, startup, console, [&] {
      std::string pieces;
      for (const std::size_t cut : at)
        pieces += " " + std::to_string(cut);
      return where() + "\n(streamed, pieces ending at" + pieces + ")";
    });
  }
  return 0;
}
