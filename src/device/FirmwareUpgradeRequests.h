#pragma once

// The upgrade requests of a device record, the outstanding ones it waits for
// (pendingCommands) and their time-out check. Each sender builds its message
// with utilityID as sender and deviceID as receiver and queues it on the
// record's channel with login; none when the record has no channel.

#include <cstdint>

#include "device/DeviceRequests.h"

class ZIVDevice;

// Whole seconds of a steady clock: the time base of pendingCommands.
std::int64_t upgradeClockSeconds();

// UPGRADE_REQUEST (50) announcing `fileSize`. The caller sets upgradeState 3.
RequestId sendUpgradeRequest(ZIVDevice& record, std::uint32_t fileSize);
// SIZE_QUERY (52), START_UPGRADE (54) and PROGRESS_QUERY (56); each is also
// entered in pendingCommands with its command id and the time of queuing.
RequestId sendSizeQuery(ZIVDevice& record);
RequestId sendStartUpgrade(ZIVDevice& record);
RequestId sendProgressQuery(ZIVDevice& record);
// REBOOT is sendReboot (DeviceRequests.h).

// The time-out check, under the pending lock, `now` in upgradeClockSeconds():
// an entry whose request has a result is dropped with its result; otherwise,
// once now - timeSent exceeds progressTimeout:
//   SIZE_QUERY      -> upgradeState 5 when it is 9 or below; entry dropped;
//   START_UPGRADE   -> when now - timeSent also exceeds upgradeTimeout,
//                      upgradeState 6; entry dropped;
//   PROGRESS_QUERY  -> upgradeState 6 when it is below 11; entry dropped.
// Entries of other commands stay.
void checkUpgradeTimeouts(ZIVDevice& record, std::int64_t now);
void checkUpgradeTimeouts(ZIVDevice& record);

// A new upgrade round starts with nothing pending: the queries an earlier
// round left (a size query sent in state 9) would otherwise time out in the
// new transfer and end it. Their results are dropped with them.
void forgetPendingUpgradeCommands(ZIVDevice& record);

// Cancel: upgradeState 21, and the record's transfer (a pending connect or
// the chunk loop) ends after what it is doing now.
void cancelUpgrade(ZIVDevice& record);
