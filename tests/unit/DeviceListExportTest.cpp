/*
 * These tests cover exporting the shown device list, captions and rows of cell text, as CSV or
 * JSON. formatOf picks the format from the file extension, and writeFile uses it to write the text
 * of toCsv or toJson. An unknown extension or a folder that cannot be written gives a failed
 * Result with a reason.
 */
#include "app/DeviceListExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace {

// A list with the three characters CSV must quote, each in its own cell.
ShownDeviceList awkwardList() {
  // The first list holds the captions and the second holds the rows, each with one cell per
  // caption.
  return {{"No", "Device name", "SSID"},
          {{"1", "Hall, east", "plain"},
           {"2", "The \"big\" one", "corp\nguest"},
           {"3", "", "a\\b"}}};
}

TEST(DeviceListExportTest, CsvQuotesCommasQuotesAndLineBreaks) {
  // Records end in CRLF. A cell is quoted only if it holds a comma, a quote or a line break, and a
  // quote inside it is doubled. Backslashes and empty cells are written unchanged.
  EXPECT_EQ(DeviceListExport::toCsv(awkwardList()),
            "No,Device name,SSID\r\n"
            "1,\"Hall, east\",plain\r\n"
            "2,\"The \"\"big\"\" one\",\"corp\nguest\"\r\n"
            "3,,a\\b\r\n");
  // With no rows, only the caption line is written.
  EXPECT_EQ(DeviceListExport::toCsv({{"No"}, {}}), "No\r\n");
}

TEST(DeviceListExportTest, JsonKeepsEveryTextUnderItsCaptionInColumnOrder) {
  // ordered_json keeps the keys in file order, so the order of the caption columns can be checked.
  const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(DeviceListExport::toJson(awkwardList()));
  ASSERT_TRUE(parsed.is_array());
  ASSERT_EQ(parsed.size(), 3u);
  const ShownDeviceList list = awkwardList();
  for (std::size_t r = 0; r < list.rows.size(); ++r) {
    SCOPED_TRACE(r);
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed[r].items()) {
      keys.push_back(key);
      // keys.size() - 1 is the index of the key just pushed, which is also the index of its column
      // in the row.
      EXPECT_EQ(value.get<std::string>(), list.rows[r][keys.size() - 1]);
    }
    EXPECT_EQ(keys, list.captions);
  }
  EXPECT_EQ(nlohmann::json::parse(DeviceListExport::toJson({{"No"}, {}})), nlohmann::json::array());
}

TEST(DeviceListExportTest, TheExtensionChoosesTheFormat) {
  const struct {
    const char* name;
    std::optional<ListExportFormat> format;
  } cases[] = {{"devices.csv", ListExportFormat::csv},   {"DEVICES.CSV", ListExportFormat::csv},
               {"a.b.json", ListExportFormat::json},     {"list.Json", ListExportFormat::json},
               {"devices.txt", std::nullopt},            {"csv", std::nullopt},
               {"devices.csv.bak", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The extension's case does not matter, only the last extension counts, and a bare name
    // without a dot has no format.
    EXPECT_EQ(DeviceListExport::formatOf(c.name), c.format);
  }
}

TEST(DeviceListExportTest, WritesTheFileWholeOrLeavesItAlone) {
  testing_support::TempFolder folder("list-export");
  for (const char* name : {"list.csv", "list.json"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = folder.path() / name;
    ASSERT_TRUE(succeeded(DeviceListExport::writeFile(file, awkwardList())));
    const std::string expected = DeviceListExport::formatOf(file) == ListExportFormat::csv
                                     ? DeviceListExport::toCsv(awkwardList())
                                     : DeviceListExport::toJson(awkwardList());
    EXPECT_EQ(testing_support::readFile(file), expected);
  }
  // An unknown extension writes nothing.
  const platform::Result unknown = DeviceListExport::writeFile(folder.path() / "list.txt", awkwardList());
  EXPECT_FALSE(unknown);
  EXPECT_FALSE(unknown.reason().empty());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "list.txt"));
  // A folder that cannot be written to: an error, no file.
  const platform::Result unwritable =
      DeviceListExport::writeFile(folder.path() / "missing" / "list.csv", awkwardList());
  EXPECT_FALSE(unwritable);
  EXPECT_FALSE(unwritable.reason().empty());
}

}  // namespace
