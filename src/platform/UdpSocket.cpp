/*
 * Wraps a Linux IPv4 UDP descriptor: open or adopt it, set its options, send, receive, and wait on
 * many sockets at once. Each setup step that fails goes through fail(), which records errno and
 * its text and then closes the socket, so the caller is left with a closed socket and a reason.
 * Sockets opened on an adapter, or adopted for one, keep that adapter's address and interface
 * index, and sendTo() then sends through sendFrom() with an IP_PKTINFO control message. receive()
 * never blocks, so callers first wait in waitReadable(), optionally beside a wake descriptor.
 */
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/Ipv4Text.h"

namespace platform {

namespace {

// Fills `out` even when the text does not parse, so the family and port are set either way; only a
// true return means the address is usable. The value from parseIpv4 is converted with htonl, so it
// is taken to be in host order.
bool toSockaddr(const std::string& address, std::uint16_t port, sockaddr_in& out) {
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  const std::optional<std::uint32_t> value = parseIpv4(address);
  if (!value) return false;
  out.sin_addr.s_addr = htonl(*value);
  return true;
}

// An empty string results if inet_ntop fails, since the buffer starts zeroed.
std::string dotted(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// Room for a burst of thousands of replies between two reads of the loop.
constexpr int kAdapterReceiveBuffer = 8 * 1024 * 1024;

}  // namespace

// Closing here makes the socket own its descriptor, including one taken over through adopt().
UdpSocket::~UdpSocket() { close(); }

// The exchange leaves `other` at -1, so its destructor closes nothing and the descriptor has
// exactly one owner.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      lastErrorCode_(other.lastErrorCode_),
      lastErrorText_(std::move(other.lastErrorText_)),
      sourceAddress_(std::move(other.sourceAddress_)),
      sourceInterface_(other.sourceInterface_) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the new one is taken, so it is not leaked.
    close();
    fd_ = std::exchange(other.fd_, -1);
    lastErrorCode_ = other.lastErrorCode_;
    lastErrorText_ = std::move(other.lastErrorText_);
    sourceAddress_ = std::move(other.sourceAddress_);
    sourceInterface_ = other.sourceInterface_;
  }
  return *this;
}

void UdpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Clearing the source means a reopened socket sends plainly unless openOnAdapter or adopt sets
  // it again.
  sourceAddress_.clear();
  sourceInterface_ = 0;
}

int UdpSocket::release() {
  const int fd = fd_;
  // fd_ is cleared before close(), so close() leaves the handed-out descriptor open and only
  // resets the adapter source.
  fd_ = -1;
  close();
  return fd;
}

void UdpSocket::adopt(int fd, const AdapterInfo& adapter) {
  // Any descriptor held so far is closed first; from here on the destructor closes `fd`.
  close();
  fd_ = fd;
  sourceAddress_ = adapter.ipAddress;
  sourceInterface_ = adapter.interfaceIndex;
}

bool UdpSocket::fail(const char* what) {
  // errno is read before close(), which may change it.
  lastErrorCode_ = errno;
  lastErrorText_ = std::string(what) + ": " + std::strerror(lastErrorCode_);
  close();
  return false;
}

bool UdpSocket::create() {
  close();
  // SOCK_CLOEXEC keeps the descriptor out of programs started by exec; a descriptor handed on with
  // release() must be passed deliberately.
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return fail("socket");
  return true;
}

bool UdpSocket::openOnAdapter(const AdapterInfo& adapter, std::uint16_t port) {
  sockaddr_in local{};
  // The adapter address is parsed only to check it here (port 0 is unused); the bind below is on
  // 0.0.0.0.
  if (!toSockaddr(adapter.ipAddress, 0, local)) {
    // errno is set by hand so that fail() records a reason for a failure that was no system call.
    errno = EINVAL;
    return fail("adapter address");
  }
  if (!create()) return false;
  // The length counts the terminating NUL. The socket is tied to the device before bind, so the
  // port is taken for that device only, and each adapter can have its own socket on the same port.
  if (setsockopt(fd_, SOL_SOCKET, SO_BINDTODEVICE, adapter.name.c_str(),
                 static_cast<socklen_t>(adapter.name.size() + 1)) != 0) {
    return fail("SO_BINDTODEVICE");
  }
  sockaddr_in any{};
  toSockaddr("0.0.0.0", port, any);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return fail("bind");
  // A failure here has already closed the socket through fail().
  if (!setBroadcast()) return false;
  setReceiveBuffer(kAdapterReceiveBuffer);  // best effort: a smaller buffer still works
  // Set last, after every step that could fail, so a failed open leaves no adapter source behind.
  sourceAddress_ = adapter.ipAddress;
  sourceInterface_ = adapter.interfaceIndex;
  return true;
}

