// `ziv-cli manage groups|ranges|policies|devices|settings`: the lists of
// the management database and the console dialogs' edits, with their
// checks and messages.

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "app/ProgramStartup.h"
#include "cli/CliReporting.h"
#include "cli/ManageCommand.h"
#include "cli/OutputText.h"
#include "registry/DeviceRegistry.h"
#include "management/DatabaseManager.h"
#include "management/GroupActions.h"
#include "management/LeadingInteger.h"
#include "management/LoginColumnProtection.h"
#include "management/ManagedDeviceEdits.h"
#include "management/ManagementSettingKeys.h"
#include "management/ManagementTexts.h"
#include "management/RangeCheck.h"

namespace {

// The user asked for the edit on the command line: the dialogs' questions
// are answered Yes; warnings go to standard error.
class ConfirmingSink : public StderrMessageSink {
 public:
  using StderrMessageSink::StderrMessageSink;
  // Every question from the shared edit code is answered Yes, so a confirmation that would stop a
  // dialog always lets the edit go ahead.
  bool question(std::string_view) override { return true; }
};

using Rows = std::vector<std::vector<std::string>>;

void printRows(ListFormat format, const std::vector<std::string>& columns, const Rows& rows, std::ostream& out) {
  switch (format) {
    case ListFormat::table: {
      const std::string table = alignedTable(columns, rows);
      // A newline is added only when the table lacks one, so the output ends with exactly one.
      out << table << (table.ends_with('\n') ? "" : "\n");
      return;
    }
    case ListFormat::csv: {
      auto line = [&out](const std::vector<std::string>& cells) {
        // Each field goes through csvField and is separated by a comma; each line ends with a bare
        // "\n".
        for (std::size_t i = 0; i < cells.size(); ++i) out << (i ? "," : "") << csvField(cells[i]);
        out << "\n";
      };
      line(columns);
      for (const auto& row : rows) line(row);
      return;
    }
    case ListFormat::json: {
      // nlohmann::json keeps object keys sorted, so an item's keys come out in alphabetical order,
      // not column order.
      nlohmann::json list = nlohmann::json::array();
      for (const auto& row : rows) {
        nlohmann::json item = nlohmann::json::object();
        // Each row is indexed by column position, so every row needs at least as many cells as
        // there are columns.
        for (std::size_t i = 0; i < columns.size(); ++i) item[columns[i]] = row[i];
        list.push_back(item);
      }
      // Device texts may hold bytes that are not UTF-8: replaced, not refused.
      out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
      return;
    }
  }
}

bool wholeNumber(const std::string& text, int& value) {
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    // std::stoi skips leading whitespace, accepts a sign and throws on no digits or overflow; the
    // throw becomes false.
    value = std::stoi(text, &used);
  } catch (...) {
    return false;
  }
  // Trailing text is rejected by comparing the characters used: "12x" uses 2 of 3 and fails, while
  // "+5" succeeds.
  return used == text.size();
}

int failedOperation(DatabaseManager& database, std::ostream& err) {
  const DatabaseError error = database.lastError();
  // Prints the database's last error with its code and returns status 1.
  err << "ziv-cli: " << error.message << " code:" << error.code << std::endl;
  return 1;
}

int usage(const std::string& text, std::ostream& err) {
  // A wrong action gives status 2, as a wrong command line does.
  err << "ziv-cli: " << text << "\n\n" << manageUsageText();
  return 2;
}

