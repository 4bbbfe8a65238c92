#pragma once

// What the privileged helper does for one program: it opens the log port
// and makes the host routes and permanent neighbour entries that steer
// connections to devices, after checking each request against the host
// entry rule itself (its caller is not trusted), and it takes out exactly
// what it made. Every entry carries kHostEntryMark; removal takes only
// entries that carry the mark and match what was made.
//
// Acts in the network namespace it runs in. One thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/HostEntryRule.h"
#include "platform/MacAddress.h"
#include "platform/NetAdminProtocol.h"

class NetAdminService {
 public:
  // Reads this machine's tables for each check; tests give a fixed view.
  using ViewReader = std::function<bool(platform::HostEntryView&)>;
  NetAdminService();
  explicit NetAdminService(ViewReader readView);

  // Removes every marked entry of the namespace: what a helper that could
  // not clean up (killed, or its machine's power cut) left. Only for a
  // helper that is alone in the namespace. Returns how many went.
  std::size_t removeLeftovers();

  // Answers one request; a log-port request that succeeds hands its socket
  // in `passedSocket` (the caller sends it and closes it), else -1.
  platform::netadmin::Reply handle(const platform::netadmin::Request& request, int& passedSocket);

  // Takes out everything this helper made and that is still ours; returns
  // how many entries went.
  std::size_t removeAll();

  // What one program may have made at a time, as many as its device table
  // holds: a caller asking for more gets ENOSPC.
  static constexpr std::size_t kMaxEntries = 65536;

 private:
  struct Made {
    enum class Kind { route, neighbour };
    Kind kind = Kind::route;
    std::uint32_t address = 0;
    unsigned interfaceIndex = 0;
    platform::MacAddress hardwareAddress{};
  };

  platform::netadmin::Reply check(std::uint32_t address, unsigned interfaceIndex, platform::HostEntryView& view);
  platform::netadmin::Reply addRoute(std::uint32_t address, unsigned interfaceIndex);
  platform::netadmin::Reply addNeighbour(std::uint32_t address, unsigned interfaceIndex,
                                         const platform::MacAddress& mac);
  platform::netadmin::Reply openLogPort(unsigned interfaceIndex, int& passedSocket);
  std::size_t removeFor(std::uint32_t address);
  bool removeEntry(const Made& entry);
  bool has(Made::Kind kind, std::uint32_t address, unsigned interfaceIndex) const;
  void forget(Made::Kind kind, std::uint32_t address, unsigned interfaceIndex);

  ViewReader readView_;
  std::vector<platform::Ipv4Network> allowed_;
  std::vector<Made> made_;
  std::size_t leftoversRemoved_ = 0;
};
