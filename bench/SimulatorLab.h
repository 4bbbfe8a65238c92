#pragma once

// The benchmarks' network: two private namespaces joined by a veth pair,
// "utility" (eth0 198.18.0.1/16) for the program and "devices" (eth0
// 198.18.0.2/16) with ziv-sim running in it. A benchmark that finds a
// problem() skips with it. Header-only: ZIV_SIM_PATH comes from the target.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/NetnsLab.h"

namespace bench_support {

class SimulatorLab {
 public:
  // `simArgs` follow the simulator's path. The simulator puts its devices'
  // addresses on its eth0, unless the lab is given `presetAddresses` to put
  // there first (then a device's new address is only reported, and a
  // benchmark does not time the simulator's own `ip` calls).
  SimulatorLab(const std::string& tag, std::vector<std::string> simArgs,
               const std::vector<std::string>& presetAddresses = {}) {
    if (!testing_support::NetnsLab::available(problem_)) return;
    problem_.clear();
    lab_ = std::make_unique<testing_support::NetnsLab>();
    utility_ = lab_->addNamespace(tag + "u");
    devices_ = lab_->addNamespace(tag + "d");
    lab_->connect(utility_, "eth0", "198.18.0.1/16", devices_, "eth0", "198.18.0.2/16");
    simArgs.insert(simArgs.begin(), ZIV_SIM_PATH);
    if (presetAddresses.empty()) {
      simArgs.insert(simArgs.end(), {"--add-addresses", "eth0"});
    } else {
      lab_->addAddresses(devices_, "eth0", presetAddresses);
    }
    sim_ = lab_->spawn(devices_, simArgs);
    if (!sim_.waitForLine("ready", std::chrono::seconds(60))) problem_ = "ziv-sim did not start";
  }

  // Empty when the lab is ready.
  const std::string& problem() const { return problem_; }
  // Skips the benchmark with the problem, if there is one; true when it can go on.
  bool readyFor(benchmark::State& state) const {
    if (!problem_.empty()) state.SkipWithError(problem_.c_str());
    return problem_.empty();
  }

  testing_support::NetnsLab& lab() { return *lab_; }
  const std::string& utility() const { return utility_; }
  testing_support::LabProcess& sim() { return sim_; }

 private:
  std::string problem_;
  std::unique_ptr<testing_support::NetnsLab> lab_;
  std::string utility_;
  std::string devices_;
  testing_support::LabProcess sim_;
};

}  // namespace bench_support
