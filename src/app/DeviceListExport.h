#pragma once

// "Export List...": the device list as shown (its columns in their order,
// the shown rows, each cell's shown text) written to a CSV or a JSON file,
// the format chosen by the file's extension.
//
// CSV: a header line of captions, then one line per row, lines ending in
// CRLF; a field holding a comma, a double quote or a line break is quoted,
// its quotes doubled. JSON: an array with one object per row whose keys are
// the captions, in column order; bytes that are not UTF-8 become U+FFFD.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

class DeviceListRows;

struct ShownDeviceList {
  std::vector<std::string> captions;
  std::vector<std::vector<std::string>> rows;  // one text per caption
};

enum class ListExportFormat { csv, json };

class DeviceListExport {
 public:
  // The list's captions and, for each of `shownRows` (core row indices, in
  // list order), its number and cells as the list shows them.
  static ShownDeviceList shownList(const DeviceListRows& rows, const std::vector<int>& shownRows);

  // ".csv" or ".json", in any case; none for any other name.
  static std::optional<ListExportFormat> formatOf(const std::filesystem::path& file);

  static std::string toCsv(const ShownDeviceList& list);
  static std::string toJson(const ShownDeviceList& list);

  // Writes the list in the format of the file's extension, replacing the
  // file whole. A failure for an unknown extension or a file that could not
  // be written (an old file is then left as it was).
  static platform::Result writeFile(const std::filesystem::path& file, const ShownDeviceList& list);
};
