#pragma once

// The device credential dialog without its window: the grid rows (row 0 the
// default entry), the found devices to add, and the checks and messages of
// Add, Delete, OK and Cancel.

#include <filesystem>
#include <string>
#include <vector>

#include "access/DeviceCredentials.h"
#include "access/Scrambler.h"

class MessageSink;
class DeviceRegistry;

struct CredentialRow {
  std::string lastIp;
  std::string mac;
  std::string userName;
  std::string password;
};

class CredentialListController {
 public:
  // `credentials` is reloaded after a save; all references outlive this.
  CredentialListController(DeviceRegistry& manager, DeviceCredentials& credentials, std::filesystem::path file,
                           const ScramblingKey& key, std::string utilityPassword, MessageSink& messages);

  // FormCreate: the default row when there is no file yet.
  void create();
  // FormShow: the rows of the file, and the devices of the broadcast table.
  void show();

  const std::vector<CredentialRow>& rows() const { return rows_; }
  // "<IP address> - <MAC text>" per found device, in MAC order.
  const std::vector<std::string>& deviceItems() const { return deviceItems_; }

  // Add the device of item `index`; message 150 when its MAC has a row.
  // False when nothing was added.
  bool addDevice(int index);
  // Every row but row 0 can be deleted.
  bool deleteRow(int row);
  void setPassword(int row, const std::string& password);
  // The command line's edits, after show(): the row of `mac` ("*" the
  // default entry) takes `password`, and `ip` when given; a MAC without a
  // row gets a new one, which needs `ip`. False, with the reason in a
  // warning, for a malformed MAC or address.
  bool setEntry(const std::string& mac, const std::string& ip, const std::string& password);
  // The row of `mac`; the default entry stays. False when there is none.
  bool deleteEntry(const std::string& mac);

  // OK: checks every password (4 to 32 characters), writes the file, empties
  // the last good passwords and reloads the list. True when the dialog
  // closes; false leaves it open.
  bool save();
  // Cancel: true when the user confirms.
  bool cancel();

 private:
  CredentialRow defaultRow() const;
  std::string currentIpOf(const std::string& mac) const;

  DeviceRegistry& manager_;
  DeviceCredentials& credentials_;
  std::filesystem::path file_;
  const ScramblingKey& key_;
  std::string utilityPassword_;
  MessageSink& messages_;
  std::vector<CredentialRow> rows_;
  std::vector<std::string> deviceItems_;
  std::vector<std::string> deviceMacs_;
};
