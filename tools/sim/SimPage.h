#pragma once

// A device's dynamic information page (title, tabs, groups, labelled values)
// and its encoding as the payload of the DYNA_INFO reply.

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ApMessage.h"

struct SimPageItem {
  std::uint16_t kind = 2;  // 2 text, 3 signal picture number or "N/A", 7 choices by line feed
  std::string label;
  std::string value;
};

struct SimPageGroup {
  std::uint16_t kind = 0;  // 1 shows the group as a sub-page of its tab
  std::string name;
  std::vector<SimPageItem> items;
};

struct SimPageTab {
  std::string name;
  std::vector<SimPageGroup> groups;
};

struct SimPage {
  std::string title;
  std::vector<SimPageTab> tabs;
};

// Tags that open a tab, a group and a group's item list.
namespace SimPageTag {
constexpr std::uint16_t tab = 26;
constexpr std::uint16_t group = 27;
constexpr std::uint16_t items = 28;
}  // namespace SimPageTag

// The reply payload: the title, then per tab its tag (26, 0, 0) and name, per
// group its tag (27, 0, 0), kind and name, then the item tag (28, count, 0)
// and per item kind, label and value. Integers u16 big-endian, texts a u16
// length and the bytes. Texts over 65535 bytes are cut (DeviceSet refuses
// them), as are more than 65535 items of one group.
ApMessage encodeDynaInfoPayload(const SimPage& page);
