#include "management/PrepareManagedDevices.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "access/DeviceCredentials.h"
#include "device/DeviceRequests.h"
#include "discovery/SearchManager.h"
#include "operations/DeviceTCPThread.h"
#include "operations/RecordChannel.h"

namespace {
constexpr std::uint8_t kMainTable = 0;
constexpr std::uint8_t kManagedTable = 1;
}  // namespace

void prepareManagedDevices(SearchManager& manager, const DeviceCredentials* credentials, bool searchOnly) {
  std::vector<std::pair<std::string, ZIVDevice*>> alsoInMain;
  std::vector<ZIVDevice*> askNow;
  {
    std::lock_guard table(manager);
    DeviceTable& managed = manager.tableOf(kManagedTable);
    const DeviceTable& main = manager.tableOf(kMainTable);
    for (const auto& [mac, record] : managed) {
      if (main.contains(mac)) alsoInMain.emplace_back(mac, record.get());
    }
    const DeviceCredentials fallback{{}, manager.defaultDevicePassword()};
    const DeviceCredentials& source = credentials != nullptr ? *credentials : fallback;
    for (const auto& [mac, record] : managed) {
      if (main.contains(mac)) continue;
      // Written only when it changes: the device thread reads it while it
      // logs in, and every cycle comes here.
      std::string password = resolvedDevicePassword(mac, source, searchOnly);
      if (record->password != password) record->password = std::move(password);
      ensureChannel(*record, manager);
      if (searchOnly) askNow.push_back(record.get());
    }
  }
  // Stopping takes the record's worker lock, whose holder may be replacing
  // an ending device thread that waits for the table lock: unlocked.
  for (const auto& [mac, record] : alsoInMain) {
    stopDeviceWork(*record);
    manager.remove(mac, kManagedTable);
  }
  // Asking queues on the channel under the record's send lock: never with
  // the table lock held.
  for (ZIVDevice* record : askNow) queryDynamicInformation(*record);
}
