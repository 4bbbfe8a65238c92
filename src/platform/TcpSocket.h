#pragma once

// A non-blocking TCP client socket for the device command channel.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // The longest a pending connect goes without looking at its stop flag.
  static constexpr std::chrono::milliseconds kStopCheckInterval{200};

  // Non-blocking connect with keep-alive; waits at most `timeout` for the
  // connection. False (socket closed, lastError set) when it is not made.
  // With `stop`, a pending connect gives up within kStopCheckInterval of
  // the flag being set (cancelled() then tells so), and none is started
  // while it is set.
  bool connect(const std::string& address, std::uint16_t port, std::chrono::seconds timeout,
               const std::atomic<bool>* stop = nullptr);
  // The last connect ended because its stop flag was set.
  bool cancelled() const { return cancelled_; }

  // The same connect in steps, for a caller that waits on many sockets at
  // once: begin, wait for descriptor() to turn readable or writable, then
  // finish; or give up with the reason (ETIMEDOUT, or ECANCELED for a stop,
  // which cancelled() then tells).
  enum class ConnectStart { connected, pending, failed };
  ConnectStart beginConnect(const std::string& address, std::uint16_t port);
  bool finishConnect();
  void abandonConnect(int errorCode);
  int descriptor() const { return fd_; }

  struct Readiness {
    bool readable = false;
    bool writable = false;
    bool error = false;  // the wait itself failed
  };
  // Waits for readability, and for writability too when `wantWrite`.
  Readiness wait(bool wantWrite, std::chrono::milliseconds timeout);

  // One send call; the byte count or -1.
  long send(std::span<const std::uint8_t> bytes);
  // One read of at most buffer.size() bytes: the count, 0 for an orderly
  // close, -1 on error (EAGAIN included).
  long receive(std::span<std::uint8_t> buffer);

  // Lingering off, then close.
  void close();
  bool isOpen() const { return fd_ >= 0; }

  int lastErrorCode() const { return lastErrorCode_; }
  const std::string& lastErrorText() const { return lastErrorText_; }

 private:
  bool fail(const char* what);

  int fd_ = -1;
  bool cancelled_ = false;
  int lastErrorCode_ = 0;
  std::string lastErrorText_;
};

}  // namespace platform
