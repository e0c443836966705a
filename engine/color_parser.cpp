#include "engine/color_parser.h"

#include <utility>

#include "console/console_state.h"
#include "engine/search_plan.h"
#include "engine/stream_scan.h"
#include "support/strings.h"

namespace Orx::Console::ColorParser {
namespace {

/// Writes one segment in its colours, starting from the start-up colours.
void WriteSegment(std::string_view text, TColor fgColor, TColor bgColor) {
  if (text == Strings::LineBreak) {
    // A bare line end goes out in the start-up colours, so that a background colour does not
    // run on to the edge of the console.
    ResetColors();
    Console::Write(text);
    return;
  }
  WriteInSegmentColors(text, fgColor, bgColor);
}

/// Keeps the runs as segments; every one comes whole.
class TSegmentCollector final : public TSegmentSink {
public:
  explicit TSegmentCollector(TConParTextArray& segments) : Segments(segments) {}

  void Segment(std::string_view bytes, TColor fgColor, TColor bgColor, TRunPart) override {
    Segments.push_back({std::string(bytes), fgColor, bgColor, 0});
  }

private:
  TConParTextArray& Segments;
};

/// Writes the runs as they come. A run in parts is written as WriteSegment writes it whole: the
/// colours once, then its bytes; the colour sequences depend only on the colours of the bytes,
/// not on the parts.
class TSegmentWriter final : public TSegmentSink {
public:
  void Segment(std::string_view bytes, TColor fgColor, TColor bgColor, TRunPart part) override {
    if (part == TRunPart::Whole)
      WriteSegment(bytes, fgColor, bgColor);
    else if (part == TRunPart::First)
      WriteInSegmentColors(bytes, fgColor, bgColor);
    else
      Console::Write(bytes);
  }
};

} // namespace

TConColorParser::TConColorParser() {
  CaseSensitive = false;
  Clear();
}

TConColorParser::~TConColorParser() = default;

void TConColorParser::Clear() {
  Text_.clear();
  DefaultFgColor = NoColor;
  DefaultBgColor = NoColor;
  HighlightedTexts_.clear();
  Stream_.reset();
  Plan_.reset();
  Segments_.clear();
  SearchedSequences_.Reset();
}

void TConColorParser::SetText(std::string text) { Text_ = std::move(text); }

void TConColorParser::AddHighlightedText(std::string_view text, TColor fgColor, TColor bgColor,
                                         std::uint32_t caseMode) {
  if (text.empty())
    return;
  HighlightedTexts_.push_back({std::string(text), fgColor, bgColor, caseMode});
  Stream_.reset();
  Plan_.reset();
}

void TConColorParser::AddHighlightedText(std::string_view text, std::string_view colorSpec,
                                         std::uint32_t caseMode) {
  TColor fgColor = NoColor;
  TColor bgColor = NoColor;
  ParseColorSpec(colorSpec, fgColor, bgColor);
  AddHighlightedText(text, fgColor, bgColor, caseMode);
}

TSearchPlan& TConColorParser::Plan() const {
  if (Plan_ == nullptr || !Plan_->Fits(CaseSensitive)) {
    Stream_.reset(); // it reads the plan
    Plan_ = std::make_unique<TSearchPlan>(HighlightedTexts_, CaseSensitive);
  }
  return *Plan_;
}

bool TConColorParser::TextHoldsSequences() const {
  // Most text has no ESC at all: then, with no sequence begun before it, every byte is text, and
  // one look for an ESC spares the following of every piece written.
  return FollowControlSequences &&
         (SearchedSequences_.Inside() || Text_.find('\x1b') != std::string::npos);
}

void TConColorParser::Parse() {
  TSegmentCollector collector(Segments_);
  TStreamScan(Plan(), CodeOf(DefaultFgColor, DefaultBgColor), false,
              TextHoldsSequences() ? &SearchedSequences_ : nullptr)
      .Whole(Text_, collector);
}

void TConColorParser::WriteText() const {
  // No flush per segment: the console layer keeps colour changes in order with the text (the
  // Windows console flushes the stream before it changes attributes, a terminal gets them
  // in-band), so one flush at the end, after the final reset, is enough.
  for (const TConParTextRec& segment : Segments_)
    WriteSegment(segment.Text, segment.FgColor, segment.BgColor);
  ResetColors();
  Console::Flush();
}

void TConColorParser::ParseAndWriteText() const {
  TSegmentWriter writer;
  TStreamScan(Plan(), CodeOf(DefaultFgColor, DefaultBgColor), true,
              TextHoldsSequences() ? &SearchedSequences_ : nullptr)
      .Whole(Text_, writer);
  ResetColors();
  Console::Flush();
}

void TConColorParser::WriteStreamed(std::string_view piece) {
  TSearchPlan& plan = Plan();
  if (Stream_ == nullptr)
    Stream_ = std::make_unique<TStreamScan>(plan, CodeOf(DefaultFgColor, DefaultBgColor), true,
                                            FollowControlSequences ? &SearchedSequences_
                                                                   : nullptr);
  TSegmentWriter writer;
  Stream_->Feed(piece, writer);
  // The bytes written go out now, the colours in force with them: a reset here would add bytes
  // that the text in one piece does not have.
  Console::Flush();
}

void TConColorParser::EndStream() {
  if (Stream_ != nullptr) {
    TSegmentWriter writer;
    Stream_->Finish(writer);
    Stream_.reset();
  }
  ResetColors();
  Console::Flush();
}

} // namespace Orx::Console::ColorParser
