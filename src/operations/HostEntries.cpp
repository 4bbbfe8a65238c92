#include "operations/HostEntries.h"

#include <cstddef>
#include <mutex>
#include <string>

#include "device/ZIVDevice.h"
#include "discovery/SearchManager.h"
#include "discovery/SearchThreadControl.h"
#include "operations/HostEntryAddressFilter.h"
#include "platform/HostRoutes.h"

namespace {

struct EntryTarget {
  std::string deviceIp;
  std::string utilityIp;
  platform::MacAddress deviceID{};
};

EntryTarget targetOf(const ZIVDevice& record) {
  platform::LockWithEntryCounter::Guard hold(record.infoLock);
  return {record.deviceIp, record.utilityIp, record.deviceID};
}

std::size_t recordsWithAddress(SearchManager& manager, const std::string& deviceIp) {
  std::lock_guard hold(manager);
  std::size_t count = 0;
  for (const auto& [mac, other] : manager.tableOf(SearchMode::broadcast)) {
    platform::LockWithEntryCounter::Guard holdOther(other->infoLock);
    if (other->deviceIp == deviceIp) ++count;
  }
  return count;
}

LocalNetworkView localViewOf(const SearchManager& manager) {
  return {manager.addressTable(), manager.routeGateways(), manager.routeGatewaysKnown()};
}

void reportRefusedPrivilegeOnce(SearchManager& manager) {
  if (manager.hostEntries().takePrivilegeNotice()) manager.reportProblem(platform::routePrivilegeNotice);
}

}  // namespace

int installEntries(const ZIVDevice& record, SearchManager& manager) {
  const EntryTarget target = targetOf(record);
  const LocalNetworkView local = localViewOf(manager);
  if (hostEntryRefusal(target.deviceIp, local) != HostEntryRefusal::none) return 0;
  int report = 0;
  for (const platform::LocalAddressEntry& row : local.addresses) {
    if (row.address != target.utilityIp) continue;
    if (isUnicastMac(target.deviceID) && recordsWithAddress(manager, target.deviceIp) >= 2) {
      manager.hostEntries().addArpEntry(row.interfaceIndex, target.deviceIp, target.deviceID);
    }
    bool created = false;
    manager.hostEntries().addRoute({target.deviceIp, row.address, row.interfaceIndex}, created);
    if (created) {
      report = -1;
      break;
    }
  }
  reportRefusedPrivilegeOnce(manager);
  return report;
}

void removeEntries(const ZIVDevice& record, SearchManager& manager) {
  manager.hostEntries().removeFor(targetOf(record).deviceIp);
  reportRefusedPrivilegeOnce(manager);
}
