/*
 * Captures the list as shown in a ShownDeviceList: the captions plus exactly one text per caption
 * for each shown row. writeFile picks CSV or JSON from the file's extension, serialises through
 * csvLine or nlohmann's ordered_json, and hands the whole text to replaceFileContents. The list
 * must therefore be built with shownList before it is written.
 */
#include "app/DeviceListExport.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/DeviceListRows.h"
#include "common/CsvText.h"
#include "platform/AtomicFile.h"

namespace {

std::string lowered(std::string text) {
  // Only ASCII letters are lowered, independent of locale, so ".CSV" and ".Json" match.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

}  // namespace

ShownDeviceList DeviceListExport::shownList(const DeviceListRows& rows, const std::vector<int>& shownRows) {
  ShownDeviceList list;
  for (const DeviceListColumn& column : rows.columns()) list.captions.push_back(column.caption);
  for (const int index : shownRows) {
    // Indices that no longer name a row are skipped instead of producing empty rows.
    if (index < 0 || static_cast<std::size_t>(index) >= rows.rowCount()) continue;
    const DeviceListRow& row = rows.rows()[static_cast<std::size_t>(index)];
    // The first text is the row number, under the first caption; the cells follow in column order.
    std::vector<std::string> texts{std::to_string(row.number)};
    texts.insert(texts.end(), row.cells.begin(), row.cells.end());
    // Pads missing cells with "" or drops extra ones. With 3 captions, a row with a number and 4
    // cells keeps the number and its first 2 cells.
    texts.resize(list.captions.size());
    list.rows.push_back(std::move(texts));
  }
  return list;
}

std::optional<ListExportFormat> DeviceListExport::formatOf(const std::filesystem::path& file) {
  const std::string extension = lowered(file.extension().string());
  if (extension == ".csv") return ListExportFormat::csv;
  if (extension == ".json") return ListExportFormat::json;
  return std::nullopt;
}

std::string DeviceListExport::toCsv(const ShownDeviceList& list) {
  std::string out;
  out += csvLine(list.captions);
  for (const std::vector<std::string>& row : list.rows) out += csvLine(row);
  return out;
}

std::string DeviceListExport::toJson(const ShownDeviceList& list) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const std::vector<std::string>& row : list.rows) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // ordered_json keeps the keys in column order. Two equal captions share one key, and the later
    // column's text wins.
    for (std::size_t c = 0; c < list.captions.size(); ++c) object[list.captions[c]] = c < row.size() ? row[c] : "";
    rows.push_back(std::move(object));
  }
  // Device bytes that are not UTF-8 become U+FFFD: the file stays JSON.
  return rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

platform::Result DeviceListExport::writeFile(const std::filesystem::path& file, const ShownDeviceList& list) {
  const std::optional<ListExportFormat> format = formatOf(file);
  // The extension is checked before any content is built, so nothing is written for an unknown
  // name.
  if (!format) return platform::Result::failure("Choose a file name ending in .csv or .json.");
  const std::string content = *format == ListExportFormat::csv ? toCsv(list) : toJson(list);
  return platform::replaceFileContents(file, content);
}
