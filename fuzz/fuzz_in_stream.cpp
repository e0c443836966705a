// Fuzz target: reading piped input, with any bytes, any buffer size and a source that hands them
// over in pieces of any size, as a pipe does. Line by line and as it arrives, the reading must
// give what the program's text is made of: every line followed by CR LF, whatever ended it (CR,
// LF or CR LF, also when CR and LF arrive in different reads), up to a byte 26, and nothing lost;
// as it arrives, every byte read is handed on at once. Draining the input without keeping it
// stops with the read that brings the first byte 26.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "support/in_stream.h"
#include "tests/fakes/line_ends.h"

namespace {

using Orx::Fuzz::Escaped;

// Hands the bytes over in pieces whose sizes a small generator picks from a seed.
class TPiecewiseSource : public Orx::TByteSource {
public:
  TPiecewiseSource(std::string_view bytes, std::uint32_t seed, std::size_t maxPiece)
      : Bytes(bytes), State(seed | 1), MaxPiece(maxPiece) {}

  /// Bytes handed over so far, before the last read, and how many reads asked for them.
  std::size_t Delivered() const { return Pos; }
  std::size_t DeliveredBeforeLastRead = 0;
  std::size_t Reads = 0;

  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    ++Reads;
    DeliveredBeforeLastRead = Pos;
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    const std::size_t piece = 1 + State % MaxPiece;
    const std::size_t n = std::min({capacity, piece, Bytes.size() - Pos});
    std::memcpy(buffer, Bytes.data() + Pos, n);
    Pos += n;
    return n;
  }

private:
  std::string_view Bytes;
  std::size_t Pos = 0;
  std::uint32_t State;
  std::size_t MaxPiece;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto bufferSize = input.ConsumeIntegralInRange<std::size_t>(0, 70);
  const auto maxPiece = input.ConsumeIntegralInRange<std::size_t>(1, 80);
  const auto seed = input.ConsumeIntegral<std::uint32_t>();
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const std::string model = Orx::Testing::WithCrLfLineEnds(bytes);
  const auto where = [&](const std::string& got) {
    return "buffer " + std::to_string(bufferSize) + ", pieces up to " + std::to_string(maxPiece) +
           ", input \"" + Escaped(bytes) + "\"\ngot   \"" + Escaped(got) + "\"\nmodel \"" +
           Escaped(model) + "\"";
  };

  {
    TPiecewiseSource source(bytes, seed, maxPiece);
    Orx::TInStream in(source, bufferSize);
    std::string text;
    while (!in.Eof()) {
      text += in.ReadLine();
      text += "\r\n";
    }
    FUZZ_CHECK(text == model, where(text) + "\n(ReadLine)");
  }
  {
    // As the program reads a stream: each call takes what has arrived, reading at most once,
    // and hands on every byte read.
    TPiecewiseSource source(bytes, seed, maxPiece);
    Orx::TInStream in(source, bufferSize);
    std::string text = "kept";
    for (std::size_t calls = 0;; ++calls) {
      FUZZ_CHECK(calls <= bytes.size() + 2, where(text) + "\n(AppendArrived goes on forever)");
      const std::size_t readsBefore = source.Reads;
      const bool more = in.AppendArrived(text, "\r\n");
      FUZZ_CHECK(source.Reads <= readsBefore + 1, where(text) + "\n(read more than once)");
      const std::size_t delivered = source.Delivered();
      const std::string expected =
          "kept" + (more ? Orx::Testing::ArrivedWithCrLfLineEnds(bytes, delivered) : model);
      FUZZ_CHECK(text == expected, where(text) + "\n(AppendArrived after " +
                                       std::to_string(delivered) + " bytes, expected \"" +
                                       Escaped(expected) + "\")");
      if (!more)
        break;
    }
    FUZZ_CHECK(in.Eof(), where(text) + "\n(not at the end after AppendArrived)");
  }
  {
    // As the program drains an input it does not need, after taking some lines or none.
    TPiecewiseSource source(bytes, seed, maxPiece);
    Orx::TInStream in(source, bufferSize);
    std::string text;
    for (std::uint32_t call = 0; call < seed % 4; ++call)
      if (!in.AppendArrived(text, "\r\n"))
        break;
    in.SkipToEnd();
    const std::size_t stop = bytes.find('\x1a');
    const bool lastReadBroughtIt =
        source.DeliveredBeforeLastRead <= stop && stop < source.Delivered();
    const bool stoppedRight =
        stop == std::string::npos ? source.Delivered() == bytes.size() : lastReadBroughtIt;
    FUZZ_CHECK(stoppedRight, where(text) + "\n(SkipToEnd stopped after " +
                                 std::to_string(source.Delivered()) + " bytes)");
    FUZZ_CHECK(in.Eof(), where(text) + "\n(not at the end after SkipToEnd)");
    const std::size_t reads = source.Reads;
    text.clear();
    FUZZ_CHECK(!in.AppendArrived(text, "\r\n") && text.empty() && source.Reads == reads,
               where(text) + "\n(text after SkipToEnd)");
  }
  return 0;
}
