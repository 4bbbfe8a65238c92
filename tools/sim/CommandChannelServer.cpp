/*
 * Serves the simulated devices' TCP command channels from one non-blocking epoll set. open groups
 * devices by address into Listener records, then opens one socket per address or, when the open
 * file limit is too tight, one socket per interface bound to any address. processEvents sorts
 * events by their epoll data: the firmware tag, a listener tag with an index, a shared tag with a
 * descriptor, or else a plain connection id. It then accepts connections, feeds bytes to each
 * connection's framer and answers requests through CommandResponder. Replies leave at once through
 * a per-connection output buffer or wait in timedWrites_; runDue drains that queue, the firmware
 * server's timers and finished reboots, and nextDue reports the earliest of them.
 */
#include "CommandChannelServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "AddressInstaller.h"
#include "Ipv4Address.h"

namespace {

// Epoll data of a listener: this bit and the listener's index. Connection ids
// count up from 1 and never reach it.
constexpr std::uint64_t listenerTag = std::uint64_t{1} << 63;
// Epoll data of the firmware data server's own epoll set.
constexpr std::uint64_t firmwareTag = std::uint64_t{1} << 62;
// Epoll data of an interface's shared listener: this bit and its descriptor.
constexpr std::uint64_t sharedTag = std::uint64_t{1} << 61;
// Besides the command channels: the search socket, the web servers, the
// firmware data sockets, standard streams.
constexpr rlim_t spareFiles = 256;
// A full batch of this many events means more may be waiting, so processEvents waits again, up to
// maxWaitRounds times; a shorter batch ends the call.
constexpr int maxEventsPerWait = 256;
// More rounds would starve the search responder under a flood of connections.
constexpr int maxWaitRounds = 8;
constexpr std::size_t readChunk = 4096;
// Caps one readiness event at 16 × 4096 = 65536 bytes so one busy connection cannot hold the loop;
// epoll is level-triggered here, so bytes left unread are reported again on a later wait.
constexpr int maxReadsPerEvent = 16;
// Long enough for the two halves of a split reply to arrive in separate reads.
constexpr auto splitPause = std::chrono::milliseconds(20);
// A device with this address gets no listener, and serveOn ignores it.
const std::string noAddress = "0.0.0.0";

std::string errorText(int code) { return std::strerror(code); }

// The MAC text that names a device in log lines and in the command record.
std::string deviceName(const SimDevice& device) { return platform::formatMacText(device.macAddr); }

// A listener and a connection for each address, and the spare, within the
// open file limit?
bool listenerPerAddressFits(std::size_t addresses) {
  rlimit limit{};
  // When the limit cannot be read, the check passes and each address keeps its own listener.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;
  // Example: 1000 addresses need 2 × 1000 + 256 = 2256 descriptors, so a soft limit of 1024
  // switches to shared listeners while 4096 does not.
  return 2 * static_cast<rlim_t>(addresses) + spareFiles <= limit.rlim_cur;
}

}  // namespace

// The responder draws 32-bit values from random_ through a lambda that reaches it via this;
// random_ is declared before responder_, so it is built first.
CommandChannelServer::CommandChannelServer(std::vector<SimDevice>& devices, SearchResponder& search,
                                           CommandChannelOptions options)
    : devices_(devices),
      search_(search),
      options_(std::move(options)),
      random_(std::random_device{}()),
      responder_([this] { return static_cast<std::uint32_t>(random_()); }) {}

// Closes every connection, each listener socket still open, each shared interface listener and
// then the epoll set.
CommandChannelServer::~CommandChannelServer() {
  for (auto& [id, connection] : connections_) ::close(connection.fd);
  for (Listener& listener : listeners_) {
    if (listener.fd >= 0) ::close(listener.fd);
  }
  for (const auto& [name, fd] : sharedByInterface_) ::close(fd);
  if (epoll_ >= 0) ::close(epoll_);
}

