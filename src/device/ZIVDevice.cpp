#include "device/ZIVDevice.h"

#include <utility>

#include "device/DeviceWorker.h"
#include "device/TcpClient.h"

ZIVDevice::ZIVDevice(std::string defaultPassword) : password(std::move(defaultPassword)) {}

ZIVDevice::~ZIVDevice() {
  // The device thread first: it may still run the channel, and a grant it
  // handles starts a transfer, so the transfer thread is settled only once
  // it has ended.
  deviceThread.reset();
  // A transfer may still be sending: it writes this record's fields.
  firmwareStop = true;
  {
    std::lock_guard hold(firmwareThreadLock);
    firmwareThread.reset();
  }
  channel.reset();
}

ZIVDevice::ZIVDevice(const AP_SEARCH_DATA& reply, std::string defaultPassword)
    : ZIVDevice(std::move(defaultPassword)) {
  // No other thread sees a record being made: no lock.
  assignSearchData(reply);
}

void ZIVDevice::fillFromSearchReply(const AP_SEARCH_DATA& reply) {
  platform::LockWithEntryCounter::Guard hold(infoLock);
  assignSearchData(reply);
}

void ZIVDevice::refreshFrom(const ZIVDevice& newer) {
  if (&newer == this) return;
  AP_SEARCH_DATA data;
  data.modelName = newer.modelName;
  data.deviceIp = newer.deviceIp;
  data.macAddr = newer.macAddr;
  data.netMask = newer.netMask;
  data.gateway = newer.gateway;
  data.dns1 = newer.dns1;
  data.dns2 = newer.dns2;
  data.utilityIp = newer.utilityIp;
  data.firmwareVersion = newer.firmwareVersion;
  platform::LockWithEntryCounter::Guard hold(infoLock);
  assignSearchData(data);
}

std::map<std::string, std::string> ZIVDevice::infoMapCopy() const {
  platform::LockWithEntryCounter::Guard hold(infoLock);
  return infoMap;
}

void ZIVDevice::assignSearchData(const AP_SEARCH_DATA& data) {
  modelName = data.modelName;
  deviceIp = data.deviceIp;
  macAddr = data.macAddr;
  netMask = data.netMask;
  gateway = data.gateway;
  dns1 = data.dns1;
  dns2 = data.dns2;
  utilityIp = data.utilityIp;
  firmwareVersion = data.firmwareVersion;
  ipParts = ipAddressClass::parse(deviceIp);

  // A new record's map is empty: its entries go in at the end, in key order,
  // without a search each (a search of thousands of devices makes thousands).
  if (infoMap.empty()) {
    infoMap.emplace_hint(infoMap.end(), "Device MAC address", macAddr);
    infoMap.emplace_hint(infoMap.end(), "Firmware version", firmwareVersion);
    infoMap.emplace_hint(infoMap.end(), "IP address", deviceIp);
    infoMap.emplace_hint(infoMap.end(), "Model name", modelName);
    infoMap.emplace_hint(infoMap.end(), "Subnet mask", netMask);
    return;
  }
  infoMap["Model name"] = modelName;
  infoMap["IP address"] = deviceIp;
  infoMap["Subnet mask"] = netMask;
  infoMap["Firmware version"] = firmwareVersion;
  infoMap["Device MAC address"] = macAddr;
}
