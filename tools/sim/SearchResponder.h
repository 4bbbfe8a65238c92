#pragma once

// The devices' side of the search: one UDP socket on port 5800 (any address,
// broadcast enabled, packet info on) answers each search request for every
// emulated device, sending each reply from the device's own address through
// the interface the request arrived on.
//
// A request addressed to a device's own address is answered by the devices
// with that address only, as a directed search expects; a request to any
// other destination (the limited or a subnet broadcast) by every device.
//
// The command channel may change a device while the simulator runs: its
// search data and addresses (a SET of the address) and its silence (REBOOT).

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "SearchReplyTemplate.h"
#include "SimDevice.h"
#include "platform/UdpSocket.h"

class SearchResponder {
 public:
  using Clock = std::chrono::steady_clock;

  // The answers to one request, sent device by device over the reply spread.
  struct ReplyJob {
    platform::MacAddress requesterMac{};
    UtilityIpField utilityIp{};
    std::string requesterAddress;  // unicast replies go here
    std::uint16_t replyPort = 0;
    unsigned interfaceIndex = 0;
    std::span<const std::uint32_t> devices;  // indexes into the device list
    // Keeps `devices` valid when the device's addresses change meanwhile.
    std::shared_ptr<const std::vector<std::uint32_t>> deviceList;
    std::size_t nextDevice = 0;
    Clock::time_point start;
  };

  struct Stats {
    std::uint64_t requests = 0;
    std::uint64_t ignored = 0;
    std::uint64_t repliesSent = 0;
    std::uint64_t repliesFailed = 0;
  };

  // `devices` must outlive the responder. Replies of one request are spread
  // evenly over `replySpread` (zero: all at once).
  SearchResponder(const std::vector<SimDevice>& devices, std::chrono::milliseconds replySpread,
                  bool verbose);

  // Binds 0.0.0.0:`port`; false with `error` set.
  bool open(std::uint16_t port, std::string& error);
  platform::UdpSocket& socket() { return socket_; }

  // Reads the datagrams queued on the socket and schedules their replies.
  void receiveAll(Clock::time_point now);

  // Schedules the replies to one received datagram; false when it is not a
  // search request or names no usable reply port.
  bool schedule(std::span<const std::uint8_t> datagram, const platform::DatagramInfo& info,
                Clock::time_point now);

  // Sends every scheduled reply whose time has come. When the socket cannot
  // take more, waits for room rather than dropping the reply.
  void sendDue(Clock::time_point now);

  // When the next scheduled reply is due; nothing when none is scheduled.
  std::optional<Clock::time_point> nextDue() const;

  // Device `index` changed: its reply is rebuilt from the device list, it
  // answers directed requests to `addresses`, and its replies leave from
  // `sourceAddress` (an address configured on this host).
  void updateDevice(std::uint32_t index, const std::string& sourceAddress,
                    const std::vector<std::string>& addresses);

  // Device `index` sends no reply before `until`.
  void silenceUntil(std::uint32_t index, Clock::time_point until);

  const std::deque<ReplyJob>& jobs() const { return jobs_; }
  const Stats& stats() const { return stats_; }

 private:
  Clock::time_point dueTime(const ReplyJob& job, std::size_t position) const;
  void sendReply(const ReplyJob& job, std::uint32_t deviceIndex);

  const std::vector<SimDevice>& devices_;
  std::vector<SearchReplyTemplate> replies_;
  std::vector<std::string> sourceAddresses_;
  std::vector<Clock::time_point> silentUntil_;
  std::vector<std::uint32_t> allDevices_;
  // Replaced, never changed in place: scheduled jobs still read the old list.
  std::unordered_map<std::string, std::shared_ptr<const std::vector<std::uint32_t>>>
      devicesByAddress_;
  std::chrono::nanoseconds replySpread_;
  bool verbose_;
  bool sendFailureReported_ = false;
  platform::UdpSocket socket_;
  std::deque<ReplyJob> jobs_;
  Stats stats_;
};

// The reply port named in a search request: decimal digits only, 1..65535.
std::optional<std::uint16_t> parseReplyPort(std::string_view text);
