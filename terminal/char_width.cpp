#include "terminal/char_width.h"

#include <algorithm>
#include <iterator>

namespace Orx::Terminal {
namespace {

struct TWidthRange {
  char32_t First;
  char32_t Last;
  signed char Width;
};

// Sorted and apart. The wide ranges are those that East Asian Width has called wide or full
// width since long before emoji were, without the combining marks inside them (U+302A-U+302F,
// U+3099-U+309A). The combining marks are those of Unicode 6, which some terminals still go
// by. The narrow ones hold no character that a terminal draws wide or joins to the one before.
constexpr TWidthRange Ranges[] = {
    {0x0020, 0x007E, 1},   {0x00A0, 0x00AC, 1},   {0x00AE, 0x02FF, 1},   {0x0300, 0x036F, 0},
    {0x0370, 0x0377, 1},   {0x037A, 0x037F, 1},   {0x0384, 0x038A, 1},   {0x038C, 0x038C, 1},
    {0x038E, 0x03A1, 1},   {0x03A3, 0x0482, 1},   {0x0483, 0x0489, 0},   {0x048A, 0x052F, 1},
    {0x1100, 0x115F, 2},   {0x1DC0, 0x1DE6, 0},   {0x1E00, 0x1EFF, 1},   {0x2010, 0x2027, 1},
    {0x2030, 0x205E, 1},   {0x20A0, 0x20C0, 1},   {0x20D0, 0x20F0, 0},   {0x2190, 0x21FF, 1},
    {0x2200, 0x22FF, 1},   {0x2500, 0x259F, 1},   {0x2E80, 0x2E99, 2},   {0x2E9B, 0x2EF3, 2},
    {0x2F00, 0x2FD5, 2},   {0x2FF0, 0x2FFB, 2},   {0x3000, 0x3029, 2},   {0x3030, 0x303E, 2},
    {0x3041, 0x3096, 2},   {0x309B, 0x30FF, 2},   {0x3105, 0x312F, 2},   {0x3131, 0x318E, 2},
    {0x3190, 0x31E3, 2},   {0x31F0, 0x321E, 2},   {0x3220, 0x3247, 2},   {0x3250, 0x4DBF, 2},
    {0x4E00, 0xA48C, 2},   {0xA490, 0xA4C6, 2},   {0xAC00, 0xD7A3, 2},   {0xF900, 0xFAFF, 2},
    {0xFE20, 0xFE26, 0},   {0xFE30, 0xFE52, 2},   {0xFE54, 0xFE66, 2},   {0xFE68, 0xFE6B, 2},
    {0xFF01, 0xFF60, 2},   {0xFFE0, 0xFFE6, 2},   {0x20000, 0x2FFFD, 2}, {0x30000, 0x3FFFD, 2},
};

} // namespace

int CharWidth(char32_t code) {
  // The Latin letters beyond ASCII, which most such text is made of, without the search.
  if (code >= 0x00AE && code <= 0x02FF)
    return 1;
  const auto* range = std::upper_bound(std::begin(Ranges), std::end(Ranges), code,
                                       [](char32_t c, const TWidthRange& r) { return c < r.First; });
  if (range == std::begin(Ranges))
    return UncertainWidth;
  --range;
  return code <= range->Last ? range->Width : UncertainWidth;
}

std::size_t JoiningLength(std::string_view bytes) {
  std::size_t at = 0;
  while (at + 1 < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // Every joining character is of two or three bytes.
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : 0;
    if (length == 0 || at + length > bytes.size())
      return at;
    char32_t code = lead & (length == 2 ? 0x1f : 0x0f);
    for (std::size_t i = 1; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[at + i]);
      if ((byte & 0xc0) != 0x80)
        return at;
      code = code << 6 | (byte & 0x3f);
    }
    const bool joins = CharWidth(code) == 0 || code == 0x200c || code == 0x200d ||
                       (code >= 0xfe00 && code <= 0xfe0f);
    if (!joins || code < 0x80)
      return at;
    at += length;
  }
  return at;
}

} // namespace Orx::Terminal
