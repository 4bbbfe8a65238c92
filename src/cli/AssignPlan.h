#pragma once

// An address plan for `ziv-cli assign-ip --plan`: a CSV file, as
// administrators keep them in spreadsheets, with the header line
// "mac,ip,mask,gateway,dns1,dns2,dhcp" and one device per line. "dhcp" is
// ENABLE or DISABLE (empty: DISABLE). A DISABLE row needs a valid address
// in "ip"; with ENABLE the device takes its addresses from DHCP and the
// address columns may be empty. Every address column that is not empty
// must be a valid address, as in the IP dialogs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

struct PlannedAddresses {
  int line = 0;         // in the file, the header being line 1
  std::string macAddr;  // MAC text, upper case with "-"
  std::string ip;
  std::string mask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
  bool dhcp = false;
};

// What a device has now, as the query after the login read it.
struct LiveAddresses {
  std::string ip;
  std::string mask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
  std::optional<bool> dhcp;  // none: the device did not say
};

using AssignPlan = std::vector<PlannedAddresses>;

// Reads a plan. A failure naming the line ("line 4: ...") when a
// line is malformed: a wrong header, a wrong number of columns, a MAC or
// an address that is not valid, a "dhcp" that is neither ENABLE nor
// DISABLE, a MAC planned twice, or one static address planned for two
// devices. Blank lines are passed over.
platform::ResultOf<AssignPlan> parseAssignPlan(std::string_view text);

// The columns of `planned` that differ from `live` ("ip", "mask",
// "gateway", "dns1", "dns2", "dhcp"), in that order; empty when the device
// has the plan already. A DHCP row compares only "dhcp".
std::vector<std::string> plannedChanges(const PlannedAddresses& planned, const LiveAddresses& live);

// "198.18.1.5/255.255.255.0 gw 198.18.0.1 dns 198.18.0.53,0.0.0.0" or
// "DHCP": one cell of the plan's report.
std::string describe(const PlannedAddresses& planned);
std::string describe(const LiveAddresses& live);
