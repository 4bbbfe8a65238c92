// `ziv-cli export` of 100 simulated devices in a private network namespace:
// the jobs run one after another by design, so the figure is the
// per-device cost of the web login, the download and the logout. The
// search and login pass before the export are timed by a `ziv-cli search
// --login` of the same devices and taken off.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "SimulatorLab.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDevices = 100;

void BM_ExportHundredDevices(benchmark::State& state) {
  bench_support::SimulatorLab lab("e", {"--count", std::to_string(kDevices), "--net", "198.18.1.0/24"});
  if (!lab.readyFor(state)) return;
  const std::string& utility = lab.utility();
  testing_support::TempFolder folder("export-bench");
  const std::string cli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
  const std::vector<std::string> common{"--data-dir", folder.path().string(), "--retries", "2", "--interval", "300"};
  auto command = [&](std::vector<std::string> args) {
    // Straight to the devices even where the environment names a proxy.
    args.insert(args.begin(), {"env", "no_proxy=198.18.0.0/15"});
    args.insert(args.end(), common.begin(), common.end());
    return args;
  };
  const std::string backups = (folder.path() / "backups").string();

  double exportSeconds = 0;
  for (auto _ : state) {
    std::string out;
    auto started = Clock::now();
    lab.lab().exec(utility, command({cli, "search", "--login"}), &out);
    const double searchSeconds = std::chrono::duration<double>(Clock::now() - started).count();

    started = Clock::now();
    const int status = lab.lab().exec(utility, command({cli, "export", "--all", "--to", backups}), &out);
    const double total = std::chrono::duration<double>(Clock::now() - started).count();
    if (status != 0) {
      state.SkipWithError("the export did not succeed on every device");
      return;
    }
    exportSeconds = total - searchSeconds;
    state.SetIterationTime(exportSeconds);
  }
  state.counters["devices"] = kDevices;
  state.counters["export_s"] = exportSeconds;
  state.counters["ms_per_device"] = exportSeconds * 1000.0 / kDevices;
}

BENCHMARK(BM_ExportHundredDevices)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