int groups(const ManageOptions& options, DatabaseManager& database, MessageSink& sink, std::ostream& out,
           std::ostream& err) {
  const std::vector<std::string>& action = options.action;
  if (action.empty()) {
    if (!database.loadGroups()) return failedOperation(database, err);
    Rows rows;
    for (const auto& [id, group] : database.groups()) {
      rows.push_back({std::to_string(id), group.group_name, std::to_string(group.group_parent),
                      std::to_string(group.group_level)});
    }
    printRows(options.format, {"id", "name", "parent", "level"}, rows, out);
    return 0;
  }
  // add takes exactly one name; without --parent the parent passed is -1.
  if (action[0] == "add" && action.size() == 2) {
    // The group tree is rebuilt from the database first, so addChildGroup works from the current
    // groups.
    const GroupTree tree = rebuildGroupTree(database, sink);
    return addChildGroup(database, tree, options.parentGroup.value_or(-1), action[1], sink) ? 0 : 1;
  }
  int id = 0;
  if (action[0] == "delete" && action.size() == 2 && wholeNumber(action[1], id)) {
    rebuildGroupTree(database, sink);
    return deleteSelectedGroup(database, id, sink) ? 0 : 1;
  }
  return usage("manage groups: add NAME [--parent ID] or delete ID", err);
}

int ranges(const ManageOptions& options, DatabaseManager& database, MessageSink& sink, std::ostream& out,
           std::ostream& err) {
  const std::vector<std::string>& action = options.action;
  // Ranges are loaded for every action, because delete checks the id against the loaded list.
  if (!database.loadRanges()) return failedOperation(database, err);
  if (action.empty()) {
    Rows rows;
    for (const auto& [id, range] : database.ranges()) {
      rows.push_back({std::to_string(id), range.start_ip, range.end_ip, range.range_enable == 1 ? "1" : "0"});
    }
    printRows(options.format, {"id", "start", "end", "enabled"}, rows, out);
    return 0;
  }
  if (action[0] == "add" && action.size() == 3) {
    // checkRange reports its own problems through the sink; an unusable range gives status 1
    // without touching the database.
    if (!checkRange(action[1], action[2], sink).usable) return 1;
    searchRangeModel model;
    model.start_ip = action[1];
    model.end_ip = action[2];
    // --disabled stores 0; otherwise the range is stored enabled.
    model.range_enable = options.disabled ? 0 : 1;
    return database.addRange(model) ? 0 : failedOperation(database, err);
  }
  int id = 0;
  if (action[0] == "delete" && action.size() == 2 && wholeNumber(action[1], id)) {
    // An unknown id gets the dialog's "nothing selected" warning and status 1, and nothing is
    // deleted.
    if (!database.ranges().contains(id)) {
      sink.warning("Please select an item.");
      return 1;
    }
    return database.deleteRange(id) ? 0 : failedOperation(database, err);
  }
  return usage("manage ranges: add START END [--disabled] or delete ID", err);
}

