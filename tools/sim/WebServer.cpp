/*
 * Runs the devices' web servers on one background thread. start builds a site, holding a
 * WebResponder, for each distinct device IPv4 address, opens one listener per interface that holds
 * those addresses, and then starts serve. An accepted connection is tied to a site by the local
 * address it reached, then moves through stages: reading, holding unanswered, delaying, and
 * sending, possibly with filler or a trickled body. Epoll events drive reads and writes, and
 * timeCame, run on every loop pass, moves the timed stages on and drops idle readers. stop joins
 * the thread before it frees connections, listeners and sites.
 */
#include "WebServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Ipv4Address.h"

#include "platform/MacAddress.h"

namespace {

// Caps both a buffered head and a declared body, at 16 MiB each.
constexpr std::size_t largestRequest = 16 * 1024 * 1024;
// Applies only while a request is still being read.
constexpr auto idleLimit = std::chrono::seconds(30);
// Half a second per trickled byte, which is the two bytes a second of WebAnswer::trickle.
constexpr auto trickleStep = std::chrono::milliseconds(500);
// The longest the loop sleeps: how soon it sees a stop.
constexpr auto longestWait = std::chrono::milliseconds(100);
// The filler is produced in 64 KiB parts.
constexpr std::size_t fillerPart = 64 * 1024;
// Epoll data of a listener: this bit and its descriptor; a connection's is
// its descriptor.
constexpr std::uint64_t listenerBit = std::uint64_t{1} << 63;

}  // namespace

// Sockets and sites are created in start, not here.
WebServer::WebServer(const std::vector<SimDevice>& devices, std::string recordFile)
    : devices_(devices), recordFile_(std::move(recordFile)) {}

// Stopping joins the thread before anything it uses is closed.
WebServer::~WebServer() { stop(); }

bool WebServer::start(std::uint16_t port, std::string& error) {
  // The epoll set comes first so that each listener can be added to it as it is opened.
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) {
    error = std::string("cannot create the web servers' epoll set: ") + std::strerror(errno);
    return false;
  }
  std::set<std::uint32_t> addresses;
  for (const SimDevice& device : devices_) {
    const std::optional<std::uint32_t> parsed = parseIpv4(device.deviceIp);
    if (!parsed) continue;  // not reachable by TCP
    const std::uint32_t address = *parsed;
    // When two devices share an address, only the first one gets a site.
    if (!addresses.insert(address).second) continue;
    auto site = std::make_unique<Site>();
    site->responder = std::make_unique<WebResponder>(device);
    siteByAddress_.emplace(address, site.get());
    sites_.push_back(std::move(site));
  }
  // Every device address must be found among the interface addresses. Listeners are opened per
  // interface name, so several devices on one interface share a listener.
  const std::unordered_map<std::uint32_t, std::string> interfaces = interfaceAddresses();
  std::set<std::string> names;
  for (const std::uint32_t address : addresses) {
    const auto found = interfaces.find(address);
    if (found == interfaces.end()) {
      error = "web server: " + formatIpv4(address) + " is on no interface";
      // stop releases what has been built so far; no thread is running yet.
      stop();
      return false;
    }
    names.insert(found->second);
  }
  for (const std::string& name : names) {
    if (!openListener(name, port, error)) {
      stop();
      return false;
    }
  }
  // The thread starts only after every listener is in the epoll set.
  thread_ = std::thread([this] { serve(); });
  return true;
}

bool WebServer::openListener(const std::string& interfaceName, std::uint16_t port, std::string& error) {
  // The socket is non-blocking so that the accept loop ends when nothing is left to accept.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = "no socket for the web servers on " + interfaceName + ": " + std::strerror(errno);
    return false;
  }
  const int on = 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // The listener takes any address on the port, but only on its own interface through
  // SO_BINDTODEVICE. The site is chosen later from each connection's local address.
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  epoll_event event{};
  event.events = EPOLLIN;
  // The listener bit marks this descriptor as a listener in the epoll data.
  event.data.u64 = listenerBit | static_cast<std::uint64_t>(fd);
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, interfaceName.c_str(),
                   static_cast<socklen_t>(interfaceName.size())) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
    error = "web servers on " + interfaceName + " port " + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  listeners_.push_back(fd);
  return true;
}

void WebServer::stop() {
  // serve checks stopping_ on every pass, so the join waits at most about one wait of up to 100 ms
  // plus that pass.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  // These are closed only after the join, so no thread still uses them.
  for (const auto& [fd, connection] : connections_) ::close(fd);
  connections_.clear();
  for (const int fd : listeners_) ::close(fd);
  listeners_.clear();
  siteByAddress_.clear();
  sites_.clear();
  if (epoll_ >= 0) ::close(epoll_);
  epoll_ = -1;
}

