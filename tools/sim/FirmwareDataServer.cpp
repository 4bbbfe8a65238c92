/*
 * Serves the data half of a simulated firmware upgrade through one non-blocking epoll set. answer
 * handles an upgrade command, and UPGRADE_REQUEST calls grant, which binds a listener whose epoll
 * tag has the top bit set. processEvents turns readiness into accept for a listener or readFrom
 * for a connection. accept closes the listener and either registers the connection with epoll or,
 * for a slow reader, schedules it in slowReads_, which runDue drains and nextDue reports to the
 * caller's wait. Received bytes go into the per-device Upgrade, which SIZE_QUERY, PROGRESS_QUERY
 * and takeNewVersion read; open must succeed first so that epoll_ is valid.
 */
#include "FirmwareDataServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Ipv4Address.h"
#include "platform/Md5.h"
#include "protocol/FirmwareUpgrade.h"

namespace {

// The top bit marks a listener in the epoll data. Ids from nextId_ start at 1 and count up, so
// they stay below it.
constexpr std::uint64_t listenerTag = std::uint64_t{1} << 63;
constexpr std::size_t readChunk = 65536;
// A slow reader takes this much this often (50 KiB/s), with a receive
// buffer so small that the sender's buffer fills and its sends come back
// partial.
constexpr std::size_t slowSlice = 1024;
// 1024 bytes every 20 ms is the 50 KiB/s named above.
constexpr auto slowInterval = std::chrono::milliseconds(20);
constexpr int slowReceiveBuffer = 2048;
// Status field of a refused grant.
constexpr std::uint16_t requestRefusedStatus = 1;

}  // namespace

// One Upgrade per device, indexed like devices_.
FirmwareDataServer::FirmwareDataServer(std::vector<SimDevice>& devices, CommandRecord& record)
    : devices_(devices), record_(record), upgrades_(devices.size()) {}

FirmwareDataServer::~FirmwareDataServer() {
  for (auto& [id, connection] : connections_) ::close(connection.fd);
  for (auto& [id, listener] : listeners_) ::close(listener.fd);
  if (epoll_ >= 0) ::close(epoll_);
}

bool FirmwareDataServer::open(std::string& error) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) {
    error = std::string("cannot create the firmware data epoll set: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void FirmwareDataServer::write(std::uint32_t index, const std::string& what) {
  record_.write(platform::formatMacText(devices_[index].macAddr), what);
}

std::optional<std::uint16_t> FirmwareDataServer::grant(std::uint32_t index, const std::string& address) {
  const std::optional<std::uint32_t> host = parseIpv4(address);
  if (!host) return std::nullopt;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  // Port 0 asks the kernel for an ephemeral port, which getsockname reads back below.
  local.sin_port = 0;
  local.sin_addr.s_addr = htonl(*host);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  const int on = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &on, sizeof on);
  if (devices_[index].firmware.slowRead) {
    // Set on the listener so that the accepted connection's window starts small.
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &slowReceiveBuffer, sizeof slowReceiveBuffer);
  }
  socklen_t length = sizeof local;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  const std::uint16_t port = ntohs(local.sin_port);
  // A refusing device grants a port nobody listens on: the connect is reset.
  if (devices_[index].firmware.refuseData) {
    ::close(fd);
    return port;
  }
  // Listeners and connections draw ids from the same counter, so a listener id never equals a
  // connection id.
  const std::uint64_t id = nextId_++;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = listenerTag | id;
  // A backlog of 1 matches the single connection a grant allows.
  if (::listen(fd, 1) != 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  listeners_[id] = Listener{fd, index};
  return port;
}

void FirmwareDataServer::processEvents() {
  std::array<epoll_event, 64> events;
  // A zero timeout collects only what is ready now, at most 64 events per call; the rest wait for
  // the next call.
  const int count = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 0);
  for (int i = 0; i < count; ++i) {
    const std::uint64_t data = events[static_cast<std::size_t>(i)].data.u64;
    if (data & listenerTag) {
      accept(data & ~listenerTag);
    } else {
      readFrom(data);
    }
  }
}

