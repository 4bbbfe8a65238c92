#pragma once

// What a reload of the management database changed: the search ranges, the
// groups, both kinds of policies and the settings, each as one line of
// text for the service's log.

#include <map>
#include <string>
#include <vector>

class DatabaseManager;

// The database's in-memory tables as the log shows them: per kind, an
// entry's key and its text.
struct ManagementSettingsView {
  std::map<std::string, std::string> ranges;
  std::map<std::string, std::string> groups;
  std::map<std::string, std::string> addressPolicies;
  std::map<std::string, std::string> namePolicies;
  std::map<std::string, std::string> settings;
};

ManagementSettingsView viewManagementSettings(const DatabaseManager& database);

// One line per entry added, removed or changed, such as
// `search range 3 added: 198.18.1.2-198.18.1.20, enabled` or
// `setting INT_REFRESH_TIME changed: 30 -> 10`; none when nothing changed.
std::vector<std::string> managementSettingsChanges(const ManagementSettingsView& before,
                                                   const ManagementSettingsView& after);
