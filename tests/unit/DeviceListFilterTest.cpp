#include "app/DeviceListFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

DeviceListRow row(int number, std::vector<std::string> cells) {
  return DeviceListRow{"00-90-E8-00-00-" + std::to_string(10 + number), number, 0, std::move(cells)};
}

TEST(DeviceListFilterTest, KeepsRowsWhoseShownTextContainsTheFilterIgnoringCase) {
  const std::vector<DeviceListRow> rows = {
      row(1, {"ZIV-AP-5200", "198.18.0.10", "00-90-E8-00-00-10"}),
      row(2, {"ziv-gw-100", "198.18.0.20", "00-90-E8-00-00-20"}),
      row(3, {"Gate House", "10.0.0.7", "00-90-E8-00-00-3A"}),
      row(12, {"", "", ""}),
  };
  const struct {
    const char* text;
    std::vector<int> kept;
  } cases[] = {
      {"", {0, 1, 2, 3}},          // no filter keeps everything
      {"ziv", {0, 1}},             // lower case finds upper case
      {"GW", {1}},                 // upper case finds lower case
      {"house", {2}},              // inside a cell, not only at its start
      {"3a", {2}},                 // hexadecimal MAC digits ignore case too
      {"198.18.0.2", {1}},         // a partial address
      {"12", {3}},                 // the row number is a shown cell
      {"gate  house", {}},         // nothing invented between words
      {"ZIV-AP-5200-X", {}},       // longer than any cell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DeviceListFilter(c.text).keptRows(rows), c.kept);
  }
}

TEST(DeviceListFilterTest, EmptinessAndCountText) {
  EXPECT_TRUE(DeviceListFilter().empty());
  EXPECT_TRUE(DeviceListFilter("").empty());
  EXPECT_FALSE(DeviceListFilter(" ").empty());
  EXPECT_EQ(DeviceListFilter("AbC").text(), "AbC");
  EXPECT_EQ(DeviceListFilter::countText(3, 1000), "3 of 1000 devices");
  EXPECT_EQ(DeviceListFilter::countText(0, 0), "0 of 0 devices");
}

}  // namespace
