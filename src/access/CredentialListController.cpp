/*
 * Keeps the credential grid rows and the found-device list in memory, fills them from the
 * credential file and the device registry, and writes them back with save(). create() runs before
 * show(): the default row it may add is kept by show() when the file yields no usable rows. Row 0
 * is treated as the default entry: deleteRow() and deleteEntry() never remove it, and setEntry()
 * puts a new default row at the front. Reading the registry takes the registry lock first, then
 * each record's infoLock, and releases both before returning.
 */
#include "access/CredentialListController.h"

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "registry/DeviceRegistry.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;

// Shortest password save() accepts; the longest is kScrambleMaxLength.
constexpr std::size_t kShortestPassword = 4;

}  // namespace

CredentialListController::CredentialListController(DeviceRegistry& manager, DeviceCredentials& credentials,
                                                   std::filesystem::path file, const ScramblingKey& key,
                                                   std::string utilityPassword, MessageSink& messages)
    : manager_(manager),
      credentials_(credentials),
      file_(std::move(file)),
      key_(key),
      utilityPassword_(std::move(utilityPassword)),
      messages_(messages) {}

CredentialRow CredentialListController::defaultRow() const {
  return {kDefaultEntryIp, kDefaultEntryMac, "admin", manager_.defaultDevicePassword()};
}

// exists() with an error_code returns false when it fails, so a file that can't be checked also
// gets the default row.
void CredentialListController::create() {
  rows_.clear();
  std::error_code error;
  if (!std::filesystem::exists(file_, error)) rows_.push_back(defaultRow());
}

// Empty when the MAC has no record in the main table; callers then fall back to the stored address
// or leave it empty.
std::string CredentialListController::currentIpOf(const std::string& mac) const {
  manager_.lock();
  std::string address;
  if (const ZIVDevice* record = manager_.find(mac, DeviceTableId::main)) {
    Guard guard(record->infoLock);
    address = record->deviceIp;
  }
  manager_.unlock();
  return address;
}

void CredentialListController::show() {
  std::vector<CredentialRow> read;
  for (const StoredCredentialSection& section : readCredentialSections(file_)) {
    // The first section without a password or user name ends the list: later sections are not
    // read. A password that doesn't decode only skips its own section.
    if (section.pwd.value_or("").empty() || section.userName.value_or("").empty()) break;
    const std::string mac = section.mac.value_or("");
    const std::optional<std::string> password = unscrambleDevicePassword(key_, utilityPassword_, *section.pwd);
    if (!password) continue;
    // The registry's current address wins over the one in the file, so a device that moved shows
    // its new address.
    std::string lastIp = currentIpOf(mac);
    if (lastIp.empty()) lastIp = section.ip.value_or("");
    read.push_back({lastIp, mac, *section.userName, *password});
  }
  // The grid always keeps one row: the default entry when the file has none.
  if (!read.empty()) {
    rows_ = std::move(read);
  } else if (rows_.empty()) {
    rows_.push_back(defaultRow());
  }

  // deviceItems_ and deviceMacs_ are filled in the same order, so an index into the shown items
  // picks its MAC in addDevice().
  deviceItems_.clear();
  deviceMacs_.clear();
  manager_.lock();
  for (const auto& [mac, record] : manager_.table(DeviceTableId::main)) {
    Guard guard(record->infoLock);
    deviceItems_.push_back(record->deviceIp + " - " + mac);
    deviceMacs_.push_back(mac);
  }
  manager_.unlock();
}

bool CredentialListController::addDevice(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= deviceMacs_.size()) return false;
  const std::string& mac = deviceMacs_[static_cast<std::size_t>(index)];
  for (const CredentialRow& row : rows_) {
    if (row.mac == mac) {
      messages_.warning(stringResource(StringId::deviceExistsInList));
      return false;
    }
  }
  // A device not yet in the registry's main table gets an empty address here, and save() then
  // leaves its row out of the file.
  rows_.push_back({currentIpOf(mac), mac, "admin", manager_.defaultDevicePassword()});
  return true;
}

bool CredentialListController::deleteRow(int row) {
  // Index 0 is refused, which keeps the default entry.
  if (row <= 0 || static_cast<std::size_t>(row) >= rows_.size()) return false;
  rows_.erase(rows_.begin() + row);
  return true;
}

void CredentialListController::setPassword(int row, const std::string& password) {
  // An index out of range is ignored without a message.
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  rows_[static_cast<std::size_t>(row)].password = password;
}

bool CredentialListController::setEntry(const std::string& mac, const std::string& ip, const std::string& password) {
  // The default entry skips both format checks, and its address is never changed.
  const bool isDefault = mac == kDefaultEntryMac;
  if (!isDefault && !isMacText(mac)) {
    messages_.warning("Not a MAC address: " + mac);
    return false;
  }
  if (!ip.empty() && !isDefault && !isIpv4Text(ip)) {
    messages_.warning("Not an IPv4 address: " + ip);
    return false;
  }
  for (CredentialRow& row : rows_) {
    if (row.mac != mac) continue;
    row.password = password;
    if (!ip.empty() && !isDefault) row.lastIp = ip;
    return true;
  }
  if (isDefault) {
    CredentialRow row = defaultRow();
    row.password = password;
    // Inserted at the front so the default entry is row 0 again.
    rows_.insert(rows_.begin(), row);
    return true;
  }
  if (ip.empty()) {
    messages_.warning("A new entry needs the device's address: " + mac);
    return false;
  }
  rows_.push_back({ip, mac, "admin", password});
  return true;
}

bool CredentialListController::deleteEntry(const std::string& mac) {
  // Starts at 1: the default entry is never matched. Only the first row with this MAC is removed.
  for (std::size_t row = 1; row < rows_.size(); ++row) {
    if (rows_[row].mac == mac) return deleteRow(static_cast<int>(row));
  }
  return false;
}

bool CredentialListController::save() {
  // All rows are checked before anything is written, so one bad password leaves the file
  // untouched.
  for (const CredentialRow& row : rows_) {
    if (row.password.size() < kShortestPassword) {
      messages_.warning(stringResource(StringId::passwordTooShort));
      return false;
    }
    if (row.password.size() > kScrambleMaxLength) {
      messages_.warning(stringResource(StringId::passwordTooLong));
      return false;
    }
  }
  std::vector<DeviceCredentialEntry> entries;
  for (const CredentialRow& row : rows_) {
    // Rows without an address are dropped from the file; every written row has the user name
    // "admin".
    if (row.lastIp.empty()) continue;
    entries.push_back({row.lastIp, "admin", row.mac, row.password});
  }
  // The new list replaces the old file in one step: a failure keeps the old one.
  if (writeCredentialEntries(file_, key_, utilityPassword_, entries) != CredentialWriteStatus::written) {
    messages_.warning("Save Fail.");
    return false;
  }
  messages_.information("Save OK.");
  // Cached passwords are cleared and the shared list reloaded so later logins use the new file.
  manager_.lastGoodPasswords.clear();
  loadDeviceCredentials(file_, key_, utilityPassword_, credentials_);
  return true;
}

bool CredentialListController::cancel() { return messages_.question("Are you sure you want to cancel?"); }
