#pragma once

// The program's threads in a simulator lab's utility namespace (the
// constructing thread stays there) with the main table filled by one
// broadcast search: where the benchmarks of device work start from.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimulatorLab.h"
#include "app/ProgramRuntime.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "support/TempFolder.h"

namespace bench_support {

using Clock = std::chrono::steady_clock;

template <typename Condition>
bool waitUntil(Condition condition, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class SearchedProgram {
 public:
  // Searches until `devices` records are in the main table, for at most
  // `searchLimit`. `configure` adjusts the manager before its threads start.
  SearchedProgram(SimulatorLab& simulator, std::size_t devices, Clock::duration searchLimit,
                  const std::function<void(SearchManager&)>& configure = {}) {
    if (!simulator.problem().empty()) {
      problem_ = simulator.problem();
      return;
    }
    inside_ = std::make_unique<testing_support::NetnsLab::Inside>(simulator.utility());
    manager_ = std::make_unique<SearchManager>();
    if (configure) configure(*manager_);
    runtime_ = std::make_unique<ProgramRuntime>(*manager_);
    if (!runtime_->start(data_.path())) {
      problem_ = "the program's threads did not start";
      return;
    }
    SearchController search(*manager_, runtime_->sending(), runtime_->receiving(), 1, 100);
    search.beginBroadcastSearch();
    waitUntil([&] { return records().size() >= devices; }, searchLimit);
    search.endBroadcastSearch();
    if (records().size() != devices) problem_ = "the search did not find every device";
  }

  ~SearchedProgram() {
    runtime_.reset();
    manager_.reset();
  }

  // Empty when the program is ready.
  const std::string& problem() const { return problem_; }
  SearchManager& manager() { return *manager_; }

  // The main table's records in MAC order.
  std::vector<ZIVDevice*> records() {
    std::lock_guard hold(*manager_);
    std::vector<ZIVDevice*> found;
    for (const auto& [mac, record] : manager_->table(DeviceTableId::main)) found.push_back(record.get());
    return found;
  }

 private:
  testing_support::TempFolder data_{"bench-program"};
  std::unique_ptr<testing_support::NetnsLab::Inside> inside_;
  std::unique_ptr<SearchManager> manager_;
  std::unique_ptr<ProgramRuntime> runtime_;
  std::string problem_;
};

}  // namespace bench_support