void FirmwareDataServer::accept(std::uint64_t listenerId) {
  const auto found = listeners_.find(listenerId);
  if (found == listeners_.end()) return;
  const int fd = ::accept4(found->second.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  const std::uint32_t index = found->second.device;
  // One grant, one connection.
  ::close(found->second.fd);
  listeners_.erase(found);
  const std::uint64_t id = nextId_++;
  // Slow connections are kept out of epoll and read only on their timer, so the kernel buffer
  // fills and the sender stalls.
  const bool slow = devices_[index].firmware.slowRead;
  if (slow) {
    slowReads_.emplace(Clock::now() + slowInterval, id);
  } else {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = id;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
      ::close(fd);
      return;
    }
  }
  connections_[id] = Connection{fd, index, slow};
  mostOpen_ = std::max(mostOpen_, connections_.size());
  // Each new connection starts the image over, so SIZE_QUERY counts only the latest connection's
  // bytes.
  upgrades_[index].image.clear();
  write(index, "DATA opened (open " + std::to_string(connections_.size()) + ", most " +
                   std::to_string(mostOpen_) + ")");
}

bool FirmwareDataServer::readFrom(std::uint64_t id) {
  const auto found = connections_.find(id);
  if (found == connections_.end()) return false;
  Connection& connection = found->second;
  Upgrade& upgrade = upgrades_[connection.device];
  const FirmwareBehaviour& behaviour = devices_[connection.device].firmware;
  std::array<std::uint8_t, readChunk> buffer;
  for (;;) {
    std::size_t wanted = connection.slow ? slowSlice : buffer.size();
    // Drop fault: while drops remain (dropDataTimes 0 means without limit), reads stop at
    // dropDataAfter bytes. Example: with dropDataAfter 1000 and 600 bytes held, wanted is at most
    // 400; once 1000 are held, wanted is 0 and the connection is closed.
    if (behaviour.dropDataAfter >= 0 &&
        (behaviour.dropDataTimes == 0 || upgrade.drops < behaviour.dropDataTimes)) {
      const auto left = static_cast<std::size_t>(behaviour.dropDataAfter) - upgrade.image.size();
      wanted = std::min(wanted, left);
    }
    if (wanted == 0) {
      ++upgrade.drops;
      closeConnection(id, "DATA dropped after " + std::to_string(upgrade.image.size()));
      return false;
    }
    const long received = ::recv(connection.fd, buffer.data(), wanted, 0);
    if (received > 0) {
      upgrade.image.insert(upgrade.image.end(), buffer.begin(), buffer.begin() + received);
      // A slow reader takes one slice per timer tick, while a normal one loops until EAGAIN.
      if (connection.slow) return true;
      continue;
    }
    if (received < 0 && errno == EINTR) continue;
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // Reached when received is 0 (the peer closed) or on a hard error. The record carries the byte
    // count and digest.
    closeConnection(id, "DATA closed " + std::to_string(upgrade.image.size()) + " bytes md5 " +
                            platform::md5Hex(upgrade.image));
    return false;
  }
}

void FirmwareDataServer::closeConnection(std::uint64_t id, const std::string& why) {
  const auto found = connections_.find(id);
  if (found == connections_.end()) return;
  ::close(found->second.fd);
  const std::uint32_t index = found->second.device;
  connections_.erase(found);
  write(index, why);
}

void FirmwareDataServer::runDue(Clock::time_point now) {
  // Each due entry is read once and rescheduled from now rather than from its old time, so a late
  // tick does not bring a burst of catch-up reads. A closed connection is not rescheduled.
  while (!slowReads_.empty() && slowReads_.begin()->first <= now) {
    const std::uint64_t id = slowReads_.begin()->second;
    slowReads_.erase(slowReads_.begin());
    if (readFrom(id)) slowReads_.emplace(now + slowInterval, id);
  }
}

