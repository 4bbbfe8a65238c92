#pragma once

// The reply handlers of the upgrade commands. They run on the record's
// channel thread and write the record's upgrade fields.

#include <cstdint>

#include "device/TcpClient.h"

// What the upgrade handlers need from the program around them: the size of
// the file being upgraded and the start of a record's transfer thread (which
// lives with the device operations, above this layer).
class FirmwareUpgradeHost {
 public:
  virtual std::uint32_t upgradeFileSize() const = 0;
  // Reply 51 granted a data port (dataPort is set): start the transfer.
  virtual void startFirmwareTransfer(ZIVDevice& record) = 0;

 protected:
  ~FirmwareUpgradeHost() = default;
};

// Reply 51: status other than 0 -> upgradeState 7; status 0 -> dataPort and
// the transfer starts.
void takeUpgradeGrant(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                      TcpClient& channel, FirmwareUpgradeHost& host);
// Reply 53: receivedSize; equal to the file size -> upgradeState 10 and
// START_UPGRADE is queued. A smaller size changes nothing else.
void takeReceivedSize(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                      TcpClient& channel, FirmwareUpgradeHost& host);
// Reply 55: the state of the result code (code 0 also sets progress 100);
// a result with status = low byte of the code, command 55.
void takeUpgradeResult(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                       TcpClient& channel);
// Reply 57: upgradeProgress; a result with status = low byte of it.
void takeUpgradeProgress(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                         TcpClient& channel);

// Adds the four handlers (group 3: 51, 53, 55, 57) to `table`; `host` must
// outlive it.
void addFirmwareReplyHandlers(ReplyHandlerTable& table, FirmwareUpgradeHost& host);
