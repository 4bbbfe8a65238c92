// Decoding the query, set and dynamic information replies into the record.

#include <gtest/gtest.h>

#include "protocol/DynaInfoDecoder.h"
#include "protocol/QuerySetCommand.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends a 16-bit value high byte first, the order the decoders here are fed.
void u16(Bytes& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  bytes.push_back(static_cast<std::uint8_t>(value));
}

// A text is its length as a 16-bit value followed by its bytes, with no terminator; lengths above
// 65535 would wrap in the cast.
void text(Bytes& bytes, const std::string& value) {
  u16(bytes, static_cast<std::uint16_t>(value.size()));
  bytes.insert(bytes.end(), value.begin(), value.end());
}

// An absent field is a zero length with no bytes, so on the wire it cannot be told from an empty
// text.
void absent(Bytes& bytes) { u16(bytes, 0); }

// The fields are written in declaration order, so that order is the wire order of an item.
struct QueryItem {
  std::string section, key, value, error;  // empty: absent
};

// Writes each item as four texts, always in the order section, key, value, error; an empty string
// becomes a bare zero length. For example, {"misc", "", "ignored", ""} becomes 00 04 "misc" 00 00
// 00 07 "ignored" 00 00.
Bytes itemsOf(const std::vector<QueryItem>& items) {
  Bytes bytes;
  for (const QueryItem& item : items) {
    for (const std::string* field : {&item.section, &item.key, &item.value, &item.error}) {
      field->empty() ? absent(bytes) : text(bytes, *field);
    }
  }
  return bytes;
}

// The header only announces the item count and the payload length taken from the bytes; a later
// change to the bytes needs payloadLength set again.
AP_MSG_HEADER headerFor(const Bytes& payload, std::uint16_t itemCount) {
  AP_MSG_HEADER header;
  header.itemCount = itemCount;
  header.payloadLength = static_cast<std::uint16_t>(payload.size());
  return header;
}

// Values are keyed by section and key joined with a bar, so an empty section gives "|dhcp". The
// item with no key is dropped, and the last item, which carries only an error, adds nothing to
// either map in a query.
TEST(QuerySetReplyTest, QueryValuesLandUnderTheirKeyNames) {
  const Bytes payload = itemsOf({{"netDev1", "ipv4Addr", "192.168.127.254", ""},
                                 {"netDev1", "dhcp", "DISABLE", ""},
                                 {"", "dhcp", "ENABLE", ""},       // empty section
                                 {"misc", "", "ignored", ""},      // no key: skipped
                                 {"board", "x", "", "unknown key"}});  // error not kept for a query
  std::map<std::string, std::string> values, errors;
  decodeQuerySetReply(headerFor(payload, 5), payload, QuerySetReplyKind::query, values, errors);
  EXPECT_EQ(values, (std::map<std::string, std::string>{{"netDev1|ipv4Addr", "192.168.127.254"},
                                                         {"netDev1|dhcp", "DISABLE"},
                                                         {"|dhcp", "ENABLE"}}));
  EXPECT_TRUE(errors.empty());
}

// In a set reply only items with an error text land, in errors; the item with the value "ENABLE"
// and no error adds nothing to values.
TEST(QuerySetReplyTest, SetKeepsErrorTextsOnlyAndStopsAtTheAnnouncedPayload) {
  Bytes payload = itemsOf({{"netDev1", "ipv4Addr", "", "invalid address"}, {"netDev1", "dhcp", "ENABLE", ""}});
  std::map<std::string, std::string> values, errors;
  decodeQuerySetReply(headerFor(payload, 2), payload, QuerySetReplyKind::set, values, errors);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(errors, (std::map<std::string, std::string>{{"netDev1|ipv4Addr", "invalid address"}}));

  // More items announced than the payload holds, and a text running past its end.
  Bytes truncated = itemsOf({{"netDev1", "ipv4Mask", "", "bad mask"}});
  // The header is taken before the cut, so it announces 3 items. Removing 2 bytes leaves "bad
  // mask" 2 bytes short of its announced length, and payloadLength is updated so that the item
  // count and the text overrun are the only faults.
  AP_MSG_HEADER header = headerFor(truncated, 3);
  truncated.resize(truncated.size() - 2);
  header.payloadLength = static_cast<std::uint16_t>(truncated.size());
  errors.clear();
  decodeQuerySetReply(header, truncated, QuerySetReplyKind::set, values, errors);
  EXPECT_TRUE(errors.empty());

  // itemCount 0 reads nothing.
  decodeQuerySetReply(headerFor(payload, 0), payload, QuerySetReplyKind::set, values, errors);
  EXPECT_TRUE(errors.empty());
}

