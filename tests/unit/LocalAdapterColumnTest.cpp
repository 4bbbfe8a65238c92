// The "Local adapter" column: which of this host's adapters each device
// answered through, kept per record by the search engine, offered among the
// information labels and shown as one cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/CustomizeListController.h"
#include "app/DeviceListRows.h"
#include "device/LocalAdapterText.h"
#include "discovery/SearchManager.h"
#include "support/DeviceReplies.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using device_replies::header;
using device_replies::reply;

namespace {

// Replies as they come from two adapters; the addresses are on none of this
// host's adapters, so each shows as the bare address the device answered to.
TEST(LocalAdapterColumnTest, EachAdapterADeviceAnsweredThroughIsShownOnce) {
  SearchManager manager;
  const struct {
    const char* mac;
    const char* utilityIp;
    std::uint8_t adapter;
  } replies[] = {{"00-90-E8-00-00-01", "198.18.0.1", 1},
                 {"00-90-E8-00-00-02", "198.18.0.1", 1},
                 {"00-90-E8-00-00-01", "198.19.0.1", 2},
                 {"00-90-E8-00-00-01", "198.18.0.1", 1}};  // a retry: nothing new
  for (const auto& r : replies) manager.replyIntake(reply(r.mac, "198.18.1.1", r.utilityIp), header(1, r.adapter), 0);

  EXPECT_EQ(manager.find("00-90-E8-00-00-01", DeviceTableId::main)->answeredThrough,
            (std::vector<std::string>{"198.18.0.1", "198.19.0.1"}));
  EXPECT_EQ(manager.find("00-90-E8-00-00-02", DeviceTableId::main)->answeredThrough, std::vector<std::string>{"198.18.0.1"});

  DeviceListRows rows(manager);
  rows.rebuildWithUserColumns({"IP address", kLocalAdapterLabel});
  ASSERT_EQ(rows.rowCount(), 2u);
  EXPECT_EQ(rows.rows()[0].cells, (std::vector<std::string>{"198.18.1.1", "198.18.0.1, 198.19.0.1"}));
  EXPECT_EQ(rows.rows()[1].cells, (std::vector<std::string>{"198.18.1.1", "198.18.0.1"}));
  // Wide enough for the longest text seen.
  EXPECT_EQ(rows.columns()[2].width, 8 * static_cast<int>(std::string("198.18.0.1, 198.19.0.1").size()) + 5);
}

TEST(LocalAdapterColumnTest, OfferedInTheColumnChoiceOnceADeviceAnswered) {
  testing_support::TempFolder folder("adapter-label");
  testing_support::RecordingMessageSink messages;
  SearchManager manager;
  CustomizeListController controller(folder.path() / "CLIST", messages);
  auto offered = [&] {
    controller.show(manager.knownLabels.copy());
    const auto& available = controller.available();
    return std::any_of(available.begin(), available.end(),
                       [](const SelectableLabel& item) { return item.label == kLocalAdapterLabel; });
  };
  EXPECT_FALSE(offered());
  manager.replyIntake(reply("00-90-E8-00-00-01", "198.18.1.1"), header(1, 1), 0);
  EXPECT_TRUE(offered());
}

TEST(LocalAdapterColumnTest, TextJoinsTheAdaptersInOrder) {
  const struct {
    std::vector<std::string> through;
    const char* text;
  } cases[] = {{{}, ""}, {{"eth0 198.18.0.1"}, "eth0 198.18.0.1"},
               {{"eth0 198.18.0.1", "eth1 198.19.0.1"}, "eth0 198.18.0.1, eth1 198.19.0.1"}};
  for (const auto& c : cases) EXPECT_EQ(localAdapterText(c.through), c.text);
}

}  // namespace
