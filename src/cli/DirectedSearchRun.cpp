/*
 * Runs the shared directed search controller from the command line. A view stands in for the
 * desktop window: it ticks the controller on the main thread and keeps list rows that are never
 * drawn. runDirectedSearch builds the view and the controller, then starts either a one-address
 * search or a range search. The controller calls back into runSearch, runLogin and the list
 * methods, and progress goes to the given error stream.
 */
#include "cli/DirectedSearchRun.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/AppSettings.h"
#include "app/DeviceListRows.h"
#include "app/DirectedSearchController.h"
#include "app/DirectedSearchView.h"
#include "app/ProgramRuntime.h"
#include "cli/IntervalWait.h"
#include "cli/ProgressLines.h"
#include "discovery/SearchController.h"
#include "registry/DeviceRegistry.h"
#include "platform/StopSignal.h"

namespace {

class CommandLineView : public DirectedSearchView {
 public:
  CommandLineView(DeviceRegistry& manager, const std::function<void(LoginController&)>& runLogin, std::ostream& err)
      : manager_(manager), rows_(manager), runLogin_(runLogin), err_(err) {}

  void runSearch(SearchController& search) override {
    search.show();
    err_ << "ziv-cli: " << search.parameterText() << std::endl;
    const ProgressLines progressLines;
    std::size_t shownDevices = 0;
    // Each pass waits one timer interval of the controller, then ticks it. This replaces the
    // window timer that would otherwise drive the search.
    while (!search.closed()) {
      // A stop signal during the wait stops the search and leaves the loop without a further tick.
      if (!waitInterval(search.timerIntervalMs())) {
        search.stop();
        break;
      }
      search.tick();
      const std::size_t devices = foundSoFar();
      // Whether the device count has grown is passed to showStep, which decides whether a progress
      // line is printed this tick.
      if (!progressLines.showStep(search.closed(), devices > shownDevices)) continue;
      shownDevices = devices;
      err_ << "search: " << search.progress() << "% (tick " << search.count() << " of " << search.maxCount()
           << "), " << devices << " devices" << std::endl;
    }
  }

  void runLogin(LoginController& login) override {
    // The login pass is skipped when no callback was given (no --login) or when a stop signal has
    // already arrived.
    if (runLogin_ && !platform::stopSignalReceived()) runLogin_(login);
  }

  const DeviceListRows& listRows() const override { return rows_; }
  void focusRow(int) override {}
  void appendRow(const std::string& macText) override { rows_.appendRow(macText); }
  void clearList() override { rows_.clear(); }
  // The count logged here comes from the main table, while the progress lines count the directed
  // table.
  void updateList() override {
    manager_.activityLog().writeRecord("********", "Amount of Search Device: " +
                                                       std::to_string(manager_.count(DeviceTableId::main)));
  }

 private:
  std::size_t foundSoFar() { return manager_.count(DeviceTableId::directed); }

  DeviceRegistry& manager_;
  DeviceListRows rows_;
  // The view holds a reference to the caller's function; this is sound only because the view lives
  // no longer than the runDirectedSearch call.
  const std::function<void(LoginController&)>& runLogin_;
  std::ostream& err_;
};

}  // namespace

void runDirectedSearch(const DirectedSearchTarget& target, DeviceRegistry& manager, ProgramRuntime& runtime,
                       const AppSettings& settings, MessageSink& messages,
                       LoginController::PasswordResolver resolvePasswords,
                       const std::function<void(LoginController&)>& runLogin, std::ostream& err) {
  CommandLineView view(manager, runLogin, err);
  DirectedSearchController directed(manager, runtime.sending(), runtime.receiving(), settings, messages, view,
                                    std::move(resolvePasswords));
  // A lone address takes precedence. Otherwise rangeStart and rangeEnd are dereferenced, so a
  // target must carry either an address or both range ends.
  if (target.address) {
    err << "ziv-cli: search for the device at " << *target.address << std::endl;
    directed.searchAddress(*target.address);
    return;
  }
  // The address list is built only to count it. The 10 ms spacing is stated in the message, not
  // set here.
  err << "ziv-cli: range search over " << rangeAddressList(*target.rangeStart, *target.rangeEnd).size()
      << " addresses, 10 ms apart" << std::endl;
  directed.searchRange(*target.rangeStart, *target.rangeEnd);
}