// The epoll set must exist before any listener joins it, and the per-device vectors are sized here
// because later code indexes them by device.
bool CommandChannelServer::open(std::uint16_t port, std::string& error) {
  if (!options_.recordFile.empty() && !record_.open(options_.recordFile, error)) return false;
  port_ = port;
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) {
    error = "cannot create the command channel's epoll set: " + errorText(errno);
    return false;
  }
  const std::size_t count = devices_.size();
  homeAddresses_.resize(count);
  currentAddresses_.resize(count);
  silentUntil_.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    homeAddresses_[i] = currentAddresses_[i] = devices_[i].deviceIp;
    if (devices_[i].deviceIp == noAddress) continue;  // not reachable by TCP
    auto [entry, added] = listenerByAddress_.try_emplace(devices_[i].deviceIp, listeners_.size());
    if (added) listeners_.push_back({devices_[i].deviceIp, -1, false, {}});
    listeners_[entry->second].devices.push_back(i);
  }
  // Chosen once from the count of distinct addresses; addresses that arrive later through SET are
  // served in the same mode.
  sharedListeners_ = !listenerPerAddressFits(listeners_.size());
  if (sharedListeners_ && options_.verbose) {
    std::cerr << "ziv-sim: " << listeners_.size() << " addresses: one command listener per interface\n";
  }
  // One failing listener fails the whole open; the destructor closes the sockets already opened.
  for (std::size_t i = 0; i < listeners_.size(); ++i) {
    if (!openListener(i, error)) return false;
  }
  // The firmware server's own epoll descriptor is nested in this set under firmwareTag, so one
  // wait here covers both.
  if (!firmware_.open(error)) return false;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = firmwareTag;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, firmware_.pollHandle(), &event) != 0) {
    error = "cannot watch the firmware data sockets: " + errorText(errno);
    return false;
  }
  return true;
}

// In shared mode this only makes sure the interface listener exists and marks the address
// accepting; acceptShared matches connections to it by destination address.
bool CommandChannelServer::openListener(std::size_t index, std::string& error) {
  Listener& listener = listeners_[index];
  if (sharedListeners_) {
    if (!openSharedListener(listener.address, error)) return false;
    listener.accepting = true;
    return true;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  // parseIpv4 yields host order, hence the htonl below.
  const std::optional<std::uint32_t> listenAddress = parseIpv4(listener.address);
  if (!listenAddress) {
    error = "\"" + listener.address + "\" is not an IPv4 address";
    return false;
  }
  address.sin_addr.s_addr = htonl(*listenAddress);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  epoll_event event{};
  event.events = EPOLLIN;
  // processEvents strips listenerTag from the event data to recover this index.
  event.data.u64 = listenerTag | index;
  // Freebind: the address may be configured after the listener opens.
  const bool opened =
      fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
      ::setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &on, sizeof on) == 0 &&
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(fd, SOMAXCONN) == 0 && ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
  if (!opened) {
    // errno is saved before close can overwrite it; the EMFILE hint points at the same limit that
    // listenerPerAddressFits checks.
    const int code = errno;
    if (fd >= 0) ::close(fd);
    error = "cannot listen on " + listener.address + ":" + std::to_string(port_) + ": " +
            errorText(code) + (code == EMFILE ? " (raise the open file limit: ulimit -n)" : "");
    return false;
  }
  listener.fd = fd;
  listener.accepting = true;
  return true;
}

bool CommandChannelServer::openSharedListener(const std::string& address, std::string& error) {
  const std::optional<std::uint32_t> parsed = parseIpv4(address);
  // Read once for all the addresses, and again for one added since.
  if (parsed && !interfaces_.contains(*parsed)) interfaces_ = interfaceAddresses();
  // interfaces_ maps host-order addresses to interface names; an address that does not parse, or
  // that sits on no interface, leaves the name empty and ends in an error.
  const auto held = parsed ? interfaces_.find(*parsed) : interfaces_.end();
  const std::string name = held != interfaces_.end() ? held->second : std::string();
  if (name.empty()) {
    error = "cannot listen on " + address + ":" + std::to_string(port_) + ": the address is on no interface";
    return false;
  }
  // One socket per interface: later addresses on the same interface reuse it, and the caller only
  // marks their Listener accepting.
  if (sharedByInterface_.contains(name)) return true;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(port_);
  // Bound to every address on the port, but SO_BINDTODEVICE below limits it to the named
  // interface, so it takes connections for all device addresses there.
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  epoll_event event{};
  event.events = EPOLLIN;
  // Shared listeners have no index, so the descriptor itself goes into the event data for
  // acceptShared.
  event.data.u64 = sharedTag | static_cast<std::uint64_t>(fd);
  const bool opened =
      fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
      ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.c_str(), static_cast<socklen_t>(name.size())) == 0 &&
      ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 && ::listen(fd, SOMAXCONN) == 0 &&
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
  if (!opened) {
    const int code = errno;
    if (fd >= 0) ::close(fd);
    error = "cannot listen on port " + std::to_string(port_) + " of " + name + ": " + errorText(code);
    return false;
  }
  sharedByInterface_.emplace(name, fd);
  return true;
}

