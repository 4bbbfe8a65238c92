#include "discovery/SearchController.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "registry/DeviceRegistry.h"
#include "registry/SearchThreadControl.h"
#include "protocol/ApMessage.h"

namespace {

constexpr int progressStart = 10;
constexpr int progressEnd = 100;

}  // namespace

SearchController::SearchController(DeviceRegistry& manager, SearchThreadControl& sending,
                                   SearchThreadControl& receiving, int retryCount,
                                   int retryIntervalMs)
    : manager_(manager),
      sending_(sending),
      receiving_(receiving),
      maxCount_(std::max(retryCount, 1)),
      progressStep_((progressEnd - progressStart) / maxCount_),
      progress_(progressStart),
      // A timer of 0 ms would never tick on some toolkits and spin on others.
      timerIntervalMs_(std::max(retryIntervalMs, 1)) {
  char text[96];
  std::snprintf(text, sizeof text, "Retry count = %d, retry interval = %d (ms)", retryCount,
                retryIntervalMs);
  parameterText_ = text;
}

void SearchController::beginBroadcastSearch() {
  manager_.refreshAdapters();
  manager_.stopDeviceWorkOfAllRecords();
  manager_.clear(DeviceTableId::main);
  sending_.update(1);
  sending_.setReceiveEnabled(false);
}

void SearchController::endBroadcastSearch() {
  sending_.update(0);
  sending_.setReceiveEnabled(false);
}

void SearchController::show() {
  count_ = 0;
  firstPassEnded_ = false;
  ranToEnd_ = false;
  if (!rows_.empty()) ++rowsVersion_;
  rows_.clear();
  closed_ = false;
  timerRunning_ = true;
}

// Enable "Stop"; stop the timer; unless still waiting for the address list:
// step the progress, count the tick, and either end the dialog (the timer
// stays stopped) or relist the table. Then run the timer again.
void SearchController::tick() {
  if (closed_ || !timerRunning_) return;
  stopEnabled_ = true;
  timerRunning_ = false;
  if (!waitingForAddressList()) {
    if (progress_ < progressEnd) progress_ = std::min(progress_ + progressStep_, progressEnd);
    ++count_;
    if (count_ >= maxCount_) {
      closed_ = true;
      ranToEnd_ = true;
      return;
    }
    rebuildRows();
  }
  timerRunning_ = true;
}

std::string SearchController::noReplyNotice() const {
  if (mode_ != SearchMode::broadcast || !ranToEnd_ || manager_.adapterList().empty()) return {};
  manager_.lock();
  const bool found = !manager_.table(DeviceTableId::main).empty();
  manager_.unlock();
  if (found) return {};
  return "No device answered on any adapter. A host firewall may be dropping the replies: inbound UDP ports " +
         std::to_string(ApPort::utilityReceiving) + ", " + std::to_string(ApPort::utilitySending) + " and " +
         std::to_string(ApPort::utilityLog) + " must be open.";
}

void SearchController::stop() {
  timerRunning_ = false;
  closed_ = true;
}

bool SearchController::waitingForAddressList() {
  // The sending thread clears its flag again at the start of every later
  // pass; once the first pass has ended, every tick counts.
  if (mode_ != SearchMode::addressList || firstPassEnded_) return false;
  firstPassEnded_ = sending_.isListSent();
  return !firstPassEnded_;
}

void SearchController::rebuildRows() {
  std::vector<FoundDeviceRow> rows;
  {
    std::lock_guard hold(manager_);
    int number = 0;
    for (const auto& [mac, record] : manager_.table(tableOfSearchMode(mode_))) {
      rows.push_back({++number, record->modelName, record->deviceIp, mac, record->netMask});
    }
  }
  if (rows == rows_) return;
  rows_ = std::move(rows);
  ++rowsVersion_;
}
