#include "support/printable_ascii.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace Orx {
namespace {

std::size_t ModelLength(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && IsPrintableAscii(static_cast<unsigned char>(text[at])))
    ++at;
  return at;
}

std::size_t ModelTail(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && IsPrintableAscii(static_cast<unsigned char>(text[end - 1])))
    --end;
  return text.size() - end;
}

TEST(PrintableAscii, StopsAtTheFirstAndTheLastByteOutsideTheRangeWhereverItIs) {
  // The bytes just outside the range and just inside it, at every place of texts around the
  // 16-byte blocks, the parts of a text that fill no block of their own included.
  for (const unsigned char outside : {0x00, 0x09, 0x0a, 0x1f, 0x7f, 0x80, 0xc3, 0xff}) {
    for (std::size_t size = 1; size <= 70; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string text(size, ' ');
        for (std::size_t i = 0; i < size; ++i)
          text[i] = i % 2 == 0 ? '~' : ' '; // 0x7e and 0x20: the range's own edges
        text[at] = static_cast<char>(outside);
        SCOPED_TRACE("byte " + std::to_string(outside) + " size " + std::to_string(size) + " at " +
                     std::to_string(at));
        ASSERT_EQ(PrintableAsciiLength(text.data(), size), at);
        ASSERT_EQ(PrintableAsciiTail(text.data(), size), size - 1 - at);
      }
    }
  }
}

TEST(PrintableAscii, AllOfATextInTheRangeAndAnyMixAsTheModelSays) {
  for (std::size_t size = 0; size <= 70; ++size) {
    const std::string text(size, 'q');
    EXPECT_EQ(PrintableAsciiLength(text.data(), size), size);
    EXPECT_EQ(PrintableAsciiTail(text.data(), size), size);
  }
  std::mt19937 random(31);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 200, ' ');
    const unsigned density = 1 + random() % 100;
    for (char& byte : text)
      byte = random() % density == 0 ? static_cast<char>(random() % 256)
                                     : static_cast<char>(0x20 + random() % 95);
    ASSERT_EQ(PrintableAsciiLength(text.data(), text.size()), ModelLength(text)) << round;
    ASSERT_EQ(PrintableAsciiTail(text.data(), text.size()), ModelTail(text)) << round;
  }
}

} // namespace
} // namespace Orx