// In shared mode fd stays -1, so only accepting drops; the interface socket stays open and
// acceptShared resets new connections to this address.
void CommandChannelServer::closeListener(std::size_t index) {
  Listener& listener = listeners_[index];
  listener.accepting = false;
  if (listener.fd < 0) return;
  ::close(listener.fd);  // also leaves the epoll set
  listener.fd = -1;
}

// An address seen for the first time gets a new Listener at the end of listeners_. A device is
// listed at most once, and the listener opens only when it is not already accepting. Failures are
// logged, not returned.
void CommandChannelServer::serveOn(const std::string& address, std::uint32_t device) {
  if (address == noAddress) return;
  auto [entry, added] = listenerByAddress_.try_emplace(address, listeners_.size());
  if (added) listeners_.push_back({address, -1, false, {}});
  Listener& listener = listeners_[entry->second];
  if (std::find(listener.devices.begin(), listener.devices.end(), device) == listener.devices.end()) {
    listener.devices.push_back(device);
  }
  std::string error;
  if (!listener.accepting && !openListener(entry->second, error)) std::cerr << "ziv-sim: " << error << '\n';
}

// The listener closes once no device is left on the address; its entries in listeners_ and
// listenerByAddress_ stay and can be reused by a later serveOn.
void CommandChannelServer::stopServingOn(const std::string& address, std::uint32_t device) {
  const auto entry = listenerByAddress_.find(address);
  if (entry == listenerByAddress_.end()) return;
  Listener& listener = listeners_[entry->second];
  std::erase(listener.devices, device);
  if (listener.devices.empty()) closeListener(entry->second);
}

// A zero timeout means the wait never blocks.
void CommandChannelServer::processEvents() {
  std::array<epoll_event, maxEventsPerWait> events;
  for (int round = 0; round < maxWaitRounds; ++round) {
    const int count = ::epoll_wait(epoll_, events.data(), maxEventsPerWait, 0);
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) {
      const std::uint64_t data = events[static_cast<std::size_t>(i)].data.u64;
      const std::uint32_t mask = events[static_cast<std::size_t>(i)].events;
      // Tagged data is checked before the connection case; data with none of the three tag bits is
      // a connection id.
      if (data == firmwareTag) {
        firmware_.processEvents();
        continue;
      }
      if (data & listenerTag) {
        acceptAll(static_cast<std::size_t>(data & ~listenerTag));
        continue;
      }
      if (data & sharedTag) {
        acceptShared(static_cast<int>(data & ~sharedTag));
        continue;
      }
      // Pending output is flushed first, and reading is skipped if that flush closed the
      // connection. Hangups and errors also go to readFrom, where recv returns 0 or fails and the
      // connection closes.
      if ((mask & EPOLLOUT) && !flush(data)) continue;
      if (mask & (EPOLLIN | EPOLLHUP | EPOLLERR)) readFrom(data);
    }
    if (count < maxEventsPerWait) return;
  }
}

// EINTR and ECONNABORTED retry. EAGAIN means nothing is waiting. Any other failure ends this round
// of accepts and is logged only the first time it happens while the server exists.
int CommandChannelServer::acceptNext(int listenerFd, sockaddr_in& peer, const std::string& where) {
  for (;;) {
    socklen_t peerSize = sizeof peer;
    const int fd = ::accept4(listenerFd, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK && !acceptFailureReported_) {
      std::cerr << "ziv-sim: cannot accept on " << where << ": " << errorText(errno) << '\n';
      acceptFailureReported_ = true;
    }
    return -1;
  }
}

