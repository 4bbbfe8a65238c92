#pragma once

// The console's settings: the property_key of each row of `property`.

namespace ManagementSetting {
constexpr const char* autoRefresh = "ENABLE_AUTO_REFRESH";
constexpr const char* searchLan = "SEARCH_LAN";
constexpr const char* refreshTime = "INT_REFRESH_TIME";
constexpr const char* queryInfoTime = "INT_QUERY_INFO_TIME";
constexpr const char* addressPolicies = "ENABLE_POLICY1";
constexpr const char* namePolicies = "ENABLE_POLICY2";
constexpr const char* systemAlert = "ENABLE_SYSTEM_ALERT";
}  // namespace ManagementSetting
