/*
 * Turns the UDP threads' search replies into registry records and their log datagrams into
 * activity-log entries. Each reply goes through intake on the table its search mode selects: a
 * known record is refreshed, partly under its info lock; a new one is built from the reply and its
 * header; a full table drops it. The counters are atomics because the UDP threads update them.
 */
#include "discovery/SearchManager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "device/LocalAdapterText.h"

SearchManager::SearchManager(ActivityLog::LocalClock logClock, std::size_t tableLimit)
    : DeviceRegistry(std::move(logClock), tableLimit) {}

void SearchManager::replyIntake(const AP_SEARCH_DATA& data, const AP_MSG_HEADER& header,
                                std::uint8_t selector, unsigned arrivalInterface) {
  // Computed once before intake, because the refresh path and the create path both record it.
  std::string adapter = adapterText(header.receiverMac, data.utilityIp);
  const DeviceTableId id = tableOfSearchMode(selector);
  const Intake taken = intake(
      id, data.macAddr,
      [&](ZIVDevice& record) {
        // The last reply wins for the texts; the binary MACs stay those of
        // the first reply, so utilityID and utilityIp may name different
        // adapters.
        record.fillFromSearchReply(data);
        ++record.searchReplies;
        platform::LockWithEntryCounter::Guard info(record.infoLock);
        record.arrivalInterface = arrivalInterface;
        std::vector<std::string>& through = record.answeredThrough;
        // Each adapter is listed once, so the label is noted again only when a device answers
        // through an adapter it had not used before.
        if (std::find(through.begin(), through.end(), adapter) != through.end()) return;
        through.push_back(std::move(adapter));
        knownLabels.note(kLocalAdapterLabel, localAdapterText(through));
      },
      [&] {
        auto record = std::make_unique<ZIVDevice>(data, defaultDevicePassword());
        record->deviceID = header.senderMac;
        record->utilityID = header.receiverMac;
        record->arrivalInterface = arrivalInterface;
        record->answeredThrough.push_back(adapter);
        record->searchReplies = 1;
        // Offered in the list's column choice like the devices' own labels.
        knownLabels.note(kLocalAdapterLabel, adapter);
        return record;
      });
  // Only records a reply created count; refreshed and dropped replies do not.
  if (taken == Intake::added) ++(id == DeviceTableId::main ? foundInMain_ : foundInDirected_);
  // Written outside the table lock: the log takes its own.
  if (taken == Intake::tableFull && repliesBeyondLimit_.fetch_add(1) == 0) {
    // fetch_add returns the count before the increment, so only the first dropped reply, which saw
    // 0, writes this record; later ones are only counted.
    activityLog().writeRecord("000", "Device table full (" + std::to_string(tableLimit()) +
                                         " records): replies of further devices are dropped.");
  }
}

void SearchManager::searchReply(const AP_MSG_HEADER& header, const AP_SEARCH_DATA& data,
                                std::uint8_t searchMode, unsigned arrivalInterface) {
  replyIntake(data, header, searchMode, arrivalInterface);
}

void SearchManager::logDatagram(std::string_view text) {
  if (const platform::Result written = activityLog().datagramIntake(text); !written) {
    reportLogWriteFailure(written.reason());
  }
}

void SearchManager::receiveProblem(std::string_view text) { activityLog().writeRecord("000", text); }