bool UdpSocket::openBound(const std::string& localAddress, std::uint16_t port,
                          const std::string& deviceName) {
  sockaddr_in local{};
  if (!toSockaddr(localAddress, port, local)) {
    errno = EINVAL;
    return fail("local address");
  }
  if (!create()) return false;
  // An empty device name skips the device tie, leaving a plain bound socket.
  if (!deviceName.empty() &&
      setsockopt(fd_, SOL_SOCKET, SO_BINDTODEVICE, deviceName.c_str(),
                 static_cast<socklen_t>(deviceName.size() + 1)) != 0) {
    return fail("SO_BINDTODEVICE");
  }
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return fail("bind");
  return true;
}

bool UdpSocket::setReuseAddress() {
  const int on = 1;
  if (setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return fail("SO_REUSEADDR");
  return true;
}

bool UdpSocket::setBroadcast() {
  const int on = 1;
  if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return fail("SO_BROADCAST");
  return true;
}

// Unlike the other options, a refusal here does not close the socket: both setsockopt results are
// ignored and only the size read back decides the return.
bool UdpSocket::setReceiveBuffer(int bytes) {
  // SO_RCVBUFFORCE passes the system maximum when we hold CAP_NET_ADMIN.
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0) {
    // Without privilege the kernel caps the request at its configured maximum instead of failing.
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  int granted = 0;
  socklen_t length = sizeof granted;
  // If getsockopt fails, `granted` stays 0 and the result is false.
  getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &granted, &length);
  return granted >= bytes;  // the kernel reports twice the asked size
}

bool UdpSocket::setSendBuffer(int bytes) {
  // Same pattern as setReceiveBuffer: forcing needs CAP_NET_ADMIN, otherwise a capped request.
  // Linux reports twice the size actually set, so a granted 4096 reads back as 8192.
  if (setsockopt(fd_, SOL_SOCKET, SO_SNDBUFFORCE, &bytes, sizeof bytes) != 0) {
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  }
  int granted = 0;
  socklen_t length = sizeof granted;
  getsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &granted, &length);
  return granted >= bytes;
}

bool UdpSocket::enablePacketInfo() {
  const int on = 1;
  if (setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) return fail("IP_PKTINFO");
  return true;
}

bool UdpSocket::sendTo(const std::string& address, std::uint16_t port,
                       std::span<const std::uint8_t> data) {
  // Sockets from openOnAdapter or adopt always send from their adapter's address and interface.
  if (!sourceAddress_.empty()) return sendFrom(sourceAddress_, sourceInterface_, address, port, data);
  sockaddr_in destination{};
  if (!toSockaddr(address, port, destination)) {
    // A bad destination is recorded without closing the socket, so later sends can still succeed.
    lastErrorCode_ = EINVAL;
    lastErrorText_ = "destination address: " + address;
    return false;
  }
  const ssize_t sent = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
  // A datagram is sent whole or not at all, so anything short of the full size is treated as a
  // failure.
  if (sent == static_cast<ssize_t>(data.size())) return true;
  lastErrorCode_ = errno;
  lastErrorText_ = std::string("sendto: ") + std::strerror(lastErrorCode_);
  return false;
}

bool UdpSocket::sendFrom(const std::string& sourceAddress, unsigned interfaceIndex,
                         const std::string& address, std::uint16_t port,
                         std::span<const std::uint8_t> data) {
  sockaddr_in destination{};
  sockaddr_in source{};
  if (!toSockaddr(address, port, destination) || !toSockaddr(sourceAddress, 0, source)) {
    lastErrorCode_ = EINVAL;
    lastErrorText_ = "address: " + sourceAddress + " -> " + address;
    return false;
  }
  iovec vector{const_cast<std::uint8_t*>(data.data()), data.size()};
  // CMSG_FIRSTHDR and CMSG_DATA need a buffer aligned for cmsghdr; CMSG_SPACE leaves room for
  // exactly one in_pktinfo.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr message{};
  message.msg_name = &destination;
  message.msg_namelen = sizeof destination;
  message.msg_iov = &vector;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // Not null here, because msg_controllen is at least one header.
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = IPPROTO_IP;
  header->cmsg_type = IP_PKTINFO;
  header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  info.ipi_ifindex = static_cast<int>(interfaceIndex);
  // ipi_spec_dst sets the source address of the datagram, and ipi_ifindex the interface it leaves
  // by.
  info.ipi_spec_dst = source.sin_addr;
  std::memcpy(CMSG_DATA(header), &info, sizeof info);
  const ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
  if (sent == static_cast<ssize_t>(data.size())) return true;
  lastErrorCode_ = errno;
  lastErrorText_ = std::string("sendmsg: ") + std::strerror(lastErrorCode_);
  return false;
}

