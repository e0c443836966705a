#include "support/in_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/errors.h"

namespace Orx {
namespace {

/// Hands out its bytes at most MaxRead at a time, so that lines and CR LF pairs are split over
/// reads at every place; fails with EInOutError after FailAfter bytes when that is set.
class TPieceSource : public TByteSource {
public:
  TPieceSource(std::string bytes, std::size_t maxRead) : Bytes(std::move(bytes)), MaxRead(maxRead) {}

  // Zero bytes, returned once Pos reaches the end of Bytes, mean the end of the input. The check
  // for failure comes first, so a FailAfter equal to the input's length gives an exception instead
  // of an end.
  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    if (Pos >= FailAfter)
      throw EInOutError("Read from standard input failed", 5);
    // FailAfter - Pos cuts the last good read short: with FailAfter 10 and MaxRead 4 the reads
    // bring 4, 4 and 2 bytes, and the next one throws. Left at npos, it never limits a read.
    const std::size_t n = std::min({capacity, MaxRead, Bytes.size() - Pos, FailAfter - Pos});
    std::copy_n(Bytes.data() + Pos, n, buffer);
    Pos += n;
    return n;
  }

  /// How many bytes have been handed out.
  std::size_t Consumed() const { return Pos; }

  std::size_t FailAfter = std::string::npos;

private:
  std::string Bytes;
  std::size_t MaxRead;
  std::size_t Pos = 0;
};

std::string ByReadLine(TInStream& in) {
  std::string text;
  // Eof is asked before each ReadLine, so an empty input gives no line at all, while a last line
  // without a line end still gets its CR LF here.
  while (!in.Eof())
    text += in.ReadLine() + "\r\n";
  return text;
}

/// Everything AppendArrived hands on, call after call, up to the end of the input.
std::string ByAppendArrived(TInStream& in, std::string_view lineEnd = "\r\n") {
  // The loop needs no body, as each call appends to the same text. The call that returns false may
  // append too, so its text counts as well.
  std::string text;
  while (in.AppendArrived(text, lineEnd)) {
  }
  return text;
}

struct TReadCase {
  const char* Name;
  std::string Input;
  std::string Expected;
};

// Literals are split after \x1a where a hex digit follows, since "\x1abc" would be read as one
// longer escape. The case with a NUL byte gives its lengths, 10 and 11, because a string built
// from the bare literal would end at the NUL.
const std::vector<TReadCase> ReadCases = {
    {"empty", "", ""},
    {"no line end at the end", "a", "a\r\n"},
    {"LF", "a\nb\n", "a\r\nb\r\n"},
    {"CR LF, CR and LF mixed", "a\r\nb\rc\n\nd", "a\r\nb\r\nc\r\n\r\nd\r\n"},
    {"CR then CR LF", "a\r\r\nb", "a\r\n\r\nb\r\n"},
    {"CR at the end", "a\r", "a\r\n"},
    {"empty lines", "\n\r\n\r", "\r\n\r\n\r\n"},
    {"byte 26 first", "\x1a" "abc\n", ""},
    {"byte 26 inside a line", "ab\x1a" "cd\nef\n", "ab\r\n"},
    {"byte 26 after a line end", "a\n\x1a" "b\n", "a\r\n"},
    {"byte 26 after a CR", "a\r\x1a", "a\r\n"},
    {"other control bytes are text", std::string("a\tb\x1b[0m\x00z\n", 10),
     std::string("a\tb\x1b[0m\x00z\r\n", 11)},
};

TEST(InStream, ReadsLinesWhateverTheirLineEnds) {
  for (const TReadCase& c : ReadCases) {
    for (std::size_t maxRead : {1u, 2u, 3u, 1000u}) {
      // A buffer of one byte parts every CR from its LF, whatever the source would hand out.
      for (std::size_t bufferSize : {1u, 2u, 5u, 64u * 1024u}) {
        SCOPED_TRACE(std::string(c.Name) + ", reads of " + std::to_string(maxRead) +
                     ", buffer " + std::to_string(bufferSize));
        TPieceSource lineSource(c.Input, maxRead);
        TInStream lines(lineSource, bufferSize);
        EXPECT_EQ(ByReadLine(lines), c.Expected);
        TPieceSource arrivedSource(c.Input, maxRead);
        TInStream arrived(arrivedSource, bufferSize);
        EXPECT_EQ(ByAppendArrived(arrived), c.Expected);
      }
    }
  }
}

TEST(InStream, AppendArrivedAppendsWhatTheLineLoopAppends) {
  std::mt19937 random(1234);
  const std::string alphabet = "ab\r\n\r\n\x1a";
  for (int round = 0; round < 2000; ++round) {
    std::string input(random() % 60, ' ');
    // Even rounds leave out the last letter of the alphabet, byte 26, so that their whole input is
    // read; odd rounds may stop early at one.
    for (char& ch : input)
      ch = alphabet[random() % (round % 2 == 0 ? alphabet.size() - 1 : alphabet.size())];
    const std::size_t maxRead = 1 + random() % 8, bufferSize = 1 + random() % 8;
    TPieceSource lineSource(input, maxRead), arrivedSource(input, maxRead);
    TInStream lines(lineSource, bufferSize), arrived(arrivedSource, bufferSize);
    const std::string expected = ByReadLine(lines);
    ASSERT_EQ("kept:" + ByAppendArrived(arrived), "kept:" + expected) << "round " << round;
    EXPECT_TRUE(arrived.Eof()) << "round " << round;
  }
}

/// What ReadLine gives, each line followed by lineEnd.
std::string LinesWith(const std::string& input, std::string_view lineEnd) {
  // The source's own limit exceeds the input, so only the buffer of 7 bytes splits it here.
  TPieceSource source(input, input.size() + 1);
  TInStream in(source, 7);
  std::string text;
  while (!in.Eof())
    text.append(in.ReadLine()).append(lineEnd);
  return text;
}

TEST(InStream, LongerLinesInBigBlocksAppendWhatTheLineLoopAppends) {
  // Lines of every length around the blocks that the copy takes at a time, in blocks and
  // reads of all sizes, and line ends of several lengths in their place.
  std::mt19937 random(77);
  const std::string alphabet = "abcdefghij\n";
  for (int round = 0; round < 600; ++round) {
    // Every tenth round longer than the copy's chunk, in blocks that hold it whole.
    const bool longRound = round % 10 == 0;
    std::string input(random() % (longRound ? 12000 : 400), ' ');
    for (char& ch : input)
      ch = alphabet[random() % alphabet.size()];
    if (round % 5 == 0 && !input.empty())
      input[random() % input.size()] = "\r\x1a"[round % 2];
    const std::size_t maxRead = 1 + random() % (longRound ? 20000 : 100);
    const std::size_t bufferSize = 1 + random() % (longRound ? 20000 : 200);
    const std::string_view lineEnd = std::vector<std::string_view>{"\r\n", "", "<end>"}[round % 3];
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string expected = LinesWith(input, lineEnd);

    TPieceSource arrivedSource(input, maxRead);
    TInStream arrived(arrivedSource, bufferSize);
    ASSERT_EQ(ByAppendArrived(arrived, lineEnd), expected);
  }
}

TEST(InStream, ReadFailurePropagatesFromAppendArrived) {
  TPieceSource source("line one\nline two\n", 4);
  source.FailAfter = 10;
  TInStream in(source, 4);
  std::string text;
  EXPECT_THROW(ByAppendArrived(in), EInOutError);
}

// Holds no expected value: the test works out from Input how far the source must have been read.
struct TSkipCase {
  const char* Name;
  std::string Input;
};

const std::vector<TSkipCase> SkipCases = {
    {"empty", ""},
    {"lines of every kind", "first\r\nsecond\rthird\n\n" + std::string(300, 'x') + "\nno end"},
    {"byte 26 first", "\x1anever read\n"},
    {"byte 26 inside a line", "ab\x1ano more\nef\n"},
    {"byte 26 after a CR", "line\r\x1a\nnever read"},
    {"byte 26 last", "a\nb\n\x1a"},
    {"two bytes 26", "one\n\x1atwo\n\x1athree\n"},
};

TEST(InStream, SkipToEndReadsToTheEndOrTheFirstByteTwentySix) {
  for (const TSkipCase& c : SkipCases) {
    for (std::size_t maxRead : {1u, 3u, 1000u}) {
      for (std::size_t bufferSize : {1u, 4u, 64u * 1024u}) {
        SCOPED_TRACE(std::string(c.Name) + ", reads of " + std::to_string(maxRead) + ", buffer " +
                     std::to_string(bufferSize));
        TPieceSource source(c.Input, maxRead);
        TInStream in(source, bufferSize);
        in.SkipToEnd();
        // Every read but the last fills what it may; the read that brings the byte 26 is the
        // last one.
        const std::size_t readSize = std::min(maxRead, bufferSize);
        const std::size_t stop = c.Input.find('\x1a');
        // Rounds up to the end of the read that holds the byte 26. In "two bytes 26" it is at
        // index 4: reads of 3 bring it with the second, so 6 bytes are consumed; reads of 1000 are
        // capped at the input's 16.
        const std::size_t expected =
            stop == std::string::npos ? c.Input.size()
                                      : std::min(c.Input.size(), (stop / readSize + 1) * readSize);
        EXPECT_EQ(source.Consumed(), expected);
        EXPECT_TRUE(in.Eof());
        EXPECT_EQ(ByAppendArrived(in), "") << "nothing is left to read";
        in.SkipToEnd();
        EXPECT_EQ(source.Consumed(), expected) << "a second skip reads nothing more";
      }
    }
  }
}

TEST(InStream, SkipToEndDropsTheRestOfALineThatHasBegun) {
  // The first read ends inside the second line.
  TPieceSource source("done\npartial line\nrest\n", 9);
  TInStream in(source, 64);
  std::string text;
  ASSERT_TRUE(in.AppendArrived(text, "\r\n"));
  ASSERT_EQ(text, "done\r\npart");
  // The line "part" is still open here. Without a skip, the end of the input would close it with a
  // CR LF, so the stream must also forget that a line has begun.
  in.SkipToEnd();
  text.clear();
  EXPECT_FALSE(in.AppendArrived(text, "\r\n"));
  EXPECT_EQ(text, "") << "not even the line end of the line begun";
}

/// Hands out one given piece per read, then the end, and counts the reads.
class TScriptedSource : public TByteSource {
public:
  explicit TScriptedSource(std::vector<std::string> pieces) : Pieces(std::move(pieces)) {}

