#include "operations/OpenChannel.h"

#include "registry/DeviceRegistry.h"
#include "operations/HostEntries.h"

namespace {
using Guard = platform::LockWithEntryCounter::Guard;

std::string addressOf(const ZIVDevice& record) {
  Guard guard(record.infoLock);
  return record.deviceIp;
}
}  // namespace

ChannelOpening openChannel(ZIVDevice& record, int timeoutSeconds, DeviceRegistry& manager,
                           const std::function<bool()>& abandoned) {
  TcpClient* channel = nullptr;
  {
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
    if (channel->stop || (abandoned && abandoned())) return ChannelOpening::stopped;
    channel->device = &record;
  }
  if (record.linkState == 2) return ChannelOpening::failed;
  removeEntries(record, manager);
  installEntries(record, manager);
  if (channel->connect(timeoutSeconds)) return ChannelOpening::opened;
  return channel->connectCancelled() ? ChannelOpening::stopped : ChannelOpening::failed;
}