int policies(const ManageOptions& options, DatabaseManager& database, MessageSink& sink, std::ostream& out,
             std::ostream& err) {
  const std::vector<std::string>& action = options.action;
  // All three lists are loaded, for listing and for edits alike; any failure ends with the
  // database's error.
  if (!database.loadGroups() || !database.loadIpPolicies() || !database.loadNamePolicies()) {
    return failedOperation(database, err);
  }
  if (action.empty()) {
    Rows rows;
    for (const auto& [id, policy] : database.ipPolicies()) {
      rows.push_back({"ip", std::to_string(id), policy.startText + " - " + policy.endText,
                      std::to_string(policy.group_id), policy.group_name, policy.policy_enable ? "1" : "0"});
    }
    for (const auto& [id, policy] : database.namePolicies()) {
      rows.push_back({"name", std::to_string(id), policy.policy_string, std::to_string(policy.group_id),
                      policy.group_name, policy.policy_enable ? "1" : "0"});
    }
    printRows(options.format, {"kind", "id", "match", "group", "group_name", "enabled"}, rows, out);
    return 0;
  }
  int group = 0;
  // The lambda writes the parsed id into the captured group, so after a true return group holds
  // the id to store.
  auto userGroup = [&](const std::string& text) {
    if (!wholeNumber(text, group) || !database.groupExists(group)) {
      sink.warning(ManagementText::selectGroup);
      return false;
    }
    return true;
  };
  if (action[0] == "add-ip" && action.size() == 4) {
    // Evaluation stops at the first failure, so a bad range warns once and the group is not
    // checked.
    if (!checkRange(action[1], action[2], sink).usable || !userGroup(action[3])) return 1;
    policyIpModel model;
    model.setStart(action[1]);
    model.setEnd(action[2]);
    model.group_id = group;
    model.policy_enable = !options.disabled;
    return database.addIpPolicy(model) ? 0 : failedOperation(database, err);
  }
  if (action[0] == "add-name" && action.size() == 3) {
    // An empty match text gets the dialog's input warning before the group is looked at.
    if (action[1].empty()) {
      sink.warning(ManagementText::inputString);
      return 1;
    }
    if (!userGroup(action[2])) return 1;
    policyStrModel model;
    model.policy_string = action[1];
    model.group_id = group;
    model.policy_enable = !options.disabled;
    return database.addNamePolicy(model) ? 0 : failedOperation(database, err);
  }
  int id = 0;
  if ((action[0] == "delete-ip" || action[0] == "delete-name") && action.size() == 2 && wholeNumber(action[1], id)) {
    const bool ip = action[0] == "delete-ip";
    // The id must exist in the list of the kind named, so an IP policy id passed to delete-name is
    // refused.
    if (ip ? !database.ipPolicies().contains(id) : !database.namePolicies().contains(id)) {
      sink.warning("Please select an item.");
      return 1;
    }
    const bool deleted = ip ? database.deleteIpPolicy(id) : database.deleteNamePolicy(id);
    return deleted ? 0 : failedOperation(database, err);
  }
  return usage("manage policies: add-ip START END GROUP, add-name TEXT GROUP, delete-ip ID or delete-name ID", err);
}

int devices(const ManageOptions& options, ProgramStartup& startup, DatabaseManager& database, MessageSink& sink,
            std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& action = options.action;
  // A fresh registry holds the devices loaded from the database; edits change it and save it back
  // whole.
  DeviceRegistry manager;
  if (!action.empty()) {
    // Storing rewrites every row, login column included: that needs the key
    // it is protected with.
    const std::optional<ManageLogin> login = manageLogin(options, startup, manager.defaultDevicePassword(), err);
    // Listing skips this, so reading the device list needs no utility password.
    if (!login) return 1;
    database.setLoginProtection(LoginColumnProtection(startup.key(), login->utilityPassword));
  }
  if (!database.loadGroups() || !database.loadDevices(manager)) return failedOperation(database, err);
  if (action.empty()) {
    Rows rows;
    // The registry stays locked while its table is walked; loadDevices put the devices in the
    // directed table.
    std::lock_guard table(manager);
    for (const auto& [mac, record] : manager.table(DeviceTableId::directed)) {
      const auto info = record->infoMapCopy();
      const auto name = info.find("Device name");
      // A device without a "Device name" entry in its info gets an empty name cell.
      rows.push_back({mac, record->deviceIp, record->modelName, name == info.end() ? "" : name->second,
                      std::to_string(record->groupId), record->groupName});
    }
    printRows(options.format, {"mac", "ip", "model", "name", "group", "group_name"}, rows, out);
    return 0;
  }
  if (action[0] == "add" && action.size() == 3) {
    std::optional<deviceGroupModel> chosen;
    if (options.group) chosen = database.group(*options.group);
    // A --group id that names no group is refused; without --group, addDeviceGroupChoice receives
    // an empty choice.
    if (options.group && !chosen) {
      sink.warning(ManagementText::selectGroup);
      return 1;
    }
    if (!addManagedDevice(manager, action[1], action[2], addDeviceGroupChoice(chosen), sink)) return 1;
    return database.saveDevices(manager) ? 0 : failedOperation(database, err);
  }
  if (action[0] == "delete" && action.size() == 2) {
    // The MAC is made canonical so that other spellings match the table's key. Bad text and an
    // unknown device get the same warning.
    const std::optional<std::string> mac = canonicalMacText(action[1]);
    if (!mac || !manager.remove(*mac, DeviceTableId::directed)) {
      sink.warning(ManagementText::selectDevice);
      return 1;
    }
    return database.saveDevices(manager) ? 0 : failedOperation(database, err);
  }
  return usage("manage devices: add MAC IP [--group ID] or delete MAC", err);
}

