/*
 * Reads an address plan from CSV text and compares its rows with what devices report.
 * parseAssignPlan walks the text line by line, skips blank lines and requires the header first. It
 * then splits each line with splitFields and checks it with readRow, keeping maps of the first
 * line on which each MAC and each static address appeared so that repeats are refused. The first
 * malformed line ends the parse with a failure that names it, so a plan is either read whole or
 * not at all. plannedChanges and describe then work on the rows and on LiveAddresses for the
 * report.
 */
#include "cli/AssignPlan.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "operations/AssignAddressRules.h"
#include "platform/MacAddress.h"

namespace {

const char* const kHeader = "mac,ip,mask,gateway,dns1,dns2,dhcp";
constexpr std::size_t kColumns = 7;

// Strips spaces, tabs and carriage returns at both ends, so a file with CRLF line ends compares
// like one with LF; all-blank text gives an empty string.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// One CSV line: fields split at commas, a field in double quotes may hold
// commas and doubled quotes. False for an unclosed quote.
bool splitFields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  // A quote anywhere opens quoted mode, and the next single quote closes it, so a"b,c"d is the one
  // field ab,cd. Fields are trimmed after unquoting, which removes spaces at their ends even when
  // those spaces were inside quotes.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(trimmed(field));
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field has no comma after it, so a line always yields one field more than it has
  // unquoted commas.
  fields.push_back(trimmed(field));
  return !quoted;
}

std::string upper(std::string text) {
  // Goes through unsigned char, since toupper and tolower need a non-negative value for bytes
  // above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The row of one line, or the reason it is malformed.
std::string readRow(const std::vector<std::string>& fields, PlannedAddresses& row) {
  if (fields.size() != kColumns) {
    return "has " + std::to_string(fields.size()) + " columns, not " + std::to_string(kColumns) + " (" + kHeader + ")";
  }
  std::string macText = fields[0];
  // Colons are accepted as MAC separators by turning them into dashes before parsing; the MAC is
  // then stored in formatMacText's form, so spellings that parse to the same MAC give the same
  // text.
  std::replace(macText.begin(), macText.end(), ':', '-');
  const auto mac = platform::parseMacText(macText);
  if (!mac) return "mac \"" + fields[0] + "\" is not a MAC address such as 00-1C-5A-00-00-01";
  row.macAddr = platform::formatMacText(*mac);
  // dhcp is read without regard to case, so enable and ENABLE both count; an empty cell means
  // DISABLE.
  const std::string dhcp = upper(fields[6]);
  if (dhcp != "ENABLE" && dhcp != "DISABLE" && !dhcp.empty()) {
    return "dhcp \"" + fields[6] + "\" is neither ENABLE nor DISABLE";
  }
  row.dhcp = dhcp == "ENABLE";
  // The address columns are kept, and checked below, even for an ENABLE row, although
  // plannedChanges compares them only for static rows.
  row.ip = fields[1];
  row.mask = fields[2];
  row.gateway = fields[3];
  row.dns1 = fields[4];
  row.dns2 = fields[5];
  // Only a static row must have an ip; the loop below lets every column be empty, so a static row
  // may leave mask, gateway and both DNS columns empty.
  if (!row.dhcp && row.ip.empty()) return "ip is empty: a row without DHCP needs the device's address";
  const std::pair<const char*, const std::string*> columns[] = {
      {"ip", &row.ip}, {"mask", &row.mask}, {"gateway", &row.gateway}, {"dns1", &row.dns1}, {"dns2", &row.dns2}};
  for (const auto& [name, value] : columns) {
    if (!isValidOptionalAddress(*value)) return std::string(name) + " \"" + *value + "\" is not a valid address";
  }
  return "";
}

}  // namespace

