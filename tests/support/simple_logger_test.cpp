/*
 * Checks that clearing a log item puts its fields back to their defaults, and that clearing the
 * logger empties its list and gives up the memory. FilledItem supplies items with their fields set
 * and with long strings; ExpectCleared then describes the cleared state field by field.
 */
#include "support/simple_logger.h"

#include <gtest/gtest.h>
#include <string>

namespace Orx::SimpleLogger {
namespace {

// Strings longer than any short-string buffer, so that releasing them shows in the capacity.
TLogItem FilledItem(std::int32_t id) {
  TLogItem item;
  item.Id = id;
  item.Kind = lkError;
  item.Important = true;
  item.Time = 45000.5;
  item.Text = std::string(100, 't');
  item.Source = std::string(100, 's');
  item.Shown = true;
  item.Saved = true;
  item.Tag = {7, std::string(100, 'g'), 2.5, true};
  return item;
}

void ExpectCleared(const TLogItem& item) {
  // The cleared Id is -1 while the cleared Tag.Id is 0, so a reset that simply zeroed the item
  // would fail here.
  EXPECT_EQ(item.Id, -1);
  EXPECT_EQ(item.Kind, DefaultLogKind);
  // Ties the default kind to the number 0 as well; the comparison with DefaultLogKind alone would
  // still pass if that constant changed.
  EXPECT_EQ(static_cast<int>(item.Kind), 0);
  EXPECT_FALSE(item.Important);
  EXPECT_EQ(item.Time, 0.0);
  EXPECT_TRUE(item.Text.empty());
  EXPECT_TRUE(item.Source.empty());
  EXPECT_FALSE(item.Shown);
  EXPECT_FALSE(item.Saved);
  EXPECT_EQ(item.Tag.Id, 0);
  EXPECT_TRUE(item.Tag.Text.empty());
  EXPECT_EQ(item.Tag.Value, 0.0);
  EXPECT_FALSE(item.Tag.Active);
}

TEST(SimpleLogger, StartsEmptyWithCrLfSeparator) {
  TZnSimpleLogger logger;
  EXPECT_TRUE(logger.LogList.empty());
  EXPECT_EQ(logger.LineSeparator, "\r\n");
}

TEST(SimpleLogger, ClearItemClearsEveryFieldAndReleasesTheStrings) {
  TLogItem item = FilledItem(3);
  TZnSimpleLogger::ClearItem(item);
  ExpectCleared(item);
  // An emptied string may keep its old allocation, so only a capacity below the 100 characters
  // stored shows the release.
  EXPECT_LT(item.Text.capacity(), 100u);
  EXPECT_LT(item.Source.capacity(), 100u);
  EXPECT_LT(item.Tag.Text.capacity(), 100u);
}

TEST(SimpleLogger, ClearEmptiesAFilledList) {
  TZnSimpleLogger logger;
  for (std::int32_t id = 0; id < 5; ++id)
    logger.LogList.push_back(FilledItem(id));
  logger.Clear();
  EXPECT_TRUE(logger.LogList.empty());
  // vector::clear keeps the capacity, so zero here means the list's storage went too.
  EXPECT_EQ(logger.LogList.capacity(), 0u);
  EXPECT_EQ(logger.LineSeparator, "\r\n");

  // The list can be filled again after a clear, and a clear of the empty list is harmless.
  logger.LogList.push_back(FilledItem(9));
  EXPECT_EQ(logger.LogList.size(), 1u);
  logger.Clear();
  logger.Clear();
  EXPECT_TRUE(logger.LogList.empty());
}

} // namespace
} // namespace Orx::SimpleLogger
