/*
 * Opens one sender socket on an adapter and sends a search request from it. open binds the socket
 * and, in mode 0, aims it at the limited broadcast. send transmits once or to each listed address,
 * then closes the socket, so send follows a successful open and the object is not reused after it.
 */
#include "discovery/UDPBSocket.h"

#include <chrono>
#include <thread>

namespace {
constexpr auto kListPause = std::chrono::milliseconds(10);
// While the management console is open a pause follows the 1st, 11th, 21st
// ... destination, so a long range does not flood the network.
constexpr std::size_t kPauseEvery = 10;
}  // namespace

UDPBSocket::UDPBSocket(std::uint32_t destinationPortValue, int modeValue,
                       std::vector<std::string> list)
    : destinationPort(destinationPortValue), mode(modeValue), targetList(std::move(list)) {}

bool UDPBSocket::open(const std::string& adapterAddress) {
  localAddress = adapterAddress;
  if (!socket_.openBound(adapterAddress, localPortSetting)) return false;
  if (!socket_.setReuseAddress()) return false;
  if (mode == 0) {
    destinationAddress = "255.255.255.255";
    if (!socket_.setBroadcast()) return false;
  }
  return true;
}

std::size_t UDPBSocket::send(std::span<const std::uint8_t> request, const ListSendControl& control) {
  std::size_t sent = 0;
  // Only the low 16 bits of destinationPort are used.
  const auto port = static_cast<std::uint16_t>(destinationPort);
  if (mode == 0) {
    if (socket_.sendTo(destinationAddress, port, request)) ++sent;
  } else if (mode == 2) {
    // Without a management flag, or with it false, the stop flag is ignored and no pauses happen.
    const bool managed = control.managementMode != nullptr && control.managementMode->load();
    for (std::size_t i = 0; i < targetList.size(); ++i) {
      if (managed && control.stopListSend != nullptr && control.stopListSend->load()) break;
      if (socket_.sendTo(targetList[i], port, request)) ++sent;
      if (managed && i % kPauseEvery == 0) std::this_thread::sleep_for(kListPause);
    }
  }
  socket_.close();
  return sent;
}
