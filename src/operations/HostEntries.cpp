#include "operations/HostEntries.h"

#include <cstddef>
#include <mutex>
#include <string>

#include "device/ZIVDevice.h"
#include "discovery/SearchManager.h"
#include "discovery/SearchThreadControl.h"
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

}  // namespace

int installEntries(const ZIVDevice& record, SearchManager& manager) {
  const EntryTarget target = targetOf(record);
  for (const platform::LocalAddressEntry& row : manager.addressTable()) {
    if (row.address != target.utilityIp) continue;
    if (recordsWithAddress(manager, target.deviceIp) >= 2) {
      platform::createStaticArpEntry(row.interfaceIndex, target.deviceIp, target.deviceID);
    }
    const platform::HostRoute route{target.deviceIp, row.address, row.interfaceIndex};
    if (!platform::replaceHostRoute(route)) {
      platform::createHostRoute(route);
      return -1;
    }
  }
  return 0;
}

void removeEntries(const ZIVDevice& record, SearchManager& manager) {
  const std::string deviceIp = targetOf(record).deviceIp;
  for (const platform::LocalAddressEntry& row : manager.addressTable()) {
    platform::deleteArpEntry(row.interfaceIndex, deviceIp);
    platform::deleteHostRoute(deviceIp, row.interfaceIndex);
  }
}
