/*
 * Reads the address under the info lock and releases that lock before taking the send lock. The
 * channel is then created only if the record still has none under the send lock.
 */
#include "operations/RecordChannel.h"

#include <memory>
#include <string>

#include "device/TcpClient.h"
#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"

void ensureChannel(ZIVDevice& record, DeviceRegistry& manager) {
  using Guard = platform::LockWithEntryCounter::Guard;
  std::string address;
  {
    Guard guard(record.infoLock);
    address = record.deviceIp;
  }
  Guard guard(record.sendLock);
  if (!record.channel) {
    record.channel =
        std::make_unique<TcpClient>(address, ApPort::deviceCommand, manager.replyHandlers(), manager.deviceSettings());
  }
}
