#include "discovery/TUdpServer.h"

#include <array>
#include <chrono>
#include <ctime>
#include <thread>

namespace {
constexpr auto kListPause = std::chrono::milliseconds(10);
constexpr std::time_t kResendSeconds = 2;
const std::string kBroadcastAddress = "255.255.255.255";
}  // namespace

TUdpServer::TUdpServer(UdpDatagramHandler& handler) : handler_(handler) {}

TUdpServer::~TUdpServer() {
  stopAndWait();
  sockets.clear();  // closes every socket once the loop has ended
}

bool TUdpServer::open(std::uint16_t localPort, const std::string& name,
                      const std::vector<platform::AdapterInfo>& adapterList) {
  port = localPort;
  threadName = name;
  setName(name);
  for (const platform::AdapterInfo& adapter : adapterList) {
    if (adapter.ipAddress == "0.0.0.0") continue;
    auto entry = std::make_unique<SERVER_OPEN_SOCKET>();
    const bool opened = (privilegedOpener && privilegedOpener(adapter, localPort, entry->socket)) ||
                        entry->socket.openOnAdapter(adapter, localPort);
    if (!opened) {
      openFailures_.push_back({adapter.name, adapter.ipAddress, entry->socket.lastErrorCode(),
                               entry->socket.lastErrorText()});
      continue;
    }
    entry->address = adapter.ipAddress;
    entry->adapterMac = adapter.hardwareAddress;
    entry->interfaceIndex = adapter.interfaceIndex;
    entry->port = localPort;
    sockets.push_back(std::move(entry));
  }
  noSocket = sockets.empty() ? 1 : 0;
  opened = 1;
  stopped = 0;
  sendNow = 1;
  return true;
}

void TUdpServer::update(int value) {
  const std::uint8_t flag = value != 0 ? 1 : 0;
  sendNow = flag;
  periodicSend = flag;
  if (flag != 0) wake_.notify();
}

void TUdpServer::setTargetAddress(const std::string& address) {
  std::lock_guard lock(targetsLock_);
  targetAddress_ = address.substr(0, 15);
}

void TUdpServer::setTargetList(const std::vector<std::string>& list) {
  std::lock_guard lock(targetsLock_);
  targetList_ = list;
  // Otherwise the flag of the previous list would tell the progress window
  // that this one has gone out before its pass has even begun.
  listSent = 0;
}

std::string TUdpServer::targetAddress() const {
  std::lock_guard lock(targetsLock_);
  return targetAddress_;
}

std::vector<std::string> TUdpServer::targetList() const {
  std::lock_guard lock(targetsLock_);
  return targetList_;
}

