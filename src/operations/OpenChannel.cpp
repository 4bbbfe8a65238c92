#include "operations/OpenChannel.h"

#include "discovery/SearchManager.h"
#include "operations/HostEntries.h"

namespace {
using Guard = platform::LockWithEntryCounter::Guard;

std::string addressOf(const ZIVDevice& record) {
  Guard guard(record.infoLock);
  return record.deviceIp;
}
}  // namespace

bool openChannel(ZIVDevice& record, int timeoutSeconds, SearchManager& manager) {
  TcpClient* channel = nullptr;
  {
    const std::string address = addressOf(record);
    Guard guard(record.sendLock);
    if (!record.channel) {
      record.channel = std::make_unique<TcpClient>(address, ApPort::deviceCommand, manager.replyHandlers());
    }
    channel = record.channel.get();
    channel->device = &record;
    channel->stop = false;
  }
  if (record.linkState == 2) return false;
  removeEntries(record, manager);
  installEntries(record, manager);
  return channel->connect(timeoutSeconds);
}