long UdpSocket::receive(std::span<std::uint8_t> buffer, DatagramInfo* info) {
  sockaddr_in source{};
  iovec vector{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr message{};
  message.msg_name = &source;
  message.msg_namelen = sizeof source;
  message.msg_iov = &vector;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // MSG_DONTWAIT makes this single call non-blocking even on a blocking socket; with nothing
  // queued it fails with EAGAIN, which isNothingToReceive() recognises.
  const ssize_t received = ::recvmsg(fd_, &message, MSG_DONTWAIT);
  if (received < 0) {
    lastErrorCode_ = errno;
    lastErrorText_ = std::string("recvmsg: ") + std::strerror(lastErrorCode_);
    return -1;
  }
  if (info != nullptr) {
    info->sourceAddress = dotted(source.sin_addr);
    info->sourcePort = ntohs(source.sin_port);
    // Reset first, so without IP_PKTINFO enabled (enablePacketInfo) the destination stays empty
    // and the interface 0.
    info->destinationAddress.clear();
    info->arrivalInterface = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
        in_pktinfo packet{};
        std::memcpy(&packet, CMSG_DATA(header), sizeof packet);
        info->destinationAddress = dotted(packet.ipi_addr);
        info->arrivalInterface = static_cast<unsigned>(packet.ipi_ifindex);
      }
    }
  }
  // A datagram longer than the buffer is cut to the buffer, as the loop's
  // fixed buffer expects.
  return static_cast<long>(received);
}

std::uint16_t UdpSocket::localPort() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // 0 both for a closed socket and for one not yet bound.
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

int waitReadable(std::span<UdpSocket* const> sockets, std::chrono::microseconds timeout,
                 std::vector<std::size_t>& ready, std::string* error, int wake) {
  ready.clear();
  std::vector<pollfd> watched;
  watched.reserve(sockets.size() + 1);
  // Watched slot i belongs to sockets[i]; the loop below relies on that pairing.
  for (const UdpSocket* socket : sockets) watched.push_back({socket->handle(), POLLIN, 0});
  // Last, so that the sockets' indexes stay those of the list.
  if (wake >= 0) watched.push_back({wake, POLLIN, 0});
  timespec wait{};
  // Example: 1,500,000 microseconds gives tv_sec 1 and tv_nsec 500,000,000.
  wait.tv_sec = static_cast<time_t>(timeout.count() / 1000000);
  wait.tv_nsec = static_cast<long>((timeout.count() % 1000000) * 1000);
  const int count = ::ppoll(watched.data(), watched.size(), &wait, nullptr);
  if (count < 0) {
    // An interrupted wait looks like a time-out: 0 with `ready` empty.
    if (errno == EINTR) return 0;
    if (error != nullptr) *error = std::string("ppoll: ") + std::strerror(errno);
    return -1;
  }
  // A socket in error (or a descriptor that is no socket any more) is handed
  // out too: left out, it would make every wait return at once, unread.
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    // Only the socket slots are scanned, so a readable wake descriptor alone returns 0; the caller
    // then clears it.
    if ((watched[i].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0) ready.push_back(i);
  }
  return static_cast<int>(ready.size());
}

bool isNothingToReceive(int errorCode) {
  // Linux gives EAGAIN and EWOULDBLOCK the same value, so listing both only keeps the check
  // portable.
  return errorCode == EAGAIN || errorCode == EWOULDBLOCK || errorCode == EINTR;
}

bool isDottedIpv4(const std::string& text) {
  int parts = 0;
  std::size_t at = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    int value = 0;
    // At most three digits per part, so "1234.0.0.0" stops after "123" and then fails on the '4'
    // where a dot is expected; leading zeros such as "010" pass.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    ++parts;
    if (parts < 4) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
  }
  return at == text.size();
}

}  // namespace platform