void CommandChannelServer::acceptAll(std::size_t listenerIndex) {
  const int listenerFd = listeners_[listenerIndex].fd;
  if (listenerFd < 0) return;  // closed by a reboot earlier in this batch
  const std::string where = listeners_[listenerIndex].address + ":" + std::to_string(port_);
  sockaddr_in peer{};
  // Accepts until nothing is waiting; each connection is tied to this listener's devices.
  for (int fd; (fd = acceptNext(listenerFd, peer, where)) >= 0;) adopt(fd, listenerIndex, peer);
}

void CommandChannelServer::acceptShared(int listenerFd) {
  const std::string where = "port " + std::to_string(port_);
  sockaddr_in peer{};
  for (int fd; (fd = acceptNext(listenerFd, peer, where)) >= 0;) {
    sockaddr_in local{};
    socklen_t localSize = sizeof local;
    // The connection's local address is the device address the client dialed, which names its
    // Listener; a failed getsockname counts as no match.
    const auto entry = ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0
                           ? listenerByAddress_.find(formatIpv4(ntohl(local.sin_addr.s_addr)))
                           : listenerByAddress_.end();
    if (entry == listenerByAddress_.end() || !listeners_[entry->second].accepting) {
      // No device serves the address now (one rebooting, say): a reset,
      // where its own listener would have refused the connection.
      const linger reset{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::close(fd);
      continue;
    }
    adopt(fd, entry->second, peer);
  }
}

void CommandChannelServer::adopt(int fd, std::size_t listenerIndex, const sockaddr_in& peer) {
  // Small replies leave at once, and split replies really leave in two segments.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Ids start at 1 and only grow, so a closed connection's id that is still queued in timedWrites_
  // never reaches a new connection.
  const std::uint64_t id = nextConnectionId_++;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = id;
  // If epoll refuses the socket, it is closed before it enters connections_, so no id ever refers
  // to it.
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
    ::close(fd);
    return;
  }
  Connection& connection = connections_[id];
  connection.fd = fd;
  // A copy made at accept time; later serveOn or stopServingOn calls do not change it.
  connection.candidates = listeners_[listenerIndex].devices;
  ++stats_.accepted;
  if (options_.verbose) {
    char peerText[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText);
    std::cerr << "ziv-sim: command connection " << id << " from " << peerText << ":"
              << ntohs(peer.sin_port) << " to " << listeners_[listenerIndex].address << '\n';
  }
}

void CommandChannelServer::readFrom(std::uint64_t id) {
  std::array<std::uint8_t, readChunk> buffer;
  for (int i = 0; i < maxReadsPerEvent; ++i) {
    // Looked up again on each pass because handleMessages may have closed the connection.
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    const long received = ::recv(found->second.fd, buffer.data(), buffer.size(), 0);
    if (received > 0) {
      // The framer keeps partial messages across reads until they are complete.
      found->second.framer.append(std::span(buffer).first(static_cast<std::size_t>(received)));
      if (!handleMessages(id)) return;
      continue;
    }
    if (received < 0 && errno == EINTR) continue;
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // recv returning 0 means the peer closed; any error other than EINTR or EAGAIN also closes the
    // connection.
    closeConnection(id);  // closed by the peer, or failed
    return;
  }
}

bool CommandChannelServer::handleMessages(std::uint64_t id) {
  ApMessage message;
  for (;;) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return false;
    // Handles every complete message the framer holds: needMore keeps the connection open for more
    // bytes, and broken closes it.
    switch (found->second.framer.next(message)) {
      case RequestFramer::Status::needMore:
        return true;
      case RequestFramer::Status::broken:
        ++stats_.brokenStreams;
        if (options_.verbose) {
          std::cerr << "ziv-sim: command connection " << id
                    << " sent bytes that are no message; closed\n";
        }
        closeConnection(id);
        return false;
      case RequestFramer::Status::message:
        if (!handleRequest(id, message)) return false;
        break;
    }
  }
}