platform::ResultOf<AssignPlan> parseAssignPlan(std::string_view text) {
  AssignPlan plan;
  std::map<std::string, int> macLines;
  std::map<std::string, int> addressLines;
  bool headerSeen = false;
  int lineNumber = 0;
  std::size_t start = 0;
  // The <= lets the text after the last newline count as a line; text that ends in a newline
  // yields one empty last line, which the blank check then passes over.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Blank lines are counted too, so the numbers in failures match the line numbers of the file.
    ++lineNumber;
    if (trimmed(line).empty()) continue;
    const auto fail = [&](const std::string& reason) {
      return platform::ResultOf<AssignPlan>::failure("line " + std::to_string(lineNumber) + ": " + reason);
    };
    std::vector<std::string> fields;
    if (!splitFields(line, fields)) return fail("a quote is not closed");
    // The first line that is not blank must be the header. It is compared after its trimmed fields
    // are lowered and joined, so capitals or spaces after the commas still match.
    if (!headerSeen) {
      std::string header;
      for (std::size_t i = 0; i < fields.size(); ++i) header += (i ? "," : "") + lower(fields[i]);
      // A spreadsheet may begin the file with a byte order mark.
      if (header.rfind("\xef\xbb\xbf", 0) == 0) header.erase(0, 3);
      if (header != kHeader) return fail("the header must be " + std::string(kHeader));
      headerSeen = true;
      continue;
    }
    PlannedAddresses row;
    row.line = lineNumber;
    if (const std::string reason = readRow(fields, row); !reason.empty()) return fail(reason);
    if (const auto [at, fresh] = macLines.emplace(row.macAddr, lineNumber); !fresh) {
      return fail(row.macAddr + " is planned on line " + std::to_string(at->second) + " already");
    }
    // Only static addresses must be unique; DHCP rows may repeat an ip or leave it empty.
    if (!row.dhcp) {
      if (const auto [at, fresh] = addressLines.emplace(row.ip, lineNumber); !fresh) {
        return fail("address " + row.ip + " is planned on line " + std::to_string(at->second) + " already");
      }
    }
    plan.push_back(std::move(row));
  }
  if (!headerSeen) return platform::ResultOf<AssignPlan>::failure("line 1: the header must be " + std::string(kHeader));
  return plan;
}

std::vector<std::string> plannedChanges(const PlannedAddresses& planned, const LiveAddresses& live) {
  std::vector<std::string> changes;
  // A DHCP row skips the address columns, since its addresses are not sent.
  if (!planned.dhcp) {
    const std::pair<const char*, bool> columns[] = {{"ip", planned.ip != live.ip},
                                                    {"mask", planned.mask != live.mask},
                                                    {"gateway", planned.gateway != live.gateway},
                                                    {"dns1", planned.dns1 != live.dns1},
                                                    {"dns2", planned.dns2 != live.dns2}};
    for (const auto& [name, differs] : columns) {
      if (differs) changes.push_back(name);
    }
  }
  // An unknown live DHCP state never equals the planned bool, so such a device always lists dhcp
  // as a change; a static row matching every address still gives dhcp.
  if (live.dhcp != planned.dhcp) changes.push_back("dhcp");
  return changes;
}

namespace {
std::string addresses(const std::string& ip, const std::string& mask, const std::string& gateway,
                      const std::string& dns1, const std::string& dns2) {
  // Empty values keep their separators, so every cell has the same shape.
  return ip + "/" + mask + " gw " + gateway + " dns " + dns1 + "," + dns2;
}
}  // namespace

std::string describe(const PlannedAddresses& planned) {
  if (planned.dhcp) return "DHCP";
  return addresses(planned.ip, planned.mask, planned.gateway, planned.dns1, planned.dns2);
}

std::string describe(const LiveAddresses& live) {
  const std::string text = addresses(live.ip, live.mask, live.gateway, live.dns1, live.dns2);
  // An unknown DHCP state is marked after the addresses; a known one puts DHCP in front when it is
  // enabled and adds nothing when it is disabled.
  if (!live.dhcp) return text + " (DHCP unknown)";
  return *live.dhcp ? "DHCP " + text : text;
}
