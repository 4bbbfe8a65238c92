/*
 * Decodes the four upgrade replies and writes their outcome into the device record the channel
 * currently points at. Each handler strips the header and decodes the payload, and does nothing
 * when the channel has no record or the payload does not decode. The grant hands the data port to
 * the host, which starts the transfer. A full received size moves the state to writing and queues
 * START_UPGRADE. The result and progress replies also store a channel result under the reply's
 * request id.
 */
#include "device/FirmwareReplyHandlers.h"

#include "device/FirmwareUpgradeRequests.h"
#include "device/ZIVDevice.h"
#include "protocol/FirmwareUpgrade.h"

namespace {

std::span<const std::uint8_t> payloadOf(std::span<const std::uint8_t> message) {
  // A message of only a header, or shorter, gives an empty payload rather than a subspan past its
  // end.
  return message.size() > AP_HEADER_SIZE ? message.subspan(AP_HEADER_SIZE) : std::span<const std::uint8_t>{};
}

// A result's status holds only 8 bits: a code of 0x0102 is stored as status 2.
std::uint8_t lowByte(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

void takeUpgradeGrant(const AP_MSG_HEADER&, std::span<const std::uint8_t> message, TcpClient& channel,
                      FirmwareUpgradeHost& host) {
  ZIVDevice* record = channel.device.load();
  const std::optional<UpgradeGrant> grant = decodeUpgradeGrant(payloadOf(message));
  if (record == nullptr || !grant) return;
  if (grant->status != 0) {
    record->upgradeState = UpgradeState::requestRefused;
    return;
  }
  // The port must be set before the host starts the transfer, which reads it from the record.
  record->dataPort = grant->dataPort;
  host.startFirmwareTransfer(*record);
}

void takeReceivedSize(const AP_MSG_HEADER&, std::span<const std::uint8_t> message, TcpClient& channel,
                      FirmwareUpgradeHost& host) {
  ZIVDevice* record = channel.device.load();
  const std::optional<std::uint32_t> received = decodeReceivedSize(payloadOf(message));
  if (record == nullptr || !received) return;
  record->receivedSize = *received;
  // A partial count is stored but starts nothing: for a 1000-byte file, 600 leaves the state alone
  // and 1000 moves it to writing.
  if (*received != host.upgradeFileSize()) return;
  record->upgradeState = UpgradeState::writing;
  sendStartUpgrade(*record);
}

void takeUpgradeResult(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message, TcpClient& channel) {
  ZIVDevice* record = channel.device.load();
  const std::optional<std::uint16_t> code = decodeUpgradeResult(payloadOf(message));
  if (record == nullptr || !code) return;
  // Code 0 marks progress complete before the state is taken from the code.
  if (*code == 0) record->upgradeProgress = 100;
  record->upgradeState = upgradeStateForResultCode(*code);
  channel.storeResult(header.requestId, lowByte(*code), header.commandId, "");
}

void takeUpgradeProgress(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                         TcpClient& channel) {
  ZIVDevice* record = channel.device.load();
  const std::optional<std::uint16_t> progress = decodeUpgradeProgress(payloadOf(message));
  if (record == nullptr || !progress) return;
  record->upgradeProgress = *progress;
  channel.storeResult(header.requestId, lowByte(*progress), header.commandId, "");
}

// The host is captured by reference. The result and progress handlers need no host and go in as
// plain functions.
void addFirmwareReplyHandlers(ReplyHandlerTable& table, FirmwareUpgradeHost& host) {
  table.set(ApGroup::set, ApCommand::upgradeRequestReply,
            [&host](const AP_MSG_HEADER& h, std::span<const std::uint8_t> m, TcpClient& c) {
              takeUpgradeGrant(h, m, c, host);
            });
  table.set(ApGroup::set, ApCommand::sizeQueryReply,
            [&host](const AP_MSG_HEADER& h, std::span<const std::uint8_t> m, TcpClient& c) {
              takeReceivedSize(h, m, c, host);
            });
  table.set(ApGroup::set, ApCommand::startUpgradeReply, takeUpgradeResult);
  table.set(ApGroup::set, ApCommand::progressQueryReply, takeUpgradeProgress);
}
