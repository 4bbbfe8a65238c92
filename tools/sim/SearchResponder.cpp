/*
 * Turns each received search datagram into a ReplyJob listing the devices that answer, then sends
 * those answers over time: receiveAll reads and schedules, nextDue tells the caller's loop when to
 * wake, and sendDue sends what is due and drops finished jobs. Per-device state sits in vectors
 * indexed like the device list: reply templates, source addresses and silence deadlines. Directed
 * requests are matched through a map from address to a shared, immutable index list.
 */
#include "SearchResponder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cerrno>
#include <charconv>
#include <iostream>
#include <thread>

#include "SocketWait.h"
#include "protocol/ApMessage.h"

namespace {

const std::string limitedBroadcast = "255.255.255.255";
constexpr int receiveBufferBytes = 4 << 20;
constexpr int sendBufferBytes = 4 << 20;
// Read at most this many requests before sending what is due again.
constexpr int maxDatagramsPerRead = 256;
// How long one reply may wait for room in the send queue before it is given up.
constexpr auto sendRetryLimit = std::chrono::seconds(1);

bool isTransientSendError(int code) {
  return code == EAGAIN || code == EWOULDBLOCK || code == ENOBUFS || code == EINTR;
}

}  // namespace

std::optional<std::uint16_t> parseReplyPort(std::string_view text) {
  // More than five characters cannot be a port, and this keeps the parsed value small before the
  // range check: "65536" parses but fails the range, "80x" fails the end check.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (text.front() < '0' || text.front() > '9') return std::nullopt;  // from_chars takes '-'
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

SearchResponder::SearchResponder(const std::vector<SimDevice>& devices,
                                 std::chrono::milliseconds replySpread, bool verbose)
    : devices_(devices), replySpread_(replySpread), verbose_(verbose) {
  // Every per-device vector is filled in device order, so index i in each of them refers to
  // devices[i].
  replies_.reserve(devices.size());
  sourceAddresses_.reserve(devices.size());
  silentUntil_.resize(devices.size());
  allDevices_.reserve(devices.size());
  // Groups devices by deviceIp; indexes arrive ascending, so each list is sorted, and devices
  // sharing an address land in one list.
  std::unordered_map<std::string, std::vector<std::uint32_t>> byAddress;
  for (std::uint32_t i = 0; i < devices.size(); ++i) {
    replies_.emplace_back(devices[i]);
    sourceAddresses_.push_back(devices[i].deviceIp);
    allDevices_.push_back(i);
    byAddress[devices[i].deviceIp].push_back(i);
  }
  for (auto& [address, list] : byAddress) {
    devicesByAddress_.emplace(address, std::make_shared<const std::vector<std::uint32_t>>(std::move(list)));
  }
}

void SearchResponder::updateDevice(std::uint32_t index, const std::string& sourceAddress,
                                   const std::vector<std::string>& addresses) {
  replies_[index] = SearchReplyTemplate(devices_[index]);
  sourceAddresses_[index] = sourceAddress;
  const auto wanted = [&addresses](const std::string& address) {
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
  };
  // Removes index from the list of every address no longer wanted by building a new list without
  // it; an address left with no device is erased, so a request sent to it afterwards is answered
  // by every device.
  for (auto entry = devicesByAddress_.begin(); entry != devicesByAddress_.end();) {
    const auto& list = *entry->second;
    if (wanted(entry->first) || std::find(list.begin(), list.end(), index) == list.end()) {
      ++entry;
      continue;
    }
    std::vector<std::uint32_t> rest;
    std::copy_if(list.begin(), list.end(), std::back_inserter(rest),
                 [index](std::uint32_t other) { return other != index; });
    if (rest.empty()) {
      entry = devicesByAddress_.erase(entry);
    } else {
      entry->second = std::make_shared<const std::vector<std::uint32_t>>(std::move(rest));
      ++entry;
    }
  }
  for (const std::string& address : addresses) {
    auto& list = devicesByAddress_[address];
    // operator[] leaves a null pointer for a new address, which starts an empty list here; an
    // index already present, or an address given twice, is skipped, and upper_bound keeps the list
    // ascending.
    std::vector<std::uint32_t> grown = list ? *list : std::vector<std::uint32_t>{};
    if (std::find(grown.begin(), grown.end(), index) != grown.end()) continue;
    grown.insert(std::upper_bound(grown.begin(), grown.end(), index), index);
    list = std::make_shared<const std::vector<std::uint32_t>>(std::move(grown));
  }
}

void SearchResponder::silenceUntil(std::uint32_t index, Clock::time_point until) {
  silentUntil_[index] = until;
}

bool SearchResponder::open(std::uint16_t port, std::string& error) {
  if (!socket_.openBound("0.0.0.0", port) || !socket_.setBroadcast() ||
      !socket_.enablePacketInfo()) {
    error = "cannot open UDP port " + std::to_string(port) + ": " + socket_.lastErrorText();
    socket_.close();
    return false;
  }
  // Bursts of 10,000 replies and back-to-back requests: best effort, the
  // waits in sendReply cover a smaller buffer.
  socket_.setReceiveBuffer(receiveBufferBytes);
  socket_.setSendBuffer(sendBufferBytes);
  return true;
}

void SearchResponder::receiveAll(Clock::time_point now) {
  std::array<std::uint8_t, 2048> buffer;
  platform::DatagramInfo info;
  // Bounded so a flood of requests cannot keep the loop from sending due replies; a negative
  // length from receive ends the read early.
  for (int i = 0; i < maxDatagramsPerRead; ++i) {
    const long length = socket_.receive(buffer, &info);
    if (length < 0) return;
    schedule(std::span(buffer).first(static_cast<std::size_t>(length)), info, now);
  }
}

bool SearchResponder::schedule(std::span<const std::uint8_t> datagram,
                               const platform::DatagramInfo& info, Clock::time_point now) {
  ApSearchRequest request;
  const bool decoded = decodeSearchRequest(datagram, request);
  const auto port = decoded ? parseReplyPort(request.replyPortText) : std::nullopt;
  if (!port) {
    ++stats_.ignored;
    if (verbose_) {
      std::cerr << "ziv-sim: ignored " << datagram.size() << "-byte datagram from "
                << info.sourceAddress << ":" << info.sourcePort
                << (decoded ? " (reply port is not a port number)" : " (not a search request)")
                << '\n';
    }
    return false;
  }
  ++stats_.requests;

  ReplyJob job;
  job.requesterMac = request.header.senderMac;
  job.utilityIp = makeUtilityIpField(request.localAddress);
  job.requesterAddress = info.sourceAddress;
  job.replyPort = *port;
  job.interfaceIndex = info.arrivalInterface;
  job.start = now;
  // The destination address picks the responders: an address found in the map selects only its
  // devices, and deviceList holds that list so the span outlives a later updateDevice; any other
  // destination uses allDevices_.
  const auto addressed = devicesByAddress_.find(info.destinationAddress);
  if (addressed != devicesByAddress_.end()) {
    job.deviceList = addressed->second;
    job.devices = *job.deviceList;
  } else {
    job.devices = allDevices_;
  }
  if (verbose_) {
    std::cerr << "ziv-sim: search request from " << info.sourceAddress << ":" << info.sourcePort
              << " to " << info.destinationAddress << " (interface " << info.arrivalInterface
              << "), utility " << request.localAddress << ", reply port " << *port << ": "
              << job.devices.size() << " replies\n";
  }
  // An empty job is never queued: it would send nothing, and dueTime divides by the device count.
  if (!job.devices.empty()) jobs_.push_back(std::move(job));
  return true;
}

SearchResponder::Clock::time_point SearchResponder::dueTime(const ReplyJob& job,
                                                            std::size_t position) const {
  const auto count = static_cast<std::int64_t>(job.devices.size());
  // Position p of n devices is due p/n of the spread after the start: with 1000 ms and 4 devices,
  // positions 0 to 3 are due at 0, 250, 500 and 750 ms; a zero spread makes every reply due at the
  // start.
  return job.start + replySpread_ * static_cast<std::int64_t>(position) / count;
}

std::optional<SearchResponder::Clock::time_point> SearchResponder::nextDue() const {
  std::optional<Clock::time_point> earliest;
  for (const ReplyJob& job : jobs_) {
    const auto due = dueTime(job, job.nextDevice);
    if (!earliest || due < *earliest) earliest = due;
  }
  return earliest;
}

void SearchResponder::sendDue(Clock::time_point now) {
  for (ReplyJob& job : jobs_) {
    while (job.nextDevice < job.devices.size() && dueTime(job, job.nextDevice) <= now) {
      sendReply(job, job.devices[job.nextDevice]);
      ++job.nextDevice;
    }
  }
  std::erase_if(jobs_, [](const ReplyJob& job) { return job.nextDevice == job.devices.size(); });
}

void SearchResponder::sendReply(const ReplyJob& job, std::uint32_t deviceIndex) {
  const SimDevice& device = devices_[deviceIndex];
  // Compared with the current clock rather than the job's time: a reply that falls due while its
  // device is silent is skipped, not postponed.
  if (Clock::now() < silentUntil_[deviceIndex]) return;  // rebooting
  const std::string& source = sourceAddresses_[deviceIndex];
  // The span points into this device's template and is rewritten by its next patch, so it must be
  // sent before another reply of the same device is built.
  const auto bytes = replies_[deviceIndex].patch(job.requesterMac, job.utilityIp);
  const std::string& destination =
      device.replyMode == ReplyMode::broadcast ? limitedBroadcast : job.requesterAddress;
  // The limit applies to each reply on its own, so a queue that stays full can hold sendDue for up
  // to a second per waiting reply.
  const auto giveUp = Clock::now() + sendRetryLimit;
  while (!socket_.sendFrom(source, job.interfaceIndex, destination, job.replyPort, bytes)) {
    const int code = socket_.lastErrorCode();
    if (!isTransientSendError(code) || Clock::now() >= giveUp) {
      ++stats_.repliesFailed;
      // The first failure is always printed and later ones only with verbose, so a host missing
      // the device addresses does not flood stderr.
      if (verbose_ || !sendFailureReported_) {
        std::cerr << "ziv-sim: cannot send the reply of " << platform::formatMacText(device.macAddr)
                  << " from " << source << " to " << destination << ":" << job.replyPort
                  << ": " << socket_.lastErrorText()
                  << (code == EINVAL || code == EADDRNOTAVAIL
                          ? " (is the device address configured on this host?)"
                          : "")
                  << '\n';
        sendFailureReported_ = true;
      }
      return;
    }
    if (code == ENOBUFS) {
      // The queue below the socket is full; the socket itself reports room.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      waitWritable(socket_.handle(), std::chrono::milliseconds(10));
    }
  }
  ++stats_.repliesSent;
}
