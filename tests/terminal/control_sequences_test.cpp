// Reading a terminal's control sequences out of a text that comes in pieces of any size: where
// each one ends, what it was, and the bytes of one still in progress.

#include "terminal/control_sequences.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Orx::Terminal {
namespace {

/// A finished sequence in short: "CSI ?25 h" (private marker, parameters, intermediates and
/// final byte), "ESC ( B", "STRING", "CANCELLED".
std::string Describe(const TSequence& sequence) {
  switch (sequence.Kind) {
  case TSequence::TKind::Csi: {
    std::string shown = "CSI ";
    if (sequence.Private != 0)
      shown += static_cast<char>(sequence.Private);
    shown += std::string(sequence.Parameters) + " ";
    if (sequence.IntermediateCount > 0)
      shown += std::string(sequence.IntermediateCount, static_cast<char>(sequence.Intermediate));
    return shown + static_cast<char>(sequence.Final);
  }
  case TSequence::TKind::Escape:
    return "ESC " +
           (sequence.IntermediateCount > 0 ? std::string(1, static_cast<char>(sequence.Intermediate)) + " "
                                            : std::string()) +
           static_cast<char>(sequence.Final);
  case TSequence::TKind::String:
    return "STRING";
  case TSequence::TKind::Cancelled:
    return "CANCELLED";
  }
  return "?";
}

/// The text with every sequence in brackets, and the sequences that ended, as read in pieces
/// of the given sizes (the last size repeats).
struct TReading {
  std::string Marked;
  std::vector<std::string> Done;
  bool OpenAtEnd = false;
  std::string KeptAtEnd; ///< the bytes kept of the sequence still open
};

TReading ReadInPieces(std::string_view text, const std::vector<std::size_t>& sizes) {
  TControlSequenceScanner scanner;
  TSequenceBytes kept;
  TReading reading;
  bool inSequence = false;
  std::size_t at = 0;
  for (std::size_t piece = 0; at < text.size(); ++piece) {
    std::string_view rest = text.substr(at, sizes[std::min(piece, sizes.size() - 1)]);
    at += rest.size();
    while (!rest.empty()) {
      if (!scanner.Inside()) {
        const std::size_t length = TControlSequenceScanner::TextLength(rest);
        reading.Marked.append(rest.substr(0, length));
        rest.remove_prefix(length);
        if (rest.empty())
          break;
      }
      if (!inSequence)
        reading.Marked += '[';
      const std::size_t length = scanner.ReadSequence(rest, &kept);
      EXPECT_GT(length, 0u);
      reading.Marked.append(rest.substr(0, length));
      rest.remove_prefix(length);
      inSequence = scanner.Inside();
      if (!inSequence) {
        reading.Marked += ']';
        reading.Done.push_back(Describe(scanner.Completed()));
      }
    }
  }
  reading.OpenAtEnd = scanner.Inside();
  if (reading.OpenAtEnd)
    reading.KeptAtEnd = std::string(kept.View());
  return reading;
}

TEST(ControlSequenceScanner, FindsEachSequenceAsATerminalReadsIt) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Marked;
    std::vector<std::string> Done;
    bool OpenAtEnd = false;
    std::string KeptAtEnd = {};
  };
  const Case cases[] = {
      {"plain text", "no escape here\r\n", "no escape here\r\n", {}},
      {"SGR", "x \x1b[31mred\x1b[0m 31", "x [\x1b[31m]red[\x1b[0m] 31", {"CSI 31 m", "CSI 0 m"}},
      {"SGR without parameters and with colons",
       "\x1b[m\x1b[38:2::1:2:3m",
       "[\x1b[m][\x1b[38:2::1:2:3m]",
       {"CSI  m", "CSI 38:2::1:2:3 m"}},
      {"256 and true colours",
       "\x1b[38;5;196;48;2;1;2;3mX",
       "[\x1b[38;5;196;48;2;1;2;3m]X",
       {"CSI 38;5;196;48;2;1;2;3 m"}},
      {"erase in line", "\x1b[K\x1b[2J", "[\x1b[K][\x1b[2J]", {"CSI  K", "CSI 2 J"}},
      {"a private marker, and a ? later on is a parameter",
       "\x1b[?25m\x1b[>4;1m\x1b[1?h",
       "[\x1b[?25m][\x1b[>4;1m][\x1b[1?h]",
       {"CSI ?25 m", "CSI >4;1 m", "CSI 1? h"}},
      {"intermediates", "\x1b[1 mX\x1b[!p", "[\x1b[1 m]X[\x1b[!p]", {"CSI 1  m", "CSI  !p"}},
      {"a parameter after an intermediate: skipped to the final byte",
       "\x1b[1 2;3mX",
       "[\x1b[1 2;3m]X",
       {"CANCELLED"}},
      {"OSC 8 hyperlink, ended by ST",
       "\x1b]8;;http://e.com/Error\x1b\\Error\x1b]8;;\x1b\\",
       "[\x1b]8;;http://e.com/Error\x1b\\]Error[\x1b]8;;\x1b\\]",
       {"STRING", "STRING"}},
      {"OSC ended by BEL, with UTF-8 and a line end in it",
       "\x1b]0;t\xc3\xa9\r\nx\x07y",
       "[\x1b]0;t\xc3\xa9\r\nx\x07]y",
       {"STRING"}},
      {"the other strings", "\x1bPq#0\x1b\\a\x1b_x\x07" "b", "[\x1bPq#0\x1b\\]a[\x1b_x\x07]b",
       {"STRING", "STRING"}},
      {"an ESC in a string that is no ST starts a new sequence",
       "\x1b]0;t\x1b[1mX",
       "[\x1b]0;t\x1b[1m]X",
       {"CSI 1 m"}},
      {"two-byte and charset forms",
       "\x1b" "7\x1b(B\x1b=x\x1b" "c",
       "[\x1b" "7][\x1b(B][\x1b=]x[\x1b" "c]",
       {"ESC 7", "ESC ( B", "ESC =", "ESC c"}},
      {"a lone ESC takes the next byte that ends it", "a\x1b b", "a[\x1b b]", {"ESC   b"}},
      {"control bytes inside a CSI are acted on; the sequence goes on",
       "x \x1b[3\r\n1mError",
       "x [\x1b[3\r\n1m]Error",
       {"CSI 31 m"}},
      {"a new ESC gives up the sequence in progress",
       "\x1b[31\x1b[32mX",
       "[\x1b[31\x1b[32m]X",
       {"CSI 32 m"}},
      {"CAN cancels", "\x1b[31\x18X", "[\x1b[31\x18]X", {"CANCELLED"}},
      {"a byte above 0x7F ends a CSI", "\x1b[31\xc3\xa9", "[\x1b[31\xc3]\xa9", {"CANCELLED"}},
      {"ESC at the very end", "abc\x1b", "abc[\x1b", {}, true, "\x1b"},
      {"a CSI cut by the end", "abc\x1b[38;5", "abc[\x1b[38;5", {}, true, "\x1b[38;5"},
      {"an OSC cut by the end, its line end part of it",
       "abc\x1b]8;;x\r\ny",
       "abc[\x1b]8;;x\r\ny",
       {},
       true,
       "\x1b]8;;x\r\ny"},
      {"the control bytes a CSI acts on are not kept",
       "\x1b[3\r\n8;5",
       "[\x1b[3\r\n8;5",
       {},
       true,
       "\x1b[38;5"},
      {"a new ESC keeps only the new sequence", "\x1b[31\x1b[4", "[\x1b[31\x1b[4", {}, true, "\x1b[4"},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    const std::vector<std::vector<std::size_t>> splits = {
        {c.Text.size() + 1}, {1}, {2}, {3, 1}, {static_cast<std::size_t>(random() % 5 + 1)}};
    for (const auto& sizes : splits) {
      const TReading reading = ReadInPieces(c.Text, sizes);
      EXPECT_EQ(reading.Marked, c.Marked) << c.Name << ", pieces of " << sizes[0];
      EXPECT_EQ(reading.Done, c.Done) << c.Name << ", pieces of " << sizes[0];
      EXPECT_EQ(reading.OpenAtEnd, c.OpenAtEnd) << c.Name << ", pieces of " << sizes[0];
      EXPECT_EQ(reading.KeptAtEnd, c.KeptAtEnd) << c.Name << ", pieces of " << sizes[0];
    }
  }
}