  // A piece is copied whole, never cut to capacity, so the stream's buffer must hold the longest
  // one. An empty piece would count as the end of the input.
  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    const std::string piece = Reads < Pieces.size() ? Pieces[Reads] : "";
    ++Reads;
    EXPECT_LE(piece.size(), capacity);
    std::copy(piece.begin(), piece.end(), buffer);
    return piece.size();
  }

  // Doubles as the index of the next piece and goes on counting past the last, so reads that find
  // the end show up too.
  std::size_t Reads = 0;

private:
  std::vector<std::string> Pieces;
};

struct TArrivalCase {
  const char* Name;
  std::vector<std::string> Pieces;
  /// What each call appends; the last call is the first to return false.
  std::vector<std::string> Appended;
};

// In the first case the CR ends "a" at once, and the LF that opens the next read adds nothing. The
// third call brings only such an LF: it appends nothing yet returns true, as the end has not been
// seen. In the second case the final call returns false but still closes the open line "e" with
// "|".
const std::vector<TArrivalCase> ArrivalCases = {
    {"CR LF split over two reads", {"a\r", "\nb\r", "\n"}, {"a|", "b|", "", ""}},
    {"a line is handed on before its end", {"ab", "c\nd", "e"}, {"ab", "c|d", "e", "|"}},
    {"a lone CR, then an empty line", {"a\r", "\r", "\n\n"}, {"a|", "|", "|", ""}},
    {"byte 26 ends a begun line", {"a\nb", "c\x1a" "d\n"}, {"a|b", "c|"}},
    {"byte 26 after a line end", {"a\n", "\x1a" "b"}, {"a|", ""}},
    {"byte 26 with the line end", {"a\n\x1a"}, {"a|"}},
};

