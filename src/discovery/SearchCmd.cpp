/*
 * Holds one search request and sends it through each adapter in turn, rebuilding the request per
 * adapter so it carries that adapter's address and MAC; the request built in the constructor has
 * empty sender fields until a send replaces it.
 */
#include "discovery/SearchCmd.h"

#include <algorithm>
#include <cstring>

SearchCmd::SearchCmd(std::uint32_t replyPortValue, std::uint32_t destinationPortValue)
    : request(buildSearchRequest("", replyPortValue, MacAddress{})),
      replyPort(replyPortValue),
      destinationPort(destinationPortValue) {}

void SearchCmd::setAddressList(std::vector<std::string> list) {
  mode = 2;
  targetList = std::move(list);
}

std::size_t SearchCmd::sendOnAllAdapters(const std::vector<platform::AdapterInfo>& adapterList,
                                         const ListSendControl& control) {
  std::size_t sent = 0;
  lastLocalPorts.clear();
  for (const platform::AdapterInfo& adapter : adapterList) {
    if (adapter.ipAddress == "0.0.0.0") continue;
    // The request names the adapter it leaves from: its address, the reply
    // port and its MAC as sender.
    request = buildSearchRequest(adapter.ipAddress, replyPort, adapter.hardwareAddress);
    // A new socket for each adapter, so each send goes out from its own port, which is recorded
    // only when the socket opened.
    UDPBSocket socket(destinationPort, mode, targetList);
    if (!socket.open(adapter.ipAddress)) continue;
    lastLocalPorts.push_back(socket.localPort());
    sent += socket.send(request, control);
  }
  return sent;
}