void WebServer::serve() {
  std::array<epoll_event, 256> events;
  while (!stopping_) {
    const int count =
        ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), static_cast<int>(nextWait(Clock::now()).count()));
    for (int i = 0; i < count; ++i) {
      const std::uint64_t data = events[i].data.u64;
      if ((data & listenerBit) != 0) {
        accept(static_cast<int>(data & ~listenerBit));
        continue;
      }
      const auto found = connections_.find(static_cast<int>(data));
      // A connection closed earlier in this batch may still have events queued here; they are
      // skipped.
      if (found == connections_.end()) continue;
      Connection& connection = found->second;
      const std::uint32_t what = events[i].events;
      bool going = true;
      // A holding connection is still read, so its bytes are drained and a closing peer is
      // noticed.
      if ((what & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 &&
          (connection.stage == Stage::reading || connection.stage == Stage::holding)) {
        going = readable(connection);
      }
      if (going && (what & EPOLLOUT) != 0 && connection.stage == Stage::sending) going = writable(connection);
      // A peer that is gone takes its answer with it.
      if (going && (what & (EPOLLERR | EPOLLHUP)) != 0) going = false;
      if (!going) close(connection.fd);
    }
    const auto now = Clock::now();
    // Descriptors are collected first because close erases entries from the map being iterated.
    std::vector<int> done;
    for (auto& [fd, connection] : connections_) {
      if (!timeCame(connection, now)) done.push_back(fd);
    }
    for (const int fd : done) close(fd);
  }
}

void WebServer::accept(int listener) {
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;  // none left, or out of descriptors: the client's time-out tells
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // getsockname gives the address the client dialled. It is converted to host order to look up
    // its site.
    const auto site = ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0
                          ? siteByAddress_.find(ntohl(local.sin_addr.s_addr))
                          : siteByAddress_.end();
    if (site == siteByAddress_.end()) {
      ::close(fd);  // the interface's own address, or one of no device
      continue;
    }
    Connection connection;
    connection.fd = fd;
    connection.site = site->second;
    connection.lastByte = Clock::now();
    connections_.emplace(fd, std::move(connection));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = static_cast<std::uint64_t>(fd);
    // If the connection cannot be added to the epoll set, close also removes it from the table.
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) close(fd);
  }
}

bool WebServer::readable(Connection& connection) {
  char block[4096];
  for (;;) {
    // Reads until recv would block. A return of 0 means the peer has closed; any other error than
    // EAGAIN, EWOULDBLOCK or EINTR closes the connection.
    const ssize_t got = ::recv(connection.fd, block, sizeof block, 0);
    if (got == 0) return false;
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    // An unanswered connection is held until the client gives up.
    if (connection.stage == Stage::holding) continue;
    connection.received.append(block, static_cast<std::size_t>(got));
    connection.lastByte = Clock::now();
    const std::optional<std::size_t> headLength = webHeadLength(connection.received);
    if (!headLength) {
      // Without a complete head, anything over largestRequest closes the connection.
      if (connection.received.size() > largestRequest) return false;
      continue;
    }
    WebRequest request;
    // The head is parsed again on each block until the whole body has arrived.
    if (!parseWebRequestHead(std::string_view(connection.received).substr(0, *headLength), request)) return false;
    const auto length = webContentLength(request);
    if (!length || *length > largestRequest) return false;
    if (connection.received.size() < *headLength + *length) continue;
    request.body = connection.received.substr(*headLength, *length);
    // Clearing the buffer drops any bytes after this body. Each answer ends its connection, so one
    // request is served per connection.
    connection.received.clear();
    startAnswer(connection, request);
    return true;
  }
}

void WebServer::startAnswer(Connection& connection, const WebRequest& request) {
  Site& site = *connection.site;
  const WebBehaviour& behaviour = site.responder->device().web;
  // With noAnswer, the request is recorded and the connection is kept open, read and discarded
  // until the client closes it.
  if (behaviour.noAnswer) {
    record(site, request, "no answer");
    connection.stage = Stage::holding;
    return;
  }
  connection.answer = site.responder->answer(request);
  record(site, request, connection.answer.event);
  // A delayed answer watches no events; timeCame starts the send once due, and nextWait wakes the
  // loop for it.
  if (behaviour.replyDelay.count() > 0) {
    connection.stage = Stage::delaying;
    connection.due = Clock::now() + behaviour.replyDelay;
    watch(connection, 0);
    return;
  }
  beginSending(connection);
}

