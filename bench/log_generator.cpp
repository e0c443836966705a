/*
 * Produces a reproducible synthetic log and search terms to try on it. GenerateLog has a
 * TLogWriter compose one line at a time from the vocabularies below, and SweepTerms cuts its terms
 * from a sample made by that same path, altering every second one so that it cannot occur. Every
 * choice is drawn from a seeded TRandom, so the output depends on the exact sequence of draws:
 * adding, dropping or reordering a draw, or resizing a vocabulary, changes what follows it.
 */
#include "bench/log_generator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace GMK::Bench {
namespace {

// Both limits count bytes, not characters, and leave out the line end, so a full line takes 201
// bytes with it.
constexpr std::size_t MinLineLength = 80;
constexpr std::size_t MaxLineLength = 200;

/// SplitMix64: small, fast and fully specified, so the log is the same everywhere.
class TRandom {
public:
  explicit TRandom(std::uint64_t seed) : State(seed) {}

  // The state wraps modulo 2^64, which unsigned arithmetic defines. A seed of 0 works too, as the
  // increment is added before the mixing.
  std::uint64_t Next() {
    std::uint64_t z = (State += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  /// A number in [0, count); the modulo bias is irrelevant here.
  std::size_t Below(std::size_t count) { return static_cast<std::size_t>(Next() % count); }
  // Both ends are included: Between(80, 200) is 80 + Below(121). low must not exceed high, since a
  // count of 0 would make Below divide by zero.
  std::size_t Between(std::size_t low, std::size_t high) { return low + Below(high - low + 1); }

  template <typename T, std::size_t N> const T& Pick(const std::array<T, N>& items) {
    return items[Below(N)];
  }

private:
  std::uint64_t State;
};

struct TLevel {
  std::string_view Name;
  std::size_t Weight; // out of 100
};

// The weights add up to 100, the range of the roll in PickLevel. The position of a level is also
// its case in PickMessage, so the two must be reordered together. Names are padded to five
// characters to keep the columns aligned.
constexpr std::array<TLevel, 6> Levels = {{
    {"INFO ", 55},
    {"DEBUG", 22},
    {"TRACE", 10},
    {"WARN ", 7},
    {"ERROR", 5},
    {"FATAL", 1},
}};

// Templates per level, in the order of Levels. Placeholders: {path} {file} {ip} {port} {n}
// {ms} {id} {user} {word}. The log words come in the cases real logs use.
constexpr std::array<std::string_view, 12> InfoMessages = {
    "GET {path} 200 in {ms} ms",
    "POST {path} 201 in {ms} ms, {n} bytes",
    "user {user} logged in from {ip}",
    "request {id} completed successfully in {ms} ms",
    "cache hit ratio {n}% for region {word}",
    "loaded configuration from {file}",
    "scheduled job {id} for {word} at offset {n}",
    "GET {path} 304 in {ms} ms",
    "accepted connection from {ip}:{port}",
    "flushed {n} metrics for {user}",
    "rotated {path}, kept {n} files",
    "PUT {path} 204 in {ms} ms",
};
constexpr std::array<std::string_view, 5> DebugMessages = {
    "query took {ms} ms: SELECT * FROM orders WHERE id = {n}",
    "opening {path} (mode 0644)",
    "retrying connection to {ip}:{port}, attempt {n}",
    "parsed {n} entries from {file}",
    "session {id} for {user} refreshed, ttl {n} s",
};
constexpr std::array<std::string_view, 4> TraceMessages = {
    "enter {word}::handle() at {file}:{n}",
    "health check SUCCESS for {ip} in {ms} ms",
    "exit handler, result=ok, {ms} ms",
    "lock {id} acquired by {user} after {ms} ms",
};
constexpr std::array<std::string_view, 5> WarnMessages = {
    "Warning: disk usage at {n}% on {path}",
    "slow request {id}: {ms} ms for {path}",
    "WARNING deprecated option '{word}' in {file}",
    "connection to {ip} failed, retrying in {n} s",
    "warning: certificate for {ip} expires in {n} days",
};
constexpr std::array<std::string_view, 7> ErrorMessages = {
    "Error: cannot open {path}: No such file or directory",
    "request {id} FAILED: upstream {ip} not found",
    "can't write to {path}: permission denied",
    "ERROR while reading {file}: unexpected end of data at byte {n}",
    "Failed to connect to {ip}:{port} after {n} attempts",
    "user {user}: authentication error, account Not Found",
    "job {id} for {word} failed with exit code {n}",
};
constexpr std::array<std::string_view, 3> FatalMessages = {
    "cannot allocate {n} bytes, giving up",
    "Fail fast: unrecoverable error in {word}",
    "CANNOT recover journal {file}, FAIL",
};

constexpr std::array<std::string_view, 6> Threads = {
    "main", "worker-3", "worker-12", "pool-2-thread-7", "io-1", "scheduler",
};
constexpr std::array<std::string_view, 10> Loggers = {
    "http.server", "db.pool",    "cache.redis", "auth.session", "scheduler",
    "storage.fs",  "mail.smtp",  "api.gateway", "metrics",      "config.loader",
};
// All but the last hold characters of several bytes, so byte and character counts differ: "東京" is
// two characters in six bytes. The cutting code further down must respect this.
constexpr std::array<std::string_view, 12> Words = {
    "München", "Zürich", "Ærøskøbing", "café",   "naïve",   "Ελλάδα",
    "Москва",  "東京",   "señor",      "Łódź",   "Straße",  "billing",
};
constexpr std::array<std::string_view, 8> Users = {
    "alice", "bob", "Jürgen", "Åsa", "zoë", "dmitri", "FRANÇOIS", "svc-backup",
};
constexpr std::array<std::string_view, 6> Directories = {
    "/var/lib/app/data", "/srv/storage/shard", "/home/build/src/core", "/tmp/upload",
    "/opt/service/cache", "/etc/app/conf.d",
};
constexpr std::array<std::string_view, 6> Extensions = {".db", ".log", ".json", ".cpp", ".tar.gz",
                                                        ".conf"};
constexpr std::array<std::string_view, 6> FieldNames = {
    "req", "dur", "host", "trace", "region", "bytes",
};
constexpr std::array<std::string_view, 4> Regions = {"eu-west-1", "us-east-2", "ap-south-1",
                                                     "eu-central-1"};

// Collects the digits from the lowest up, pads with zeros and copies them out backwards: 42 with
// width 5 is stored as 2, 4, 0, 0, 0 and written as "00042". A value longer than width is written
// whole. The buffer holds the 20 digits of the largest 64-bit value, and width must not exceed its
// 24 places.
void AppendNumber(std::string& out, std::uint64_t value, std::size_t width = 0) {
  char digits[24];
  std::size_t count = 0;
  // Tested at the end so that 0 still yields one digit.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (; count < width; ++count)
    digits[count] = '0';
  while (count > 0)
    out += digits[--count];
}

// Writes the lowest digits of the value, highest first, and drops the rest: 0x1A2B with 3 digits
// gives "a2b". More than 16 digits would shift by 64 bits or more, which is undefined.
void AppendHex(std::string& out, std::uint64_t value, std::size_t digits) {
  static constexpr char Hex[] = "0123456789abcdef";
  for (std::size_t i = digits; i > 0; --i)
    out += Hex[(value >> (4 * (i - 1))) & 0xF];
}

// Keeps the generator and the clock from line to line, so a line depends on all those written
// before it.
class TLogWriter {
public:
  explicit TLogWriter(std::uint64_t seed) : Random(seed) {}

  // The line must come in empty, because AppendFields measures the whole string. The line end is
  // added last, where the cut cannot remove it.
  void AppendLine(std::string& line) {
    AppendTimestamp(line);
    const std::size_t level = PickLevel();
    line += " [";
    line += Levels[level].Name;
    line += "] [";
    line += Random.Pick(Threads);
    line += "] ";
    line += Random.Pick(Loggers);
    line += ": ";
    AppendTemplate(line, PickMessage(level));
    AppendFields(line, Random.Between(MinLineLength, MaxLineLength));
    line += '\n';
  }

private:
  void AppendTimestamp(std::string& out) {
    // Advances 0 to 249 ms, so neighbouring lines may share a timestamp.
    Millis += Random.Below(250);
    // Each unit is a running total that is reduced when written: 90061007 ms is 90061 s, 1501 min,
    // 25 h and 1 day, which prints as 2024-03-02 01:01:01.007.
    const std::uint64_t seconds = Millis / 1000, minutes = seconds / 60, hours = minutes / 60;
    const std::uint64_t days = hours / 24;
    out += "2024-";
    // Months have 28 days here and run from 03 to 11, so each date exists in the calendar; after 9
    // * 28 = 252 days the date starts again at 03-01.
    AppendNumber(out, 3 + days / 28 % 9, 2);
    out += '-';
    AppendNumber(out, 1 + days % 28, 2);
    out += ' ';
    AppendNumber(out, hours % 24, 2);
    out += ':';
    AppendNumber(out, minutes % 60, 2);
    out += ':';
    AppendNumber(out, seconds % 60, 2);
    out += '.';
    AppendNumber(out, Millis % 1000, 3);
  }

  // Walks the weights, taking each from the roll until the rest falls inside one: 80 becomes 25
  // after INFO and 3 after DEBUG, which is below 10, so TRACE is chosen.
  std::size_t PickLevel() {
    std::size_t roll = Random.Below(100);
    for (std::size_t i = 0; i < Levels.size(); ++i) {
      if (roll < Levels[i].Weight)
        return i;
      roll -= Levels[i].Weight;
    }
    // Reached only if the weights add up to less than 100.
    return 0;
  }

  std::string_view PickMessage(std::size_t level) {
    switch (level) {
    case 0:
      return Random.Pick(InfoMessages);
    case 1:
      return Random.Pick(DebugMessages);
    case 2:
      return Random.Pick(TraceMessages);
    case 3:
      return Random.Pick(WarnMessages);
    case 4:
      return Random.Pick(ErrorMessages);
    default:
      return Random.Pick(FatalMessages);
    }
  }

  void AppendPath(std::string& out) {
    out += Random.Pick(Directories);
    out += "/part-";
    // Padded to five digits, the shape that watch terms such as "part-00042" rely on.
    AppendNumber(out, Random.Below(100000), 5);
    out += Random.Pick(Extensions);
  }

  void AppendIp(std::string& out) {
    out += "10.";
    AppendNumber(out, Random.Below(256));
    out += '.';
    AppendNumber(out, Random.Below(256));
    out += '.';
    // The last number stays within 1 to 254, leaving out 0 and 255.
    AppendNumber(out, 1 + Random.Below(254));
  }

  void AppendPlaceholder(std::string& out, std::string_view name) {
    if (name == "path") {
      if (Random.Below(3) == 0) {
        out += "/api/v1/users/";
        AppendNumber(out, Random.Below(1000000));
      } else {
        AppendPath(out);
      }
    } else if (name == "file") {
      out += "src/";
      out += Random.Pick(Loggers);
      out += Random.Pick(Extensions);
    } else if (name == "ip") {
      AppendIp(out);
    } else if (name == "port") {
      AppendNumber(out, 1024 + Random.Below(60000));
    } else if (name == "n") {
      // The inner draw comes first and picks the range: half of the numbers are below 100, the
      // others below ten million.
      AppendNumber(out, Random.Below(Random.Below(2) == 0 ? 100 : 10000000));
    } else if (name == "ms") {
      AppendNumber(out, Random.Below(5000));
    } else if (name == "id") {
      AppendHex(out, Random.Next(), 12);
    } else if (name == "user") {
      out += Random.Pick(Users);
    } else {
      // Takes {word} and also any name not handled above, so a misspelt placeholder yields a word
      // instead of an error.
      out += Random.Pick(Words);
    }
  }

  // Alternates literal text and placeholders: "user {user} logged in from {ip}" copies "user ",
  // fills in a user, copies " logged in from " and fills in an address. Each '{' needs its '}',
  // because a failed search gives npos, and npos + 1 is 0, which would start the template over.
  void AppendTemplate(std::string& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t open = text.find('{', at);
      if (open == std::string_view::npos) {
        out += text.substr(at);
        return;
      }
      const std::size_t close = text.find('}', open);
      out += text.substr(at, open - at);
      AppendPlaceholder(out, text.substr(open + 1, close - open - 1));
      at = close + 1;
    }
  }

  /// Fields such as " dur=12ms" until the line reaches length, then cut at MaxLineLength on a
  /// character boundary.
  void AppendFields(std::string& line, std::size_t length) {
    // The size is tested before a field and not within it, so the last field may run past length;
    // a message that is already long enough gets none.
    while (line.size() < length) {
      const std::string_view name = Random.Pick(FieldNames);
      line += ' ';
      line += name;
      line += '=';
      if (name == "host") {
        line += "web-";
        AppendNumber(line, Random.Below(40), 2);
      } else if (name == "trace") {
        AppendHex(line, Random.Next(), 16);
      } else if (name == "region") {
        line += Random.Pick(Regions);
      } else if (name == "dur") {
        AppendNumber(line, Random.Below(900));
        line += "ms";
      } else {
        // "req" and "bytes" get a plain number.
        AppendNumber(line, Random.Below(100000));
      }
    }
    if (line.size() > MaxLineLength) {
      std::size_t cut = MaxLineLength;
      // A continuation byte at the cut means that a character straddles it, so the cut moves back
      // to that character's first byte and drops it whole. With a two-byte character at 199 and
      // 200 the line ends up 199 bytes long. The index is valid because the line is longer than
      // the limit.
      while ((static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut; // never inside a UTF-8 character
      line.resize(cut);
    }
  }

  TRandom Random;
  std::uint64_t Millis = 0;
};

} // namespace

// Appends whole lines, and size covers what out already holds. It stops at the first line that
// does not fit, even if a shorter one might follow; so, starting from an empty string, a smaller
// log is a prefix of a bigger one with the same seed.
void GenerateLog(std::string& out, std::uint64_t size, std::uint64_t seed) {
  TLogWriter writer(seed);
  std::string line;
  for (;;) {
    line.clear();
    writer.AppendLine(line);
    if (out.size() + line.size() > size)
      return;
    out += line;
  }
}

// Built on the first call and kept until the program ends, so the reference stays valid. Not every
// term occurs in the log: "timeout" and "synced" are in no vocabulary.
const std::vector<std::string>& WatchTerms() {
  static const std::vector<std::string> terms = {
      "timeout",     "GET",         "POST",          "users",        "alice",
      "bob",         "Jürgen",      "München",       "Zürich",       "東京",
      "Москва",      "session",     "query",         "SELECT",       "orders",
      "disk usage",  "upstream",    "permission",    "deprecated",   "certificate",
      "journal",     "synced",      "attempt",       "retrying",     "scheduled",
      "eu-west-1",   "us-east-2",   "web-07",        "web-33",       "pool-2",
      "worker-3",    "cache.redis", "auth.session",  "mail.smtp",    "config.loader",
      "part-00042",  "part-99999",  "10.0.0.1",      "exit code",    "unexpected end",
      "giving up",   "unrecoverable", "refreshed",   "lock",         "handler",
      "rotated",     "flushed",     "accepted",      "204",          "FATAL",
  };
  return terms;
}

namespace {

// The log holds none of these, as it is written from the vocabularies above, digits and hex
// digits alone. An absent sweep term has one of them in place of one of its characters, so that
// up to there it reads like the log and the search must look at it before turning it down.
constexpr std::array<std::string_view, 8> AbsentMarks = {"~", "#", "@", "!", "^", "+", "€", "ð"};

// Present terms come from the first lines of the default log, which every bigger log shares.
constexpr std::uint64_t SweepSampleSize = 1u << 20;
// Drives the choice of terms alone; the sample they are cut from uses the log's default seed.
constexpr std::uint64_t SweepSeed = 20240612;
constexpr std::size_t MinTermLength = 3;
constexpr std::size_t MaxTermLength = 40;
// The border between the two length groups in Cut: 3 to 12 bytes and 13 to 40 bytes.
constexpr std::size_t ShortTermLength = 12;

// UTF-8 bytes after a character's first have the form 10xxxxxx. In "é", C3 A9, the test is false
// for C3 and true for A9.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// Where a user's search text would begin: the start of the line or of a word.
bool IsWordStart(std::string_view line, std::size_t at) {
  if (at == 0)
    return true;
  // In " dur=12ms" both the d and the 1 are starts. The byte before a start is ASCII, so a start
  // never falls inside a UTF-8 character.
  return line[at] != ' ' &&
         std::string_view(" [(=/:',").find(line[at - 1]) != std::string_view::npos;
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Lines holds views into Sample, so Sample must stay unchanged once the constructor has split it,
// and a copy of the object would still look into the first one's text.
class TSweepTermMaker {
public:
  TSweepTermMaker() : Random(SweepSeed) {
    GenerateLog(Sample, SweepSampleSize);
    for (const std::string_view mark : AbsentMarks)
      if (Sample.find(mark) != std::string::npos)
        throw std::logic_error("the log holds a mark of the absent sweep terms");
    // Terms are cut from single lines, so none holds a line end; gmk-gen-log --sweep-terms
    // also puts a tab before each, which no term may hold either.
    if (Sample.find('\t') != std::string::npos)
      throw std::logic_error("the log holds a tab, which a list of sweep terms cannot carry");
    for (std::size_t at = 0; at < Sample.size();) {
      // The sample consists of whole lines, so a line end is found each time; the view leaves it
      // out.
      const std::size_t end = Sample.find('\n', at);
      Lines.push_back(std::string_view(Sample).substr(at, end - at));
      at = end + 1;
    }
  }

  // Draws candidates until one passes every test. There is no limit on attempts, so the sample
  // must hold more distinct terms than are asked for.
  TSweepTerm Next(bool present) {
    for (;;) {
      // Braces evaluate from left to right, so the draws for the text come before the one for the
      // case flag; with parentheses the order would be up to the compiler and the terms could
      // differ.
      TSweepTerm term{Cut(Lines[Random.Below(Lines.size())]), Random.Below(3) == 0};
      // This must precede Mark, which divides by the size less one and so needs at least two
      // bytes.
      if (term.Text.size() < MinTermLength || term.Text.front() == '-')
        continue;
      if (!present && !Mark(term.Text))
        continue;
      // A case-sensitive term keeps the log's spelling; altered, a present one might no longer be
      // found.
      if (!term.CaseSensitive)
        ChangeCase(term.Text);
      // Two terms that differ in case alone would be one for the case-insensitive peers.
      if (Seen.insert(AsciiLower(term.Text)).second)
        return term;
    }
  }

private:
  /// A piece of the line from a word start, mostly short as typed search texts are; a quarter
  /// of them start at the line's first UTF-8 word, or few terms would hold one.
  std::string Cut(std::string_view line) {
    std::size_t start = Random.Below(line.size());
    if (Random.Below(4) == 0) {
      // Finds the first byte of a non-ASCII character, which may lie inside a word: for "Zürich"
      // it is the ü, and the walk below goes back to the Z.
      const auto wide = std::find_if(line.begin(), line.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
      if (wide != line.end())
        start = static_cast<std::size_t>(wide - line.begin());
    }
    // Stops at 0 at the latest, which counts as a word start.
    while (!IsWordStart(line, start))
      --start;
    const std::size_t length = Random.Below(4) == 0
                                   ? Random.Between(ShortTermLength + 1, MaxTermLength)
                                   : Random.Between(MinTermLength, ShortTermLength);
    std::size_t end = std::min(start + length, line.size());
    // Gives up a character that the end would split. The start is a character's first byte, so the
    // end cannot pass it.
    while (end < line.size() && IsContinuationByte(line[end]))
      --end;
    // Trimming may leave fewer than MinTermLength bytes; Next then draws again.
    while (end > start && line[end - 1] == ' ')
      --end;
    return std::string(line.substr(start, end - start));
  }

  /// Puts a mark in place of a character after the first; false when that makes the text too
  /// long.
  bool Mark(std::string& text) {
    std::size_t at = 1 + Random.Below(text.size() - 1);
    // A position inside a character moves on to the next one: in "München", 2 becomes 3 and the n
    // is replaced. Inside the last character it reaches the end, so the mark is appended: "東京"
    // becomes "東京~".
    while (at < text.size() && IsContinuationByte(text[at]))
      ++at;
    std::size_t next = at + 1;
    while (next < text.size() && IsContinuationByte(text[next]))
      ++next;
    text.replace(at, std::min(next, text.size()) - at, Random.Pick(AbsentMarks));
    // A mark can be longer than what it replaces: "€" for one letter turns 40 bytes into 42, which
    // is refused.
    return text.size() <= MaxTermLength;
  }

  /// As the log has it, in lower or in upper case (ASCII letters only, which every
  /// case-insensitive search folds alike).
  void ChangeCase(std::string& text) {
    // One draw for the whole term, so its letters change together; 0 leaves it as it is. Upper
    // case makes "Straße" into "STRAßE".
    const std::size_t choice = Random.Below(3);
    for (char& c : text) {
      if (choice == 1 && c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
      else if (choice == 2 && c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    }
  }

  TRandom Random;
  std::string Sample;
  std::vector<std::string_view> Lines;
  std::unordered_set<std::string> Seen;
};

} // namespace

// Even positions hold present terms and odd ones absent terms. Each call starts a new maker from
// the same seeds, so a shorter list is the beginning of a longer one.
std::vector<TSweepTerm> SweepTerms(std::size_t count) {
  TSweepTermMaker maker;
  std::vector<TSweepTerm> terms;
  terms.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    terms.push_back(maker.Next(i % 2 == 0));
  return terms;
}

// Units are powers of 1024, so "20M" gives 20971520. On failure size keeps its old value, as it is
// assigned only at the end.
bool ParseSize(const std::string& text, std::uint64_t& size) {
  if (text.empty())
    return false;
  std::uint64_t value = 0;
  std::size_t at = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
  // Rejects a unit without a number, such as "M".
  if (at == 0)
    return false;
  const std::string_view unit = std::string_view(text).substr(at);
  if (unit == "K" || unit == "k")
    value *= 1024;
  else if (unit == "M" || unit == "m")
    value *= 1024 * 1024;
  else if (unit == "G" || unit == "g")
    value *= 1024 * 1024 * 1024;
  else if (!unit.empty())
    return false;
  size = value;
  return true;
}

} // namespace GMK::Bench
