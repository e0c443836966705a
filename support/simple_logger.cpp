#include "support/simple_logger.h"

namespace Orx::SimpleLogger {
namespace {

// Swapping with an empty string frees the memory, which clear() would keep.
void Release(std::string& text) {
  std::string().swap(text);
}

} // namespace

TZnSimpleLogger::~TZnSimpleLogger() {
  Clear();
}

void TZnSimpleLogger::Clear() {
  if (LogList.empty())
    return;
  for (TLogItem& item : LogList)
    ClearItem(item);
  TLogList().swap(LogList);
}

void TZnSimpleLogger::ClearItem(TLogItem& item) {
  item.Id = -1;
  item.Kind = DefaultLogKind;
  item.Important = false;
  item.Time = 0.0;
  Release(item.Text);
  Release(item.Source);
  item.Shown = false;
  item.Saved = false;
  item.Tag.Id = 0;
  Release(item.Tag.Text);
  item.Tag.Value = 0.0;
  item.Tag.Active = false;
}

} // namespace Orx::SimpleLogger
