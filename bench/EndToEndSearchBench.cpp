// A whole broadcast search against ziv-sim with 10,000 devices, inside a
// private network namespace: the time until the last device is in the table
// (in process, as the program runs it) and the peak memory of ziv-cli doing
// the default search.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "app/ProgramRuntime.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "support/NetnsLab.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using testing_support::LabProcess;
using testing_support::NetnsLab;

namespace {

constexpr int kDevices = 10000;

struct SearchLab {
  SearchLab() {
    utility = lab.addNamespace("eu");
    simulator = lab.addNamespace("ed");
    lab.connect(utility, "eth0", "198.18.0.1/16", simulator, "eth0", "198.18.0.2/16");
    sim = lab.spawn(simulator, {ZIV_SIM_PATH, "--count", std::to_string(kDevices), "--net",
                                "198.18.64.0/18", "--broadcast-every", "10", "--add-addresses", "eth0"});
    ready = sim.waitForLine("ready", 60s);
  }
  NetnsLab lab;
  std::string utility;
  std::string simulator;
  LabProcess sim;
  bool ready = false;
};

SearchLab* sharedLab(benchmark::State& state) {
  std::string why;
  if (!NetnsLab::available(why)) {
    state.SkipWithError(why.c_str());
    return nullptr;
  }
  static std::unique_ptr<SearchLab> lab = std::make_unique<SearchLab>();
  if (!lab->ready) {
    state.SkipWithError("ziv-sim did not start");
    return nullptr;
  }
  return lab.get();
}

std::size_t mainTableSize(SearchManager& manager) {
  manager.lock();
  const std::size_t size = manager.tableOf(0).size();
  manager.unlock();
  return size;
}

void BM_SearchUntilLastDeviceIsInTheTable(benchmark::State& state) {
  SearchLab* lab = sharedLab(state);
  if (lab == nullptr) return;
  NetnsLab::Inside inside(lab->utility);  // this thread and the UDP threads it starts
  testing_support::TempFolder data("bench-search");
  SearchManager manager;
  ProgramRuntime runtime(manager);
  runtime.start(data.path());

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
  SearchLab* lab = sharedLab(state);
  if (lab == nullptr) return;
  testing_support::TempFolder data("bench-cli");
  long peakKb = 0;
  std::size_t listed = 0;
  for (auto _ : state) {
    LabProcess cli = lab->lab.spawn(lab->utility, {std::string(ZIV_BIN_DIR) + "/ziv-cli", "search",
                                                   "--format", "csv", "--data-dir", data.path().string()});
    std::string output;
    cli.finish(output, 60s);
    peakKb = std::max(peakKb, cli.peakMemoryKb());
    listed = static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')) - 1;
  }
  state.counters["devices_listed"] = static_cast<double>(listed);
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_CliDefaultSearchPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
