/*
 * Owns one descriptor of a sequenced-packet Unix socket pair: a move hands the descriptor over and
 * leaves -1 behind, and close or destruction releases it. Receive polls for up to the timeout,
 * then reads one message without blocking and takes out an SCM_RIGHTS descriptor if one came
 * along; send attaches one in the same control-message form.
 */
#include "platform/NetAdminChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

NetAdminChannel::~NetAdminChannel() { close(); }

NetAdminChannel::NetAdminChannel(NetAdminChannel&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

NetAdminChannel& NetAdminChannel::operator=(NetAdminChannel&& other) noexcept {
  if (this != &other) {
    close();
    // The old descriptor is closed before the other's is taken; the source is left at -1, so its
    // destructor closes nothing.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool NetAdminChannel::makePair(NetAdminChannel& first, NetAdminChannel& second) {
  int fds[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return false;
  first = NetAdminChannel(fds[0]);
  second = NetAdminChannel(fds[1]);
  return true;
}

void NetAdminChannel::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

NetAdminChannel::Received NetAdminChannel::receive(std::string& text, std::size_t limit,
                                                   std::chrono::milliseconds timeout, int* passedFd) {
  text.clear();
  if (passedFd != nullptr) *passedFd = -1;
  if (fd_ < 0) return Received::failed;
  pollfd watched{fd_, POLLIN, 0};
  const int ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
  if (ready == 0) return Received::timedOut;
  // A signal during the wait is reported as a timeout, not as a failure.
  if (ready < 0) return errno == EINTR ? Received::timedOut : Received::failed;

  // One byte beyond the limit lets a message longer than the limit be told apart from one of
  // exactly the limit's size, so the length check below can refuse it.
  std::vector<char> buffer(limit + 1);
  iovec part{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // MSG_DONTWAIT keeps the read from blocking if the readiness seen by poll no longer holds;
  // MSG_CMSG_CLOEXEC marks any passed descriptor close-on-exec.
  const ssize_t received = ::recvmsg(fd_, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  if (received < 0) {
    if (errno == EAGAIN || errno == EINTR) return Received::timedOut;
    return errno == ECONNRESET ? Received::closed : Received::failed;
  }
  int descriptor = -1;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
        header->cmsg_len == CMSG_LEN(sizeof(int))) {
      std::memcpy(&descriptor, CMSG_DATA(header), sizeof descriptor);
    }
  }
  // With nowhere to hand it back, a received descriptor is closed at once.
  if (descriptor >= 0 && passedFd == nullptr) {
    ::close(descriptor);
    descriptor = -1;
  }
  if (passedFd != nullptr) *passedFd = descriptor;
  // A zero-length read is taken as the peer closing its end, and any descriptor received with it
  // is dropped.
  if (received == 0) {
    if (descriptor >= 0) ::close(descriptor);
    if (passedFd != nullptr) *passedFd = -1;
    return Received::closed;
  }
  if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || static_cast<std::size_t>(received) > limit) {
    if (descriptor >= 0) ::close(descriptor);
    if (passedFd != nullptr) *passedFd = -1;
    return Received::failed;
  }
  text.assign(buffer.data(), static_cast<std::size_t>(received));
  return Received::message;
}

bool NetAdminChannel::send(std::string_view text, int passedFd) {
  if (fd_ < 0) return false;
  iovec part{const_cast<char*>(text.data()), text.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (passedFd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &passedFd, sizeof passedFd);
  }
  ssize_t sent = -1;
  // Interrupted sends are retried; MSG_NOSIGNAL turns a peer that has gone into an EPIPE error
  // instead of a SIGPIPE.
  do {
    sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(text.size());
}

}  // namespace platform