int settings(const ManageOptions& options, DatabaseManager& database, MessageSink& sink, std::ostream& out,
             std::ostream& err) {
  // This list is both what is listed and the whitelist for set; any other key gives status 2.
  static const std::vector<std::string> keys = {
      ManagementSetting::autoRefresh,    ManagementSetting::searchLan,     ManagementSetting::refreshTime,
      ManagementSetting::queryInfoTime,  ManagementSetting::addressPolicies, ManagementSetting::namePolicies,
      ManagementSetting::systemAlert};
  // These two keys hold intervals; every other key in the list is an on/off value.
  static const std::map<std::string, std::string> intervalWarnings = {
      {ManagementSetting::refreshTime, "Refreash interval can't less than 1 Sec."},
      {ManagementSetting::queryInfoTime, "Query Info Interval can't less than 1 Sec."}};
  if (!database.loadProperties()) return failedOperation(database, err);
  const std::vector<std::string>& action = options.action;
  if (action.empty()) {
    Rows rows;
    for (const std::string& key : keys) rows.push_back({key, database.getProperty(key)});
    printRows(options.format, {"key", "value"}, rows, out);
    return 0;
  }
  if (action[0] != "set" || action.size() != 3) return usage("manage settings: set KEY VALUE", err);
  const std::string& key = action[1];
  const std::string& value = action[2];
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
    err << "ziv-cli: unknown setting '" << key << "'" << std::endl;
    return 2;
  }
  if (const auto interval = intervalWarnings.find(key); interval != intervalWarnings.end()) {
    // A value whose leading integer is 0 or less is refused with the dialog's warning and status
    // 1.
    if (leadingInteger(value) <= 0) {
      sink.warning(interval->second);
      return 1;
    }
    // The value is stored as the text given, not as the number read from it.
    database.setProperty(key, value);
  } else {
    // Only the exact texts "0" and "1" are accepted; anything else, such as "true", gives status
    // 2.
    if (value != "0" && value != "1") {
      err << "ziv-cli: " << key << " is 1 (on) or 0 (off)" << std::endl;
      return 2;
    }
    database.setBoolProperty(key, value == "1");
  }
  // The change is made in memory first and reaches the database only when the properties are
  // saved.
  return database.saveProperties() ? 0 : failedOperation(database, err);
}

}  // namespace

int runManageEdit(const ManageOptions& options, ProgramStartup& startup, DatabaseManager& database,
                  std::ostream& out, std::ostream& err) {
  // One confirming sink serves every subject, so all warnings go to standard error.
  ConfirmingSink sink(err);
  int status = 0;
  if (options.subject == "groups") {
    status = groups(options, database, sink, out, err);
  } else if (options.subject == "ranges") {
    status = ranges(options, database, sink, out, err);
  } else if (options.subject == "policies") {
    status = policies(options, database, sink, out, err);
  } else if (options.subject == "devices") {
    status = devices(options, startup, database, sink, out, err);
  } else {
    // Any subject other than the four named above goes to settings.
    status = settings(options, database, sink, out, err);
  }
  // The notes about a running service are printed only after a successful edit, never after a
  // listing or a failure.
  if (status != 0 || options.action.empty()) return status;
  // A running service works from its own copy of the tables.
  if (options.subject == "devices") {
    err << "ziv-cli: a running management service keeps its own device list and stores it when it stops: "
           "stop it before editing devices"
        << std::endl;
  } else {
    err << "ziv-cli: a running management service picks the change up at its next reload "
           "(systemctl reload ziv-management, or SIGHUP)"
        << std::endl;
  }
  return status;
}