bool CommandChannelServer::handleRequest(std::uint64_t id, const ApMessage& message) {
  Connection& connection = connections_.at(id);
  // A connection whose address had no devices when it was accepted is closed at its first message.
  if (connection.candidates.empty()) {
    closeConnection(id);
    return false;
  }
  // Only the first message picks the device; later messages go to that device whatever receiver
  // they name.
  if (!connection.device) {
    AP_MSG_HEADER header;
    decodeHeader(message, header);
    const auto named = std::find_if(
        connection.candidates.begin(), connection.candidates.end(),
        [&](std::uint32_t index) { return devices_[index].macAddr == header.receiverMac; });
    connection.device = named != connection.candidates.end() ? *named : connection.candidates.front();
  }
  const std::uint32_t index = *connection.device;
  SimDevice& device = devices_[index];
  const auto now = Clock::now();
  if (isSilent(index, now)) {  // a rebooting device that shares its address
    closeConnection(id);
    return false;
  }
  ++stats_.requests;
  // The responder may change the device, which is why addressChanged and startReboot run after it.
  CommandOutcome outcome = responder_.respond(device, connection.session, message);
  if (options_.verbose) {
    AP_MSG_HEADER header;
    decodeHeader(message, header);
    std::cerr << "ziv-sim: " << deviceName(device) << " command " << header.commandId
              << " (group " << header.group << ", request " << header.requestId << "): "
              << (outcome.reply ? "answered"
                  : outcome.refused ? "not logged in, not answered"
                  : outcome.unknown ? "not served"
                  : outcome.reboot ? "rebooting"
                                   : "not answered")
              << '\n';
  }
  for (const std::string& line : outcome.records) record_.write(deviceName(device), line);
  stats_.refused += outcome.refused ? 1 : 0;
  stats_.unknown += outcome.unknown ? 1 : 0;
  // The order is reply, firmware answer, address change, then reboot; a reboot closes this
  // connection, so the return value tells the caller whether it is still open.
  if (outcome.reply) sendReply(id, connection, std::move(*outcome.reply), device.behaviour, now);
  if (outcome.firmware) answerFirmware(id, connection, message, now);
  if (outcome.searchDataChanged) addressChanged(index);
  if (outcome.reboot) startReboot(index, now);
  return connections_.contains(id);
}

void CommandChannelServer::sendReply(std::uint64_t id, Connection& connection, ApMessage reply,
                                     const ChannelBehaviour& behaviour, Clock::time_point now) {
  ++stats_.replies;
  // A delay, a split, or an earlier timed write still pending sends this reply through the queue,
  // so replies on a connection keep their order.
  const bool timed = behaviour.replyDelay.count() > 0 || behaviour.splitReplies ||
                     connection.lastWriteDue > now;
  if (!timed) {
    // Output already fully sent is dropped before appending, so the buffer does not grow from
    // reply to reply.
    if (connection.outputSent == connection.output.size()) {
      connection.output.clear();
      connection.outputSent = 0;
    }
    connection.output.insert(connection.output.end(), reply.begin(), reply.end());
    flush(id);
    return;
  }
  // Example: a 100 ms delay at time t, with lastWriteDue at t+150 ms, gives due t+150 ms; split
  // halves then leave at t+150 ms and t+170 ms.
  auto due = std::max(now + behaviour.replyDelay, connection.lastWriteDue);
  if (behaviour.splitReplies) {
    // With an odd size the second half gets the extra byte: 11 bytes split into 5 and 6.
    const auto half = static_cast<std::ptrdiff_t>(reply.size() / 2);
    timedWrites_.emplace(due, TimedWrite{id, ApMessage(reply.begin(), reply.begin() + half)});
    due += splitPause;
    timedWrites_.emplace(due, TimedWrite{id, ApMessage(reply.begin() + half, reply.end())});
  } else {
    timedWrites_.emplace(due, TimedWrite{id, std::move(reply)});
  }
  connection.lastWriteDue = due;
}

