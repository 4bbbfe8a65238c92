/*
 * Runs the automatic range search. While it runs, Execute keeps the reply server in serverMode
 * with receiving on. It checks in 100 ms steps whether a search is due. A due pass with auto
 * refresh on rebuilds the targets if reloadTargets was set, then hands the sender a copy of them.
 * A warning is posted to the window thread for each range that cannot be expanded.
 */
#include "management/searchRangeThread.h"

#include <chrono>
#include <thread>

#include "common/MessageSink.h"
#include "common/WindowThreadDispatcher.h"
#include "registry/DeviceRegistry.h"
#include "registry/SearchThreadControl.h"
#include "management/DatabaseManager.h"
#include "management/ManagementPeriods.h"
#include "management/ManagementSettingKeys.h"
#include "management/ManagementTexts.h"
#include "management/RangeExpansion.h"
#include "platform/NeighbourTable.h"
#include "protocol/ApMessage.h"

namespace {

constexpr auto kStep = std::chrono::milliseconds(100);

std::int64_t wholeSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

searchRangeThread::searchRangeThread(DeviceRegistry& manager, DatabaseManager& database,
                                     SearchThreadControl& replyServer, MessageSink& messages,
                                     WindowThreadDispatcher& dispatcher, Sender sender)
    : manager_(manager),
      database_(database),
      replyServer_(replyServer),
      messages_(messages),
      dispatcher_(dispatcher),
      sender_(std::move(sender)) {
  setName("range search");
}

searchRangeThread::~searchRangeThread() { stopAndWait(); }

void searchRangeThread::Execute() {
  replyServer_.setSearchMode(serverMode);
  replyServer_.setReceiveEnabled(true);
  // lastSearch starts at now, but firstPass makes the first step due anyway.
  std::int64_t lastSearch = wholeSecondsNow();
  bool firstPass = true;
  while (!stopping()) {
    std::this_thread::sleep_for(kStep);
    const int period = rangeSearchPeriodSeconds(database_.getIntProperty(ManagementSetting::refreshTime));
    if (stopping()) break;
    const std::int64_t now = wholeSecondsNow();
    // exchange(false) consumes searchSoon, so one request gives one early search; while firstPass
    // is true, the short circuit leaves the flag for the next step.
    if (firstPass || searchSoon.exchange(false) || now - lastSearch >= period) {
      firstPass = false;
      lastSearch = now;
      // With auto refresh off, a due pass still resets the timer and counts in duePasses_, and
      // reloadTargets stays set until a pass with auto refresh on consumes it.
      if (database_.isAutoRefreshEnabled()) {
        if (reloadTargets.exchange(false)) rebuildTargets();
        if (!sending) sendSearch();
      }
      ++duePasses_;
    } else {
      // Together with the step at the top of the loop, a turn without a search lasts about 200 ms.
      std::this_thread::sleep_for(kStep);
    }
  }
  // Receiving is switched off before the mode goes back to 0, the reverse of the start.
  replyServer_.setReceiveEnabled(false);
  replyServer_.setSearchMode(0);
}

void searchRangeThread::rebuildTargets() {
  const SearchTargets built = buildSearchTargets(database_.ranges());
  targets_ = built.addresses;
  if (const auto warning = platform::neighbourTableWarning(
          platform::onLinkTargetCount(targets_, manager_.adapterList()), platform::neighbourTableLimit())) {
    manager_.reportProblem(*warning);
  }
  // The worker never waits on a message box: the warning is shown on the
  // window thread, once per range that cannot be expanded.
  for (int i = 0; i < built.invalidRanges; ++i) {
    // One post per invalid range, so two unusable ranges give two warnings.
    dispatcher_.post([&messages = messages_] { messages.warning(ManagementText::ipInvalid); });
  }
}

void searchRangeThread::sendSearch() {
  sending = true;
  // The sender gets a copy, so it works on a fixed list, and sending stays true for the length of
  // the call.
  const std::vector<std::string> copy = targets_;
  sender_(copy);
  ++searchesSent_;
  sending = false;
}
