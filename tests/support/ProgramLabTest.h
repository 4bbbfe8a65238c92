#pragma once

// Two private namespaces (see TwoHostTest) with the program's threads running
// in process in the utility namespace, and a quick broadcast search that
// fills the main table. Header-only: ZIV_SIM_PATH comes from the test target.

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/ProgramRuntime.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

namespace testing_support {

class ProgramLabTest : public TwoHostTest {
 protected:
  void TearDown() override {
    runtime_.reset();
    manager_.reset();
  }

  // Starts the program's threads in the utility namespace (this thread stays
  // there) and searches until `devices` records are in the main table. The
  // manager is made here, with its own default device settings: a test
  // changes them afterwards.
  void searchFor(std::size_t devices) {
    inside_ = std::make_unique<NetnsLab::Inside>(utility_);
    manager_ = std::make_unique<SearchManager>();
    runtime_ = std::make_unique<ProgramRuntime>(*manager_);
    ASSERT_TRUE(runtime_->start(data_.path()));
    SearchController search(*manager_, runtime_->sending(), runtime_->receiving(), 1, 100);
    search.beginBroadcastSearch();
    waitUntil([&] { return records().size() >= devices; }, std::chrono::seconds(10));
    search.endBroadcastSearch();
    ASSERT_EQ(records().size(), devices);
  }

  // The main table's records in MAC order.
  std::vector<ZIVDevice*> records() {
    std::lock_guard hold(*manager_);
    std::vector<ZIVDevice*> found;
    for (const auto& [mac, record] : manager_->table(DeviceTableId::main)) found.push_back(record.get());
    return found;
  }

  TempFolder data_{"program-lab"};
  std::unique_ptr<NetnsLab::Inside> inside_;
  std::unique_ptr<SearchManager> manager_;
  std::unique_ptr<ProgramRuntime> runtime_;
};

}  // namespace testing_support
