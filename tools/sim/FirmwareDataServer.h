#pragma once

// The device side of the firmware upgrade: the four upgrade commands and the
// data connections they lead to. An UPGRADE_REQUEST opens one listener on an
// ephemeral port of the device's address (one grant, one connection); the
// bytes that arrive are kept per device, so that SIZE_QUERY can count them and
// the record can carry their digest for tests to compare with the file.
// START_UPGRADE answers with the device's result code after its write time,
// PROGRESS_QUERY ramps from 0 to 100 % over that time, and after a success
// the next reboot brings the new firmware version.
//
// Record lines (CommandRecord): "UPGRADE_REQUEST size N port P" or
// "UPGRADE_REQUEST size N refused"; "DATA opened (open K, most M)" with the
// number of data connections open now and the most ever open at once;
// "DATA dropped after N"; "DATA closed N bytes md5 HEX"; "SIZE_QUERY N" or
// "SIZE_QUERY not answered"; "START_UPGRADE result C"; "PROGRESS_QUERY P";
// "FIRMWARE VERSION" when a reboot brings the new version.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "CommandRecord.h"
#include "SimDevice.h"
#include "protocol/ApMessage.h"

class FirmwareDataServer {
 public:
  using Clock = std::chrono::steady_clock;

  // `devices` and `record` must outlive the server.
  FirmwareDataServer(std::vector<SimDevice>& devices, CommandRecord& record);
  ~FirmwareDataServer();
  FirmwareDataServer(const FirmwareDataServer&) = delete;
  FirmwareDataServer& operator=(const FirmwareDataServer&) = delete;

  bool open(std::string& error);
  // Readable while the data sockets have work.
  int pollHandle() const { return epoll_; }
  void processEvents();
  void runDue(Clock::time_point now);
  std::optional<Clock::time_point> nextDue() const;

  // One of the four upgrade commands of device `index`, served on `address`:
  // the reply payload and when it is due, or none (not answered).
  struct Answer {
    ApMessage payload;
    Clock::time_point due;
  };
  std::optional<Answer> answer(std::uint32_t index, const std::string& address, const AP_MSG_HEADER& request,
                               std::span<const std::uint8_t> body, Clock::time_point now);

  // At a reboot: the version a successful upgrade brings, once.
  std::optional<std::string> takeNewVersion(std::uint32_t index);

 private:
  struct Upgrade {
    std::uint32_t announcedSize = 0;
    std::vector<std::uint8_t> image;
    std::uint32_t drops = 0;  // data connections dropped so far
    std::optional<Clock::time_point> writeStarted;
    bool succeeded = false;
  };
  struct Listener {
    int fd = -1;
    std::uint32_t device = 0;
  };
  struct Connection {
    int fd = -1;
    std::uint32_t device = 0;
    bool slow = false;
  };

  std::optional<std::uint16_t> grant(std::uint32_t index, const std::string& address);
  void accept(std::uint64_t listenerId);
  // Reads what is there (or one small slice for a slow reader); false once closed.
  bool readFrom(std::uint64_t id);
  void closeConnection(std::uint64_t id, const std::string& why);
  std::uint16_t progress(std::uint32_t index, Clock::time_point now) const;
  void write(std::uint32_t index, const std::string& what);

  std::vector<SimDevice>& devices_;
  CommandRecord& record_;
  int epoll_ = -1;
  std::vector<Upgrade> upgrades_;
  std::unordered_map<std::uint64_t, Listener> listeners_;
  std::unordered_map<std::uint64_t, Connection> connections_;
  std::multimap<Clock::time_point, std::uint64_t> slowReads_;
  std::uint64_t nextId_ = 1;
  std::size_t mostOpen_ = 0;
};
