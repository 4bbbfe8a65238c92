#pragma once

// One simulator process serving its devices: configures their addresses,
// opens the device-side sockets and runs the loop that answers them until
// asked to stop: the search responder (UDP 5800) and the command channels
// (TCP 5801), both served by this one thread without blocking.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CommandChannelServer.h"
#include "SearchResponder.h"
#include "SimDevice.h"
#include "WebServer.h"

struct SimServerOptions {
  std::string addAddressesInterface;  // empty: addresses are configured already
  std::chrono::milliseconds replySpread{0};
  bool verbose = false;
  std::string recordFile;  // set: the command channel's record goes there
  std::string webRecordFile;  // set: the web servers' record goes there (WebServer)
};

class SimServer {
 public:
  SimServer(std::vector<SimDevice> devices, SimServerOptions options);

  // Adds the addresses when asked to and opens the sockets; false with
  // `error` set.
  bool start(std::string& error);

  // Serves until `stopRequested` returns true; it is checked at least every 100 ms.
  void run(const std::function<bool()>& stopRequested);

  const SearchResponder& searchResponder() const { return searchResponder_; }
  const CommandChannelServer& commandChannel() const { return commandChannel_; }

 private:
  std::vector<SimDevice> devices_;  // before the responders, which refer to it
  SimServerOptions options_;
  SearchResponder searchResponder_;
  CommandChannelServer commandChannel_;
  WebServer webServer_;
};
