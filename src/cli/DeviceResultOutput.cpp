/*
 * Turns the results of a device command into output and an exit status. resultRowOf copies a
 * record's MAC, address and model under its info lock, with ok left false, and the caller fills in
 * ok and detail. formatDeviceResults then builds JSON, CSV or an aligned table from the same five
 * cells in one order. exitStatusOf folds the rows into 0 or 1.
 */
#include "cli/DeviceResultOutput.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/OutputText.h"
#include "device/ZIVDevice.h"

namespace {

const char* resultText(const CliDeviceResult& row) { return row.ok ? "OK" : "Fail"; }

// The cells of a row, in the order of every format.
std::vector<std::string> cellsOf(const CliDeviceResult& row) {
  // This order must match the CSV header in asCsv and the table headings in asTable; a column
  // moved here must be moved in both.
  return {row.macAddr, row.deviceIp, row.modelName, resultText(row), row.detail};
}

std::string asJson(const std::vector<CliDeviceResult>& rows) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const CliDeviceResult& row : rows) {
    array.push_back({{"macAddr", row.macAddr},
                     {"deviceIp", row.deviceIp},
                     {"modelName", row.modelName},
                     {"result", resultText(row)},
                     {"detail", row.detail}});
  }
  // Bytes that are not UTF-8 become U+FFFD instead of failing the output.
  return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string asCsv(const std::vector<CliDeviceResult>& rows) {
  std::string out = "macAddr,deviceIp,modelName,result,detail\r\n";
  for (const CliDeviceResult& row : rows) out += csvLine(cellsOf(row));
  return out;
}

std::string asTable(const std::vector<CliDeviceResult>& rows) {
  std::vector<std::vector<std::string>> cells;
  for (const CliDeviceResult& row : rows) cells.push_back(cellsOf(row));
  return alignedTable({"MAC address", "IP address", "Model name", "Result", "Detail"}, cells);
}

}  // namespace

CliDeviceResult resultRowOf(const ZIVDevice& record) {
  // The row starts with ok false and an empty detail, so a device counts as failed until the
  // command records what happened.
  platform::LockWithEntryCounter::Guard guard(record.infoLock);
  CliDeviceResult row;
  row.macAddr = record.macAddr;
  row.deviceIp = record.deviceIp;
  row.modelName = record.modelName;
  return row;
}

std::string formatDeviceResults(const std::vector<CliDeviceResult>& rows, OutputFormat format) {
  switch (format) {
    case OutputFormat::json:
      return asJson(rows);
    case OutputFormat::csv:
      return asCsv(rows);
    // The table case breaks out instead of returning, so the function returns on every path, even
    // for a value outside the enum.
    case OutputFormat::table:
      break;
  }
  return asTable(rows);
}

int exitStatusOf(const std::vector<CliDeviceResult>& rows) {
  // std::all_of is true on an empty range, so allOk alone would report success when no device was
  // chosen.
  const bool allOk = std::all_of(rows.begin(), rows.end(), [](const CliDeviceResult& row) { return row.ok; });
  // The emptiness check makes an empty list fail: no rows gives 1, rows {ok, ok} give 0, and rows
  // {ok, fail} give 1.
  return !rows.empty() && allOk ? 0 : 1;
}