TEST(InStream, AppendArrivedHandsOnEveryByteWithTheReadThatBringsIt) {
  for (const TArrivalCase& c : ArrivalCases) {
    SCOPED_TRACE(c.Name);
    TScriptedSource source(c.Pieces);
    TInStream in(source, 16);
    for (std::size_t call = 0; call < c.Appended.size(); ++call) {
      SCOPED_TRACE("call " + std::to_string(call));
      std::string text;
      EXPECT_EQ(in.AppendArrived(text, "|"), call + 1 < c.Appended.size());
      EXPECT_EQ(text, c.Appended[call]);
      // One call may make at most one read; a second could block while text that has arrived waits
      // to be handed on.
      EXPECT_LE(source.Reads, call + 1);
    }
    const std::size_t reads = source.Reads;
    std::string text;
    EXPECT_FALSE(in.AppendArrived(text, "|"));
    EXPECT_EQ(text, "");
    EXPECT_EQ(source.Reads, reads) << "nothing is read once the input has ended";
  }
}

TEST(InStream, ReadLineReturnsALineEndingInCrWithoutReadingOn) {
  TScriptedSource source({"a\r", "\nb"});
  TInStream in(source, 16);
  EXPECT_EQ(in.ReadLine(), "a");
  // Looking for an LF after the CR would have cost a second read, so the stream has to remember
  // the CR and drop the LF later.
  EXPECT_EQ(source.Reads, 1u);
  EXPECT_FALSE(in.Eof());
  EXPECT_EQ(in.ReadLine(), "b") << "the LF of the CR LF is not an empty line";
  EXPECT_TRUE(in.Eof());
}

TEST(InStream, ALineBegunByAppendArrivedGoesOnInReadLine) {
  TScriptedSource source({"one\ntw", "o\r", "\nthree"});
  TInStream in(source, 16);
  std::string text;
  ASSERT_TRUE(in.AppendArrived(text, "|"));
  ASSERT_EQ(text, "one|tw");
  // ReadLine gives only the rest of the line, as "tw" has already been handed on; the caller has
  // to join the two.
  EXPECT_EQ(in.ReadLine(), "o");
  EXPECT_EQ(in.ReadLine(), "three");
  EXPECT_TRUE(in.Eof());
  text.clear();
  EXPECT_FALSE(in.AppendArrived(text, "|"));
  EXPECT_EQ(text, "") << "the last line, read without its line end, gets none again";
}

TEST(InStream, ReadFailurePropagatesFromSkipToEnd) {
  TPieceSource source("line one\nline two\n", 4);
  // The input holds no byte 26, so the skip is bound to run into the failure, which must not pass
  // for the end of the input.
  source.FailAfter = 10;
  TInStream in(source, 4);
  EXPECT_THROW(in.SkipToEnd(), EInOutError);
}

} // namespace
} // namespace Orx
