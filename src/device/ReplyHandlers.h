#pragma once

// The reply handlers of the command channel that act on the device record:
// the login exchange, query and set replies, and the dynamic information.

#include "device/TcpClient.h"

class KnownLabels;
class LastGoodPasswords;

// Reply 11: answers the device's challenge with the login digest, sending the
// LOGIN at once. The password of the last good login to this device wins
// over the record's.
void answerLoginChallenge(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                          TcpClient& channel, LastGoodPasswords& lastGoodPasswords);
// Reply 13: accepted -> logged in, and the request the login was for goes
// out; refused -> loginState 2 and every request that needs a login is dropped.
void takeLoginResult(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                     TcpClient& channel, LastGoodPasswords& lastGoodPasswords);
// Reply 21: the values into queryValues, under the results lock.
void storeQueryValues(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                      TcpClient& channel);
// Reply 31: the error texts into setErrors; a result with status 255 when
// the reply added an error, else 0.
void storeSetErrors(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                    TcpClient& channel);
// Reply 25: the page into dynaInfo and every labelled value into infoMap,
// under the info lock; the labels into knownLabels; a result marks the answer.
void decodeDynamicInformation(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                              TcpClient& channel, KnownLabels& knownLabels);
// Reply 41: an empty result marks the locate request as acknowledged.
void acknowledgeLocate(const AP_MSG_HEADER& header, std::span<const std::uint8_t> message,
                       TcpClient& channel);

// The table of these handlers, bound to the shared state they need. Both
// objects must outlive the table.
ReplyHandlerTable makeDeviceReplyHandlers(LastGoodPasswords& lastGoodPasswords, KnownLabels& knownLabels);
