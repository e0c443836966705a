// The overlay of colours held against the reference model: every walk a cut may take, over a
// table of match layouts and random ones, painted in any order and cut anywhere, hands on the
// model's runs; and after each cut it has handed on exactly the runs whose colours are settled.

#include "engine/color_overlay.h"
#include "tests/fakes/engine_model.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace Orx::Console::ColorParser {
namespace {

using Testing::ModelOverlay;
using Testing::TModelItem;
using Testing::TModelMatch;
using Testing::TModelSegment;

constexpr TColor White = 15, Magenta = 5, Yellow = 14, Red = 12, Blue = 9, Grey = 7, Black = 0;

/// The items of every layout, by index. Items 0 and 2 share their colours, and item 3 has none,
/// the defaults of a plain terminal: runs of different items may then be one run.
const std::vector<TModelItem> Items = {{"", Red, NoColor},
                                       {"", Yellow, Blue},
                                       {"", Red, NoColor},
                                       {"", NoColor, NoColor},
                                       {"", White, Magenta}};

struct TDefaults {
  const char* Name;
  TColor Fg;
  TColor Bg;
};
/// No colours at all, where a run goes on in parts at once, and colours of their own.
const TDefaults AllDefaults[] = {{"no default colours", NoColor, NoColor},
                                 {"grey on black", Grey, Black}};

const char* NameOf(TOverlayWalk walk) {
  switch (walk) {
  case TOverlayWalk::Chosen:
    return "chosen walk";
  case TOverlayWalk::Apart:
    return "apart walk";
  case TOverlayWalk::Edges:
    return "edge walk";
  case TOverlayWalk::Marks:
    return "mark walk";
  }
  return "?";
}

/// The walks that take matches in any layout; the apart walk takes only matches that never
/// overlap, painted in order.
constexpr TOverlayWalk AnyLayoutWalks[] = {TOverlayWalk::Chosen, TOverlayWalk::Edges,
                                           TOverlayWalk::Marks};
constexpr TOverlayWalk EveryWalk[] = {TOverlayWalk::Chosen, TOverlayWalk::Apart,
                                      TOverlayWalk::Edges, TOverlayWalk::Marks};

std::string TextOfLength(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i)
    text += static_cast<char>('a' + i % 26);
  return text;
}

/// Puts the runs together again as segments, and checks how they come: in text order, without
/// gaps, each part of a run after the run's first part.
class TRunRecorder final : public TRunSink {
public:
  explicit TRunRecorder(std::string_view text) : Text(text) {}

  void Run(std::size_t offset, std::size_t length, TColor fgColor, TColor bgColor,
           TRunPart part) override {
    EXPECT_EQ(offset, Handed) << "runs come in text order, one after the other";
    EXPECT_GT(length, 0u) << "at " << offset;
    Handed = offset + length;
    const std::string bytes(Text.substr(offset, length));
    if (part == TRunPart::More) {
      ASSERT_TRUE(InParts) << "more of a run at " << offset << " that was not begun in parts";
      ASSERT_EQ(Segments.back().Fg, fgColor);
      ASSERT_EQ(Segments.back().Bg, bgColor);
      Segments.back().Text += bytes;
      return;
    }
    if (part == TRunPart::First && !(fgColor == NoColor && bgColor == NoColor)) {
      EXPECT_GE(length, 3u) << "a first part in colours at " << offset
                            << " could be a bare line end";
    }
    InParts = part == TRunPart::First;
    Segments.push_back({bytes, fgColor, bgColor});
  }

  std::string_view Text;
  std::vector<TModelSegment> Segments;
  /// The bytes handed on so far.
  std::size_t Handed = 0;
  bool InParts = false;
};

