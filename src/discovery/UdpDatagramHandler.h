#pragma once

// Where the UDP threads hand over what they receive: the search engine takes
// search replies, the activity log takes log datagrams. Called on the UDP
// thread that received the datagram.

#include <cstdint>
#include <string_view>

#include "protocol/ApMessage.h"

class UdpDatagramHandler {
 public:
  virtual ~UdpDatagramHandler() = default;

  // A datagram that passed the search-reply test, decoded; `searchMode` is
  // the receiving thread's mode (0 broadcast, 1 one address, 2 address list),
  // which picks the device table the reply goes to; `arrivalInterface` the
  // interface index of the adapter whose socket received it.
  virtual void searchReply(const AP_MSG_HEADER& header, const AP_SEARCH_DATA& data,
                           std::uint8_t searchMode, unsigned arrivalInterface) = 0;

  // A datagram received on the log port, exactly the received bytes.
  virtual void logDatagram(std::string_view text) = 0;

  // A UDP thread cannot receive on one of its sockets and backs off; said
  // once per thread, in a line for the activity log.
  virtual void receiveProblem(std::string_view text) = 0;
};
