#include "operations/DuplicateRecords.h"

#include <map>
#include <string>

namespace {

struct Address {
  std::string deviceIp;
  std::string macAddr;
};

Address addressOf(const ZIVDevice& record) {
  platform::LockWithEntryCounter::Guard hold(record.infoLock);
  return {record.deviceIp, record.macAddr};
}

}  // namespace

std::vector<ZIVDevice*> duplicateRecords(const DeviceTable& table) {
  // Per address: how many records have it, and how many of those carry each
  // MAC text. A record is a duplicate when its address has records beyond
  // those with its own MAC text.
  struct AddressUse {
    std::size_t records = 0;
    std::map<std::string, std::size_t> perMac;
  };
  std::vector<Address> addresses;
  addresses.reserve(table.size());
  std::map<std::string, AddressUse> uses;
  for (const auto& [key, record] : table) {
    addresses.push_back(addressOf(*record));
    AddressUse& use = uses[addresses.back().deviceIp];
    ++use.records;
    ++use.perMac[addresses.back().macAddr];
  }

  std::vector<ZIVDevice*> duplicates;
  std::size_t index = 0;
  for (const auto& [key, record] : table) {
    const Address& address = addresses[index++];
    const AddressUse& use = uses.at(address.deviceIp);
    if (use.records > use.perMac.at(address.macAddr)) duplicates.push_back(record.get());
  }
  return duplicates;
}