TEST(ControlSequenceScanner, ParametersBeyondTheBoundAreCutButTheSequenceEndsWhereItShould) {
  const std::string many(TControlSequenceScanner::MaxParameterBytes + 100, '1');
  const TReading reading = ReadInPieces("\x1b[" + many + "mX", {7});
  EXPECT_EQ(reading.Marked, "[\x1b[" + many + "m]X");
  TControlSequenceScanner scanner;
  scanner.ReadSequence("\x1b[" + many + "m");
  EXPECT_TRUE(scanner.Completed().IsSgr());
  EXPECT_TRUE(scanner.Completed().ParametersCut);
  EXPECT_EQ(scanner.Completed().Parameters.size(), TControlSequenceScanner::MaxParameterBytes);
  scanner.ReadSequence("\x1b[1;2m");
  EXPECT_FALSE(scanner.Completed().ParametersCut) << "the next sequence starts afresh";
}

TEST(ControlSequenceScanner, KeptBytesOfAnOverlongSequenceAreMarkedCut) {
  TControlSequenceScanner scanner;
  TSequenceBytes kept;
  scanner.ReadSequence("\x1b]52;c;" + std::string(TSequenceBytes::Capacity, 'A'), &kept);
  EXPECT_TRUE(scanner.Inside());
  EXPECT_TRUE(kept.Cut());
  EXPECT_TRUE(kept.View().empty());
  scanner.ReadSequence("\x07", &kept);
  scanner.ReadSequence("\x1b[1", &kept);
  EXPECT_EQ(kept.View(), "\x1b[1") << "a new sequence is kept again";
}

