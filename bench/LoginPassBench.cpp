// The login pass over 1,000 simulated devices, in process as the program
// runs it: from the end of the search until every device is logged in with
// its information page decoded. Reports the time, the CPU time per device
// of the program's threads (the process's less this thread's, which only
// watches) and the peak memory of the pass itself (the process's high-water
// mark is reset before it: earlier benchmarks in the process do not count).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

double clockSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The CPU time of every thread but this one, which only watches the pass.
double programCpuSeconds() {
  return clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - clockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// The kernel's high-water mark of this process's resident memory, reset to
// what is resident now ("5" in clear_refs), and read back in KiB.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
long peakMemoryKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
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
  std::vector<double> cpuPerDeviceUs;
  std::size_t notDone = 0;
  resetPeakMemory();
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

    const double cpuBefore = programCpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    LoginController login(*manager, DeviceTableId::main);
    login.show();
    const auto deadline = started + 30s;
    while (count(*manager, true) < kDevices && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    cpuPerDeviceUs.push_back((programCpuSeconds() - cpuBefore) / kDevices * 1e6);
    notDone += kDevices - count(*manager, true);
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(elapsed).count());
    login.close();
    runtime.close();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDevices));
  state.counters["slowest_ms"] = slowestMs;
  state.counters["not_done"] = static_cast<double>(notDone);
  // The middle of three passes: other tenants of a shared machine only add.
  std::sort(cpuPerDeviceUs.begin(), cpuPerDeviceUs.end());
  state.counters["cpu_us_per_device"] = cpuPerDeviceUs.empty() ? 0 : cpuPerDeviceUs[cpuPerDeviceUs.size() / 2];
  state.counters["peak_rss_MiB"] = static_cast<double>(peakMemoryKb()) / 1024.0;
}
BENCHMARK(BM_LoginPassOverAThousandDevices)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
