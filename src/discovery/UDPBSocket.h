#pragma once

// One socket of the one-shot search sender: bound to an adapter's address on
// a port the system picks, sending to the device port.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/UdpSocket.h"

// The management console's flags that steer an address-list send.
struct ListSendControl {
  const std::atomic<bool>* managementMode = nullptr;  // pause and allow an early stop
  const std::atomic<bool>* stopListSend = nullptr;
};

class UDPBSocket {
 public:
  UDPBSocket(std::uint32_t destinationPort, int mode, std::vector<std::string> targetList);

  // Socket, SO_REUSEADDR, bind to the adapter's address with port 0; in mode 0
  // the destination is the limited broadcast and SO_BROADCAST is set. False
  // (socket closed) when any step fails.
  bool open(const std::string& adapterAddress);

  // Sends the request once (mode 0) or once to every address of the list
  // (mode 2), then closes the socket. Returns the number of datagrams sent.
  std::size_t send(std::span<const std::uint8_t> request, const ListSendControl& control);

  std::uint16_t localPort() const { return socket_.localPort(); }
  const platform::UdpSocket& socket() const { return socket_; }

  std::uint16_t localPortSetting = 0;  // 0: the system picks one
  std::string localAddress;
  std::uint32_t destinationPort = 0;
  std::string destinationAddress;
  int mode = 0;
  std::vector<std::string> targetList;

 private:
  platform::UdpSocket socket_;
};
