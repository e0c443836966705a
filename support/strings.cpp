/*
 * Splits, trims, replaces and pads byte strings. The removal functions are replacements with empty
 * text, so their search rules all sit in ReplaceAll. The TrimBlanks functions return views into
 * the caller's bytes, which must outlive them; the others return or fill in owned strings.
 */
#include "support/strings.h"

#include "support/upper_case.h"

namespace Orx::Strings {
namespace {

// Without the cast, bytes from 0x80 up would be negative where char is signed and count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

} // namespace

// text must not view into pieces, which is cleared first. "a,,b," cut at "," gives "a", "" and
// "b"; an empty separator gives the whole text as one piece.
void SplitStr(std::string_view text, std::string_view separator, TStringArray& pieces) {
  pieces.clear();
  if (text.empty())
    return;
  if (!separator.empty()) {
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator)) {
      pieces.emplace_back(text.substr(0, at));
      text.remove_prefix(at + separator.size());
    }
  }
  if (!text.empty())
    pieces.emplace_back(text);
}

std::string AsciiUpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::string_view TrimBlanksLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  return text;
}

std::string_view TrimBlanksRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::string_view TrimBlanks(std::string_view text) { return TrimBlanksRight(TrimBlanksLeft(text)); }

std::string UpperCaseTrim(std::string_view text) {
  // The upper-cased temporary lives until the end of this expression, so the trimmed view is
  // copied in time.
  return std::string(TrimBlanks(AsciiUpperCase(text)));
}

std::string ReplaceAll(std::string_view text, std::string_view oldSub, std::string_view newSub,
                       bool ignoreCase) {
  if (oldSub.empty())
    return std::string(text);
  // Search in upper-cased copies; upper-casing keeps byte positions, so every position found
  // there is the same position in text.
  std::string upperText, upperOld;
  std::string_view haystack = text, needle = oldSub;
  if (ignoreCase) {
    upperText = UpperCase(text);
    upperOld = UpperCase(oldSub);
    haystack = upperText;
    needle = upperOld;
  }
  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  // Replacing "X" by "--" in "aXbX" finds 1, then 3 searching from 2, and gives "a--b--".
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, from)) {
    result.append(text.substr(from, at - from));
    result.append(newSub);
    from = at + needle.size();
  }
  result.append(text.substr(from));
  return result;
}

std::string RemoveAll(std::string_view text, std::string_view sub, bool ignoreCase) {
  return ReplaceAll(text, sub, {}, ignoreCase);
}

std::string RemoveChars(std::string_view text, std::string_view chars, bool ignoreCase) {
  std::string result(text);
  for (char c : chars)
    result = RemoveAll(result, std::string_view(&c, 1), ignoreCase);
  return result;
}

std::string PadLeft(std::string_view text, std::int32_t width, char padChar) {
  // Testing for width <= 0 first keeps a negative width from becoming a huge size_t. "42" at width
  // 5 gets three pad characters.
  if (width <= 0 || text.size() >= static_cast<std::size_t>(width))
    return std::string(text);
  return std::string(static_cast<std::size_t>(width) - text.size(), padChar).append(text);
}

} // namespace Orx::Strings
