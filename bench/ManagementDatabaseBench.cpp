// How long the console's close and open take with a large site: every
// managed device is written in one transaction when it closes and read back
// when it opens (targets: save under 250 ms, load under 100 ms for 10,000).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "discovery/SearchManager.h"
#include "management/DatabaseManager.h"
#include "management/ManagementDatabaseFile.h"
#include "support/TempFolder.h"

namespace {

constexpr int kDevices = 10000;

// Fills the directed table with kDevices records. The MAC and address come from the bytes of n:
// n=300 (0x12C) gives 00-90-E8-00-01-2C and 198.18.1.44. The buffers hold the longest forms with
// their terminators, 17 and 14 characters.
void fillManagedTable(SearchManager& manager) {
  for (int n = 0; n < kDevices; ++n) {
    char mac[18];
    char ip[16];
    std::snprintf(mac, sizeof mac, "00-90-E8-%02X-%02X-%02X", (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
    std::snprintf(ip, sizeof ip, "198.18.%d.%d", (n >> 8) & 0xFF, n & 0xFF);
    auto record = std::make_unique<ZIVDevice>();
    record->macAddr = mac;
    record->deviceIp = ip;
    record->utilityIp = "198.18.0.1";
    record->netMask = "255.254.0.0";
    record->gateway = "198.18.0.254";
    record->dns1 = "198.18.0.53";
    record->dns2 = "198.18.1.53";
    record->modelName = "ZIV-AP-5200";
    record->firmwareVersion = "1.4.2 Build 13100817";
    // The device ID repeats the three low bytes used in the MAC text.
    record->deviceID = {0x00, 0x90, 0xE8, static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                        static_cast<std::uint8_t>(n)};
    record->utilityID = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    // Groups cycle through 1 to 20, so each of the twenty groups holds 500 records.
    record->groupId = 1 + n % 20;
    record->groupName = "Group " + std::to_string(record->groupId);
    record->password = "device-pass";
    record->infoMap["Device name"] = "Station " + std::to_string(n);
    record->infoMap["Signal strength"] = "-61 dBm";
    record->infoMap["Transmission rate"] = "54 Mbps";
    record->infoMap["Channel"] = "11";
    manager.addRecord(std::move(record), DeviceTableId::directed);
  }
}

// The database member is destroyed before the folder, since members are destroyed in reverse order
// of declaration.
struct BenchDatabase {
  BenchDatabase() {
    const auto prepared = prepareManagementDatabase(folder.path(), ZIV_DELIVERED_MANAGEMENT_DATABASE);
    // A database that cannot be prepared ends the whole process after printing the reason.
    if (!prepared) {
      std::fprintf(stderr, "%s\n", prepared.reason().c_str());
      std::abort();
    }
    database.setPath(prepared.value().file.string());
    // A fixed key makes every run scramble the login column the same way.
    ScramblingKey key{};
    key.fill('k');
    database.setLoginProtection(LoginColumnProtection(key, "utility"));
  }
  testing_support::TempFolder folder{"management-bench"};
  DatabaseManager database;
};

void BM_SaveManagedDevices(benchmark::State& state) {
  BenchDatabase bench;
  SearchManager manager;
  fillManagedTable(manager);
  for (auto _ : state) {
    // Every iteration writes all 10,000 records again to the same file. A failure reports the
    // database's last error.
    if (!bench.database.saveDevices(manager)) state.SkipWithError(bench.database.lastError().message.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_SaveManagedDevices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadManagedDevices(benchmark::State& state) {
  BenchDatabase bench;
  SearchManager manager;
  fillManagedTable(manager);
  // The save is done once before the loop, so each iteration only loads.
  if (!bench.database.saveDevices(manager)) state.SkipWithError(bench.database.lastError().message.c_str());
  for (auto _ : state) {
    if (!bench.database.loadDevices(manager)) state.SkipWithError(bench.database.lastError().message.c_str());
    // A load that leaves anything other than kDevices records in the directed table marks the run
    // as failed.
    if (manager.table(DeviceTableId::directed).size() != kDevices) state.SkipWithError("not every device was loaded");
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_LoadManagedDevices)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
