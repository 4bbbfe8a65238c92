// The management console's periodic work with a large site: one update
// pass over 10,000 managed devices with the status-log appends (target
// under 100 ms), and one polling cycle over 10,000 devices, which must
// never hold the table lock while it queues requests.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "device/DeviceRequests.h"
#include "discovery/SearchManager.h"
#include "management/DatabaseManager.h"
#include "management/ManagementDatabaseFile.h"
#include "management/queryManageDeviceInfoThread.h"
#include "management/updateDeviceInfoThread.h"
#include "platform/OpenFileLimit.h"
#include "support/TempFolder.h"

namespace {

constexpr int kDevices = 10000;

void fillManagedTable(SearchManager& manager) {
  for (int n = 0; n < kDevices; ++n) {
    char mac[18];
    char ip[16];
    std::snprintf(mac, sizeof mac, "00-90-E8-%02X-%02X-%02X", (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
    std::snprintf(ip, sizeof ip, "198.18.%d.%d", (n >> 8) & 0xFF, n & 0xFF);
    auto record = std::make_unique<ZIVDevice>();
    record->macAddr = mac;
    record->deviceIp = ip;
    record->ipParts = ipAddressClass::parse(ip);
    record->modelName = n % 3 == 0 ? "" : "ZIV-AP-5200";
    record->groupId = 1 + n % 20;
    record->linkResult = static_cast<std::uint8_t>(n % 3);
    record->infoMap["Model name"] = "ZIV-AP-5200";
    record->infoMap["Device name"] = "Station " + std::to_string(n);
    record->infoMap["Signal strength"] = "4";
    record->infoMap["Signal strength (dBm)"] = "-61";
    record->infoMap["Transmission rate"] = n % 10 == 0 ? "Not connected" : "54 Mbps";
    manager.addRecord(std::move(record), DeviceTableId::directed);
  }
}

struct BenchDatabase {
  BenchDatabase() {
    const auto prepared = prepareManagementDatabase(folder.path(), ZIV_DELIVERED_MANAGEMENT_DATABASE);
    if (!prepared) {
      std::fprintf(stderr, "%s\n", prepared.reason().c_str());
      std::abort();
    }
    database.setPath(prepared.value().file.string());
    database.loadProperties();
    database.loadGroups();
  }
  testing_support::TempFolder folder{"management-polling-bench"};
  DatabaseManager database;
};

void BM_UpdatePassWithStatusLogs(benchmark::State& state) {
  platform::raiseOpenFileLimit();
  BenchDatabase bench;
  SearchManager manager;
  fillManagedTable(manager);
  updateDeviceInfoThread updates(manager, bench.database, bench.folder.path());
  // The first pass opens the files; the console keeps them open after it.
  updates.updatePass();
  for (auto _ : state) updates.updatePass();
  state.SetItemsProcessed(state.iterations() * kDevices);
  updates.closeLogs();
}
BENCHMARK(BM_UpdatePassWithStatusLogs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstUpdatePassOpeningTheLogs(benchmark::State& state) {
  platform::raiseOpenFileLimit();
  BenchDatabase bench;
  SearchManager manager;
  fillManagedTable(manager);
  for (auto _ : state) {
    updateDeviceInfoThread updates(manager, bench.database, bench.folder.path());
    updates.updatePass();
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_FirstUpdatePassOpeningTheLogs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Queues both requests on each device's (unconnected) channel, as a poll
// of a device with a device thread does, but starts no thread: nothing
// leaves this machine. Every 500th device checks from another thread that
// the table lock is free while it queues.
void BM_PollingCycle(benchmark::State& state) {
  BenchDatabase bench;
  SearchManager manager;
  fillManagedTable(manager);
  std::atomic<int> heldWhileQueuing{0};
  int polled = 0;
  queryManageDeviceInfoThread polling(manager, bench.database, nullptr, [&](ZIVDevice& record) {
    queryBasicSettings(record, true);
    queryDynamicInformation(record);
    if (++polled % 500 != 0) return;
    auto taken = std::make_shared<std::promise<void>>();
    std::future<void> done = taken->get_future();
    std::thread([&manager, taken] {
      std::lock_guard hold(manager);
      taken->set_value();
    }).detach();
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) ++heldWhileQueuing;
  });
  for (auto _ : state) polling.pollingCycle();
  state.SetItemsProcessed(state.iterations() * kDevices);
  state.counters["table_lock_held_while_queuing"] = heldWhileQueuing.load();
  state.counters["lock_checks"] = polled / 500;
}
BENCHMARK(BM_PollingCycle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
