// gmk-gen-log SIZE [SEED]: writes the deterministic synthetic log of at most SIZE bytes ("200M",
// "20M", "512K" or a number of bytes) to standard output.
// gmk-gen-log --terms: writes the fifty watch terms of the benchmarks, one per line.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/log_generator.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--terms") {
    for (const std::string& term : GMK::Bench::WatchTerms())
      std::printf("%s\n", term.c_str());
    return 0;
  }
  std::uint64_t size = 0;
  std::uint64_t seed = GMK::Bench::DefaultLogSeed;
  if (argc < 2 || argc > 3 || !GMK::Bench::ParseSize(argv[1], size) ||
      (argc == 3 && !GMK::Bench::ParseSize(argv[2], seed))) {
    std::fprintf(stderr, "usage: gmk-gen-log SIZE [SEED]   (SIZE such as 200M, 20M, 512K)\n");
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