std::optional<FirmwareDataServer::Clock::time_point> FirmwareDataServer::nextDue() const {
  if (slowReads_.empty()) return std::nullopt;
  return slowReads_.begin()->first;
}

std::uint16_t FirmwareDataServer::progress(std::uint32_t index, Clock::time_point now) const {
  const Upgrade& upgrade = upgrades_[index];
  // Progress is 0 before START_UPGRADE, and with no write time it goes straight to 100.
  if (!upgrade.writeStarted) return 0;
  const auto writeTime = devices_[index].firmware.writeTime;
  if (writeTime.count() <= 0) return 100;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *upgrade.writeStarted);
  // Example: with writeTime 4000 ms and 1000 ms elapsed this gives 25. The clamp holds later
  // queries at 100.
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(elapsed.count() * 100 / writeTime.count(), 0, 100));
}

std::optional<FirmwareDataServer::Answer> FirmwareDataServer::answer(std::uint32_t index,
                                                                     const std::string& address,
                                                                     const AP_MSG_HEADER& request,
                                                                     std::span<const std::uint8_t> body,
                                                                     Clock::time_point now) {
  const FirmwareBehaviour& behaviour = devices_[index].firmware;
  Upgrade& upgrade = upgrades_[index];
  switch (request.commandId) {
    case ApCommand::upgradeRequest: {
      // A body that does not decode is reported as size 0.
      const std::uint32_t size = decodeUpgradeRequestSize(body).value_or(0);
      const std::optional<std::uint16_t> port = behaviour.refuseRequest ? std::nullopt : grant(index, address);
      if (!port) {
        write(index, "UPGRADE_REQUEST size " + std::to_string(size) + " refused");
        // A refusal, whether set by behaviour or caused by a failed grant, still gets a reply:
        // port 0 with the refused status.
        return Answer{encodeUpgradeGrant({0, 0, requestRefusedStatus}), now};
      }
      const std::uint32_t drops = upgrade.drops;  // a retried upgrade meets the faults left to play
      // The reset clears the image, the write start and the success flag left by an earlier
      // attempt.
      upgrade = Upgrade{};
      upgrade.drops = drops;
      upgrade.announcedSize = size;
      write(index, "UPGRADE_REQUEST size " + std::to_string(size) + " port " + std::to_string(*port));
      return Answer{encodeUpgradeGrant({0, *port, 0}), now};
    }
    case ApCommand::sizeQuery: {
      if (behaviour.silentSizeQuery) {
        write(index, "SIZE_QUERY not answered");
        return std::nullopt;
      }
      const auto received = static_cast<std::uint32_t>(upgrade.image.size());
      write(index, "SIZE_QUERY " + std::to_string(received));
      return Answer{encodeReceivedSize(received), now};
    }
    case ApCommand::startUpgrade: {
      upgrade.writeStarted = now;
      // Success is decided when the write starts, but the reply is due only after writeTime.
      upgrade.succeeded = behaviour.resultCode == 0;
      write(index, "START_UPGRADE result " + std::to_string(behaviour.resultCode));
      return Answer{encodeUpgradeResult(behaviour.resultCode), now + behaviour.writeTime};
    }
    case ApCommand::progressQuery: {
      const std::uint16_t percent = progress(index, now);
      write(index, "PROGRESS_QUERY " + std::to_string(percent));
      return Answer{encodeUpgradeProgress(percent), now};
    }
    // Commands other than the four upgrade ones get no answer here.
    default:
      return std::nullopt;
  }
}

std::optional<std::string> FirmwareDataServer::takeNewVersion(std::uint32_t index) {
  Upgrade& upgrade = upgrades_[index];
  if (!upgrade.succeeded) return std::nullopt;
  // Cleared so that a later reboot does not bring the version again.
  upgrade.succeeded = false;
  return devices_[index].firmware.newFirmwareVersion;
}
