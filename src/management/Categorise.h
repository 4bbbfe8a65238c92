#pragma once

// Sorts one managed device into its group by the categorising policies, as
// the polling thread does for every device in every cycle.

class DatabaseManager;
class ZIVDevice;

// A device whose group does not exist goes to Uncategorized; then, when
// switched on, the enabled address policies and after them the enabled
// name policies (case-sensitive substring of "Device name") move it, each
// in ascending id order, so the last match wins and a name policy beats an
// address policy. True when groupId changed. The caller holds the managed
// device table's lock.
bool categorise(ZIVDevice& device, DatabaseManager& database);
