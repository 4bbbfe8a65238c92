#pragma once

// The devices' TCP command channels: one listening socket on port 5801 per
// device address, and every accepted connection, all in one epoll set that
// the simulator's loop thread serves without blocking. When a listener per
// address would not leave a descriptor for each device's connection within
// the open file limit (thousands of devices), one listener per interface
// that holds device addresses (any address, bound to that interface) takes
// them all, and the address a connection came to names its listener; a
// closed listener then answers a connection with a reset instead of a
// refusal. Devices that share an
// address share its listener; a connection belongs to the device whose MAC
// its first message names as receiver (the first device of the address when
// none matches).
//
// The firmware upgrade commands and their data connections are served by a
// FirmwareDataServer, whose epoll set sits in this one's.
//
// Transport behaviours: replies late (replyDelay), in two segments with a
// pause between (splitReplies); REBOOT closes the device's connections and
// keeps it silent for its reboot time: its listeners close (connections are
// refused unless another, awake device shares the address) and its search
// replies stop.
//
// A SET that changes the device's address moves its listener: the device is
// served on its original address and on the new one. When the simulator
// added the addresses itself (--add-addresses), it adds the new one to the
// same interface (briefly blocking the loop for `ip`) and search replies leave
// from it; otherwise they keep leaving from the original address, which stays
// on the interface, and only report the new one.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CommandRecord.h"
#include "CommandResponder.h"
#include "FirmwareDataServer.h"
#include "RequestFramer.h"
#include "SearchResponder.h"
#include "SimDevice.h"

struct CommandChannelOptions {
  std::string addAddressesInterface;  // set: addresses given by SET are added to it
  bool verbose = false;
  std::string recordFile;  // set: the command record goes there (CommandRecord)
};

class CommandChannelServer {
 public:
  using Clock = std::chrono::steady_clock;

  struct Stats {
    std::uint64_t accepted = 0;
    std::uint64_t requests = 0;
    std::uint64_t replies = 0;
    std::uint64_t refused = 0;  // needed a login they did not have
    std::uint64_t unknown = 0;  // commands the simulator does not serve
    std::uint64_t brokenStreams = 0;
    std::uint64_t reboots = 0;
  };

  // `devices` and `search` must outlive the server; the server changes the
  // devices as commands arrive and tells `search` about it.
  CommandChannelServer(std::vector<SimDevice>& devices, SearchResponder& search,
                       CommandChannelOptions options);
  ~CommandChannelServer();
  CommandChannelServer(const CommandChannelServer&) = delete;
  CommandChannelServer& operator=(const CommandChannelServer&) = delete;

  // Opens the command record when asked for, and a listener on `port` of
  // every device address (bound even before the address is configured);
  // false with `error` set.
  bool open(std::uint16_t port, std::string& error);

  // Readable while sockets have work: wait on it, then call processEvents.
  int pollHandle() const { return epoll_; }
  void processEvents();

  // Sends the delayed replies and ends the reboots whose time has come.
  void runDue(Clock::time_point now);
  std::optional<Clock::time_point> nextDue() const;

  const Stats& stats() const { return stats_; }

 private:
  struct Listener {
    std::string address;
    int fd = -1;                          // its own socket; -1 while closed or when shared
    bool accepting = false;
    std::vector<std::uint32_t> devices;   // served on this address
  };

  struct Connection {
    int fd = -1;
    std::vector<std::uint32_t> candidates;  // the listener's devices when accepted
    std::optional<std::uint32_t> device;    // chosen by the first message
    CommandSession session;
    RequestFramer framer;
    ApMessage output;
    std::size_t outputSent = 0;
    bool watchingWrites = false;
    Clock::time_point lastWriteDue{};  // timed writes keep their order
  };

  struct TimedWrite {
    std::uint64_t connection = 0;
    ApMessage bytes;
  };

  bool openListener(std::size_t index, std::string& error);
  void closeListener(std::size_t index);
  // Adds the device to the address's listener, creating and opening it when needed.
  void serveOn(const std::string& address, std::uint32_t device);
  void stopServingOn(const std::string& address, std::uint32_t device);

  // The shared listener of the interface that holds `address`, opened when
  // missing; false with `error` set.
  bool openSharedListener(const std::string& address, std::string& error);
  // The next connection waiting on `listenerFd`, or -1 when none is left;
  // a failure other than "none waiting" is reported once, naming `where`.
  int acceptNext(int listenerFd, sockaddr_in& peer, const std::string& where);
  void acceptAll(std::size_t listenerIndex);
  void acceptShared(int listenerFd);
  void adopt(int fd, std::size_t listenerIndex, const sockaddr_in& peer);
  void readFrom(std::uint64_t id);
  // Each returns false once the connection is closed.
  bool handleMessages(std::uint64_t id);
  bool handleRequest(std::uint64_t id, const ApMessage& message);
  bool flush(std::uint64_t id);
  void watchWrites(std::uint64_t id, Connection& connection, bool watch);
  void closeConnection(std::uint64_t id);

  void sendReply(std::uint64_t id, Connection& connection, ApMessage reply,
                 const ChannelBehaviour& behaviour, Clock::time_point now);
  // An upgrade command: FirmwareDataServer's answer, on time.
  void answerFirmware(std::uint64_t id, Connection& connection, const ApMessage& message,
                      Clock::time_point now);
  void startReboot(std::uint32_t device, Clock::time_point now);
  void endReboot(std::uint32_t device, Clock::time_point now);
  void addressChanged(std::uint32_t device);
  std::vector<std::string> servedAddresses(std::uint32_t device) const;
  bool isSilent(std::uint32_t device, Clock::time_point now) const {
    return now < silentUntil_[device];
  }

  std::vector<SimDevice>& devices_;
  SearchResponder& search_;
  CommandChannelOptions options_;
  bool sharedListeners_ = false;
  std::map<std::string, int> sharedByInterface_;
  std::unordered_map<std::uint32_t, std::string> interfaces_;  // address (host order) -> interface
  std::mt19937 random_;
  CommandResponder responder_;
  CommandRecord record_;
  std::uint16_t port_ = 0;
  int epoll_ = -1;

  std::vector<Listener> listeners_;  // never shrinks: epoll events name listeners by index
  std::unordered_map<std::string, std::size_t> listenerByAddress_;
  std::unordered_map<std::uint64_t, Connection> connections_;
  std::uint64_t nextConnectionId_ = 1;

  std::vector<std::string> homeAddresses_;     // each device's address at start
  std::vector<std::string> currentAddresses_;  // the address it was last given
  std::vector<Clock::time_point> silentUntil_;
  std::unordered_set<std::string> addedAddresses_;  // put on the interface by us while running

  std::multimap<Clock::time_point, TimedWrite> timedWrites_;
  std::multimap<Clock::time_point, std::uint32_t> rebootEnds_;
  bool acceptFailureReported_ = false;
  Stats stats_;
  // After record_, which it writes to.
  FirmwareDataServer firmware_{devices_, record_};
};
