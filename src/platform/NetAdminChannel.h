#pragma once

// One end of the socket pair between a program and its privileged helper:
// a sequenced-packet socket, so that each request and each reply is one
// message, and an open socket can travel with a reply (SCM_RIGHTS).

#include <chrono>
#include <string>
#include <string_view>

namespace platform {

class NetAdminChannel {
 public:
  NetAdminChannel() = default;
  explicit NetAdminChannel(int fd) : fd_(fd) {}
  ~NetAdminChannel();
  NetAdminChannel(NetAdminChannel&& other) noexcept;
  NetAdminChannel& operator=(NetAdminChannel&& other) noexcept;
  NetAdminChannel(const NetAdminChannel&) = delete;
  NetAdminChannel& operator=(const NetAdminChannel&) = delete;

  // A connected pair (close-on-exec both); false with errno set.
  static bool makePair(NetAdminChannel& first, NetAdminChannel& second);

  enum class Received { message, closed, timedOut, failed };
  // Waits up to `timeout` for one message of at most `limit` bytes (a
  // longer one is cut and reported as failed). A descriptor that came with
  // it lands in `passedFd` when given (else it is closed); -1 when none.
  Received receive(std::string& text, std::size_t limit, std::chrono::milliseconds timeout, int* passedFd = nullptr);
  // Sends one message, with `passedFd` when it is not -1. False on failure
  // (the peer is gone: EPIPE).
  bool send(std::string_view text, int passedFd = -1);

  bool isOpen() const { return fd_ >= 0; }
  int handle() const { return fd_; }
  void close();

 private:
  int fd_ = -1;
};

}  // namespace platform
