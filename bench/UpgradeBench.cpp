// `ziv-cli upgrade` of ten simulated devices with a 4 MiB image, in a
// private network namespace: the wall time of the upgrade against its
// pacing floor (chunks x the pause after each, all devices in parallel),
// whose ratio shows what the program adds, and the program's CPU time per
// MiB sent. The search and login before the upgrade are timed by a
// `ziv-cli search --login` of the same devices and taken off.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "SimulatorLab.h"
#include "protocol/FirmwareUpgrade.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kDevices = 10;
constexpr std::size_t kImageBytes = 4u << 20;

double childCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_UpgradeTenDevicesWith4MiB(benchmark::State& state) {
  bench_support::SimulatorLab lab("b", {"--count", std::to_string(kDevices), "--net", "198.18.1.0/24"});
  if (!lab.readyFor(state)) return;
  const std::string& utility = lab.utility();
  testing_support::TempFolder folder("upgrade-bench");
  const auto image = folder.path() / "image.rom";
  std::ofstream(image, std::ios::binary) << std::string(kImageBytes, '\x5A');
  const std::string cli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
  const std::vector<std::string> common{"--data-dir", folder.path().string(), "--retries", "2", "--interval", "300"};
  auto withCommon = [&](std::vector<std::string> args) {
    args.insert(args.end(), common.begin(), common.end());
    return args;
  };

  const double chunks = static_cast<double>((kImageBytes + kFirmwareChunkSize - 1) / kFirmwareChunkSize);
  const double floorSeconds = chunks * static_cast<double>(firmwareChunkPause(kDevices).count()) / 1000.0;
  double wall = 0;
  double cpu = 0;
  for (auto _ : state) {
    std::string out;
    auto started = Clock::now();
    lab.lab().exec(utility, withCommon({cli, "search", "--login"}), &out);
    const double searchSeconds = std::chrono::duration<double>(Clock::now() - started).count();

    const double cpuBefore = childCpuSeconds();
    started = Clock::now();
    const int status = lab.lab().exec(utility, withCommon({cli, "upgrade", "--all", "--file", image.string()}), &out);
    const double total = std::chrono::duration<double>(Clock::now() - started).count();
    cpu = childCpuSeconds() - cpuBefore;
    if (status != 0) {
      state.SkipWithError("the upgrade did not succeed on every device");
      return;
    }
    wall = total - searchSeconds;
    state.SetIterationTime(wall);
  }
  const double mib = static_cast<double>(kImageBytes * kDevices) / (1u << 20);
  state.counters["devices"] = static_cast<double>(kDevices);
  state.counters["upgrade_s"] = wall;
  state.counters["pacing_floor_s"] = floorSeconds;
  state.counters["wall_over_floor"] = wall / floorSeconds;
  state.counters["cpu_ms_per_MiB_sent"] = cpu * 1000.0 / mib;
}

BENCHMARK(BM_UpgradeTenDevicesWith4MiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
