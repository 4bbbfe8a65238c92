/*
 * Copies the main table of a device registry into rows, holding the registry lock and each
 * record's info lock, then prints the rows as JSON, CSV or an aligned table. The nine search
 * fields come from one list of member pointers, so JSON and CSV print them in the same order.
 * Login state and infoMap are copied only when asked for. CSV and the table add a login column
 * only when the first row has a login state.
 */
#include "cli/DeviceListOutput.h"

#include <nlohmann/json.hpp>

#include "cli/OutputText.h"
#include "device/LocalAdapterText.h"
#include "registry/DeviceRegistry.h"

namespace {

// Field name and accessor, in the order every format prints them.
struct Field {
  const char* name;
  std::string AP_SEARCH_DATA::*member;
};
constexpr Field kFields[] = {
    {"modelName", &AP_SEARCH_DATA::modelName},   {"deviceIp", &AP_SEARCH_DATA::deviceIp},
    {"macAddr", &AP_SEARCH_DATA::macAddr},       {"netMask", &AP_SEARCH_DATA::netMask},
    {"gateway", &AP_SEARCH_DATA::gateway},       {"dns1", &AP_SEARCH_DATA::dns1},
    {"dns2", &AP_SEARCH_DATA::dns2},             {"utilityIp", &AP_SEARCH_DATA::utilityIp},
    {"firmwareVersion", &AP_SEARCH_DATA::firmwareVersion}};

// Any state other than 1 or 0 prints as locked.
std::string loginText(int loginState) {
  if (loginState == 1) return "logged in";
  if (loginState == 0) return "not logged in";
  return "locked";
}

// Keys follow kFields, then adapter, in insertion order because the object is ordered_json;
// loginState and infoMap appear only on rows that carry a login state.
std::string asJson(const std::vector<CliDeviceRow>& rows) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const CliDeviceRow& row : rows) {
    nlohmann::ordered_json object;
    for (const Field& field : kFields) object[field.name] = row.search.*field.member;
    object["adapter"] = row.adapters;
    if (row.loginState) {
      object["loginState"] = *row.loginState;
      object["infoMap"] = row.infoMap;
    }
    array.push_back(std::move(object));
  }
  // Bytes that are not UTF-8 become U+FFFD instead of failing the output.
  return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Lines end in CR LF. The header holds the nine field names, adapter and, when the first row has a
// login state, loginState; a later row without one prints 0.
std::string asCsv(const std::vector<CliDeviceRow>& rows) {
  std::string out;
  const bool withLogin = !rows.empty() && rows.front().loginState.has_value();
  for (const Field& field : kFields) out += std::string(out.empty() ? "" : ",") + field.name;
  out += ",adapter";
  if (withLogin) out += ",loginState";
  out += "\r\n";
  for (const CliDeviceRow& row : rows) {
    bool first = true;
    for (const Field& field : kFields) {
      if (!first) out += ',';
      out += csvField(row.search.*field.member);
      first = false;
    }
    out += "," + csvField(localAdapterText(row.adapters));
    if (withLogin) out += "," + std::to_string(row.loginState.value_or(0));
    out += "\r\n";
  }
  return out;
}

// The table shows six of the search fields in its own order, with the login state as text.
std::string asTable(const std::vector<CliDeviceRow>& rows) {
  const bool withLogin = !rows.empty() && rows.front().loginState.has_value();
  std::vector<std::string> captions = {"MAC address", "IP address", "Subnet mask", "Model name", "Firmware version",
                                       "Adapter"};
  if (withLogin) captions.emplace_back("Login");
  std::vector<std::vector<std::string>> cells;
  for (const CliDeviceRow& row : rows) {
    const AP_SEARCH_DATA& search = row.search;
    std::vector<std::string> line = {search.macAddr,   search.deviceIp,        search.netMask,
                                     search.modelName, search.firmwareVersion, localAdapterText(row.adapters)};
    if (withLogin) line.push_back(loginText(row.loginState.value_or(0)));
    cells.push_back(std::move(line));
  }
  return alignedTable(captions, cells);
}

}  // namespace

std::vector<CliDeviceRow> mainTableRows(DeviceRegistry& manager, bool withLogin) {
  std::vector<CliDeviceRow> rows;
  // The registry lock is held for the whole walk, and each record's infoLock is held while its
  // fields are copied.
  manager.lock();
  for (const auto& [mac, record] : manager.table(DeviceTableId::main)) {
    platform::LockWithEntryCounter::Guard guard(record->infoLock);
    CliDeviceRow row;
    row.search.modelName = record->modelName;
    row.search.deviceIp = record->deviceIp;
    row.search.macAddr = record->macAddr;
    row.search.netMask = record->netMask;
    row.search.gateway = record->gateway;
    row.search.dns1 = record->dns1;
    row.search.dns2 = record->dns2;
    row.search.utilityIp = record->utilityIp;
    row.search.firmwareVersion = record->firmwareVersion;
    row.adapters = record->answeredThrough;
    if (withLogin) {
      // The atomic loginState is read once with load(); infoMap is copied only when withLogin is
      // set.
      row.loginState = record->loginState.load();
      row.infoMap = record->infoMap;
    }
    rows.push_back(std::move(row));
  }
  manager.unlock();
  return rows;
}

std::string formatDeviceList(const std::vector<CliDeviceRow>& rows, OutputFormat format) {
  // Table and any other value fall through to the aligned table.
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
