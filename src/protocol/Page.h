#pragma once

// The decoded dynamic information of a device: a title, tabs, the groups of
// each tab and the labelled entries of each group. The reply decoder builds
// it; the information panel and the device list read it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct EntrySet {
  std::uint16_t kind = 0;  // 1: a sub-page of its tab; other: shown in the tab's current page
  std::string name;
};

using EntrySets = std::vector<EntrySet>;

struct Entry {
  std::uint16_t kind = 0;  // 2 text, 3 signal picture number, 7 choice list; other: label only
  std::string label;
  std::string value;
};

struct Entrys {
  std::string name;  // the group name
  std::vector<Entry> entries;
};

struct Page {
  std::string title;
  std::vector<std::string> tabs;
  // Keyed by name alone: a later tab or group of the same name replaces the
  // earlier one's contents.
  std::map<std::string, EntrySets> groupsOfTab;
  std::map<std::string, Entrys> entriesOfGroup;

  bool empty() const { return title.empty() && tabs.empty(); }
};
