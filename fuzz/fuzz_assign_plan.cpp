// Any bytes as the address plan of `ziv-cli assign-ip --plan`: a plan that
// reads holds only rows the program may send (a MAC in the table's form,
// valid addresses, no MAC and no static address twice); one that does not
// read says on which line, and leaves no rows behind.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/AssignPlan.h"
#include "operations/AssignAddressRules.h"
#include "platform/MacAddress.h"

namespace {
bool isTableMac(const std::string& text) {
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i % 3 == 2 ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const platform::ResultOf<AssignPlan> parsed = parseAssignPlan(text);
  if (!parsed) {
    if (parsed.reason().rfind("line ", 0) != 0) __builtin_trap();
    return 0;
  }
  const AssignPlan& plan = parsed.value();

  // The header is line 1; rows follow it in file order.
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  int previousLine = 1;
  std::set<std::string> macs;
  std::set<std::string> staticAddresses;
  for (const PlannedAddresses& row : plan) {
    if (row.line <= previousLine || static_cast<std::size_t>(row.line) > lines) __builtin_trap();
    previousLine = row.line;
    if (!isTableMac(row.macAddr)) __builtin_trap();
    const auto mac = platform::parseMacText(row.macAddr);
    if (!mac || platform::formatMacText(*mac) != row.macAddr) __builtin_trap();
    if (!macs.insert(row.macAddr).second) __builtin_trap();
    for (const std::string* address : {&row.ip, &row.mask, &row.gateway, &row.dns1, &row.dns2}) {
      if (!isValidOptionalAddress(*address)) __builtin_trap();
    }
    if (!row.dhcp) {
      if (!isValidAssignAddress(row.ip)) __builtin_trap();
      if (!staticAddresses.insert(row.ip).second) __builtin_trap();
    }

    const std::string cell = describe(row);
    if (row.dhcp ? cell != "DHCP" : cell.rfind(row.ip + "/", 0) != 0) __builtin_trap();
    // A device that has the plan already needs no change.
    const LiveAddresses same{row.ip, row.mask, row.gateway, row.dns1, row.dns2, row.dhcp};
    if (!plannedChanges(row, same).empty()) __builtin_trap();
    if (describe(same).empty()) __builtin_trap();
  }
  return 0;
}
