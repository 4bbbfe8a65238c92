#pragma once

// Puts the device addresses on one interface of the simulator's network
// namespace, each as a /32, so that replies can leave from them. Runs
// `ip -batch -` directly (no shell) and feeds it the commands on a pipe.

#include <string>
#include <vector>

class AddressInstaller {
 public:
  // The batch text for `ip`: one "address replace A/32 dev IF" line per
  // distinct address, in first-seen order. Refuses an interface name that is
  // not a plain name (it is written into the commands) and any address that
  // is not dotted IPv4.
  static bool buildBatch(const std::string& interfaceName, const std::vector<std::string>& addresses,
                         std::string& batch, std::string& error);

  // Builds the batch and runs it; false with `error` set when a check fails,
  // `ip` cannot be started or reports a failure.
  static bool install(const std::string& interfaceName, const std::vector<std::string>& addresses,
                      std::string& error);
};
