#include "app/DeviceListExport.h"

#include <algorithm>
#include <cstdio>

#include "app/DeviceListRows.h"
#include "platform/AtomicFile.h"

namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

void appendCsvField(std::string& out, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendCsvLine(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t index = 0; index < fields.size(); ++index) {
    if (index > 0) out += ',';
    appendCsvField(out, fields[index]);
  }
  out += "\r\n";
}

// Device texts are passed through as UTF-8; only what JSON forbids raw is escaped.
void appendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

ShownDeviceList DeviceListExport::shownList(const DeviceListRows& rows, const std::vector<int>& shownRows) {
  ShownDeviceList list;
  for (const DeviceListColumn& column : rows.columns()) list.captions.push_back(column.caption);
  for (const int index : shownRows) {
    if (index < 0 || static_cast<std::size_t>(index) >= rows.rowCount()) continue;
    const DeviceListRow& row = rows.rows()[static_cast<std::size_t>(index)];
    std::vector<std::string> texts{std::to_string(row.number)};
    texts.insert(texts.end(), row.cells.begin(), row.cells.end());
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
  appendCsvLine(out, list.captions);
  for (const std::vector<std::string>& row : list.rows) appendCsvLine(out, row);
  return out;
}

std::string DeviceListExport::toJson(const ShownDeviceList& list) {
  std::string out = "[";
  for (std::size_t r = 0; r < list.rows.size(); ++r) {
    out += r == 0 ? "\n  {" : ",\n  {";
    const std::vector<std::string>& row = list.rows[r];
    for (std::size_t c = 0; c < list.captions.size(); ++c) {
      if (c > 0) out += ", ";
      appendJsonString(out, list.captions[c]);
      out += ": ";
      appendJsonString(out, c < row.size() ? row[c] : std::string());
    }
    out += '}';
  }
  out += list.rows.empty() ? "]\n" : "\n]\n";
  return out;
}

bool DeviceListExport::writeFile(const std::filesystem::path& file, const ShownDeviceList& list,
                                 std::string& error) {
  const std::optional<ListExportFormat> format = formatOf(file);
  if (!format) {
    error = "Choose a file name ending in .csv or .json.";
    return false;
  }
  const std::string content = *format == ListExportFormat::csv ? toCsv(list) : toJson(list);
  return platform::replaceFileContents(file, content, error);
}