/// What the strings of bytes do to the hyperlink, each as the scanner ends it, read in pieces
/// of the given size: "open", "close" or "none", one for each sequence that ended.
std::vector<std::string> LinksOf(std::string_view bytes, std::size_t piece) {
  TControlSequenceScanner scanner;
  std::vector<std::string> links;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    std::string_view rest = bytes.substr(at, piece);
    while (!rest.empty()) {
      if (!scanner.Inside()) {
        rest.remove_prefix(TControlSequenceScanner::TextLength(rest));
        if (rest.empty())
          break;
      }
      rest.remove_prefix(scanner.ReadSequence(rest));
      if (!scanner.Inside()) {
        const TSequence::TLink link = scanner.Completed().Link;
        links.push_back(link == TSequence::TLink::Open    ? "open"
                        : link == TSequence::TLink::Close ? "close"
                                                          : "none");
      }
    }
  }
  return links;
}

TEST(ControlSequenceScanner, TellsTheOsc8ThatOpensAHyperlinkFromTheOneThatClosesIt) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Links;
  };
  const Case cases[] = {
      {"an address, ended by ST and by BEL",
       "\x1b]8;;http://x/\x1b\\a\x1b]8;;http://y/\x07",
       {"open", "open"}},
      {"no address, ended by ST and by BEL", "\x1b]8;;\x1b\\a\x1b]8;;\x07", {"close", "close"}},
      {"parameters, with colons and '=' in them",
       "\x1b]8;id=1:x=2;http://x/\x07\x1b]8;id=1;\x07",
       {"open", "close"}},
      {"an address of UTF-8 bytes", "\x1b]8;;\xc3\xa9\x07", {"open"}},
      {"control bytes in a string are no address", "\x1b]8;;\r\n\x07", {"close"}},
      {"the number read as a number", "\x1b]08;;x\x07", {"open"}},
      {"no second ';', or no ';' at all: no OSC 8 a terminal acts on",
       "\x1b]8;x\x07\x1b]8\x07",
       {"none", "none"}},
      {"other OSCs and other strings",
       "\x1b]80;;x\x07\x1b]0;8;;x\x07\x1bP8;;x\x1b\\\x1b_8;;x\x07",
       {"none", "none", "none", "none"}},
      {"a CSI with the same parameters", "\x1b[8;;m", {"none"}},
      {"cancelled by CAN", "\x1b]8;;x\x18", {"none"}},
      {"given up for a new sequence: only the new one ends", "\x1b]8;;x\x1b[1m", {"none"}},
      {"a sequence after a link starts afresh", "\x1b]8;;x\x07\x1b]2;t\x07", {"open", "none"}},
  };
  for (const Case& c : cases)
    for (const std::size_t piece : {c.Bytes.size(), std::size_t{1}, std::size_t{2}})
      EXPECT_EQ(LinksOf(c.Bytes, piece), c.Links) << c.Name << ", pieces of " << piece;
}

TEST(ControlSequenceScanner, TellsWhatAnStWouldMakeOfTheStringInProgress) {
  struct Case {
    std::string Bytes;
    TSequence::TLink Link;
  };
  const Case cases[] = {
      {"", TSequence::TLink::None},
      {"\x1b]8;;", TSequence::TLink::Close},
      {"\x1b]8;;h", TSequence::TLink::Open},
      {"\x1b]8;id=1", TSequence::TLink::None},
      {"\x1b]8", TSequence::TLink::None},
      {"\x1b]", TSequence::TLink::None},
      {"\x1b]0;title", TSequence::TLink::None},
      // ESC \ after an ESC inside a string gives the string up: ESC ESC, then ESC \ alone.
      {"\x1b]8;;h\x1b", TSequence::TLink::None},
      {"\x1b[38;5", TSequence::TLink::None},
      {"\x1b]8;;h\x07", TSequence::TLink::None},
  };
  for (const Case& c : cases) {
    TControlSequenceScanner scanner;
    if (!c.Bytes.empty())
      scanner.ReadSequence(c.Bytes);
    EXPECT_EQ(scanner.LinkIfEndedNow(), c.Link) << c.Bytes.substr(1);
  }
}

TEST(ControlSequenceScanner, SaysHowToCloseTheSequenceInProgress) {
  struct Case {
    std::string Bytes;
    TSequenceClose Close;
  };
  const Case cases[] = {
      {"", TSequenceClose::None},
      {"\x1b", TSequenceClose::Cancel},
      {"\x1b(", TSequenceClose::Cancel},
      {"\x1b[3", TSequenceClose::Cancel},
      {"\x1b[3 ", TSequenceClose::Cancel},
      {"\x1b[1 2", TSequenceClose::Cancel},
      {"\x1b]8;;http://x", TSequenceClose::EndString},
      {"\x1b]0;t\x1b", TSequenceClose::EndString},
      {"\x1bPq", TSequenceClose::EndString},
      {"\x1b[31m", TSequenceClose::None},
  };
  for (const Case& c : cases) {
    TControlSequenceScanner scanner;
    if (!c.Bytes.empty())
      scanner.ReadSequence(c.Bytes);
    EXPECT_EQ(scanner.CloseNeeded(), c.Close) << c.Bytes.substr(1);
  }
}

} // namespace
} // namespace Orx::Terminal
