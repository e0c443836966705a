// Micro-benchmarks of the hot paths on a 16 MiB synthetic log: the engine's Parse with 1, 8 and
// 50 search items, upper-casing, WriteText, ParseAndWriteText and WriteStreamed (the log in
// pieces, as piped input comes) through the ANSI terminal backend into a memory sink, the
// reading of piped input (AppendArrived); and the building of the search for thousands of items
// (PlanBuild).
// Run: build/<dir>/bench/gmk-micro-bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/log_generator.h"
#include "console/console_state.h"
#include "engine/color_parser.h"
#include "support/in_stream.h"
#include "support/std_out.h"
#include "support/upper_case.h"
#include "tests/fakes/memory_terminal.h"

namespace {

using Orx::Console::ColorParser::TConColorParser;

constexpr std::uint64_t LogSize = 16u << 20;

const std::string& Log() {
  static const std::string log = [] {
    std::string text;
    text.reserve(LogSize);
    GMK::Bench::GenerateLog(text, LogSize);
    return text;
  }();
  return log;
}

struct TRule {
  std::string Text;
  std::string Colors;
  std::uint32_t CaseMode;
};

// What gmk hands the engine for -s 1 -t ERROR, for -l, and for fifty -t values.
std::vector<TRule> Rules(int count) {
  if (count == 1)
    return {{"ERROR", "White,DarkMagenta", 1}};
  if (count == 8)
    return {{"Error", "White,LightRed", 2},          {"Failed", "Red,Black", 2},
            {"Fail", "Red,Black", 2},                {"cannot", "LightMagenta,Black", 2},
            {"can't", "LightMagenta,Black", 2},      {"not found", "LightMagenta,Black", 2},
            {"Warning", "LightYellow,Black", 2},     {"Success", "LightGreen,Black", 2}};
  std::vector<TRule> rules;
  for (const std::string& term : GMK::Bench::WatchTerms())
    rules.push_back({term, "White,DarkMagenta", 2});
  return rules;
}

/// An engine with Rules(ruleCount) and no text, for a text that is streamed to it in pieces.
std::unique_ptr<TConColorParser> MakeStreamEngine(int ruleCount) {
  auto engine = std::make_unique<TConColorParser>();
  for (const TRule& rule : Rules(ruleCount))
    engine->AddHighlightedText(rule.Text, rule.Colors, rule.CaseMode);
  return engine;
}

/// An engine with Rules(ruleCount) and a copy of the log as its text.
std::unique_ptr<TConColorParser> MakeEngine(int ruleCount) {
  auto engine = MakeStreamEngine(ruleCount);
  engine->SetText(Log());
  return engine;
}

/// Counts the bytes it is given and keeps none, so that the sink costs nothing.
class TCountingSink : public Orx::TByteSink {
public:
  void WriteAll(std::string_view bytes) override { Bytes += bytes.size(); }
  std::uint64_t Bytes = 0;
};

/// Standard output into a counting sink through a terminal backend, for one benchmark.
class TTerminalOutput {
public:
  TTerminalOutput() : Stream(Sink), Terminal(Sink) { Orx::Console::StartConsole(Terminal, Stream); }
  ~TTerminalOutput() { Orx::Console::ResetConsoleModule(); }
  TCountingSink Sink;
  Orx::TOutStream Stream;
  Orx::Testing::TMemoryTerminal Terminal;
};

void BM_Parse(benchmark::State& state) {
  const int ruleCount = static_cast<int>(state.range(0));
  std::size_t segments = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = MakeEngine(ruleCount);
    state.ResumeTiming();
    engine->Parse();
    state.PauseTiming();
    segments = engine->Segments().size();
    engine.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Log().size()));
  state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_Parse)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_UpperCase(benchmark::State& state) {
  std::string text = Log();
  for (auto _ : state) {
    Orx::UpperCaseInPlace(text.data(), text.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UpperCase)->Unit(benchmark::kMillisecond);

void BM_WriteText(benchmark::State& state) {
  TTerminalOutput output;
  auto engine = MakeEngine(static_cast<int>(state.range(0)));
  engine->Parse();
  for (auto _ : state)
    engine->WriteText();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Log().size()));
  state.counters["out_bytes_per_run"] =
      static_cast<double>(output.Sink.Bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WriteText)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_ParseAndWriteText(benchmark::State& state) {
  TTerminalOutput output;
  auto engine = MakeEngine(static_cast<int>(state.range(0)));
  for (auto _ : state)
    engine->ParseAndWriteText();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Log().size()));
}
BENCHMARK(BM_ParseAndWriteText)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond);

// The colours that bench/run.py --terms-sweep gives the terms in turn.
const std::vector<std::string> SweepColors = {"White,DarkMagenta", "LightYellow,Black",
                                              "Black,LightCyan",   "LightRed,Black",
                                              "White,DarkBlue",    "LightGreen,Black"};

// What gmk does before its first output with many -t values: the engine takes the items one by
// one (the terms of the many-terms benchmark, both case rules, colours in turn), and the first
// Parse builds the search for them, here on a few lines of log, so that the parse itself adds
// little. Each iteration takes a fresh engine, made and destroyed outside the timing.
void BM_PlanBuild(benchmark::State& state) {
  const std::vector<GMK::Bench::TSweepTerm> terms =
      GMK::Bench::SweepTerms(static_cast<std::size_t>(state.range(0)));
  std::string text;
  GMK::Bench::GenerateLog(text, 2048);
  std::size_t segments = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<TConColorParser>();
    engine->SetText(text);
    state.ResumeTiming();
    for (std::size_t i = 0; i < terms.size(); ++i)
      engine->AddHighlightedText(terms[i].Text, SweepColors[i % SweepColors.size()],
                                 terms[i].CaseSensitive
                                     ? Orx::Console::ColorParser::CaseModeSensitive
                                     : Orx::Console::ColorParser::CaseModeInsensitive);
    engine->Parse();
    state.PauseTiming();
    segments = engine->Segments().size();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_PlanBuild)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

/// The log as piped input: reads of up to a block.
class TLogSource : public Orx::TByteSource {
public:
  std::size_t ReadSome(char* buffer, std::size_t capacity) override {
    const std::size_t n = std::min(capacity, Log().size() - Pos);
    std::copy_n(Log().data() + Pos, n, buffer);
    Pos += n;
    return n;
  }

private:
  std::size_t Pos = 0;
};

// gmk's reading of piped input: what each read brings, its line ends as CR LF, into a piece that
// is used and cleared.
void BM_AppendArrived(benchmark::State& state) {
  std::string piece;
  for (auto _ : state) {
    TLogSource source;
    Orx::TInStream in(source);
    for (bool more = true; more;) {
      piece.clear();
      more = in.AppendArrived(piece, "\r\n");
      benchmark::DoNotOptimize(piece.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Log().size()));
}
BENCHMARK(BM_AppendArrived)->Unit(benchmark::kMillisecond);

// The engine fed the log in pieces of 64 KiB, as gmk feeds it piped input, through the terminal.
// Each iteration streams into a fresh engine, made and destroyed outside the timing.
void BM_WriteStreamed(benchmark::State& state) {
  const int ruleCount = static_cast<int>(state.range(0));
  const std::string_view log = Log();
  TTerminalOutput output;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = MakeStreamEngine(ruleCount);
    state.ResumeTiming();
    constexpr std::size_t Piece = 64 * 1024;
    for (std::size_t at = 0; at < log.size(); at += Piece)
      engine->WriteStreamed(log.substr(at, Piece));
    engine->EndStream();
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_WriteStreamed)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
