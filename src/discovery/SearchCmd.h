#pragma once

// A search request ready to send once through every adapter from an
// ephemeral port (the management console's range search).

#include <cstdint>
#include <string>
#include <vector>

#include "discovery/UDPBSocket.h"
#include "platform/NetworkAdapters.h"
#include "protocol/ApMessage.h"

class SearchCmd {
 public:
  SearchCmd(std::uint32_t replyPort, std::uint32_t destinationPort);

  void setAddressList(std::vector<std::string> list);

  // Sends through every adapter with an IPv4 address, in list order. An
  // adapter whose socket cannot be opened is skipped. Returns the number of
  // datagrams sent.
  std::size_t sendOnAllAdapters(const std::vector<platform::AdapterInfo>& adapterList,
                                const ListSendControl& control = {});

  ApMessage request;
  std::uint32_t replyPort = 0;
  std::uint32_t destinationPort = 0;
  int mode = 0;  // 0 broadcast, 2 address list
  std::vector<std::string> targetList;
  // Local ports used by the last send, one per adapter that sent.
  std::vector<std::uint16_t> lastLocalPorts;
};
