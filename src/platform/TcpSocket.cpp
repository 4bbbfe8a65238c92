/*
 * Implements an IPv4 TCP client on a non-blocking socket. connect calls beginConnect, then polls
 * in slices until the socket is ready, the time runs out or a stop is asked for, and finishConnect
 * reads SO_ERROR for the outcome. wait, send and receive then work on the connected descriptor and
 * record errno text on failure. fail records the error and closes, so a failed connect step leaves
 * no socket open.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Ipv4Text.h"

namespace platform {

TcpSocket::~TcpSocket() { close(); }

// errno is read before close, which could change it.
bool TcpSocket::fail(const char* what) {
  lastErrorCode_ = errno;
  lastErrorText_ = std::string(what) + ": " + std::strerror(lastErrorCode_);
  close();
  return false;
}

TcpSocket::ConnectStart TcpSocket::beginConnect(const std::string& address, std::uint16_t port) {
  close();
  // Resetting the flag keeps an earlier cancel from showing on this attempt.
  cancelled_ = false;
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(port);
  // An unparsable address fails with EINVAL before any socket exists.
  const std::optional<std::uint32_t> remoteAddress = parseIpv4(address);
  if (!remoteAddress) {
    errno = EINVAL;
    fail("address");
    return ConnectStart::failed;
  }
  remote.sin_addr.s_addr = htonl(*remoteAddress);
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    fail("socket");
    return ConnectStart::failed;
  }
  const int on = 1;
  // Keepalive lets the kernel probe an idle connection.
  if (setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
    fail("SO_KEEPALIVE");
    return ConnectStart::failed;
  }
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0) {
    return ConnectStart::connected;
  }
  // An interrupted connect goes on in the background like a pending one.
  if (errno != EINPROGRESS && errno != EINTR) {
    fail("connect");
    return ConnectStart::failed;
  }
  return ConnectStart::pending;
}

bool TcpSocket::finishConnect() {
  // SO_ERROR tells a made connection from a refused one (a refusal also
  // shows as writable).
  int pending = 0;
  socklen_t length = sizeof pending;
  // SO_ERROR holds the deferred result of the non-blocking connect.
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) return fail("SO_ERROR");
  if (pending != 0) {
    errno = pending;
    return fail("connect");
  }
  return true;
}

void TcpSocket::abandonConnect(int errorCode) {
  // Only ECANCELED marks a cancel, so callers can tell a stop from a time-out.
  cancelled_ = errorCode == ECANCELED;
  errno = errorCode;
  fail("connect");
}

bool TcpSocket::connect(const std::string& address, std::uint16_t port, std::chrono::seconds timeout,
                        const std::atomic<bool>* stop) {
  // Without a stop flag, a stop is never requested.
  const auto stopRequested = [stop] { return stop != nullptr && stop->load(); };
  const auto giveUp = [this] {
    abandonConnect(ECANCELED);
    return false;
  };
  close();
  if (stopRequested()) return giveUp();
  const ConnectStart start = beginConnect(address, port);
  // connected returns true; failed returns false with the error already stored.
  if (start != ConnectStart::pending) return start == ConnectStart::connected;

  // Readable or writable ends the wait. The wait is cut into slices so that
  // a stop is seen while the device stays silent.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (stopRequested()) return giveUp();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      abandonConnect(ETIMEDOUT);
      return false;
    }
    // Slices apply only when a stop flag exists. With a 10 s time-out and no flag, there is one
    // poll of up to 10 s.
    const auto slice = stop != nullptr ? std::min(left, kStopCheckInterval) : left;
    pollfd entry{fd_, POLLIN | POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(slice.count()));
    if (ready > 0) break;
    // After EINTR the loop checks the stop flag again and recomputes the time left.
    if (ready < 0 && errno != EINTR) return fail("poll");
  }
  return finishConnect();
}

// error is set only when the socket is closed or poll fails for a reason other than a signal. A
// time-out leaves every flag false.
TcpSocket::Readiness TcpSocket::wait(bool wantWrite, std::chrono::milliseconds timeout) {
  Readiness readiness;
  if (fd_ < 0) {
    readiness.error = true;
    return readiness;
  }
  pollfd entry{fd_, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
  const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  if (ready < 0) {
    // A signal is not a failure of the socket: report nothing ready.
    if (errno != EINTR) {
      lastErrorCode_ = errno;
      lastErrorText_ = std::string("poll: ") + std::strerror(lastErrorCode_);
      readiness.error = true;
    }
    return readiness;
  }
  // A reset or hang-up counts as readable, so the read that follows sees it.
  readiness.readable = (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  readiness.writable = (entry.revents & POLLOUT) != 0;
  return readiness;
}

long TcpSocket::send(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return -1;
  // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of SIGPIPE. The count sent may
  // be less than requested.
  const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (sent < 0) {
    lastErrorCode_ = errno;
    lastErrorText_ = std::string("send: ") + std::strerror(lastErrorCode_);
    return -1;
  }
  return static_cast<long>(sent);
}

long TcpSocket::receive(std::span<std::uint8_t> buffer) {
  if (fd_ < 0) return -1;
  ssize_t received = 0;
  do {
    // EINTR is retried. 0 means the peer closed, and EAGAIN returns -1 with its text.
    received = ::recv(fd_, buffer.data(), buffer.size(), 0);
  } while (received < 0 && errno == EINTR);
  if (received < 0) {
    lastErrorCode_ = errno;
    lastErrorText_ = std::string("recv: ") + std::strerror(lastErrorCode_);
    return -1;
  }
  return static_cast<long>(received);
}

void TcpSocket::close() {
  if (fd_ < 0) return;
  // A linger with l_onoff 0 turns lingering off, so close returns at once.
  const linger off{0, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