/// The model's segment that holds byte at, and where it starts.
struct TSegmentPlace {
  std::size_t Start;
  const TModelSegment* Segment;
};
TSegmentPlace SegmentHolding(const std::vector<TModelSegment>& segments, std::size_t at) {
  std::size_t start = 0;
  for (const TModelSegment& segment : segments) {
    if (at < start + segment.Text.size())
      return {start, &segment};
    start += segment.Text.size();
  }
  return {start, nullptr};
}

struct TLayout {
  const char* Name;
  std::size_t Length;
  /// In the order they are painted, within the stretch between two cuts.
  std::vector<TModelMatch> Matches;
};

/// How one overlay is driven over a layout.
struct TDrive {
  TOverlayWalk Walk = TOverlayWalk::Chosen;
  TDefaults Defaults = AllDefaults[0];
  /// Where it cuts before it finishes; a cut may come again.
  std::vector<std::size_t> Cuts;
  bool SendOpenRuns = false;
  /// With one, some matches that start after a cut are painted before it, as a search paints
  /// what it finds beyond the bytes whose colours are settled.
  std::mt19937* Random = nullptr;
  /// The matches between two cuts in a random order (with Random), not as listed.
  bool Shuffle = false;
};

std::vector<TModelSegment> Model(const TLayout& layout, const TDefaults& defaults) {
  return ModelOverlay(TextOfLength(layout.Length), layout.Matches, Items, defaults.Fg, defaults.Bg);
}

/// Lays the matches over the text as a search would, cutting where drive says, and checks
/// after each cut that exactly the settled runs are handed on; returns the runs.
std::vector<TModelSegment> Overlaid(const TLayout& layout, const TDrive& drive) {
  const std::string text = TextOfLength(layout.Length);
  const std::vector<TModelSegment> model = Model(layout, drive.Defaults);
  std::vector<TColorCode> codes;
  for (const TModelItem& item : Items)
    codes.push_back(CodeOf(item.Fg, item.Bg));
  TColorOverlay overlay(CodeOf(drive.Defaults.Fg, drive.Defaults.Bg), codes, drive.Walk);
  TRunRecorder recorder(text);

  // Every match before the first cut past its start, none before the last cut at or before it.
  std::vector<TModelMatch> order = layout.Matches;
  const auto windowOf = [&drive](const TModelMatch& match) {
    return std::upper_bound(drive.Cuts.begin(), drive.Cuts.end(), match.Start) - drive.Cuts.begin();
  };
  std::stable_sort(order.begin(), order.end(), [&](const TModelMatch& a, const TModelMatch& b) {
    return windowOf(a) < windowOf(b);
  });
  if (drive.Random != nullptr && drive.Shuffle) {
    for (auto from = order.begin(); from != order.end();) {
      const auto to = std::find_if(
          from, order.end(), [&](const TModelMatch& m) { return windowOf(m) != windowOf(*from); });
      std::shuffle(from, to, *drive.Random);
      from = to;
    }
  }
  std::size_t painted = 0;
  const auto paintNext = [&] {
    const TModelMatch& match = order[painted++];
    overlay.Paint(match.Start, match.End, match.Item);
  };
  for (const std::size_t cut : drive.Cuts) {
    while (painted < order.size() && order[painted].Start < cut)
      paintNext();
    if (drive.Random != nullptr)
      for (std::size_t early = (*drive.Random)() % 3; early > 0 && painted < order.size(); --early)
        paintNext();
    overlay.Cut(cut, recorder);
    if (drive.SendOpenRuns)
      overlay.SendOpenRun(cut, recorder);
    // The colours of the bytes before the cut are settled, those at it not yet: the run that
    // holds the byte before the cut stays open, unless it goes on in parts.
    const TSegmentPlace open = SegmentHolding(model, cut - 1);
    const bool plain = open.Segment->Fg == NoColor && open.Segment->Bg == NoColor;
    const bool inParts = drive.SendOpenRuns && (cut - open.Start >= 3 || plain);
    EXPECT_EQ(overlay.Unsent(), inParts ? cut : open.Start) << "after the cut at " << cut;
    EXPECT_EQ(recorder.Handed, overlay.Unsent()) << "after the cut at " << cut;
  }
  while (painted < order.size())
    paintNext();
  overlay.Finish(layout.Length, recorder);
  EXPECT_EQ(recorder.Handed, layout.Length);
  EXPECT_EQ(overlay.Unsent(), layout.Length);
  return recorder.Segments;
}

