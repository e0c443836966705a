// gmk-gen-log SIZE [SEED]: writes the deterministic synthetic log of at most SIZE bytes ("200M",
// "20M", "512K" or a number of bytes) to standard output.
// gmk-gen-log --terms: writes the fifty watch terms of the benchmarks, one per line.
// gmk-gen-log --sweep-terms N: writes the first N terms of the many-terms benchmark, one per
// line as "1<TAB>TEXT" (case-sensitive) or "0<TAB>TEXT" (case-insensitive), the value gmk's -s
// takes; no term holds a tab or a line end, so each line splits at its first tab.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/log_generator.h"

namespace {

int PrintWatchTerms() {
  for (const std::string& term : GMK::Bench::WatchTerms())
    std::printf("%s\n", term.c_str());
  return 0;
}

int PrintSweepTerms(const std::string& countText) {
  std::uint64_t count = 0;
  if (countText.find_first_not_of("0123456789") != std::string::npos ||
      !GMK::Bench::ParseSize(countText, count)) {
    std::fprintf(stderr, "gmk-gen-log: --sweep-terms takes a number of terms\n");
    return 2;
  }
  for (const GMK::Bench::TSweepTerm& term : GMK::Bench::SweepTerms(count))
    std::printf("%d\t%s\n", term.CaseSensitive ? 1 : 0, term.Text.c_str());
  if (std::fflush(stdout) != 0) {
    std::perror("gmk-gen-log: write failed");
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--terms")
    return PrintWatchTerms();
  if (argc == 3 && std::string(argv[1]) == "--sweep-terms")
    return PrintSweepTerms(argv[2]);
  std::uint64_t size = 0;
  std::uint64_t seed = GMK::Bench::DefaultLogSeed;
  if (argc < 2 || argc > 3 || !GMK::Bench::ParseSize(argv[1], size) ||
      (argc == 3 && !GMK::Bench::ParseSize(argv[2], seed))) {
    std::fprintf(stderr, "usage: gmk-gen-log SIZE [SEED]   (SIZE such as 200M, 20M, 512K)\n"
                         "       gmk-gen-log --terms | --sweep-terms N\n");
    return 2;
  }
  std::string log;
  log.reserve(size);
  GMK::Bench::GenerateLog(log, size, seed);
  if (std::fwrite(log.data(), 1, log.size(), stdout) != log.size() || std::fflush(stdout) != 0) {
    std::perror("gmk-gen-log: write failed");
    return 1;
  }
  return 0;
}
