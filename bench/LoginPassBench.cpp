// The login pass over 1,000 simulated devices, in process as the program
// runs it: from the end of the search until every device is logged in with
// its information page decoded. Reports the time, the CPU time per device
// and the process's peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "SimulatorLab.h"
#include "app/ProgramRuntime.h"
#include "device/DeviceRequests.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "operations/LoginController.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using testing_support::NetnsLab;

namespace {

constexpr std::size_t kDevices = 1000;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::size_t count(SearchManager& manager, bool loggedInWithPage) {
  std::size_t n = 0;
  manager.lock();
  for (const auto& [mac, record] : manager.table(DeviceTableId::main)) {
    if (!loggedInWithPage) {
      ++n;
    } else if (record->loginState == 1 && record->dynaRequestId && dynamicInformationAnswered(*record)) {
      ++n;
    }
  }
  manager.unlock();
  return n;
}

void BM_LoginPassOverAThousandDevices(benchmark::State& state) {
  bench_support::SimulatorLab lab("l", {"--count", std::to_string(kDevices), "--net", "198.18.16.0/20"});
  if (!lab.readyFor(state)) return;
  const std::string& utility = lab.utility();
  NetnsLab::Inside inside(utility);
  testing_support::TempFolder data("bench-login");

  double slowestMs = 0;
  double cpuPerDeviceUs = 0;
  std::size_t notDone = 0;
  for (auto _ : state) {
    auto manager = std::make_unique<SearchManager>();
    ProgramRuntime runtime(*manager);
    if (!runtime.start(data.path())) std::abort();
    SearchController search(*manager, runtime.sending(), runtime.receiving(), 1, 100);
    search.beginBroadcastSearch();
    const auto searchDeadline = std::chrono::steady_clock::now() + 10s;
    while (count(*manager, false) < kDevices && std::chrono::steady_clock::now() < searchDeadline) {
      std::this_thread::sleep_for(1ms);
    }
    search.endBroadcastSearch();

    const double cpuBefore = cpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    LoginController login(*manager, DeviceTableId::main);
    login.show();
    const auto deadline = started + 30s;
    while (count(*manager, true) < kDevices && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    cpuPerDeviceUs = (cpuSeconds() - cpuBefore) / kDevices * 1e6;
    notDone += kDevices - count(*manager, true);
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(elapsed).count());
    login.close();
    runtime.close();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDevices));
  state.counters["slowest_ms"] = slowestMs;
  state.counters["not_done"] = static_cast<double>(notDone);
  state.counters["cpu_us_per_device"] = cpuPerDeviceUs;
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_LoginPassOverAThousandDevices)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
