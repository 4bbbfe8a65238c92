#pragma once

// A UDP thread with one socket per local adapter, all on the same port. It
// hands every received datagram to its handler and, while searching, repeats
// the search request on all its sockets every two seconds. The main window
// runs three: "receiving" (15802), "sending" (15800) and "logging" (515).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "registry/SearchThreadControl.h"
#include "discovery/UdpDatagramHandler.h"
#include "platform/NetworkAdapters.h"
#include "platform/UdpSocket.h"
#include "platform/WakeSignal.h"
#include "platform/WorkerThread.h"

struct SERVER_OPEN_SOCKET {
  platform::UdpSocket socket;
  std::string address;  // the adapter's first IPv4 address, dotted
  MacAddress adapterMac{};
  unsigned interfaceIndex = 0;  // the adapter's: replies arriving here came through it
  std::uint32_t port = 0;
};

// Why an adapter got no socket: kept so that a front end can say what is in
// the way (a busy port, a missing privilege).
struct SocketOpenFailure {
  std::string adapterName;
  std::string address;
  int errorCode = 0;
  std::string errorText;
};

class TUdpServer : public platform::WorkerThread, public SearchThreadControl {
 public:
  static constexpr std::size_t kMaxWatchedSockets = 64;
  static constexpr std::size_t kReceiveBufferSize = 1024;
  // How long a socket that failed to receive (or the whole wait, when it
  // failed) rests before it is tried again: the loop's own wait.
  static constexpr std::chrono::milliseconds kReceiveBackOff{200};

  explicit TUdpServer(UdpDatagramHandler& handler);
  ~TUdpServer() override;

  // Opens one socket per adapter with an IPv4 address, in list order.
  // Always succeeds; `noSocket` tells when no adapter could be opened.
  bool open(std::uint16_t localPort, const std::string& name,
            const std::vector<platform::AdapterInfo>& adapterList);

  // 1 starts the periodic search at once, 0 stops it, also in the middle of
  // a pass over the address list.
  void update(int value) override;
  void sendOnce() override {
    oneRequest = 1;
    wake_.notify();
  }

  void setReceiveEnabled(bool enabled) override { receiveEnabled = enabled ? 1 : 0; }
  void setSearchMode(std::uint8_t mode) override { searchMode = mode; }
  void setTargetAddress(const std::string& address) override;
  // A new list has not been sent yet: listSent clears.
  void setTargetList(const std::vector<std::string>& list) override;
  bool isListSent() const override { return listSent != 0; }
  bool isReplySeen() const override { return replySeen != 0; }
  void clearReplySeen() override { replySeen = 0; }
  std::string targetAddress() const;
  std::vector<std::string> targetList() const;

  const std::vector<SocketOpenFailure>& openFailures() const { return openFailures_; }

  // Opens an adapter's socket for a port this program may not bind itself
  // (the log port, through the privileged helper); set before open(). When
  // it fails, the socket is opened directly, which works only where the
  // process may bind the port.
  using SocketOpener = std::function<bool(const platform::AdapterInfo&, std::uint16_t, platform::UdpSocket&)>;
  SocketOpener privilegedOpener;

  std::string threadName;
  std::uint16_t port = 0;
  std::vector<std::unique_ptr<SERVER_OPEN_SOCKET>> sockets;

  // Control and status bytes shared with other threads without a lock.
  std::atomic<std::uint8_t> role{0};  // 0 search replies and sending, 1 log receiver
  std::atomic<std::uint8_t> receiveEnabled{0};
  std::atomic<std::uint8_t> periodicSend{0};
  std::atomic<std::uint8_t> sendNow{0};
  std::atomic<std::uint8_t> oneRequest{0};  // sendOnce: one request, periodic or not
  // A send asked for goes out now, not at the end of the loop's wait.
  platform::WakeSignal wake_;
  std::atomic<std::uint8_t> searchMode{0};  // 0 broadcast, 1 one address, 2 address list
  std::atomic<std::uint8_t> listSent{0};
  // A pass over targetList is under way, and how many of its addresses
  // have been asked so far.
  std::atomic<std::uint8_t> listSending{0};
  std::atomic<std::size_t> listAddressesSent{0};
  std::atomic<std::uint8_t> replySeen{0};
  std::atomic<std::uint8_t> noSocket{0};
  std::atomic<std::uint8_t> opened{0};
  std::atomic<std::uint8_t> stopped{0};
  std::atomic<std::uint8_t> ended{0};
  // Waits and receives that failed, each followed by a back-off.
  std::atomic<std::uint64_t> receiveErrors{0};

  // The whole-second clock the two-second resend counts by; set before
  // start(). Tests hold it still or move it on instead of waiting.
  std::function<std::time_t()> resendClock = [] { return std::time(nullptr); };

 protected:
  void Execute() override;

 private:
  void sendSearchRequest();
  void sendToDestination(const std::string& destination);
  void handleDatagram(std::span<const std::uint8_t> datagram, unsigned arrivalInterface);
  // Tells the handler, the first time only, that receiving fails.
  void noteReceiveProblem(const std::string& what);

  UdpDatagramHandler& handler_;
  std::vector<SocketOpenFailure> openFailures_;
  bool receiveProblemNoted_ = false;  // this thread's loop only
  // The targets are texts: a lock keeps a write from the window thread from
  // tearing a read on this thread.
  mutable std::mutex targetsLock_;
  std::string targetAddress_;
  std::vector<std::string> targetList_;
};
