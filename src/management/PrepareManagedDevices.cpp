#include "management/PrepareManagedDevices.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "access/DeviceCredentials.h"
#include "device/DeviceRequests.h"
#include "registry/DeviceRegistry.h"
#include "operations/DeviceTCPThread.h"
#include "operations/RecordChannel.h"

namespace {
}  // namespace

void prepareManagedDevices(DeviceRegistry& manager, const DeviceCredentials* credentials, bool searchOnly) {
  using Entry = std::pair<std::string, ZIVDevice*>;
  std::vector<Entry> alsoInMain;
  std::vector<Entry> managedOnly;
  {
    std::lock_guard table(manager);
    const DeviceTable& main = manager.table(DeviceTableId::main);
    for (const auto& [mac, record] : manager.table(DeviceTableId::directed)) {
      (main.contains(mac) ? alsoInMain : managedOnly).emplace_back(mac, record.get());
    }
  }
  // Stopping and starting take the record's worker lock, whose holder may be
  // replacing an ending device thread that waits for the table lock: all of
  // this runs without the table lock. Only this thread and the window
  // thread (with this one stopped) take records out of the managed table.
  for (const auto& [mac, record] : alsoInMain) {
    stopDeviceWork(*record);
    manager.remove(mac, DeviceTableId::directed);
  }
  const DeviceCredentials fallback{{}, manager.defaultDevicePassword()};
  const DeviceCredentials& source = credentials != nullptr ? *credentials : fallback;
  for (const auto& [mac, record] : managedOnly) {
    ensureChannel(*record, manager);
    {
      // The password is given before the device thread first runs; from then
      // on that thread owns it (it takes the last good one by itself), and
      // only this thread starts it.
      std::lock_guard worker(record->workerLock);
      if (!record->deviceThread) record->password = resolvedDevicePassword(mac, source, searchOnly);
    }
    if (searchOnly) queryDynamicInformation(*record);
  }
}
