#pragma once

// The programs' side of the privileged helper (ziv-netadmin): starts it at
// the program's start, asks it for the log port and for host entries, and
// lets it go at the close, when it removes what it made. Without a helper
// (not installed, or the user may not run it) every request fails with
// EPERM and the program goes on without what it would have brought.
//
// All members may be called from any thread; requests are serialised.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/HostEntryRule.h"
#include "platform/MacAddress.h"
#include "platform/NetAdminChannel.h"
#include "platform/NetAdminProtocol.h"

namespace platform {

class NetAdminClient {
 public:
  static constexpr const char* kProgramName = "ziv-netadmin";
  // A helper that has not answered by then is taken for broken.
  static constexpr std::chrono::milliseconds kReplyTimeout{5000};

  NetAdminClient() = default;
  ~NetAdminClient();
  NetAdminClient(const NetAdminClient&) = delete;
  NetAdminClient& operator=(const NetAdminClient&) = delete;

  // Where the helper is: beside this executable (a build tree), else in
  // ../libexec/ziv-search/ from it (an installed program).
  static std::filesystem::path defaultProgram();

  // Starts the helper in the calling thread's network namespace and greets
  // it. False, with the reason in unavailableReason(), when it cannot be
  // started or does not answer. Starting a started client does nothing.
  bool start(const std::filesystem::path& program = defaultProgram());
  // Why there is no helper ("cannot start ...: Permission denied"); empty
  // while one runs or before start.
  std::string unavailableReason() const;
  // Entries an earlier helper left that this one removed at its start.
  std::uint64_t leftoversRemoved() const { return leftoversRemoved_; }
  pid_t helperProcess() const { return pid_; }

  // The networks beyond the private ones that entries may reach.
  netadmin::Reply allow(const std::vector<Ipv4Network>& networks);
  // The log port (UDP 515) on that adapter, opened by the helper: the
  // socket in `fd` on success.
  netadmin::Reply openLogPort(unsigned interfaceIndex, int& fd);
  // ok 1 when the route was created, ok 0 when one of ours was replaced.
  netadmin::Reply addRoute(std::uint32_t address, unsigned interfaceIndex);
  netadmin::Reply addNeighbour(std::uint32_t address, unsigned interfaceIndex, const MacAddress& mac);
  // Removes the entries for the address; asks only when some were made.
  netadmin::Reply remove(std::uint32_t address);
  // Removes every entry the helper made (ok <count>) and takes no new ones
  // from then on: a device thread still ending its connection after the
  // close would leave one behind.
  netadmin::Reply removeAllAndClose();
  // Lets the helper go: it removes what is left and ends; waits for that.
  void stop();

  // True exactly once: at the first call after a request failed for want of
  // the privilege (EPERM, EACCES, or no helper). The caller then says why.
  bool takePrivilegeNotice();
  // What to say then: the helper's own refusal (no capability), or why there
  // is no helper.
  std::string privilegeNotice() const;
  // True the first time an address is refused: its refusal is logged once.
  bool firstRefusalOf(std::uint32_t address);

 private:
  netadmin::Reply exchange(const netadmin::Request& request, int* passedFd = nullptr);
  netadmin::Reply noted(netadmin::Reply reply);

  mutable std::mutex lock_;  // the channel, the process, the sets below
  NetAdminChannel channel_;
  pid_t pid_ = -1;
  bool started_ = false;
  bool closed_ = false;
  std::string unavailableReason_;
  std::uint64_t leftoversRemoved_ = 0;
  std::set<std::uint32_t> withEntries_;
  std::set<std::uint32_t> refusalsLogged_;
  std::atomic<bool> privilegeRefused_{false};
  std::atomic<bool> privilegeNoticeTaken_{false};
};

}  // namespace platform
