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

#include "app/ProgramRuntime.h"
#include "common/MessageSink.h"
#include "common/WindowThreadDispatcher.h"
#include "device/DeviceRequests.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "operations/DeviceTCPThread.h"
#include "operations/RefreshAction.h"
#include "support/BlockingWaitWindow.h"
#include "support/NetnsLab.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using testing_support::LabProcess;
using testing_support::NetnsLab;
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
  RefreshLab(const std::vector<std::string>& simArgs, std::size_t devices, int connectTimeoutSeconds) {
    utility_ = lab_.addNamespace("ru");
    const std::string simulator = lab_.addNamespace("rd");
    lab_.connect(utility_, "eth0", "198.18.0.1/16", simulator, "eth0", "198.18.0.2/16");
    std::vector<std::string> args{ZIV_SIM_PATH};
    args.insert(args.end(), simArgs.begin(), simArgs.end());
    args.insert(args.end(), {"--add-addresses", "eth0"});
    sim_ = lab_.spawn(simulator, args);
    if (!sim_.waitForLine("ready", 60s)) {
      problem_ = "ziv-sim did not start";
      return;
    }
    inside_ = std::make_unique<NetnsLab::Inside>(utility_);
    manager_ = std::make_unique<SearchManager>();
    manager_->deviceSettings().connectTimeoutSeconds = connectTimeoutSeconds;
    runtime_ = std::make_unique<ProgramRuntime>(*manager_);
    if (!runtime_->start(data_.path())) {
      problem_ = "the program's threads did not start";
      return;
    }
    SearchController search(*manager_, runtime_->sending(), runtime_->receiving(), 1, 100);
    search.beginBroadcastSearch();
    waitUntil([&] { return records().size() >= devices; }, 20s);
    search.endBroadcastSearch();
    if (records().size() != devices) {
      problem_ = "the search did not find every device";
      return;
    }
    for (ZIVDevice* record : records()) startOrWakeDeviceThread(*record, *manager_);
  }

  ~RefreshLab() {
    runtime_.reset();
    manager_.reset();
  }

  const std::string& problem() const { return problem_; }
  SearchManager& manager() { return *manager_; }

  std::vector<ZIVDevice*> records() {
    std::lock_guard hold(*manager_);
    std::vector<ZIVDevice*> found;
    for (const auto& [mac, record] : manager_->tableOf(0)) found.push_back(record.get());
    return found;
  }

  template <typename Condition>
  static bool waitUntil(Condition condition, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

 private:
  NetnsLab lab_;
  std::string utility_;
  LabProcess sim_;
  testing_support::TempFolder data_{"bench-refresh"};
  std::unique_ptr<NetnsLab::Inside> inside_;
  std::unique_ptr<SearchManager> manager_;
  std::unique_ptr<ProgramRuntime> runtime_;
  std::string problem_;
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
  std::string why;
  if (!NetnsLab::available(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  constexpr std::size_t kDevices = 20;
  RefreshLab lab({"--count", std::to_string(kDevices), "--net", "198.18.1.0/24", "--reply-delay-ms", "300"},
                 kDevices, /*connectTimeoutSeconds=*/60);
  if (!ready(state, lab)) return;
  RefreshLab::waitUntil([&] {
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
  std::string why;
  if (!NetnsLab::available(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  RefreshLab lab({"--count", "1", "--net", "198.18.1.0/24", "--no-answer-every", "1"}, 1, /*connectTimeoutSeconds=*/60);
  if (!ready(state, lab)) return;
  ZIVDevice& record = *lab.records().front();
  RefreshLab::waitUntil([&] { return record.linkState == 2; }, 30s);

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
    RefreshLab::waitUntil([&] { return record.linkState != 2; }, 5s);
  }
  state.counters["slowest_ms"] = slowestMs;
}
BENCHMARK(BM_RefreshEndsAfterStop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
