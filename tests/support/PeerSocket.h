#pragma once

// The far end of a test network: receives with kernel arrival times and the
// arrival interface, and sends what a device would.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace testing_support {

struct ReceivedDatagram {
  std::vector<std::uint8_t> bytes;
  std::string sourceAddress;
  std::uint16_t sourcePort = 0;
  std::string destinationAddress;
  unsigned arrivalInterface = 0;
  std::chrono::nanoseconds kernelTime{0};
};

class PeerSocket {
 public:
  PeerSocket() = default;
  ~PeerSocket();
  PeerSocket(const PeerSocket&) = delete;
  PeerSocket& operator=(const PeerSocket&) = delete;

  // Bound to address:port (broadcasts arrive on 0.0.0.0), broadcast allowed.
  bool open(std::uint16_t port, const std::string& address = "0.0.0.0");
  std::optional<ReceivedDatagram> receive(std::chrono::milliseconds timeout);
  bool sendTo(const std::string& address, std::uint16_t port, std::span<const std::uint8_t> bytes);
  int handle() const { return fd_; }

 private:
  int fd_ = -1;
};

// Bytes queued on a socket, not yet read.
int queuedBytes(int fd);

}  // namespace testing_support