// The split happens at the first bar only, so "a|b|c" keeps "b|c" as its key. keyNameOf with an
// empty section still writes the bar.
TEST(QuerySetReplyTest, KeyNamesSplitAtTheFirstBar) {
  const AP_QUERY_PAIR pair = splitKeyName("netDev1|ipv4Addr");
  EXPECT_EQ(pair.section, "netDev1");
  EXPECT_EQ(pair.key, "ipv4Addr");
  EXPECT_EQ(splitKeyName("a|b|c").key, "b|c");
  EXPECT_EQ(keyNameOf("", "dhcp"), "|dhcp");
  EXPECT_EQ(basicSettingsKeyNames().size(), 8u);
}

// A page written as the device sends it.
class PageBytes {
 public:
  // The title text comes first, with no tag. Each builder call returns *this so that a whole page
  // can be written as one chain.
  explicit PageBytes(const std::string& title) { text(bytes, title); }
  // A tab is a tab tag followed by its name.
  PageBytes& tab(const std::string& name) {
    tag(DynaTag::tab, 0);
    text(bytes, name);
    return *this;
  }
  // A group is a group tag, its kind, its name, then an items tag whose second field is the number
  // of items that follow.
  PageBytes& group(std::uint16_t kind, const std::string& name, std::uint16_t items) {
    tag(DynaTag::group, 0);
    u16(bytes, kind);
    text(bytes, name);
    tag(DynaTag::items, items);
    return *this;
  }
  // Items carry no tag: kind, label and value are written straight after the items tag or the
  // previous item.
  PageBytes& item(std::uint16_t kind, const std::string& label, const std::string& value) {
    u16(bytes, kind);
    text(bytes, label);
    text(bytes, value);
    return *this;
  }
  // Writes one bare 16-bit value, used to build malformed pages by hand.
  PageBytes& raw(std::uint16_t value) {
    u16(bytes, value);
    return *this;
  }
  Bytes bytes;

 private:
  // Every tag is three 16-bit values: the id, a second field and a zero.
  void tag(std::uint16_t id, std::uint16_t second) {
    u16(bytes, id);
    u16(bytes, second);
    u16(bytes, 0);
  }
};

// The title is set to "stale" first, so a decode that never assigns the title shows. The full size
// is passed as the remaining count, and entries reach `items` only when a vector is given.
Page decode(const Bytes& bytes, std::vector<Entry>* items = nullptr) {
  Page page;
  page.title = "stale";
  decodeDynaInfo(bytes, bytes.size(), page, [&](const Entry& entry) {
    if (items != nullptr) items->push_back(entry);
  });
  return page;
}

// The sink sees all 4 items in reply order across both tabs and groups. The group kind is stored,
// and the two-line SSID value is kept as it came.
TEST(DynaInfoDecoderTest, DecodesTabsGroupsAndItemsInReplyOrder) {
  // The builder calls return a reference, so the finished temporary is moved into the const
  // object.
  const PageBytes bytes = std::move(PageBytes("AP status")
                                        .tab("Overview")
                                        .group(0, "System", 2)
                                        .item(2, "Device name", "North-7")
                                        .item(3, "Signal strength", "4")
                                        .group(1, "Wireless", 1)
                                        .item(7, "SSID", "plant\noffice")
                                        .tab("Network")
                                        .group(0, "LAN", 1)
                                        .item(2, "IP address", "198.18.1.7"));
  std::vector<Entry> items;
  const Page page = decode(bytes.bytes, &items);
  EXPECT_EQ(page.title, "AP status");
  EXPECT_EQ(page.tabs, (std::vector<std::string>{"Overview", "Network"}));
  ASSERT_EQ(page.groupsOfTab.at("Overview").size(), 2u);
  EXPECT_EQ(page.groupsOfTab.at("Overview")[1].kind, 1);
  EXPECT_EQ(page.groupsOfTab.at("Overview")[1].name, "Wireless");
  EXPECT_EQ(page.entriesOfGroup.at("System").entries[1].value, "4");
  EXPECT_EQ(page.entriesOfGroup.at("Wireless").entries[0].value, "plant\noffice");
  EXPECT_EQ(page.entriesOfGroup.at("LAN").entries[0].label, "IP address");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[3].label, "IP address");
}