void TUdpServer::Execute() {
  // A readable socket ends the wait at once, so the time-out only bounds how
  // soon a terminate request or a send is noticed. The same for every thread:
  // 200 microseconds for the receiver woke it 5,000 times a second and took
  // most of an idle program's CPU.
  const auto timeout = std::chrono::microseconds(200000);
  std::time_t lastSend = resendClock();
  sendNow = 1;

  // A socket that fails to receive sits out one back-off before it is polled
  // again: a lasting fault would otherwise make every wait return at once.
  struct Watched {
    platform::UdpSocket* socket;
    const std::string* address;
    unsigned interfaceIndex;
    std::chrono::steady_clock::time_point resumeAt{};
  };
  std::vector<Watched> watched;
  for (const auto& entry : sockets) {
    if (watched.size() == kMaxWatchedSockets) break;
    watched.push_back({&entry->socket, &entry->address, entry->interfaceIndex});
  }
  std::vector<platform::UdpSocket*> polled;
  std::vector<std::size_t> polledIndex;
  std::vector<std::size_t> ready;
  std::array<std::uint8_t, kReceiveBufferSize> buffer{};

  while (!terminated()) {
    stopped = 0;
    if (sockets.empty()) break;
    // Before the flags are read: a wake for a change made after that read
    // still ends the wait below.
    wake_.clear();

    const bool once = role == 0 && oneRequest.exchange(0) != 0;
    if (role == 0 && periodicSend) {
      // sendNow is consumed here rather than cleared blindly at the end of
      // the cycle: an update(1) that lands during the wait below must still
      // send at once on the next cycle.
      const bool now = sendNow.exchange(0) != 0 || once;
      if (now || resendClock() - lastSend >= kResendSeconds) {
        sendSearchRequest();
        lastSend = resendClock();
      }
    } else if (once) {
      sendSearchRequest();
    }

    const auto now = std::chrono::steady_clock::now();
    polled.clear();
    polledIndex.clear();
    for (std::size_t index = 0; index < watched.size(); ++index) {
      if (watched[index].resumeAt > now) continue;
      polled.push_back(watched[index].socket);
      polledIndex.push_back(index);
    }
    std::string pollError;
    if (platform::waitReadable(polled, timeout, ready, &pollError, wake_.handle()) < 0) {
      ++receiveErrors;
      noteReceiveProblem(": " + pollError);
      std::this_thread::sleep_for(kReceiveBackOff);
      continue;
    }
    for (std::size_t at : ready) {
      Watched& source = watched[polledIndex[at]];
      const long received = source.socket->receive(buffer);
      if (received < 0) {
        if (platform::isNothingToReceive(source.socket->lastErrorCode())) continue;
        ++receiveErrors;
        noteReceiveProblem(" on " + *source.address + ": " + source.socket->lastErrorText());
        source.resumeAt = std::chrono::steady_clock::now() + kReceiveBackOff;
        continue;
      }
      if (received >= 1 && receiveEnabled) {
        handleDatagram(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(received)),
                       source.interfaceIndex);
      }
    }
  }
  stopped = 1;
  ended = 1;
}

void TUdpServer::noteReceiveProblem(const std::string& what) {
  if (receiveProblemNoted_) return;
  receiveProblemNoted_ = true;
  handler_.receiveProblem("UDP thread " + threadName + " (port " + std::to_string(port) + "): cannot receive" + what +
                          "; retrying every " + std::to_string(kReceiveBackOff.count()) + " ms");
}

void TUdpServer::handleDatagram(std::span<const std::uint8_t> datagram, unsigned arrivalInterface) {
  if (role == 1) {
    handler_.logDatagram(
        std::string_view(reinterpret_cast<const char*>(datagram.data()), datagram.size()));
    return;
  }
  AP_MSG_HEADER header;
  AP_SEARCH_DATA data;
  if (!decodeSearchReply(datagram, header, data)) return;
  handler_.searchReply(header, data, searchMode, arrivalInterface);
  replySeen = 1;
}

void TUdpServer::sendSearchRequest() {
  switch (searchMode) {
    case 0:
      sendToDestination(kBroadcastAddress);
      break;
    case 1: {
      const std::string target = targetAddress();
      if (!target.empty()) sendToDestination(target);
      break;
    }
    case 2: {
      listSent = 0;
      listAddressesSent = 0;
      listSending = 1;
      const std::vector<std::string> list = targetList();
      for (const std::string& address : list) {
        // A long list must not hold up the end of the program, nor go on
        // after the search has ended: the answers would then land in the
        // broadcast search's table.
        if (terminated() || !periodicSend) break;
        sendToDestination(address);
        ++listAddressesSent;
        std::this_thread::sleep_for(kListPause);
      }
      if (listAddressesSent == list.size()) listSent = 1;
      listSending = 0;
      break;
    }
    default:
      break;
  }
}

void TUdpServer::sendToDestination(const std::string& destination) {
  for (const auto& entry : sockets) {
    const ApMessage request =
        buildSearchRequest(entry->address, ApPort::utilityReceiving, entry->adapterMac);
    entry->socket.sendTo(destination, ApPort::deviceSearch, request);
  }
}
