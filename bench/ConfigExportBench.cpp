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

#include "support/NetnsLab.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using testing_support::LabProcess;
using testing_support::NetnsLab;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDevices = 100;

void BM_ExportHundredDevices(benchmark::State& state) {
  std::string why;
  if (!NetnsLab::available(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  NetnsLab lab;
  const std::string utility = lab.addNamespace("eu");
  const std::string simulator = lab.addNamespace("ed");
  lab.connect(utility, "eth0", "198.18.0.1/16", simulator, "eth0", "198.18.0.2/16");
  testing_support::TempFolder folder("export-bench");
  LabProcess sim = lab.spawn(simulator, {ZIV_SIM_PATH, "--count", std::to_string(kDevices), "--net", "198.18.1.0/24",
                                         "--add-addresses", "eth0"});
  if (!sim.waitForLine("ready", 60s)) {
    state.SkipWithError("ziv-sim did not start");
    return;
  }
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
    lab.exec(utility, command({cli, "search", "--login"}), &out);
    const double searchSeconds = std::chrono::duration<double>(Clock::now() - started).count();

    started = Clock::now();
    const int status = lab.exec(utility, command({cli, "export", "--all", "--to", backups}), &out);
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
