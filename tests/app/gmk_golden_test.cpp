// Golden output: the built gmk highlights the deterministic benchmark log on a pseudo-terminal,
// and the checksum of every byte it writes must stay what it was. The speed work on the engine,
// the streams and the input gathering must not change one byte of the output.
//
// The constants were computed with the code as it was BEFORE that speed work (letter array,
// one std::string per segment, line-by-line input), from the same generator and arguments. Only
// regenerate them on purpose, when the output is meant to change, in a build configured with
// -DGMK_BUILD_BENCHMARKS=ON:
//   bench/gmk-gen-log 20M > log
//   bench/gmk-pty-run --fnv --stdin log -- app/gmk <GoldenArgs below>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bench/log_generator.h"
#include "tests/fakes/process_runner.h"
#include "tests/fakes/temp_file.h"

namespace {

using Orx::Testing::RunProgram;
using Orx::Testing::TRunOptions;
using Orx::Testing::TStdinKind;
using Orx::Testing::TStdoutKind;

std::uint64_t Fnv1a64(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char ch : bytes) {
    hash ^= static_cast<unsigned char>(ch);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::string Hex(std::uint64_t value) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = Digits[value & 0xF];
  return text;
}

/// The generated log of the given size.
std::string GeneratedLog(std::uint64_t size) {
  std::string log;
  log.reserve(size);
  GMK::Bench::GenerateLog(log, size);
  return log;
}

// The log words, then rules that cover what the engine must get right on a big text: a -t that
// overrides a preset (ERROR over Error), case-sensitive and case-insensitive rules, a UTF-8
// search text whose upper-case form differs in its bytes, a background-only colour, a search
// text that overlaps itself ("00" in "000") and one with a blank.
const std::vector<std::string> GoldenArgs = {
    "-l",      "-c", "yellow", "-t", "request", "-s", "1",        "-c", "lime,darkblue",
    "-t",      "ERROR", "-s",  "0",  "-c",      "red", "-t",      "münchen",
    "-c",      ",darkgray", "-t", "00", "-t",   "ms ",
};

struct TGoldenCase {
  const char* Name;
  std::uint64_t LogSize;
  std::uint64_t OutputSize;
  std::uint64_t Checksum;
  bool LargeInput;
};

void PrintTo(const TGoldenCase& c, std::ostream* os) { *os << c.Name; }

class GmkGoldenOutput : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(GmkGoldenOutput, HighlightedLogKeepsEveryByte) {
  const TGoldenCase& c = GetParam();
#ifdef GMK_SANITIZED_BUILD
  if (c.LargeInput)
    GTEST_SKIP() << "the 20 MiB golden log is too slow under the sanitizers; the release build "
                    "runs it, and the 2 MiB case runs here";
#endif
  const Orx::Testing::TTempFile log(GeneratedLog(c.LogSize));
  TRunOptions options;
  options.Program = GMK_EXE_PATH;
  options.Args = GoldenArgs;
  options.Stdout = TStdoutKind::Terminal;
  options.Stdin = TStdinKind::File;
  options.InputPath = log.Path();
  const auto result = RunProgram(options);
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Errors, "");
  EXPECT_EQ(result.Output.size(), c.OutputSize);
  EXPECT_EQ(Hex(Fnv1a64(result.Output)), Hex(c.Checksum));
}

INSTANTIATE_TEST_SUITE_P(Logs, GmkGoldenOutput,
                         ::testing::Values(TGoldenCase{"Log2MiB", 2u << 20, 2430358,
                                                       0x7592d7dc378573d3u, false},
                                           TGoldenCase{"Log20MiB", 20u << 20, 23167145,
                                                       0x3ff8e2ac0d10730du, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