std::string Described(const TDrive& drive) {
  return std::string(NameOf(drive.Walk)) + ", " + drive.Defaults.Name + ", " +
         (drive.SendOpenRuns ? "open runs in parts" : "runs whole") + ", cut at " +
         ::testing::PrintToString(drive.Cuts);
}

/// Where a search may cut: anywhere from the first byte to the end, now and then twice at one
/// place, as when a block settles no byte more.
std::vector<std::size_t> RandomCuts(std::mt19937& random, std::size_t length) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = 1 + random() % 4; at <= length; at += random() % 7)
    cuts.push_back(at);
  return cuts;
}

std::vector<std::size_t> EveryCut(std::size_t length) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = 1; at <= length; ++at)
    cuts.push_back(at);
  return cuts;
}

/// Runs one layout through every walk given, whole and cut in several ways, against the model.
void CheckEveryWalk(const TLayout& layout, const TOverlayWalk* walks, std::size_t walkCount,
                    std::mt19937& random) {
  for (std::size_t w = 0; w < walkCount; ++w) {
    // The apart walk takes the matches in the order of their starts, which it trusts.
    const bool shuffle = walks[w] != TOverlayWalk::Apart;
    for (const TDefaults& defaults : AllDefaults) {
      const std::vector<TModelSegment> model = Model(layout, defaults);
      std::vector<TDrive> drives;
      for (const bool inParts : {false, true}) {
        drives.push_back({walks[w], defaults, {}, inParts});
        drives.push_back({walks[w], defaults, EveryCut(layout.Length), inParts});
        for (int round = 0; round < 3; ++round)
          drives.push_back(
              {walks[w], defaults, RandomCuts(random, layout.Length), inParts, &random, shuffle});
      }
      for (const TDrive& drive : drives) {
        SCOPED_TRACE(Described(drive));
        EXPECT_EQ(Overlaid(layout, drive), model);
      }
    }
  }
}

const TLayout ApartLayouts[] = {
    {"no match", 20, {}},
    {"one match inside", 20, {{5, 9, 0}}},
    {"a match at the start and one at the end", 20, {{0, 3, 1}, {17, 20, 4}}},
    {"a match over the whole text", 20, {{0, 20, 1}}},
    {"matches that touch, in other colours", 20, {{2, 5, 0}, {5, 8, 1}, {8, 9, 4}}},
    {"matches that touch, in the same colours: one run", 20, {{2, 5, 0}, {5, 8, 2}, {8, 12, 0}}},
    {"a match in the default colours between two others", 20, {{2, 5, 0}, {5, 8, 3}, {8, 10, 0}}},
    {"one-byte matches", 20, {{1, 2, 1}, {3, 4, 1}, {4, 5, 4}, {19, 20, 1}}},
    {"a one-byte text", 1, {{0, 1, 4}}},
};

/// Matches deep over a few bytes, the later items the shorter.
TLayout Stack(const char* name, std::size_t depth) {
  TLayout layout{name, 20, {}};
  for (std::size_t i = 0; i < depth; ++i)
    layout.Matches.push_back({i % 7, 20 - i % 5, static_cast<std::uint32_t>(i % Items.size())});
  return layout;
}

