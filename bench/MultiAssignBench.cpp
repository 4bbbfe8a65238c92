// The multi-device IP dialog over 200 simulated devices, in process against
// ziv-sim in a private network namespace: from OK until every device's
// answer is in, against the dialog's one-second timer (target: within two
// ticks), and how many threads the run adds beyond the device threads that
// the login pass left (target: the duplicate-address worker alone).

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SearchedProgram.h"
#include "app/ProgramRuntime.h"
#include "common/MessageSink.h"
#include "device/DeviceRequests.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "operations/LoginController.h"
#include "operations/MultiAssignIpController.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kDevices = 200;

class QuietSink : public MessageSink {
 public:
  void warning(std::string_view) override {}
  void information(std::string_view) override {}
  bool question(std::string_view) override { return false; }
};

std::size_t threadCount() {
  std::size_t count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(tasks);
  }
  return count;
}

using bench_support::waitUntil;

// The program's threads in a utility namespace against 200 devices, found
// and logged in. The simulator's addresses are configured here, so that the
// new addresses the devices take are only reported: adding one per SET
// would time the simulator's own `ip` calls.
class AssignLab {
 public:
  AssignLab()
      : simulator_("a", {"--count", std::to_string(kDevices), "--net", "198.18.1.0/24"}, presetAddresses()),
        program_(simulator_, kDevices, 30s) {
    if (!program_.problem().empty()) {
      problem_ = program_.problem();
      return;
    }
    LoginController login(manager(), DeviceTableId::main);
    login.show();
    waitUntil([&] {
      for (ZIVDevice* record : records()) {
        if (record->loginState == 0 || !dynamicInformationAnswered(*record)) return false;
      }
      return true;
    }, 60s);
    while (!login.closed()) login.tick();
    for (ZIVDevice* record : records()) {
      if (record->loginState != 1) problem_ = "a device did not log in";
    }
  }

  const std::string& problem() const { return problem_; }
  SearchManager& manager() { return program_.manager(); }
  std::vector<ZIVDevice*> records() { return program_.records(); }

 private:
  static std::vector<std::string> presetAddresses() {
    std::vector<std::string> addresses;
    for (std::size_t n = 1; n <= kDevices; ++n) addresses.push_back("198.18.1." + std::to_string(n) + "/16");
    return addresses;
  }

  bench_support::SimulatorLab simulator_;
  bench_support::SearchedProgram program_;
  std::string problem_;
};

void BM_MultiAssignOf200Devices(benchmark::State& state) {
  AssignLab lab;
  if (!lab.problem().empty()) {
    state.SkipWithError(lab.problem().c_str());
    return;
  }
  QuietSink messages;
  double worstMs = 0;
  std::size_t mostExtraThreads = 0;
  int round = 0;
  for (auto _ : state) {
    MultiAssignIpController assign(lab.manager(), lab.records());
    assign.setSequential(true);
    // Each round numbers the devices in a network of its own.
    assign.setStartAddress("198.18." + std::to_string(10 + round++) + ".1");
    const std::size_t threadsBefore = threadCount();
    std::size_t threadsMost = threadsBefore;
    const auto start = Clock::now();
    if (!assign.ok(messages)) {
      state.SkipWithError("the dialog refused the numbering");
      return;
    }
    const bool allIn = waitUntil([&] {
      threadsMost = std::max(threadsMost, threadCount());
      return assign.answeredCount() == assign.requestCount();
    }, 60s);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.SetIterationTime(ms / 1000.0);
    if (!allIn) {
      state.SkipWithError("not every device answered within 60 s");
      return;
    }
    // The window's first tick comes a second after OK.
    assign.tick(messages);
    if (!assign.closed()) state.SkipWithError("the dialog's tick did not see every answer");
    worstMs = std::max(worstMs, ms);
    mostExtraThreads = std::max(mostExtraThreads, threadsMost - threadsBefore);
  }
  state.counters["devices"] = static_cast<double>(kDevices);
  state.counters["worst_ms_to_all_results"] = worstMs;
  state.counters["worst_in_ticks"] = worstMs / MultiAssignIpController::kTimerIntervalMs;
  state.counters["extra_threads"] = static_cast<double>(mostExtraThreads);
}
BENCHMARK(BM_MultiAssignOf200Devices)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
