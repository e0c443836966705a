#include "tests/fakes/engine_model.h"

#include "support/upper_case.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace Orx::Testing {

using Console::TColor;

namespace {

bool IsCaseSensitive(const TModelItem& item, bool caseSensitive) {
  return item.CaseMode == 1 || (item.CaseMode != 2 && caseSensitive);
}

// Texts beyond this are shown by their length: the long-text tests have segments of megabytes.
constexpr std::size_t LongestShownText = 64;

void ShowText(std::ostream& os, const std::string& text) {
  if (text.size() > LongestShownText) {
    os << text.size() << " bytes";
    return;
  }
  os << '"';
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\r') {
      os << "\\r";
    } else if (ch == '\n') {
      os << "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      os << hex;
    } else {
      os << ch;
    }
  }
  os << '"';
}

} // namespace

std::ostream& operator<<(std::ostream& os, const TModelSegment& segment) {
  os << '{';
  ShowText(os, segment.Text);
  return os << ", " << int(segment.Fg) << ", " << int(segment.Bg) << '}';
}

std::ostream& operator<<(std::ostream& os, const TModelMatch& match) {
  return os << '{' << match.Start << ", " << match.End << ", item " << match.Item << '}';
}

std::ostream& operator<<(std::ostream& os, const TModelItem& item) {
  os << '{';
  ShowText(os, item.Text);
  return os << ", " << int(item.Fg) << ", " << int(item.Bg) << ", mode " << item.CaseMode << '}';
}

std::vector<TModelSegment> ModelOverlay(std::string_view text,
                                        const std::vector<TModelMatch>& matches,
                                        const std::vector<TModelItem>& items, TColor defaultFg,
                                        TColor defaultBg) {
  // Item by item, each painting its matches over what the earlier ones painted.
  std::vector<TModelMatch> byItem = matches;
  std::stable_sort(byItem.begin(), byItem.end(),
                   [](const TModelMatch& a, const TModelMatch& b) { return a.Item < b.Item; });
  std::vector<TColor> fg(text.size(), defaultFg);
  std::vector<TColor> bg(text.size(), defaultBg);
  for (const TModelMatch& match : byItem) {
    const auto from = static_cast<std::ptrdiff_t>(match.Start);
    const auto to = static_cast<std::ptrdiff_t>(match.End);
    std::fill(fg.begin() + from, fg.begin() + to, items[match.Item].Fg);
    std::fill(bg.begin() + from, bg.begin() + to, items[match.Item].Bg);
  }
  std::vector<TModelSegment> segments;
  for (std::size_t begin = 0, end = 0; begin < text.size(); begin = end) {
    end = begin + 1;
    while (end < text.size() && fg[end] == fg[begin] && bg[end] == bg[begin])
      ++end;
    segments.push_back({std::string(text.substr(begin, end - begin)), fg[begin], bg[begin]});
  }
  return segments;
}

// Case is folded with the product's own UpperCase, over the whole text and over each item. That
// is the engine's promise and the platform's mapping (UTF-8 characters on POSIX, the ANSI code
// page on Windows, where even an ASCII letter may fold out of ASCII); a fold of the model's own,
// such as std::toupper, would agree with it on ASCII alone. UpperCase has tests of its own; the
// engine's search, which the model checks, never folds the whole text: it folds piece by piece,
// and compares ASCII items with the text's bytes folded as ASCII.
std::vector<TModelSegment> ModelSegments(std::string_view text,
                                         const std::vector<TModelItem>& items, bool caseSensitive,
                                         TColor defaultFg, TColor defaultBg) {
  const std::string upper = UpperCase(text);
  std::vector<TModelMatch> matches;
  for (std::uint32_t index = 0; index < items.size(); ++index) {
    const TModelItem& item = items[index];
    if (item.Text.empty())
      continue;
    const bool sensitive = IsCaseSensitive(item, caseSensitive);
    const std::string_view where = sensitive ? text : std::string_view(upper);
    const std::string what = sensitive ? item.Text : UpperCase(item.Text);
    for (std::size_t at = where.find(what); at != std::string_view::npos;
         at = where.find(what, at + what.size()))
      matches.push_back({at, at + what.size(), index});
  }
  return ModelOverlay(text, matches, items, defaultFg, defaultBg);
}

} // namespace Orx::Testing
