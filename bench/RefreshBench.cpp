// How promptly Refresh and Refresh All end, in process against ziv-sim in a
// private network namespace: from the last device's page to the close of the
// Refresh All wait window (its worker polls every 100 ms), and from "Stop" to
// the end of a Refresh of a silent device (its worker looks every 500 ms).
// The tests only check that neither waits for the connection time-out.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "SearchedProgram.h"
#include "app/ProgramRuntime.h"
#include "common/MessageSink.h"
#include "common/WindowThreadDispatcher.h"
#include "device/DeviceRequests.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "operations/DeviceTCPThread.h"
#include "operations/RefreshAction.h"
#include "support/BlockingWaitWindow.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class QuietSink : public MessageSink {
 public:
  void warning(std::string_view) override {}
  void information(std::string_view) override {}
  bool question(std::string_view) override { return false; }
};

// The program's threads in a utility namespace against ziv-sim started with
// `simArgs`, its main table filled by a search and every device thread
// started and idle, with the given connection time-out.
class RefreshLab {
 public:
  RefreshLab(const std::vector<std::string>& simArgs, std::size_t devices, int connectTimeoutSeconds)
      : simulator_("r", simArgs), program_(simulator_, devices, 20s, [&](SearchManager& manager) {
          manager.deviceSettings().connectTimeoutSeconds = connectTimeoutSeconds;
        }) {
    if (!problem().empty()) return;
    for (ZIVDevice* record : records()) startOrWakeDeviceThread(*record, manager());
  }

  const std::string& problem() const { return program_.problem(); }
  SearchManager& manager() { return program_.manager(); }
  std::vector<ZIVDevice*> records() { return program_.records(); }

 private:
  bench_support::SimulatorLab simulator_;
  bench_support::SearchedProgram program_;
};

// Notes when it closed, beyond its own lifetime; with `stopAfter`, "Stop" is
// pressed that long after the show.
class TimedWaitWindow : public BlockingWaitWindow {
 public:
  TimedWaitWindow(std::optional<Clock::time_point>& closed, std::optional<Clock::duration> stopAfter)
      : closed_(closed), stopAfter_(stopAfter) {}
  void showModal() override {
    if (stopAfter_ && !waitUntilClosed(*stopAfter_)) closeWindow();
    BlockingWaitWindow::showModal();
    closed_ = closedAt();
  }

 private:
  std::optional<Clock::time_point>& closed_;
  std::optional<Clock::duration> stopAfter_;
};

bool ready(benchmark::State& state, RefreshLab& lab) {
  if (!lab.problem().empty()) state.SkipWithError(lab.problem().c_str());
  return lab.problem().empty();
}

void BM_RefreshAllClosesAfterTheLastPage(benchmark::State& state) {
  constexpr std::size_t kDevices = 20;
  RefreshLab lab({"--count", std::to_string(kDevices), "--net", "198.18.1.0/24", "--reply-delay-ms", "300"},
                 kDevices, /*connectTimeoutSeconds=*/60);
  if (!ready(state, lab)) return;
  bench_support::waitUntil([&] {
    for (ZIVDevice* record : lab.records()) {
      if (record->loginState != 1 || !dynamicInformationAnswered(*record) || record->linkState == 2) return false;
    }
    return true;
  }, 30s);

  DirectDispatcher dispatcher;
  QuietSink messages;
  double slowestMs = 0;
  for (auto _ : state) {
    for (ZIVDevice* record : lab.records()) {
      platform::LockWithEntryCounter::Guard guard(record->infoLock);
      record->dynaInfo = Page{};
    }
    std::atomic<bool> watching{true};
    std::optional<Clock::time_point> lastPage;
    std::thread watcher([&] {
      while (watching && !lastPage) {
        bool all = true;
        for (ZIVDevice* record : lab.records()) {
          platform::LockWithEntryCounter::Guard guard(record->infoLock);
          all = all && !record->dynaInfo.tabs.empty();
        }
        if (all) lastPage = Clock::now();
        std::this_thread::sleep_for(1ms);
      }
    });
    std::optional<Clock::time_point> closed;
    RefreshAction(lab.manager(), dispatcher, messages, [&] {
      return std::make_unique<TimedWaitWindow>(closed, std::nullopt);
    }).refreshAll();
    watching = false;
    watcher.join();
    if (!lastPage || !closed) {
      state.SkipWithError("not every device answered");
      break;
    }
    const auto afterLastPage = std::chrono::duration<double>(std::max(*closed - *lastPage, Clock::duration{}));
    state.SetIterationTime(afterLastPage.count());
    slowestMs = std::max(slowestMs, afterLastPage.count() * 1000);
  }
  state.counters["slowest_ms"] = slowestMs;
}
BENCHMARK(BM_RefreshAllClosesAfterTheLastPage)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefreshEndsAfterStop(benchmark::State& state) {
  RefreshLab lab({"--count", "1", "--net", "198.18.1.0/24", "--no-answer-every", "1"}, 1, /*connectTimeoutSeconds=*/60);
  if (!ready(state, lab)) return;
  ZIVDevice& record = *lab.records().front();
  bench_support::waitUntil([&] { return record.linkState == 2; }, 30s);

  DirectDispatcher dispatcher;
  QuietSink messages;
  double slowestMs = 0;
  for (auto _ : state) {
    std::optional<Clock::time_point> closed;
    RefreshAction(lab.manager(), dispatcher, messages, [&] {
      return std::make_unique<TimedWaitWindow>(closed, 1250ms);
    }).refresh(record);
    const auto afterStop = std::chrono::duration<double>(Clock::now() - *closed);
    state.SetIterationTime(afterStop.count());
    slowestMs = std::max(slowestMs, afterStop.count() * 1000);
    // The refresh told the channel to stop; the next one starts it again.
    bench_support::waitUntil([&] { return record.linkState != 2; }, 5s);
  }
  state.counters["slowest_ms"] = slowestMs;
}
BENCHMARK(BM_RefreshEndsAfterStop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