void WebServer::beginSending(Connection& connection) {
  connection.stage = Stage::sending;
  const WebAnswer& answer = connection.answer;
  // A trickled answer sends the head at once and the body one byte per step. Filler is added only
  // to answers that are not trickled.
  if (answer.trickle) {
    connection.pending = answer.head();
    connection.trickled = answer.body;
    connection.due = Clock::now() + trickleStep;
  } else {
    connection.pending = answer.bytes();
    connection.fillerLeft = answer.fillerBytes;
  }
  // The stored answer is emptied; the bytes to send are now in pending and trickled.
  connection.answer = WebAnswer{};
  watch(connection, EPOLLOUT);
}

bool WebServer::writable(Connection& connection) {
  for (;;) {
    while (!connection.pending.empty()) {
      const ssize_t wrote = ::send(connection.fd, connection.pending.data(), connection.pending.size(), MSG_NOSIGNAL);
      // When the socket is full, the connection stays open and waits for the next EPOLLOUT.
      if (wrote < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      connection.pending.erase(0, static_cast<std::size_t>(wrote));
    }
    if (connection.fillerLeft > 0) {
      // Filler goes out in parts of 'x' bytes, so a large count never sits in memory at once:
      // 100000 bytes are sent as 65536 and then 34464.
      const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(connection.fillerLeft, fillerPart));
      connection.pending.assign(part, 'x');
      connection.fillerLeft -= part;
      continue;
    }
    // Returning false makes serve close the connection, which ends the answer.
    if (connection.trickled.empty()) return false;  // all sent: the answer ends with the connection
    // Between trickled bytes the connection watches nothing, and timeCame queues the next byte.
    watch(connection, 0);  // the next byte when its time comes
    return true;
  }
}

bool WebServer::timeCame(Connection& connection, Clock::time_point now) {
  switch (connection.stage) {
    case Stage::reading:
      // Only reading connections time out, after 30 s without bytes. A holding connection lives
      // until the peer closes it.
      return now - connection.lastByte <= idleLimit;
    case Stage::holding:
      return true;
    case Stage::delaying:
      if (now >= connection.due) beginSending(connection);
      return true;
    case Stage::sending:
      // Moves one byte from trickled to pending and watches for writing again, so a 10-byte body
      // takes about 5 s.
      if (connection.pending.empty() && !connection.trickled.empty() && now >= connection.due) {
        connection.pending.assign(1, connection.trickled.front());
        connection.trickled.erase(0, 1);
        connection.due = now + trickleStep;
        watch(connection, EPOLLOUT);
      }
      return true;
  }
  return true;
}

// Epoll reports hang-ups and errors even with an event mask of 0, so a watched-for-nothing
// connection still sees its peer go.
void WebServer::watch(const Connection& connection, std::uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.u64 = static_cast<std::uint64_t>(connection.fd);
  ::epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.fd, &event);
}

void WebServer::close(int fd) {
  ::close(fd);  // also leaves the epoll set
  // The connection is erased after its descriptor is closed.
  connections_.erase(fd);
}

// The earliest due time among delaying connections and trickles waiting for their next byte,
// capped at 100 ms. It is rounded up to whole milliseconds so the loop does not wake just before
// the due time: 2.3 ms gives 3.
std::chrono::milliseconds WebServer::nextWait(Clock::time_point now) const {
  Clock::time_point wake = now + longestWait;
  for (const auto& [fd, connection] : connections_) {
    const bool timed = connection.stage == Stage::delaying ||
                       (connection.stage == Stage::sending && connection.pending.empty() && !connection.trickled.empty());
    if (timed && connection.due < wake) wake = connection.due;
  }
  return std::chrono::ceil<std::chrono::milliseconds>(std::max(wake - now, Clock::duration::zero()));
}

void WebServer::record(const Site& site, const WebRequest& request, const std::string& event) {
  // With no record file, nothing is recorded.
  if (recordFile_.empty()) return;
  const nlohmann::json line = {{"mac", platform::formatMacText(site.responder->device().macAddr)},
                               {"event", event},
                               {"head", request.head},
                               {"body", request.body}};
  // The file is opened in append mode for each line. Every record is one JSON line, and invalid
  // UTF-8 is replaced rather than raising an error.
  std::ofstream file(recordFile_, std::ios::app);
  file << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}
