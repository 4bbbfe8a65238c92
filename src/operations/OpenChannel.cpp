/*
 * Creates or reuses a record's command channel and opens it. prepareChannel binds the channel to
 * the record under the send lock and renews its host entries. openChannel adds the blocking
 * connect. The owning worker calls retargetChannel and startChannelWork around this.
 */
#include "operations/OpenChannel.h"

#include "device/DeviceRequests.h"
#include "registry/DeviceRegistry.h"
#include "operations/HostEntries.h"

namespace {
using Guard = platform::LockWithEntryCounter::Guard;

// Returns a copy, so the address stays usable after the info lock is released.
std::string addressOf(const ZIVDevice& record) {
  Guard guard(record.infoLock);
  return record.deviceIp;
}
}  // namespace

ChannelPreparation prepareChannel(ZIVDevice& record, DeviceRegistry& manager,
                                  const std::function<bool()>& abandoned) {
  TcpClient* channel = nullptr;
  {
    // The address is read before the send lock is taken, so the info lock is never held inside the
    // send lock here.
    const std::string address = addressOf(record);
    Guard guard(record.sendLock);
    if (!record.channel) {
      record.channel = std::make_unique<TcpClient>(address, ApPort::deviceCommand, manager.replyHandlers(),
                                                   manager.deviceSettings());
    }
    channel = record.channel.get();
    // Stop device work sets the stop and lets go of the record under this
    // same lock: a stop from before this point is kept (the record is not
    // taken back), one from after it ends the connect.
    if (channel->stop || (abandoned && abandoned())) return {ChannelOpening::stopped, nullptr};
    channel->device = &record;
  }
  // A record whose linkState is 2 fails here, after the channel is bound to it and before any host
  // entry is touched.
  if (record.linkState == 2) return {ChannelOpening::failed, nullptr};
  // The old entries are removed before new ones are installed, so the route and ARP entry are
  // renewed rather than added twice.
  removeEntries(record, manager);
  installEntries(record, manager);
  return {ChannelOpening::opened, channel};
}

ChannelOpening openChannel(ZIVDevice& record, int timeoutSeconds, DeviceRegistry& manager,
                           const std::function<bool()>& abandoned) {
  const ChannelPreparation prepared = prepareChannel(record, manager, abandoned);
  if (prepared.outcome != ChannelOpening::opened) return prepared.outcome;
  if (prepared.channel->connect(timeoutSeconds)) return ChannelOpening::opened;
  // A failed connect counts as stopped only when the channel reports it was cancelled.
  return prepared.channel->connectCancelled() ? ChannelOpening::stopped : ChannelOpening::failed;
}

void retargetChannel(ZIVDevice& record) {
  const std::string address = addressOf(record);
  Guard guard(record.sendLock);
  // An unchanged address leaves the channel untouched.
  if (record.channel && record.channel->host() != address) record.channel->retarget(address);
}

void startChannelWork(ZIVDevice& record, const DeviceRegistry& manager) {
  // Search only sets loginState to 2 and sends nothing; a record already at loginState 1 gets no
  // requests either.
  if (manager.deviceSettings().searchOnly) {
    record.loginState = 2;
  } else if (record.loginState != 1) {
    sendHello(record);
    queryBasicSettings(record, true);
    queryDynamicInformation(record);
  }
}
