#pragma once
// Module Orx.SimpleLogger: a small in-memory list of log entries. The console application owns
// one; this program never adds an entry, so the list stays empty for the whole run.

#include <cstdint>
#include <string>
#include <vector>

#include "support/strings.h"

namespace Orx::SimpleLogger {

/// The kind of a log entry.
enum TLogKind : std::uint8_t { lkInfo, lkWarning, lkError };

/// The kind a cleared entry gets.
inline constexpr TLogKind DefaultLogKind = lkInfo;

/// Extra data attached to an entry by its producer.
struct TLogTag {
  std::int32_t Id = 0;
  std::string Text;
  double Value = 0.0;
  bool Active = false;
};

/// One log entry.
struct TLogItem {
  std::int32_t Id = -1;
  TLogKind Kind = DefaultLogKind;
  bool Important = false;
  double Time = 0.0;
  std::string Text;
  std::string Source;
  bool Shown = false;
  bool Saved = false;
  TLogTag Tag;
};

using TLogList = std::vector<TLogItem>;

class TZnSimpleLogger {
public:
  TZnSimpleLogger() = default;
  TZnSimpleLogger(const TZnSimpleLogger&) = delete;
  TZnSimpleLogger& operator=(const TZnSimpleLogger&) = delete;
  /// Clears the list.
  virtual ~TZnSimpleLogger();

  /// Clears every entry, then empties the list; an empty list is left alone.
  void Clear();
  /// Sets every field of item, its tag included, to its cleared value.
  static void ClearItem(TLogItem& item);

  TLogList LogList;
  std::string LineSeparator{Strings::LineBreak};
};

} // namespace Orx::SimpleLogger
