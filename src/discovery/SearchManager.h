#pragma once

// The search engine's intake: the device registry, filled from the search
// replies the UDP threads hand over, and the log datagrams they receive.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "discovery/UdpDatagramHandler.h"
#include "protocol/ApMessage.h"
#include "registry/DeviceRegistry.h"
#include "registry/SearchThreadControl.h"

class SearchManager : public DeviceRegistry, public UdpDatagramHandler {
 public:
  explicit SearchManager(ActivityLog::LocalClock logClock = {}, std::size_t tableLimit = kDefaultTableLimit);

  // Creates or refreshes the record of the reply's MAC text in the table the
  // selector (a UDP thread's searchMode) names. A new record takes deviceID
  // and utilityID from the header; a known one keeps them. A reply of a new
  // device to a full table is dropped and counted; the first one is logged.
  // `arrivalInterface`: the interface index of the adapter the reply came
  // through (0: not known), kept as the record's arrivalInterface.
  void replyIntake(const AP_SEARCH_DATA& data, const AP_MSG_HEADER& header,
                   std::uint8_t selector, unsigned arrivalInterface = 0);
  // Replies dropped because their table was full.
  std::uint64_t repliesBeyondTableLimit() const { return repliesBeyondLimit_.load(); }
  // Records that replies have created in the table (records added by
  // addRecord are not counted), since the manager began.
  std::uint64_t devicesFoundByReplies(DeviceTableId id) const {
    return (id == DeviceTableId::main ? foundInMain_ : foundInDirected_).load();
  }

  // --- UdpDatagramHandler (called on the UDP threads) ---
  void searchReply(const AP_MSG_HEADER& header, const AP_SEARCH_DATA& data,
                   std::uint8_t searchMode, unsigned arrivalInterface) override;
  void logDatagram(std::string_view text) override;
  void receiveProblem(std::string_view text) override;

 private:
  std::atomic<std::uint64_t> repliesBeyondLimit_{0};
  std::atomic<std::uint64_t> foundInMain_{0};
  std::atomic<std::uint64_t> foundInDirected_{0};
};