const TLayout OverlappingLayouts[] = {
    {"a later item inside an earlier one", 20, {{2, 15, 0}, {5, 8, 4}}},
    {"an earlier item inside a later one, hidden", 20, {{2, 15, 4}, {5, 8, 0}}},
    {"the inner match painted first", 20, {{5, 8, 4}, {2, 15, 0}}},
    {"one start, several ends", 20, {{3, 10, 1}, {3, 6, 4}, {3, 12, 0}}},
    {"several starts, one end", 20, {{3, 10, 4}, {6, 10, 1}, {1, 10, 0}}},
    {"each higher item shorter, four deep", 20, {{0, 20, 0}, {2, 18, 1}, {4, 16, 4}, {6, 14, 3}}},
    {"two items over the same bytes", 20, {{4, 9, 1}, {4, 9, 4}}},
    {"a chain of overlaps", 20, {{0, 5, 0}, {3, 8, 1}, {6, 11, 4}, {9, 14, 0}, {12, 17, 1}}},
    {"short matches in the colours of the long one under them",
     20,
     {{0, 20, 0}, {2, 4, 2}, {6, 9, 2}, {12, 13, 2}}},
    {"apart, but painted by their ends, the later first", 20, {{10, 12, 0}, {2, 5, 1}}},
    {"a match that starts where an overlapping pair ends", 20, {{2, 8, 1}, {4, 6, 4}, {8, 11, 4}}},
    Stack("twelve deep over every byte", 12),
    Stack("forty deep over every byte", 40),
};

TEST(ColorOverlay, EveryWalkLaysTheLayoutsOfTheTableAsTheModelDoes) {
  std::mt19937 random(12);
  for (const TLayout& layout : ApartLayouts) {
    SCOPED_TRACE(layout.Name);
    CheckEveryWalk(layout, EveryWalk, std::size(EveryWalk), random);
  }
  for (const TLayout& layout : OverlappingLayouts) {
    SCOPED_TRACE(layout.Name);
    CheckEveryWalk(layout, AnyLayoutWalks, std::size(AnyLayoutWalks), random);
  }
}

/// Matches anywhere, some deep over short texts: each of the walks gets its share from the
/// chosen walk too.
TLayout RandomOverlappingLayout(std::mt19937& random) {
  TLayout layout{"random", 1 + random() % (random() % 2 == 0 ? 16 : 60), {}};
  for (std::size_t count = random() % 16; count > 0; --count) {
    const std::size_t start = random() % layout.Length;
    const std::size_t end = start + 1 + random() % std::min<std::size_t>(layout.Length - start, 24);
    layout.Matches.push_back({start, end, static_cast<std::uint32_t>(random() % Items.size())});
  }
  return layout;
}

/// Matches that never overlap, in order, touching now and then.
TLayout RandomApartLayout(std::mt19937& random) {
  TLayout layout{"random, apart", 1 + random() % 60, {}};
  for (std::size_t at = random() % 4; at < layout.Length; at += random() % 4) {
    const std::size_t end = std::min(layout.Length, at + 1 + random() % 8);
    layout.Matches.push_back({at, end, static_cast<std::uint32_t>(random() % Items.size())});
    at = end;
  }
  return layout;
}

TEST(ColorOverlay, EveryWalkLaysRandomLayoutsAsTheModelDoes) {
  std::mt19937 random(2024);
  for (int round = 0; round < 400; ++round) {
    const TLayout overlapping = RandomOverlappingLayout(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", matches " +
                 ::testing::PrintToString(overlapping.Matches) + " over " +
                 std::to_string(overlapping.Length) + " bytes");
    CheckEveryWalk(overlapping, AnyLayoutWalks, std::size(AnyLayoutWalks), random);
    if (::testing::Test::HasFailure())
      return;
  }
  for (int round = 0; round < 200; ++round) {
    const TLayout apart = RandomApartLayout(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", apart matches " +
                 ::testing::PrintToString(apart.Matches) + " over " + std::to_string(apart.Length) +
                 " bytes");
    CheckEveryWalk(apart, EveryWalk, std::size(EveryWalk), random);
    if (::testing::Test::HasFailure())
      return;
  }
}

} // namespace
} // namespace Orx::Console::ColorParser
