#include "SimServer.h"

#include <algorithm>

#include "AddressInstaller.h"
#include "discovery/ApMessage.h"

namespace {
constexpr auto longestWait = std::chrono::milliseconds(100);
}

SimServer::SimServer(std::vector<SimDevice> devices, SimServerOptions options)
    : devices_(std::move(devices)),
      options_(std::move(options)),
      searchResponder_(devices_, options_.replySpread, options_.verbose) {}

bool SimServer::start(std::string& error) {
  if (!options_.addAddressesInterface.empty()) {
    std::vector<std::string> addresses;
    addresses.reserve(devices_.size());
    for (const SimDevice& device : devices_) addresses.push_back(device.deviceIp);
    if (!AddressInstaller::install(options_.addAddressesInterface, addresses, error)) return false;
  }
  return searchResponder_.open(ApPort::deviceSearch, error);
}

void SimServer::run(const std::function<bool()>& stopRequested) {
  using Clock = SearchResponder::Clock;
  platform::UdpSocket* const sockets[] = {&searchResponder_.socket()};
  std::vector<std::size_t> ready;
  while (!stopRequested()) {
    auto wait = std::chrono::duration_cast<std::chrono::microseconds>(longestWait);
    if (const auto due = searchResponder_.nextDue()) {
      const auto untilDue = std::chrono::duration_cast<std::chrono::microseconds>(*due - Clock::now());
      wait = std::clamp(untilDue, std::chrono::microseconds(0), wait);
    }
    if (platform::waitReadable(sockets, wait, ready) > 0) searchResponder_.receiveAll(Clock::now());
    searchResponder_.sendDue(Clock::now());
  }
}