void CommandChannelServer::answerFirmware(std::uint64_t id, Connection& connection, const ApMessage& message,
                                          Clock::time_point now) {
  AP_MSG_HEADER request;
  decodeHeader(message, request);
  const std::uint32_t index = *connection.device;
  const SimDevice& device = devices_[index];
  // The firmware server gets the device's current address and the payload after the header; no
  // answer means nothing is sent.
  const auto answer = firmware_.answer(index, currentAddresses_[index], request,
                                       std::span(message).subspan(AP_HEADER_SIZE), now);
  if (!answer) return;
  ApMessage reply = CommandResponder::replyTo(request, device, answer->payload);
  // The garbage behaviour replaces the built reply entirely.
  if (device.behaviour.garbage) reply = CommandResponder::garbageReply();
  if (answer->due <= now) {
    sendReply(id, connection, std::move(reply), device.behaviour, now);
    return;
  }
  // A long answer (the image being written) must not hold back the replies
  // to the requests that follow it, so it skips the ordered queue.
  ++stats_.replies;
  // lastWriteDue is left unchanged, so later ordinary replies can leave before this one.
  timedWrites_.emplace(answer->due + device.behaviour.replyDelay, TimedWrite{id, std::move(reply)});
}

// Returns false only when the connection is missing or is closed here.
bool CommandChannelServer::flush(std::uint64_t id) {
  const auto found = connections_.find(id);
  if (found == connections_.end()) return false;
  Connection& connection = found->second;
  while (connection.outputSent < connection.output.size()) {
    const long sent = ::send(connection.fd, connection.output.data() + connection.outputSent,
                             connection.output.size() - connection.outputSent, MSG_NOSIGNAL);
    if (sent > 0) {
      connection.outputSent += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    // A full socket buffer keeps the rest of the output and asks epoll for EPOLLOUT; processEvents
    // calls flush again once the socket is writable.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      watchWrites(id, connection, true);
      return true;
    }
    // A send of zero bytes, or any error other than EINTR and EAGAIN, closes the connection.
    closeConnection(id);
    return false;
  }
  connection.output.clear();
  connection.outputSent = 0;
  watchWrites(id, connection, false);
  return true;
}

void CommandChannelServer::watchWrites(std::uint64_t id, Connection& connection, bool watch) {
  // Skips the system call when the wanted mask is already set; EPOLLIN stays on either way.
  if (connection.watchingWrites == watch) return;
  epoll_event event{};
  event.events = EPOLLIN | (watch ? EPOLLOUT : 0u);
  event.data.u64 = id;
  ::epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.fd, &event);
  connection.watchingWrites = watch;
}

void CommandChannelServer::closeConnection(std::uint64_t id) {
  const auto found = connections_.find(id);
  if (found == connections_.end()) return;
  ::close(found->second.fd);  // also leaves the epoll set
  connections_.erase(found);
  // Its timed writes stay queued and find no connection when due.
}

void CommandChannelServer::runDue(Clock::time_point now) {
  // Equal due times come out in insertion order, since multimap emplace places equal keys after
  // existing ones; this keeps split halves in order.
  while (!timedWrites_.empty() && timedWrites_.begin()->first <= now) {
    auto write = timedWrites_.extract(timedWrites_.begin());
    const auto found = connections_.find(write.mapped().connection);
    // The write is dropped when its connection has closed since it was queued.
    if (found == connections_.end()) continue;
    Connection& connection = found->second;
    if (connection.outputSent == connection.output.size()) {
      connection.output.clear();
      connection.outputSent = 0;
    }
    const ApMessage& bytes = write.mapped().bytes;
    connection.output.insert(connection.output.end(), bytes.begin(), bytes.end());
    flush(found->first);
  }
  firmware_.runDue(now);
  // Reboot ends run after the writes. endReboot does nothing for a device whose silence a later
  // reboot extended; that later entry ends it instead.
  while (!rebootEnds_.empty() && rebootEnds_.begin()->first <= now) {
    const std::uint32_t device = rebootEnds_.begin()->second;
    rebootEnds_.erase(rebootEnds_.begin());
    endReboot(device, now);
  }
}

// The earliest of the firmware server's next time, the first timed write and the first reboot end;
// empty when nothing is pending.
std::optional<CommandChannelServer::Clock::time_point> CommandChannelServer::nextDue() const {
  std::optional<Clock::time_point> earliest = firmware_.nextDue();
  if (!timedWrites_.empty() && (!earliest || timedWrites_.begin()->first < *earliest)) {
    earliest = timedWrites_.begin()->first;
  }
  if (!rebootEnds_.empty() && (!earliest || rebootEnds_.begin()->first < *earliest)) {
    earliest = rebootEnds_.begin()->first;
  }
  return earliest;
}

