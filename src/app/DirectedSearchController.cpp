/*
 * Runs the search by address and the search by range on the window thread. Once the input passes
 * its check, both UDP threads are pointed at the directed search, the modal progress window runs,
 * and broadcast mode is restored. Then the controller logs in to what answered and brings it into
 * the main table and the list. The directed table is read only under the registry lock, through
 * the two helpers below; every list change goes through the view.
 */
#include "app/DirectedSearchController.h"

#include <mutex>

#include "app/AppSettings.h"
#include "app/DeviceListRows.h"
#include "app/DirectedSearchView.h"
#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "discovery/SearchController.h"
#include "platform/NeighbourTable.h"
#include "registry/DeviceRegistry.h"
#include "registry/SearchThreadControl.h"

namespace {

// The lowest MAC text of the directed table, or "" when it is empty.
std::string firstDirectedMac(DeviceRegistry& manager) {
  // The MAC is copied out while the registry lock is held, so the caller keeps no reference into
  // the table once the lock is released.
  std::lock_guard hold(manager);
  const DeviceTable& table = manager.table(DeviceTableId::directed);
  return table.empty() ? std::string() : table.begin()->first;
}

bool directedTableEmpty(DeviceRegistry& manager) {
  std::lock_guard hold(manager);
  return manager.table(DeviceTableId::directed).empty();
}

}  // namespace

DirectedSearchController::DirectedSearchController(DeviceRegistry& manager, SearchThreadControl& sending,
                                                   SearchThreadControl& receiving, const AppSettings& settings,
                                                   MessageSink& messages, DirectedSearchView& view,
                                                   LoginController::PasswordResolver resolvePasswords)
    : manager_(manager),
      sending_(sending),
      receiving_(receiving),
      settings_(settings),
      messages_(messages),
      view_(view),
      resolvePasswords_(std::move(resolvePasswords)) {}

// The warning text comes from the check's string id. close stays false, so the form stays open
// with the named field to focus.
DirectedSearchController::Outcome DirectedSearchController::refuse(const DirectedInputCheck& check) {
  messages_.warning(stringResource(check.messageId));
  return {false, check.focus};
}

DirectedSearchController::Outcome DirectedSearchController::searchAddress(const std::string& address,
                                                                          const std::function<void()>& hideForm) {
  // A refused address returns before any SearchController is built or the form is hidden, so
  // neither thread is touched.
  if (const DirectedInputCheck check = checkSearchAddress(address); !check.accepted()) return refuse(check);
  SearchController search(manager_, sending_, receiving_, settings_.retryCount, settings_.retryIntervalMs);
  if (hideForm) hideForm();

  // The receiving side first: a reply that comes at once must not land in
  // the broadcast search's table.
  receiving_.setSearchMode(SearchMode::oneAddress);
  // The target and mode are set before update(1). endDirectedSearch undoes these steps, starting
  // with update(0).
  sending_.setTargetAddress(address);
  sending_.setSearchMode(SearchMode::oneAddress);
  sending_.setReceiveEnabled(true);
  sending_.update(1);
  search.setMode(SearchMode::oneAddress);
  view_.runSearch(search);
  // Broadcast mode is restored as soon as the modal window returns, before the login or any list
  // change.
  endDirectedSearch();

  const std::string mac = firstDirectedMac(manager_);
  if (mac.empty()) {
    messages_.information(stringResource(StringId::specificDeviceNotFound));
    return {true, AddressField::none};
  }
  // The login pass runs over the table that tableOfSearchMode gives for this mode, before any
  // merge into mainTable.
  runLogin(SearchMode::oneAddress);
  // On this path there is no merge: a device that is already listed only gets the focus, and
  // mainTable keeps the record it had.
  if (const int row = view_.listRows().findRow(mac); row >= 0) {
    view_.focusRow(row);
    return {true, AddressField::none};
  }
  // The merge must come first, because appendRow fills the new row from mainTable's record of mac.
  manager_.mergeDirectedIntoMain();
  view_.appendRow(mac);
  return {true, AddressField::none};
}

DirectedSearchController::Outcome DirectedSearchController::searchRange(const std::string& start,
                                                                        const std::string& end,
                                                                        const std::function<void()>& hideForm) {
  view_.clearList();
  if (const DirectedInputCheck check = checkSearchRange(start, end); !check.accepted()) return refuse(check);
  SearchController search(manager_, sending_, receiving_, settings_.retryCount, settings_.retryIntervalMs);
  if (hideForm) hideForm();

  const std::vector<std::string> targets = rangeAddressList(start, end);
  // This is only a warning and the search still runs. It compares the number of targets that lie
  // on a local link of the adapter list with the neighbour table's limit.
  if (const auto warning = platform::neighbourTableWarning(
          platform::onLinkTargetCount(targets, manager_.adapterList()), platform::neighbourTableLimit())) {
    messages_.warning(*warning);
  }
  receiving_.setSearchMode(SearchMode::addressList);
  receiving_.clearReplySeen();
  sending_.setTargetList(targets);
  sending_.setSearchMode(SearchMode::addressList);
  sending_.setReceiveEnabled(true);
  sending_.update(1);
  // The window counts its ticks only once the first pass over the list has
  // ended or a device has answered: a long list takes longer than the ticks.
  search.setMode(SearchMode::addressList);
  view_.runSearch(search);
  endDirectedSearch();

  // Only the login pass depends on a reply. The merge and updateList run either way, so the list
  // is rebuilt from mainTable even when the range found nothing.
  if (!directedTableEmpty(manager_)) {
    runLogin(SearchMode::addressList);
  } else {
    messages_.information(stringResource(StringId::noDeviceInRange));
  }
  manager_.mergeDirectedIntoMain();
  view_.updateList();
  return {true, AddressField::none};
}

void DirectedSearchController::endDirectedSearch() {
  // Sending is stopped with update(0) before either thread's mode goes back to broadcast.
  sending_.update(0);
  sending_.setReceiveEnabled(false);
  sending_.setSearchMode(SearchMode::broadcast);
  receiving_.setSearchMode(SearchMode::broadcast);
}

void DirectedSearchController::runLogin(std::uint8_t tableMode) {
  // A new LoginController is made for each pass. It gets the table for the mode and the same
  // password resolver the broadcast search uses.
  LoginController login(manager_, tableOfSearchMode(tableMode), resolvePasswords_);
  view_.runLogin(login);
}
