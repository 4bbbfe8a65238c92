#include "WebServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/MacAddress.h"

namespace {

constexpr int pollStepMs = 100;
constexpr std::size_t largestRequest = 16 * 1024 * 1024;
constexpr auto idleLimit = std::chrono::seconds(30);
constexpr auto trickleStep = std::chrono::milliseconds(500);

// Waits up to one step for `events` on `fd`; true when they came.
bool waitFor(int fd, short events) {
  pollfd entry{fd, events, 0};
  return ::poll(&entry, 1, pollStepMs) > 0;
}

}  // namespace

WebServer::WebServer(const std::vector<SimDevice>& devices, std::string recordFile)
    : devices_(devices), recordFile_(std::move(recordFile)) {}

WebServer::~WebServer() { stop(); }

bool WebServer::start(std::uint16_t port, std::string& error) {
  std::set<std::string> served;
  for (const SimDevice& device : devices_) {
    if (!served.insert(device.deviceIp).second) continue;
    auto site = std::make_unique<Site>();
    site->responder = std::make_unique<WebResponder>(device);
    site->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(site->listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, device.deviceIp.c_str(), &address.sin_addr);
    if (site->listener < 0 || ::bind(site->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(site->listener, 16) != 0) {
      error = "web server on " + device.deviceIp + ":" + std::to_string(port) + ": " + std::strerror(errno);
      if (site->listener >= 0) ::close(site->listener);
      stop();
      return false;
    }
    sites_.push_back(std::move(site));
  }
  for (auto& site : sites_) site->thread = std::thread([this, &site = *site] { serve(site); });
  return true;
}

void WebServer::stop() {
  stopping_ = true;
  for (auto& site : sites_) {
    if (site->thread.joinable()) site->thread.join();
    if (site->listener >= 0) ::close(site->listener);
    site->listener = -1;
  }
  sites_.clear();
}

bool WebServer::pause(std::chrono::milliseconds delay) const {
  const auto end = std::chrono::steady_clock::now() + delay;
  while (std::chrono::steady_clock::now() < end) {
    if (stopping_) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(pollStepMs), end - std::chrono::steady_clock::now()));
  }
  return !stopping_;
}

void WebServer::serve(Site& site) {
  while (!stopping_) {
    if (!waitFor(site.listener, POLLIN)) continue;
    const int connection = ::accept4(site.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    handleConnection(site, connection);
    ::close(connection);
  }
}

bool WebServer::readRequest(int connection, WebRequest& request) {
  std::string bytes;
  std::optional<std::size_t> headLength;
  std::size_t wanted = 0;
  auto lastByte = std::chrono::steady_clock::now();
  char block[4096];
  while (!stopping_) {
    if (!headLength) {
      headLength = webHeadLength(bytes);
      if (headLength) {
        if (!parseWebRequestHead(std::string_view(bytes).substr(0, *headLength), request)) return false;
        const auto length = webContentLength(request);
        if (!length || *length > largestRequest) return false;
        wanted = *headLength + *length;
      }
    }
    if (headLength && bytes.size() >= wanted) {
      request.body = bytes.substr(*headLength, wanted - *headLength);
      return true;
    }
    if (std::chrono::steady_clock::now() - lastByte > idleLimit) return false;
    if (!waitFor(connection, POLLIN)) continue;
    const ssize_t got = ::recv(connection, block, sizeof block, 0);
    if (got <= 0) return false;
    bytes.append(block, static_cast<std::size_t>(got));
    lastByte = std::chrono::steady_clock::now();
  }
  return false;
}

void WebServer::handleConnection(Site& site, int connection) {
  WebRequest request;
  if (!readRequest(connection, request)) return;
  const WebBehaviour& behaviour = site.responder->device().web;
  if (behaviour.noAnswer) {
    record(site, request, "no answer");
    // Holds the connection until the client gives up.
    char byte;
    while (!stopping_) {
      if (waitFor(connection, POLLIN) && ::recv(connection, &byte, 1, 0) <= 0) return;
    }
    return;
  }
  const WebAnswer answer = site.responder->answer(request);
  record(site, request, answer.event);
  if (!pause(behaviour.replyDelay)) return;
  if (answer.trickle) {
    if (!sendAll(connection, answer.head())) return;
    for (const char byte : answer.body) {
      if (!pause(trickleStep) || !sendAll(connection, std::string(1, byte))) return;
    }
    return;
  }
  if (!sendAll(connection, answer.bytes())) return;
  const std::string filler(64 * 1024, 'x');
  for (std::uint64_t left = answer.fillerBytes; left > 0 && !stopping_;) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, filler.size()));
    if (!sendAll(connection, std::string_view(filler).substr(0, part))) return;
    left -= part;
  }
}

bool WebServer::sendAll(int connection, std::string_view bytes) const {
  std::size_t sent = 0;
  while (sent < bytes.size() && !stopping_) {
    if (!waitFor(connection, POLLOUT)) continue;
    const ssize_t wrote = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return sent == bytes.size();
}

void WebServer::record(const Site& site, const WebRequest& request, const std::string& event) {
  if (recordFile_.empty()) return;
  const nlohmann::json line = {{"mac", platform::formatMacText(site.responder->device().macAddr)},
                               {"event", event},
                               {"head", request.head},
                               {"body", request.body}};
  std::lock_guard guard(recordLock_);
  std::ofstream file(recordFile_, std::ios::app);
  file << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}
