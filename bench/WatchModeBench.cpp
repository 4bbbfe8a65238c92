// Watch mode's cost on a quiet network: `ziv-cli search --watch` against
// ziv-sim with 1,000 devices in a private namespace, and the processor time
// the program spends per search once every device is known; and the desktop
// watch's work at the end of a quiet pass.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "SimulatorLab.h"
#include "app/WatchNetworkController.h"
#include "discovery/SearchManager.h"
#include "support/DeviceReplies.h"
#include "support/IdleSearchThread.h"
#include "support/RecordingMainWindow.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using testing_support::LabProcess;

namespace {

constexpr int kDevices = 1000;
constexpr int kMeasuredSearches = 5;

// User plus system time of a process, in milliseconds.
double processorMs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::size_t searchesDone(const std::filesystem::path& errorFile) {
  const std::string text = testing_support::readFile(errorFile);
  const std::string quiet = "watch: " + std::to_string(kDevices) + " devices";
  std::size_t searches = 0;
  for (std::size_t at = text.find(quiet); at != std::string::npos; at = text.find(quiet, at + 1)) ++searches;
  return searches;
}

bool waitForSearches(const std::filesystem::path& errorFile, std::size_t searches) {
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (searchesDone(errorFile) < searches) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

void BM_WatchProcessorTimePerQuietSearch(benchmark::State& state) {
  bench_support::SimulatorLab lab("w", {"--count", std::to_string(kDevices), "--net", "198.18.64.0/18", "--broadcast-every", "10"});
  if (!lab.readyFor(state)) return;
  const std::string& utility = lab.utility();
  testing_support::TempFolder data("bench-watch");
  const auto errorFile = data.path() / "watch.err";
  double perSearchMs = 0;
  for (auto _ : state) {
    LabProcess watch = lab.lab().spawn(utility, {"sh", "-c", "exec " + std::string(ZIV_BIN_DIR) +
                                                           "/ziv-cli search --watch --interval 1 --data-dir '" +
                                                           data.path().string() + "' >/dev/null 2>'" +
                                                           errorFile.string() + "'"});
    // The first search finds everything; from the second on nothing changes.
    if (!waitForSearches(errorFile, 2)) {
      state.SkipWithError("the watch did not find every device");
      return;
    }
    const std::size_t from = searchesDone(errorFile);
    const double before = processorMs(watch.pid());
    if (!waitForSearches(errorFile, from + kMeasuredSearches)) {
      state.SkipWithError("the watch stopped searching");
      return;
    }
    perSearchMs = (processorMs(watch.pid()) - before) / kMeasuredSearches;
    watch.stop();
    std::filesystem::remove(errorFile);
  }
  state.counters["processor_ms_per_search"] = perSearchMs;
  state.counters["devices"] = kDevices;
}

BENCHMARK(BM_WatchProcessorTimePerQuietSearch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The desktop watch's work on the window thread at the end of a pass with
// 1,000 devices that all answered and none changed: the table walk, the
// comparison and the next pass's snapshot (the replies themselves are taken
// in on the UDP thread and are not counted).
void BM_DesktopWatchQuietPassEnd(benchmark::State& state) {
  SearchManager manager;
  manager.activityLog().setFolder(testing_support::TempFolder("bench-watch-log").path());
  auto replyOf = [](int n) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "00-1C-5A-00-%02X-%02X", n / 256, n % 256);
    return device_replies::reply(mac, "198.18." + std::to_string(64 + n / 250) + "." + std::to_string(n % 250 + 1));
  };
  for (int n = 0; n < kDevices; ++n) manager.replyIntake(replyOf(n), device_replies::header(1, 1), 0);
  testing_support::RecordingMainWindow window(manager);
  window.rebuildList();
  testing_support::IdleSearchThread sending;
  WatchNetworkController watch(manager, sending, window, WatchNetworkController::kShortestIntervalSeconds);
  watch.start();
  for (auto _ : state) {
    state.PauseTiming();
    for (int tick = 1; tick < WatchNetworkController::kShortestIntervalSeconds; ++tick) watch.tick();
    for (int n = 0; n < kDevices; ++n) manager.replyIntake(replyOf(n), device_replies::header(1, 1), 0);
    state.ResumeTiming();
    watch.tick();
  }
  state.counters["devices"] = kDevices;
}

BENCHMARK(BM_DesktopWatchQuietPassEnd)->Unit(benchmark::kMillisecond);
