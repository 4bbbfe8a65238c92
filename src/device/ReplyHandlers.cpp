/*
 * Handles the channel replies that change a device record. These are the two-step login (challenge
 * answered with a digest, then its result), query and set replies, locate acknowledgements and the
 * dynamic information page. Each handler works on the record the channel currently points at and
 * does nothing when there is none. Handlers answering a waiting request store a result under the
 * reply's request id, which is how callers see that request finished. makeDeviceReplyHandlers
 * binds them into one table with the shared password store and label widths.
 */
#include "device/ReplyHandlers.h"

#include "device/KnownLabels.h"
#include "device/LastGoodPasswords.h"
#include "device/ZIVDevice.h"
#include "protocol/DynaInfoDecoder.h"
#include "protocol/LoginDigest.h"
#include "protocol/QuerySetCommand.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;

std::span<const std::uint8_t> payloadOf(std::span<const std::uint8_t> message) {
  return message.size() > AP_HEADER_SIZE ? message.subspan(AP_HEADER_SIZE) : std::span<const std::uint8_t>{};
}

}  // namespace

void answerLoginChallenge(const AP_MSG_HEADER&, std::span<const std::uint8_t> message,
                          TcpClient& channel, LastGoodPasswords& lastGoodPasswords) {
  ZIVDevice* record = channel.device.load();
  const std::span<const std::uint8_t> payload = payloadOf(message);
  if (record == nullptr || payload.size() < 4) return;
  // The challenge is read big-endian: bytes 01 02 03 04 give 0x01020304.
  const std::uint32_t challenge = static_cast<std::uint32_t>(payload[0]) << 24 |
                                  static_cast<std::uint32_t>(payload[1]) << 16 |
                                  static_cast<std::uint32_t>(payload[2]) << 8 | payload[3];
  const std::string text = challengeText(challenge);
  // The remembered password overwrites the record's own, so the digest uses it.
  if (auto remembered = lastGoodPasswords.find(record->macAddr)) record->password = *remembered;

  std::array<std::uint8_t, 16> digest{};
  // When makeDigest fails, no LOGIN is sent. The channel stays busy until the protocol timeout
  // frees it, because login replies never free it in handleMessage.
  if (makeDigest(record->userName.c_str(), record->password.c_str(), text.c_str(), &digest) != 0) return;
  // LOGIN is in the login group, so enqueue puts it last on the priority queue.
  // sendLastPriorityEntry then sends it at once instead of waiting for the loop's turn.
  channel.enqueue(buildLogin(record->utilityID, record->deviceID, digest), false, true);
  channel.sendLastPriorityEntry();
}

void takeLoginResult(const AP_MSG_HEADER&, std::span<const std::uint8_t> message, TcpClient& channel,
                     LastGoodPasswords& lastGoodPasswords) {
  ZIVDevice* record = channel.device.load();
  const std::span<const std::uint8_t> payload = payloadOf(message);
  if (record == nullptr || payload.empty()) return;
  // On a refusal, purge drops only the requests that need a login. Freeing the channel then lets
  // the no-login requests still go out.
  if (payload[0] != 0) {
    record->loginState = 2;
    channel.purge();
    channel.ready = true;
    return;
  }
  // The password is stored only on the change into logged in, not on every later accepted login.
  if (record->loginState != 1) {
    record->loginState = 1;
    lastGoodPasswords.store(record->macAddr, record->password);
  }
  // The request this login was for goes out now; the channel then waits for
  // its reply, except after START_UPGRADE, whose answer takes long.
  const std::optional<std::uint16_t> sent = channel.sendFrontNormalEntry();
  // Login replies never free the channel in handleMessage, so it is freed here when nothing went
  // out.
  if (!sent || *sent == ApCommand::startUpgrade) channel.ready = true;
}

void storeQueryValues(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                      TcpClient& channel) {
  ZIVDevice* record = channel.device.load();
  if (record == nullptr) return;
  // The decoder may write both queryValues and setErrors, so both are filled under one lock.
  Guard guard(record->resultsLock);
  decodeQuerySetReply(header, payloadOf(message), QuerySetReplyKind::query, record->queryValues,
                      record->setErrors);
}

void storeSetErrors(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                    TcpClient& channel) {
  ZIVDevice* record = channel.device.load();
  if (record == nullptr) return;
  // The status comes from whether setErrors grew: 3 errors before and 4 after give 255, an
  // unchanged count gives 0. The sizes are read under the lock and the result is stored after it
  // is released.
  std::size_t before = 0;
  std::size_t after = 0;
  {
    Guard guard(record->resultsLock);
    before = record->setErrors.size();
    decodeQuerySetReply(header, payloadOf(message), QuerySetReplyKind::set, record->queryValues,
                        record->setErrors);
    after = record->setErrors.size();
  }
  channel.storeResult(header.requestId, after > before ? 255 : 0, header.commandId, "");
}

void decodeDynamicInformation(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                              TcpClient& channel, KnownLabels& knownLabels) {
  ZIVDevice* record = channel.device.load();
  if (record == nullptr) return;
  // The length comes from bodyLength: this reply's payloadLength may be short.
  const std::size_t remaining = header.bodyLength >= 10 ? header.bodyLength - 10 : 0;
  {
    Guard guard(record->infoLock);
    // The page is built locally and replaces dynaInfo only when decoding ends. infoMap and the
    // label widths are updated entry by entry as the decoder reports them.
    Page working;
    decodeDynaInfo(payloadOf(message), remaining, working, [&](const Entry& entry) {
      record->infoMap[entry.label] = entry.value;
      knownLabels.note(entry.label, entry.value);
    });
    record->dynaInfo = std::move(working);
  }
  channel.storeResult(header.requestId, 0, header.commandId, "");
}

void acknowledgeLocate(const AP_MSG_HEADER& header, std::span<const std::uint8_t>, TcpClient& channel) {
  // The payload is not read; the result only marks the request as answered.
  channel.storeResult(header.requestId, 0, header.commandId, "");
}

// Replies with no entry in this table reach no handler. The upgrade replies join the same table
// through addFirmwareReplyHandlers.
ReplyHandlerTable makeDeviceReplyHandlers(LastGoodPasswords& lastGoodPasswords, KnownLabels& knownLabels) {
  ReplyHandlerTable table;
  table.set(ApGroup::login, ApCommand::helloReply,
            [&lastGoodPasswords](const AP_MSG_HEADER& h, std::span<const std::uint8_t> m, TcpClient& c) {
              answerLoginChallenge(h, m, c, lastGoodPasswords);
            });
  table.set(ApGroup::login, ApCommand::loginReply,
            [&lastGoodPasswords](const AP_MSG_HEADER& h, std::span<const std::uint8_t> m, TcpClient& c) {
              takeLoginResult(h, m, c, lastGoodPasswords);
            });
  table.set(ApGroup::query, ApCommand::queryReply, storeQueryValues);
  table.set(ApGroup::query, ApCommand::locateReply, acknowledgeLocate);
  table.set(ApGroup::set, ApCommand::setReply, storeSetErrors);
  table.set(ApGroup::query, ApCommand::dynaInfoReply,
            [&knownLabels](const AP_MSG_HEADER& h, std::span<const std::uint8_t> m, TcpClient& c) {
              decodeDynamicInformation(h, m, c, knownLabels);
            });
  return table;
}
