// A search by range over 1,019 addresses (198.18.1.1 to 198.18.4.254, four
// third octets) against 1,000 simulated devices, inside private network
// namespaces: how long the first pass over the list takes against its
// pacing floor (10 ms per address on the one adapter), and how many devices
// the search brings into the main table. Run through the directed search
// controller as the program runs it; the login pass is left out (the login
// benchmark measures it).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "SimulatorLab.h"
#include "app/AppSettings.h"
#include "app/DirectedSearchController.h"
#include "app/ProgramRuntime.h"
#include "discovery/DirectedSearchInput.h"
#include "discovery/SearchManager.h"
#include "support/RecordingDirectedSearchView.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using testing_support::NetnsLab;

namespace {

constexpr int kThirdOctets = 4;
constexpr int kDevicesPerThirdOctet = 250;
constexpr int kDevices = kThirdOctets * kDevicesPerThirdOctet;
const char* const kRangeStart = "198.18.1.1";
const char* const kRangeEnd = "198.18.4.254";
constexpr auto kListPause = 10ms;

// 250 devices on each of 198.18.1 to 198.18.4, .1 to .250: every one of
// them at an address the range asks.
std::string deviceFile(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "devices.json";
  std::ofstream out(file);
  out << "{\"devices\":[";
  int number = 0;
  for (int third = 1; third <= kThirdOctets; ++third) {
    for (int last = 1; last <= kDevicesPerThirdOctet; ++last) {
      ++number;
      char mac[32];
      std::snprintf(mac, sizeof mac, "00-1C-5A-00-%02X-%02X", number >> 8, number & 0xFF);
      out << (number > 1 ? "," : "") << "{\"macAddr\":\"" << mac << "\",\"deviceIp\":\"198.18." << third << '.'
          << last << "\",\"netMask\":\"255.255.0.0\",\"gateway\":\"198.18.0.254\",\"dns1\":\"198.18.0.253\","
          << "\"dns2\":\"0.0.0.0\",\"modelName\":\"ZIV-W5200\",\"firmwareVersion\":\"V2.1.0\","
          << "\"replyMode\":\"" << (number % 10 == 0 ? "broadcast" : "unicast") << "\"}";
    }
  }
  out << "]}";
  return file.string();
}

// One lab for all the benchmarks here: the simulator takes a while to start.
struct RangeLab {
  testing_support::TempFolder files{"bench-range-devices"};
  bench_support::SimulatorLab simulator{"r", {"--devices", deviceFile(files.path())}};
};

bench_support::SimulatorLab* sharedLab(benchmark::State& state) {
  static RangeLab lab;
  return lab.simulator.readyFor(state) ? &lab.simulator : nullptr;
}

std::size_t mainTableSize(SearchManager& manager) {
  std::lock_guard hold(manager);
  return manager.table(DeviceTableId::main).size();
}

// One range search with the given window settings. `untilPassEnds`: the
// window is stopped one tick after the pass has ended, as a user who waits
// for it would ("Stop"); otherwise it runs its ticks, which count from the
// first answer on.
void runRangeSearch(benchmark::State& state, int retryCount, int retryIntervalMs, bool untilPassEnds) {
  bench_support::SimulatorLab* lab = sharedLab(state);
  if (lab == nullptr) return;
  NetnsLab::Inside inside(lab->utility());
  testing_support::TempFolder data("bench-range");
  SearchManager manager;
  ProgramRuntime runtime(manager);
  if (!runtime.start(data.path())) std::abort();
  AppSettings settings;
  settings.retryCount = retryCount;
  settings.retryIntervalMs = retryIntervalMs;
  testing_support::RecordingMessageSink messages;
  testing_support::RecordingDirectedSearchView view(manager);
  DirectedSearchController controller(manager, runtime.sending(), runtime.receiving(), settings, messages, view);
  const std::size_t addresses = rangeAddressList(kRangeStart, kRangeEnd).size();

  double passMs = 0;
  bool passSeen = false;
  double windowMs = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    manager.clear(DeviceTableId::main);
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point passEnded;
    view.duringSearch = [&](SearchController& search) {
      started = std::chrono::steady_clock::now();
      search.show();
      const auto interval = std::chrono::milliseconds(search.timerIntervalMs());
      auto nextTick = started + interval;
      passSeen = false;
      while (!search.closed()) {
        std::this_thread::sleep_for(1ms);
        const auto now = std::chrono::steady_clock::now();
        if (!passSeen && runtime.sending().isListSent()) {
          passSeen = true;
          passEnded = now;
        }
        if (now < nextTick) continue;
        nextTick += interval;
        search.tick();
        if (untilPassEnds && passSeen && now - passEnded >= interval) search.stop();
      }
      windowMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    controller.searchRange(kRangeStart, kRangeEnd);
    // A window that ended before the pass is timed by the window.
    passMs = passSeen ? std::chrono::duration<double, std::milli>(passEnded - started).count() : 0;
    state.SetIterationTime((passSeen ? passMs : windowMs) / 1000.0);
    found = mainTableSize(manager);
  }
  runtime.close();
  const double floorMs = static_cast<double>(addresses) * std::chrono::duration<double, std::milli>(kListPause).count();
  state.counters["addresses"] = static_cast<double>(addresses);
  state.counters["adapters"] = static_cast<double>(runtime.sending().sockets.size());
  state.counters["pass_ended"] = passSeen ? 1 : 0;
  state.counters["pass_ms"] = passMs;
  state.counters["floor_ms"] = floorMs;
  if (passSeen) state.counters["pass_over_floor"] = passMs / floorMs;
  state.counters["window_ms"] = windowMs;
  state.counters["devices"] = kDevices;
  state.counters["found"] = static_cast<double>(found);
}

// The window waits for the whole first pass: every device is asked.
void BM_RangeSearchFirstPass(benchmark::State& state) { runRangeSearch(state, 60, 1000, true); }
BENCHMARK(BM_RangeSearchFirstPass)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// With the default settings (5 ticks of 1 s) the window counts from the first
// answer, at the start of the list, and ends before the pass does.
void BM_RangeSearchDefaultWindow(benchmark::State& state) { runRangeSearch(state, 5, 1000, false); }
BENCHMARK(BM_RangeSearchDefaultWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
