/*
 * Turns the database's in-memory ranges, groups, policies and settings into one text per entry and
 * compares two such views. Keys are ids as text, or the settings' own keys, so entries sort in
 * string order: id 10 comes before id 2. reload takes one view before loading and one after, and
 * the lines come out kind by kind.
 */
#include "management/ManagementSettingsChanges.h"

#include "management/DatabaseManager.h"

namespace {

std::string enabledText(bool enabled) { return enabled ? "enabled" : "disabled"; }

// Additions and changes come in after's key order, then removals in before's order; before {3: a}
// and after {3: b, 4: c} give `3 changed: a -> b` and then `4 added: c`.
void addChanges(const char* kind, const std::map<std::string, std::string>& before,
                const std::map<std::string, std::string>& after, std::vector<std::string>& lines) {
  for (const auto& [key, text] : after) {
    const auto old = before.find(key);
    if (old == before.end()) {
      lines.push_back(std::string(kind) + " " + key + " added: " + text);
    } else if (old->second != text) {
      lines.push_back(std::string(kind) + " " + key + " changed: " + old->second + " -> " + text);
    }
  }
  for (const auto& [key, text] : before) {
    if (!after.contains(key)) lines.push_back(std::string(kind) + " " + key + " removed: " + text);
  }
}

}  // namespace

ManagementSettingsView viewManagementSettings(const DatabaseManager& database) {
  ManagementSettingsView view;
  for (const auto& [id, range] : database.ranges()) {
    view.ranges[std::to_string(id)] =
        range.start_ip + "-" + range.end_ip + ", " + enabledText(range.range_enable == 1);
  }
  for (const auto& [id, group] : database.groups()) {
    // The two fixed tree entries are the program's, not the database's.
    if (id < 1) continue;
    view.groups[std::to_string(id)] = "\"" + group.group_name + "\" under " + std::to_string(group.group_parent);
  }
  for (const auto& [id, policy] : database.ipPolicies()) {
    view.addressPolicies[std::to_string(id)] = policy.startText + "-" + policy.endText + " to group " +
                                               std::to_string(policy.group_id) + ", " +
                                               enabledText(policy.policy_enable);
  }
  for (const auto& [id, policy] : database.namePolicies()) {
    view.namePolicies[std::to_string(id)] = "\"" + policy.policy_string + "\" to group " +
                                            std::to_string(policy.group_id) + ", " +
                                            enabledText(policy.policy_enable);
  }
  // Settings compare by their stored texts.
  view.settings = database.properties();
  return view;
}

std::vector<std::string> managementSettingsChanges(const ManagementSettingsView& before,
                                                   const ManagementSettingsView& after) {
  std::vector<std::string> lines;
  addChanges("search range", before.ranges, after.ranges, lines);
  addChanges("group", before.groups, after.groups, lines);
  addChanges("address policy", before.addressPolicies, after.addressPolicies, lines);
  addChanges("name policy", before.namePolicies, after.namePolicies, lines);
  addChanges("setting", before.settings, after.settings, lines);
  return lines;
}
