// A whole broadcast search against ziv-sim with 10,000 devices, inside a
// private network namespace: the time until the last device is in the table
// (in process, as the program runs it) and the peak memory of ziv-cli doing
// the default search.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "SimulatorLab.h"
#include "app/ProgramRuntime.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using testing_support::LabProcess;
using testing_support::NetnsLab;

namespace {

constexpr int kDevices = 10000;

// One lab for all the benchmarks here: the simulator takes a while to start.
bench_support::SimulatorLab* sharedLab(benchmark::State& state) {
  static bench_support::SimulatorLab lab(
      "e", {"--count", std::to_string(kDevices), "--net", "198.18.64.0/18", "--broadcast-every", "10"});
  return lab.readyFor(state) ? &lab : nullptr;
}

std::size_t mainTableSize(SearchManager& manager) {
  manager.lock();
  const std::size_t size = manager.table(DeviceTableId::main).size();
  manager.unlock();
  return size;
}

void BM_SearchUntilLastDeviceIsInTheTable(benchmark::State& state) {
  bench_support::SimulatorLab* lab = sharedLab(state);
  if (lab == nullptr) return;
  NetnsLab::Inside inside(lab->utility());  // this thread and the UDP threads it starts
  testing_support::TempFolder data("bench-search");
  SearchManager manager;
  ProgramRuntime runtime(manager);
  if (!runtime.start(data.path())) std::abort();

  double slowestMs = 0;
  std::size_t missing = 0;
  for (auto _ : state) {
    SearchController controller(manager, runtime.sending(), runtime.receiving(), 5, 1000);
    const auto started = std::chrono::steady_clock::now();
    controller.beginBroadcastSearch();
    const auto deadline = started + 10s;
    while (mainTableSize(manager) < kDevices && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(200us);
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    controller.endBroadcastSearch();
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(elapsed).count());
    missing += kDevices - mainTableSize(manager);
  }
  runtime.close();
  state.SetItemsProcessed(state.iterations() * kDevices);
  state.counters["slowest_ms"] = slowestMs;
  state.counters["missing"] = static_cast<double>(missing);
}
BENCHMARK(BM_SearchUntilLastDeviceIsInTheTable)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CliDefaultSearchPeakMemory(benchmark::State& state) {
  bench_support::SimulatorLab* lab = sharedLab(state);
  if (lab == nullptr) return;
  testing_support::TempFolder data("bench-cli");
  long peakKb = 0;
  std::size_t listed = 0;
  const std::filesystem::path peakFile = data.path() / "peak-kib";
  for (auto _ : state) {
    // Measured by time(1), ziv-cli's parent: a child forked from this large
    // process would count this process's memory in its own high-water mark.
    LabProcess cli = lab->lab().spawn(
        lab->utility(), {"/usr/bin/time", "-f", "%M", "-o", peakFile.string(), std::string(ZIV_BIN_DIR) + "/ziv-cli",
                         "search", "--format", "csv", "--data-dir", data.path().string()});
    std::string output;
    cli.finish(output, 60s);
    const std::string measured = testing_support::readFile(peakFile);
    if (!measured.empty()) peakKb = std::max(peakKb, std::stol(measured));
    listed = static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')) - 1;
  }
  state.counters["devices_listed"] = static_cast<double>(listed);
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_CliDefaultSearchPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
