// Upper-casing with the system's mapping of its ANSI code page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/windows_api.h"

#include "engine/color_parser.h"
#include "support/upper_case.h"

namespace Orx {
namespace {

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

TEST(Win32UpperCase, EveryByteKeepsItsPlaceAndAsciiMapsOnlyLetters) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  const std::string upper = UpperCase(all);
  ASSERT_EQ(upper.size(), all.size());
  for (int b = 0; b < 0x80; ++b)
    EXPECT_EQ(upper[b], AsciiUpper(all[b])) << b;
  // A second pass changes nothing: a search compares upper-cased copies of both texts.
  EXPECT_EQ(UpperCase(upper), upper);
}

TEST(Win32UpperCase, LettersOfTheWesternCodePage) {
  if (::GetACP() != 1252)
    GTEST_SKIP() << "the system code page is " << ::GetACP() << ", not 1252";
  const std::pair<std::string, std::string> cases[] = {
      {"m\xFCller", "M\xDCLLER"},         // müller
      {"\xE9" "cole", "\xC9" "COLE"},     // école
      {"\x9A\x9C\xFF", "\x8A\x8C\x9F"},   // šœÿ
      {"stra\xDF" "e", "STRA\xDF" "E"},   // ß has no single-character upper case
      {"\x80 \xBD", "\x80 \xBD"},         // € ½: no case at all
      {std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(UpperCase(text), expected);
}

TEST(Win32UpperCase, CaseInsensitiveSearchFindsWesternLettersInPlace) {
  if (::GetACP() != 1252)
    GTEST_SKIP() << "the system code page is " << ::GetACP() << ", not 1252";
  using namespace Console::ColorParser;
  TConColorParser parser;
  parser.SetText("Herr M\xDCLLER, Frau M\xFCller, MUELLER");
  parser.AddHighlightedText("m\xFCller", 14, Console::NoColor, CaseModeInsensitive);
  parser.Parse();
  std::vector<std::string> found;
  for (const TConParTextRec& segment : parser.Segments())
    if (segment.FgColor == 14)
      found.push_back(segment.Text);
  EXPECT_EQ(found, (std::vector<std::string>{"M\xDCLLER", "M\xFCller"}));
}

} // namespace
} // namespace Orx
