/*
 * Wraps one IPv4 UDP socket for the device side of a test. open allows broadcast and asks the
 * kernel to attach each datagram's destination address, arrival interface index and a nanosecond
 * receive time; receive reads these from recvmsg's control data. sendTo sends one datagram, and
 * queuedBytes asks the kernel about any socket's unread input.
 */
#include "support/PeerSocket.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace testing_support {

namespace {
// The port goes into network byte order; the address text is parsed as dotted IPv4.
sockaddr_in makeAddress(const std::string& address, std::uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &result.sin_addr);
  return result;
}

std::string dotted(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}
}  // namespace

PeerSocket::~PeerSocket() {
  if (fd_ >= 0) close(fd_);
}

bool PeerSocket::open(std::uint16_t port, const std::string& address) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  const int on = 1;
  // The option results are not checked. SO_RCVBUFFORCE can exceed the system's receive-buffer
  // limit, but only with CAP_NET_ADMIN; without it the default size stays.
  setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  const int buffer = 4 * 1024 * 1024;
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
  const sockaddr_in local = makeAddress(address, port);
  return bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

// Returns nullopt when nothing arrives within `timeout` or recvmsg fails. The 65536-byte buffer
// holds any UDP payload and is shrunk to the real length; the aligned 256-byte control area holds
// both requested messages.
std::optional<ReceivedDatagram> PeerSocket::receive(std::chrono::milliseconds timeout) {
  pollfd watched{fd_, POLLIN, 0};
  if (poll(&watched, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  ReceivedDatagram result;
  result.bytes.resize(65536);
  sockaddr_in source{};
  iovec vector{result.bytes.data(), result.bytes.size()};
  alignas(cmsghdr) char control[256] = {};
  msghdr message{};
  message.msg_name = &source;
  message.msg_namelen = sizeof source;
  message.msg_iov = &vector;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(fd_, &message, 0);
  if (n < 0) return std::nullopt;
  result.bytes.resize(static_cast<std::size_t>(n));
  result.sourceAddress = dotted(source.sin_addr);
  result.sourcePort = ntohs(source.sin_port);
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
      in_pktinfo info{};
      std::memcpy(&info, CMSG_DATA(header), sizeof info);
      result.destinationAddress = dotted(info.ipi_addr);
      result.arrivalInterface = static_cast<unsigned>(info.ipi_ifindex);
    } else if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SO_TIMESTAMPNS) {
      timespec stamp{};
      std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
      // SO_TIMESTAMPNS gives wall-clock time since the epoch; kernelTime stays zero if the message
      // is absent.
      result.kernelTime = std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
    }
  }
  return result;
}

bool PeerSocket::sendTo(const std::string& address, std::uint16_t port,
                        std::span<const std::uint8_t> bytes) {
  const sockaddr_in destination = makeAddress(address, port);
  // True only when the whole datagram was accepted.
  return sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
                sizeof destination) == static_cast<ssize_t>(bytes.size());
}

int queuedBytes(int fd) {
  int bytes = 0;
  // For a UDP socket, Linux answers with the size of the next pending datagram; -1 means the ioctl
  // failed.
  if (ioctl(fd, SIOCINQ, &bytes) != 0) return -1;
  return bytes;
}

}  // namespace testing_support