// Each case stops decoding at a fault, and the expected counts are what was decoded before it. In
// the second case the tag 99 ends the page, so tab "B" is never read and only "A" is listed.
TEST(DynaInfoDecoderTest, MalformedRepliesKeepWhatCameBefore) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<std::string> tabs;
    std::size_t groupsOfFirstTab;
    std::size_t entriesOfFirstGroup;
  };
  const std::vector<Case> cases = {
      {"title only", PageBytes("Only").bytes, {}, 0, 0},
      {"a tab followed by no group tag", PageBytes("T").tab("A").raw(99).raw(0).raw(0).tab("B").bytes, {"A"}, 0, 0},
      {"a group followed by no item tag", [] {
         PageBytes page("T");
         page.tab("A");
         // A group tag written by hand (id, 0, 0), then kind 0; after the name, tag 5 stands where
         // the items tag belongs, so the group is kept with no entries.
         page.raw(DynaTag::group).raw(0).raw(0).raw(0);
         text(page.bytes, "G");
         page.raw(5).raw(0).raw(0);
         return page.bytes;
       }(), {"A"}, 1, 0},
      {"an item cut short", [] {
         PageBytes page("T");
         page.tab("A").group(0, "G", 2).item(2, "one", "1");
         // The second item has a kind and a label, but its value is cut short, so only the first
         // of the 2 announced items is stored.
         page.raw(2);
         text(page.bytes, "two");
         page.raw(9);  // announces 9 value bytes, none follow
         return page.bytes;
       }(), {"A"}, 1, 1},
      {"an unknown tag where a tab should be", PageBytes("T").tab("A").group(0, "G", 0).raw(42).raw(0).raw(0).bytes,
       {"A"}, 1, 0},
  };
  for (const Case& c : cases) {
    const Page page = decode(c.bytes);
    EXPECT_EQ(page.tabs, c.tabs) << c.what;
    // Without tabs there are no groups to check; a map key that is missing counts as zero below.
    if (c.tabs.empty()) continue;
    const auto groups = page.groupsOfTab.find(c.tabs[0]);
    EXPECT_EQ(groups == page.groupsOfTab.end() ? 0 : groups->second.size(), c.groupsOfFirstTab) << c.what;
    if (c.groupsOfFirstTab == 0) continue;
    const auto entries = page.entriesOfGroup.find(groups->second[0].name);
    EXPECT_EQ(entries == page.entriesOfGroup.end() ? 0 : entries->second.entries.size(), c.entriesOfFirstGroup)
        << c.what;
  }
  // Empty input replaces the "stale" title with an empty one.
  EXPECT_EQ(decode({}).title, "");  // nothing at all: an empty page
}

// Both "Channel" items reach the sink, and the later one wins in infoMap. The tab lists "Radio"
// twice, but entriesOfGroup is keyed by name, so it holds only the second group's single entry.
TEST(DynaInfoDecoderTest, SameLabelInTwoGroupsReachesTheSinkTwiceAndSameGroupNameReplaces) {
  const PageBytes bytes = std::move(PageBytes("T")
                                        .tab("A")
                                        .group(0, "Radio", 1)
                                        .item(2, "Channel", "1")
                                        .group(0, "Radio", 1)
                                        .item(2, "Channel", "11"));
  std::map<std::string, std::string> infoMap;
  Page page;
  decodeDynaInfo(bytes.bytes, bytes.bytes.size(), page,
                 [&](const Entry& entry) { infoMap[entry.label] = entry.value; });
  EXPECT_EQ(infoMap.at("Channel"), "11");
  EXPECT_EQ(page.groupsOfTab.at("A").size(), 2u);
  ASSERT_EQ(page.entriesOfGroup.at("Radio").entries.size(), 1u);
  EXPECT_EQ(page.entriesOfGroup.at("Radio").entries[0].value, "11");
}

// The remaining count is one short of the bytes, so the last byte of "value" is out of reach. The
// item is dropped while the tab and group before it stay, showing that the count, not the vector
// size, bounds reading.
TEST(DynaInfoDecoderTest, NeverReadsPastTheRemainingCount) {
  const PageBytes bytes = std::move(PageBytes("T").tab("A").group(0, "G", 1).item(2, "L", "value"));
  Page page;
  decodeDynaInfo(bytes.bytes, bytes.bytes.size() - 1, page, {});
  EXPECT_EQ(page.tabs.size(), 1u);
  EXPECT_TRUE(page.entriesOfGroup.at("G").entries.empty());
}

}  // namespace
