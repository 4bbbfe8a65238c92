/*
 * Turns assignment results and plan reports into text. Each builder makes one row of cells per
 * device, in the order its Layout gives, and format then picks JSON, CSV or an aligned table. The
 * Layout's captions head the table, while its keys name the JSON fields and form the CSV header
 * line. The two lists and every row must therefore have the same number of entries, in the same
 * order.
 */
#include "cli/AssignIpOutput.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/OutputText.h"

namespace {

struct Layout {
  std::vector<std::string> captions;  // the table's
  std::vector<std::string> keys;      // JSON and CSV
};

using Cells = std::vector<std::string>;

std::string asJson(const Layout& layout, const std::vector<Cells>& rows) {
  // ordered_json keeps the fields in the Layout's order instead of sorting them by name.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const Cells& row : rows) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // Cells pair with keys by position, so each row needs one cell per key.
    for (std::size_t i = 0; i < layout.keys.size(); ++i) object[layout.keys[i]] = row[i];
    array.push_back(std::move(object));
  }
  // Bytes that are not UTF-8 become U+FFFD instead of failing the output.
  return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string asCsv(const Layout& layout, const std::vector<Cells>& rows) {
  std::string out;
  const auto line = [&out](const Cells& cells) { out += csvLine(cells); };
  line(layout.keys);
  for (const Cells& row : rows) line(row);
  return out;
}

std::string asTable(const Layout& layout, const std::vector<Cells>& rows) {
  return alignedTable(layout.captions, rows);
}

// The table is the fallback: any format other than json and csv reaches the return after the
// switch.
std::string format(const Layout& layout, const std::vector<Cells>& rows, OutputFormat format) {
  switch (format) {
    case OutputFormat::json:
      return asJson(layout, rows);
    case OutputFormat::csv:
      return asCsv(layout, rows);
    case OutputFormat::table:
      break;
  }
  return asTable(layout, rows);
}

}  // namespace

std::string formatAssignIpResults(const std::vector<AssignIpResult>& rows, OutputFormat outputFormat) {
  const Layout layout{{"MAC address", "Old IP address", "New IP address", "Result", "Detail"},
                      {"macAddr", "oldIp", "newIp", "result", "detail"}};
  std::vector<Cells> cells;
  for (const AssignIpResult& row : rows) {
    // ok becomes the word OK or Fail; the detail is copied exactly as the caller wrote it.
    cells.push_back({row.macAddr, row.oldIp, row.newIp, row.ok ? "OK" : "Fail", row.detail});
  }
  return format(layout, cells, outputFormat);
}

std::string formatPlanReport(const std::vector<PlanReportRow>& rows, OutputFormat outputFormat) {
  const Layout layout{{"MAC address", "Now", "Planned", "Changes", "Result", "Detail"},
                      {"macAddr", "live", "planned", "changes", "result", "detail"}};
  std::vector<Cells> cells;
  for (const PlanReportRow& row : rows) {
    cells.push_back({row.macAddr, row.live, row.planned, row.changes, row.result, row.detail});
  }
  return format(layout, cells, outputFormat);
}

std::string assignOutcomeDetail(AssignOutcome outcome) {
  switch (outcome) {
    case AssignOutcome::ok:
      return "assigned";
    case AssignOutcome::failed:
      return "the device refused the settings";
    case AssignOutcome::waiting:
      return "stopped before the answer";
    case AssignOutcome::notSent:
      return "not sent";
    case AssignOutcome::unanswered:
      break;
  }
  // unanswered, and any value the switch does not list, reads as no answer in time.
  return "no answer in time";
}
