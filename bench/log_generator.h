#pragma once
// A deterministic synthetic log for benchmarks and the golden output test: lines of 80 to 200
// bytes with timestamps, levels, logger names, paths, numbers, the log words of -l in several
// cases and some UTF-8 words. The same size and seed give the same bytes on every platform and
// compiler: the generator uses its own random numbers, never the standard distributions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace GMK::Bench {

inline constexpr std::uint64_t DefaultLogSeed = 20240611;

/// Appends whole LF-ended lines to out until the next one would pass size bytes in total
/// (counting what out held before); the result is at most size bytes.
void GenerateLog(std::string& out, std::uint64_t size, std::uint64_t seed = DefaultLogSeed);

/// Fifty search texts a user might watch for in this log: a few frequent, most rare or absent.
/// The benchmarks of fifty -t values use them (gmk-gen-log --terms prints them).
const std::vector<std::string>& WatchTerms();

struct TSweepTerm {
  std::string Text;
  bool CaseSensitive = false;
};

/// count search texts for the benchmarks of many terms, the same on every platform: every other
/// one is cut from a line of the log of the default seed (so any log of at least a MiB holds it,
/// in the case given or, for a case-insensitive one, in some case), the others hold a character
/// that this log never does. 3 to 40 bytes each, some with UTF-8, about one in three
/// case-sensitive, no two alike, none starting with '-' or holding a tab or a line end. A shorter
/// list is the start of a longer one, so that results for different counts compare.
std::vector<TSweepTerm> SweepTerms(std::size_t count);

/// Reads a size such as "200M", "20m", "512K" or "1000" (bytes); K and M are powers of 1024.
/// Returns false when text is not such a size.
bool ParseSize(const std::string& text, std::uint64_t& size);

} // namespace GMK::Bench
