#pragma once

// A UDP socket with the Linux semantics the discovery threads need.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/NetworkAdapters.h"

namespace platform {

// Where a received datagram came from and where it arrived.
struct DatagramInfo {
  std::string sourceAddress;
  std::uint16_t sourcePort = 0;
  std::string destinationAddress;  // as addressed: a local unicast or a broadcast address
  unsigned arrivalInterface = 0;
};

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // The socket of one adapter: bound to `port` on any address but tied to the
  // adapter's device, so it takes unicast and broadcast datagrams arriving on
  // that adapter only, and what it sends leaves through that adapter with the
  // adapter's address as source. Broadcast is enabled. No SO_REUSEADDR: a
  // second program on the same port is refused (EADDRINUSE) instead of
  // silently taking our unicast replies.
  bool openOnAdapter(const AdapterInfo& adapter, std::uint16_t port);

  // A socket bound to one local address (port 0: the system picks one),
  // optionally tied to a device. Options are set by the caller.
  bool openBound(const std::string& localAddress, std::uint16_t port,
                 const std::string& deviceName = {});

  bool setReuseAddress();
  bool setBroadcast();
  // Asks for a receive buffer of `bytes` (forcing past the system maximum
  // where privileged); true when the granted size is at least `bytes`.
  bool setReceiveBuffer(int bytes);
  bool setSendBuffer(int bytes);
  // Reports, per datagram, the destination address and arrival interface.
  bool enablePacketInfo();

  // Sends one datagram; false with lastError on failure.
  bool sendTo(const std::string& address, std::uint16_t port,
              std::span<const std::uint8_t> data);
  // Sends with an explicit source address and outgoing interface (the
  // simulator answers for many device addresses from one socket).
  bool sendFrom(const std::string& sourceAddress, unsigned interfaceIndex,
                const std::string& address, std::uint16_t port,
                std::span<const std::uint8_t> data);

  // Receives one datagram without blocking past what is queued: the byte
  // count, 0 for an empty datagram, -1 on error or when nothing is queued.
  long receive(std::span<std::uint8_t> buffer, DatagramInfo* info = nullptr);

  void close();
  bool isOpen() const { return fd_ >= 0; }
  int handle() const { return fd_; }
  // Gives up the descriptor (to hand it to another process); the socket is
  // closed afterwards.
  int release();
  // Takes over an open UDP socket (one the privileged helper opened for an
  // adapter), with the adapter whose address and interface it sends from.
  void adopt(int fd, const AdapterInfo& adapter);
  std::uint16_t localPort() const;

  // The reason of the last failure: errno and its text.
  int lastErrorCode() const { return lastErrorCode_; }
  const std::string& lastErrorText() const { return lastErrorText_; }

 private:
  bool create();
  bool fail(const char* what);

  int fd_ = -1;
  int lastErrorCode_ = 0;
  std::string lastErrorText_;
  // Set by openOnAdapter: what leaves this socket names the adapter's address.
  std::string sourceAddress_;
  unsigned sourceInterface_ = 0;
};

// Waits until at least one socket is readable, `wake` (a descriptor such as
// WakeSignal's, -1 for none) is readable, or the time-out passes. Fills
// `ready` with the indexes of the readable sockets (in list order), and of
// those in error, whose receive then tells the error; returns their count
// (0 on time-out or a wake alone), -1 on error (with the reason in `error`
// when given).
int waitReadable(std::span<UdpSocket* const> sockets, std::chrono::microseconds timeout,
                 std::vector<std::size_t>& ready, std::string* error = nullptr, int wake = -1);

// True when a failed receive only found nothing queued (or was interrupted),
// which is no fault of the socket.
bool isNothingToReceive(int errorCode);

// True when `text` is a dotted IPv4 address (four decimal parts 0..255).
bool isDottedIpv4(const std::string& text);

}  // namespace platform