std::vector<std::string> CommandChannelServer::servedAddresses(std::uint32_t device) const {
  // The home address always comes first, followed by the current address when it differs.
  std::vector<std::string> addresses{homeAddresses_[device]};
  if (currentAddresses_[device] != homeAddresses_[device]) {
    addresses.push_back(currentAddresses_[device]);
  }
  return addresses;
}

void CommandChannelServer::startReboot(std::uint32_t device, Clock::time_point now) {
  const auto until = now + devices_[device].rebootTime;
  silentUntil_[device] = until;
  search_.silenceUntil(device, until);
  ++stats_.reboots;
  if (options_.verbose) {
    std::cerr << "ziv-sim: " << deviceName(devices_[device]) << " reboots for "
              << devices_[device].rebootTime.count() << " s\n";
  }
  // Ids are collected first because closeConnection erases from connections_, which would break
  // the loop over it.
  std::vector<std::uint64_t> closing;
  for (const auto& [id, connection] : connections_) {
    if (connection.device == device) closing.push_back(id);
  }
  for (const std::uint64_t id : closing) closeConnection(id);
  // A listener closes only when every device sharing it is silent, including this one, whose
  // silentUntil_ was set above; an awake device on the same address keeps accepting.
  for (const std::string& address : servedAddresses(device)) {
    const auto entry = listenerByAddress_.find(address);
    if (entry == listenerByAddress_.end()) continue;
    const auto& sharing = listeners_[entry->second].devices;
    const bool allSilent = std::all_of(sharing.begin(), sharing.end(),
                                       [&](std::uint32_t other) { return isSilent(other, now); });
    if (allSilent) closeListener(entry->second);
  }
  rebootEnds_.emplace(until, device);
}

void CommandChannelServer::endReboot(std::uint32_t device, Clock::time_point now) {
  if (isSilent(device, now)) return;
  for (const std::string& address : servedAddresses(device)) {
    const auto entry = listenerByAddress_.find(address);
    if (entry == listenerByAddress_.end() || listeners_[entry->second].accepting) continue;
    std::string error;
    if (!openListener(entry->second, error)) std::cerr << "ziv-sim: after a reboot: " << error << '\n';
  }
  // A firmware version taken from the firmware server takes effect at wake-up: the device's
  // version changes and its search reply is rebuilt.
  if (const auto version = firmware_.takeNewVersion(device)) {
    devices_[device].firmwareVersion = *version;
    addressChanged(device);  // rebuilds the search reply
    record_.write(deviceName(devices_[device]), "FIRMWARE " + *version);
  }
  record_.write(deviceName(devices_[device]), "AWAKE");
  if (options_.verbose) std::cerr << "ziv-sim: " << deviceName(devices_[device]) << " is back\n";
}

void CommandChannelServer::addressChanged(std::uint32_t device) {
  const std::string& home = homeAddresses_[device];
  // A copy, since currentAddresses_ is overwritten below.
  const std::string previous = currentAddresses_[device];
  const std::string next = devices_[device].deviceIp;
  if (next != previous) {
    // The home address keeps being served; only a former address other than home is given up.
    if (previous != home) stopServingOn(previous, device);
    currentAddresses_[device] = next;
    serveOn(next, device);
    // Only when an interface for added addresses is set, and each new address is installed at most
    // once; a failure is logged and the address stays unrecorded.
    if (!options_.addAddressesInterface.empty() && next != home && !addedAddresses_.contains(next)) {
      std::string error;
      if (AddressInstaller::install(options_.addAddressesInterface, {next}, error)) {
        addedAddresses_.insert(next);
      } else {
        std::cerr << "ziv-sim: cannot add the new address of " << deviceName(devices_[device])
                  << ": " << error << '\n';
      }
    }
    if (options_.verbose) {
      std::cerr << "ziv-sim: " << deviceName(devices_[device]) << " now has the address " << next
                << '\n';
    }
  }
  // Also runs when the address did not change, which refreshes the search reply. It leaves from
  // the new address only when that address is on the interface, and from home otherwise, while
  // still reporting every served address.
  const bool nextIsConfigured = next == home || addedAddresses_.contains(next);
  search_.updateDevice(device, nextIsConfigured ? next : home, servedAddresses(device));
}
