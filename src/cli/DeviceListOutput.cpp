#include "cli/DeviceListOutput.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "discovery/SearchManager.h"

namespace {

// Field name and accessor, in the order every format prints them.
struct Field {
  const char* name;
  std::string DeviceListRow::*member;
};
constexpr Field kFields[] = {
    {"modelName", &DeviceListRow::modelName},   {"deviceIp", &DeviceListRow::deviceIp},
    {"macAddr", &DeviceListRow::macAddr},       {"netMask", &DeviceListRow::netMask},
    {"gateway", &DeviceListRow::gateway},       {"dns1", &DeviceListRow::dns1},
    {"dns2", &DeviceListRow::dns2},             {"utilityIp", &DeviceListRow::utilityIp},
    {"firmwareVersion", &DeviceListRow::firmwareVersion}};

std::string printable(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return result;
}

std::string csvField(const std::string& text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos;
  if (!quote) return text;
  std::string result = "\"";
  for (char c : text) {
    if (c == '"') result += '"';
    result += c;
  }
  return result + "\"";
}

std::string asJson(const std::vector<DeviceListRow>& rows) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const DeviceListRow& row : rows) {
    nlohmann::ordered_json object;
    for (const Field& field : kFields) object[field.name] = row.*field.member;
    array.push_back(std::move(object));
  }
  // Bytes that are not UTF-8 become U+FFFD instead of failing the output.
  return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string asCsv(const std::vector<DeviceListRow>& rows) {
  std::string out;
  for (const Field& field : kFields) out += std::string(out.empty() ? "" : ",") + field.name;
  out += "\r\n";
  for (const DeviceListRow& row : rows) {
    bool first = true;
    for (const Field& field : kFields) {
      if (!first) out += ',';
      out += csvField(row.*field.member);
      first = false;
    }
    out += "\r\n";
  }
  return out;
}

std::string asTable(const std::vector<DeviceListRow>& rows) {
  struct Column {
    const char* caption;
    std::string DeviceListRow::*member;
  };
  const Column columns[] = {{"MAC address", &DeviceListRow::macAddr},
                            {"IP address", &DeviceListRow::deviceIp},
                            {"Subnet mask", &DeviceListRow::netMask},
                            {"Model name", &DeviceListRow::modelName},
                            {"Firmware version", &DeviceListRow::firmwareVersion}};
  std::vector<std::size_t> widths;
  for (const Column& column : columns) {
    std::size_t width = std::string(column.caption).size();
    for (const DeviceListRow& row : rows) width = std::max(width, (row.*column.member).size());
    widths.push_back(width);
  }
  auto line = [&](auto cellOf) {
    std::string text;
    for (std::size_t i = 0; i < std::size(columns); ++i) {
      std::string cell = cellOf(columns[i]);
      if (i + 1 < std::size(columns)) cell.resize(widths[i] + 2, ' ');
      text += cell;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + "\n";
  };
  std::string out = line([](const Column& column) { return std::string(column.caption); });
  for (const DeviceListRow& row : rows) {
    out += line([&](const Column& column) { return printable(row.*column.member); });
  }
  return out;
}

}  // namespace

std::vector<DeviceListRow> mainTableRows(SearchManager& manager) {
  std::vector<DeviceListRow> rows;
  manager.lock();
  for (const auto& [mac, record] : manager.tableOf(0)) {
    platform::LockWithEntryCounter::Guard guard(record->infoLock);
    DeviceListRow row;
    row.modelName = record->modelName;
    row.deviceIp = record->deviceIp;
    row.macAddr = record->macAddr;
    row.netMask = record->netMask;
    row.gateway = record->gateway;
    row.dns1 = record->dns1;
    row.dns2 = record->dns2;
    row.utilityIp = record->utilityIp;
    row.firmwareVersion = record->firmwareVersion;
    rows.push_back(std::move(row));
  }
  manager.unlock();
  return rows;
}

std::string formatDeviceList(const std::vector<DeviceListRow>& rows, OutputFormat format) {
  switch (format) {
    case OutputFormat::json:
      return asJson(rows);
    case OutputFormat::csv:
      return asCsv(rows);
    case OutputFormat::table:
      break;
  }
  return asTable(rows);
}
