#include "SimServer.h"

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <iostream>

#include "AddressInstaller.h"
#include "protocol/ApMessage.h"

namespace {

constexpr std::uint16_t devicePort80 = 80;

constexpr auto longestWait = std::chrono::milliseconds(100);
// Besides a listener per address and a connection per device: the search
// socket, the epoll set, standard streams and the `ip` pipes.
constexpr rlim_t spareFiles = 64;

// Per device a command channel listener, a web listener and a command
// channel connection: lift the soft limit of open files as far as the
// process may (the hard limit; past it when privileged).
void raiseOpenFileLimit(std::size_t deviceCount) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = 3 * static_cast<rlim_t>(deviceCount) + spareFiles;
  if (limit.rlim_cur >= wanted) return;
  if (limit.rlim_max < wanted) {
    rlimit raised{wanted, wanted};
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return;
  }
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

timespec toTimespec(std::chrono::microseconds wait) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
  return {static_cast<std::time_t>(seconds.count()),
          static_cast<long>(std::chrono::nanoseconds(wait - seconds).count())};
}

}  // namespace

SimServer::SimServer(std::vector<SimDevice> devices, SimServerOptions options)
    : devices_(std::move(devices)),
      options_(std::move(options)),
      searchResponder_(devices_, options_.replySpread, options_.verbose),
      commandChannel_(devices_, searchResponder_,
                      {options_.addAddressesInterface, options_.verbose, options_.recordFile}),
      webServer_(devices_, options_.webRecordFile) {}

bool SimServer::start(std::string& error) {
  if (!options_.addAddressesInterface.empty()) {
    std::vector<std::string> addresses;
    addresses.reserve(devices_.size());
    for (const SimDevice& device : devices_) addresses.push_back(device.deviceIp);
    if (!AddressInstaller::install(options_.addAddressesInterface, addresses, error)) return false;
  }
  raiseOpenFileLimit(devices_.size());
  if (!searchResponder_.open(ApPort::deviceSearch, error) ||
      !commandChannel_.open(ApPort::deviceCommand, error)) {
    return false;
  }
  // Port 80 needs privileges the other services do not: without them the
  // devices go on without their web pages.
  std::string webError;
  if (!webServer_.start(devicePort80, webError)) std::cerr << "ziv-sim: " << webError << " (no web pages)\n";
  return true;
}

void SimServer::run(const std::function<bool()>& stopRequested) {
  using Clock = SearchResponder::Clock;
  std::array<pollfd, 2> sockets = {pollfd{searchResponder_.socket().handle(), POLLIN, 0},
                                   pollfd{commandChannel_.pollHandle(), POLLIN, 0}};
  while (!stopRequested()) {
    auto wait = std::chrono::duration_cast<std::chrono::microseconds>(longestWait);
    for (const auto& due : {searchResponder_.nextDue(), commandChannel_.nextDue()}) {
      if (!due) continue;
      const auto untilDue = std::chrono::duration_cast<std::chrono::microseconds>(*due - Clock::now());
      wait = std::clamp(untilDue, std::chrono::microseconds(0), wait);
    }
    const timespec timeout = toTimespec(wait);
    if (::ppoll(sockets.data(), sockets.size(), &timeout, nullptr) > 0) {
      if (sockets[0].revents != 0) searchResponder_.receiveAll(Clock::now());
      if (sockets[1].revents != 0) commandChannel_.processEvents();
    }
    const auto now = Clock::now();
    searchResponder_.sendDue(now);
    commandChannel_.runDue(now);
  }
}
