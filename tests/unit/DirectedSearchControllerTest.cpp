// The search by address and by range without windows or sockets: what the
// UDP threads are told, which table the login pass works on, and what the
// main table and the list hold afterwards.

#include "app/DirectedSearchController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/SearchExChoice.h"
#include "discovery/SearchManager.h"
#include "discovery/TUdpServer.h"
#include "support/DeviceReplies.h"
#include "support/RecordingDirectedSearchView.h"
#include "support/RecordingHandler.h"
#include "support/RecordingMessageSink.h"
#include "support/RecordingSearchThread.h"

using device_replies::header;
using device_replies::reply;
using testing_support::RecordingDirectedSearchView;
using testing_support::RecordingMessageSink;
using testing_support::RecordingSearchThread;

namespace {

using Strings = std::vector<std::string>;

// Fake threads, the view and the message sink record every call, so each test checks what the
// controller told them. The controller is declared last because members are built in declaration
// order, and it takes references to all of the earlier ones.
class DirectedSearchControllerTest : public ::testing::Test {
 protected:
  // A device answers while the progress window shows, into the table of
  // the thread's search mode.
  void answerDuringSearch(std::vector<std::pair<std::string, std::string>> devices) {
    // Runs while the progress window shows. Replies use the receiving thread's current mode, so
    // they land in whatever table the controller's mode choice selects; device numbers count up
    // from 1.
    view_.duringSearch = [this, devices](SearchController& search) {
      EXPECT_TRUE(formHidden_) << "the form hides before the progress window shows";
      std::uint8_t device = 1;
      for (const auto& [mac, ip] : devices) manager_.replyIntake(reply(mac, ip), header(device++, 1), receiving_.searchMode);
      EXPECT_EQ(search.mode(), receiving_.searchMode);
    };
  }

  // A broadcast reply puts the device in the main table, and the rebuild lists it as a row, as a
  // normal search would.
  void listDevice(const std::string& mac, const std::string& ip) {
    manager_.replyIntake(reply(mac, ip), header(9, 1), SearchMode::broadcast);
    view_.rows.rebuildWithDefaultColumns();
  }

  // An empty address means the MAC is not in the main table.
  std::string mainAddressOf(const std::string& mac) {
    ZIVDevice* record = manager_.find(mac, DeviceTableId::main);
    return record == nullptr ? "" : record->deviceIp;
  }

  Strings listedMacs() const {
    Strings macs;
    for (const DeviceListRow& row : view_.rows.rows()) macs.push_back(row.macAddr);
    return macs;
  }

  // The hide callback only records that the form was hidden, so tests can check that it happened
  // and that it came before the progress window.
  DirectedSearchController::Outcome searchAddress(const std::string& address) {
    return controller_.searchAddress(address, [this] { formHidden_ = true; });
  }
  DirectedSearchController::Outcome searchRange(const std::string& start, const std::string& end) {
    return controller_.searchRange(start, end, [this] { formHidden_ = true; });
  }

  // After every search the threads have stopped sending, receive is off, and both are back in
  // broadcast mode.
  void expectThreadsBackToBroadcast() {
    EXPECT_FALSE(sending_.sending);
    EXPECT_FALSE(sending_.receiveEnabled);
    EXPECT_EQ(sending_.searchMode, SearchMode::broadcast);
    EXPECT_EQ(receiving_.searchMode, SearchMode::broadcast);
  }

  SearchManager manager_;
  RecordingSearchThread sending_;
  RecordingSearchThread receiving_;
  AppSettings settings_;
  RecordingMessageSink messages_;
  RecordingDirectedSearchView view_{manager_};
  DirectedSearchController controller_{manager_, sending_, receiving_, settings_, messages_, view_};
  bool formHidden_ = false;
};

// The device is found in oneAddress mode (1), logged in from the directed table, then merged into
// main. It is appended as row number 2 without focus, and the directed table is left empty.
TEST_F(DirectedSearchControllerTest, AddressSearchAppendsANewDeviceAsTheLastRowWithoutFocus) {
  listDevice("00-1C-5A-00-00-01", "198.18.1.1");
  answerDuringSearch({{"00-1C-5A-00-00-07", "198.18.1.7"}});

  EXPECT_EQ(searchAddress("198.18.1.7"), (DirectedSearchController::Outcome{true, AddressField::none}));

  // Only the receiving thread's mode changes; the sending thread gets the address, the mode,
  // receive on, two updates, then receive off and broadcast mode again.
  EXPECT_EQ(receiving_.calls, (Strings{"mode 1", "mode 0"}));
  EXPECT_EQ(sending_.calls, (Strings{"address 198.18.1.7", "mode 1", "receive on", "update(1)", "update(0)",
                                     "receive off", "mode 0"}));
  EXPECT_EQ(view_.searchModes, (std::vector<std::uint8_t>{SearchMode::oneAddress}));
  EXPECT_EQ(view_.loginTables, (std::vector<DeviceTableId>{DeviceTableId::directed}));
  EXPECT_EQ(manager_.table(DeviceTableId::directed).size(), 0u);
  EXPECT_EQ(mainAddressOf("00-1C-5A-00-00-07"), "198.18.1.7");
  EXPECT_EQ(listedMacs(), (Strings{"00-1C-5A-00-00-01", "00-1C-5A-00-00-07"}));
  EXPECT_EQ(view_.rows.rows().back().number, 2);
  EXPECT_TRUE(view_.focusedRows.empty());
  EXPECT_EQ(view_.clears, 0);
  EXPECT_TRUE(messages_.all.empty());
}

TEST_F(DirectedSearchControllerTest, AddressSearchOfAListedDeviceOnlyFocusesItsRow) {
  listDevice("00-1C-5A-00-00-01", "198.18.1.1");
  listDevice("00-1C-5A-00-00-02", "198.18.1.2");
  // The device answers with another address: the listed record keeps its data.
  answerDuringSearch({{"00-1C-5A-00-00-02", "198.18.9.9"}});
  // The login window drops the directed copy of a device the main table has.
  view_.duringLogin = [](LoginController& login) {
    login.show();
    login.close();
  };

  EXPECT_TRUE(searchAddress("198.18.9.9").close);

  EXPECT_EQ(view_.focusedRows, (std::vector<int>{1}));
  EXPECT_TRUE(view_.appended.empty());
  EXPECT_EQ(manager_.table(DeviceTableId::directed).size(), 0u);
  EXPECT_EQ(mainAddressOf("00-1C-5A-00-00-02"), "198.18.1.2");
  EXPECT_EQ(listedMacs(), (Strings{"00-1C-5A-00-00-01", "00-1C-5A-00-00-02"}));
}

// No reply: an information message, no login pass, and the list is neither cleared nor changed.
TEST_F(DirectedSearchControllerTest, AddressSearchThatFindsNothingSaysSoAndLeavesTheList) {
  listDevice("00-1C-5A-00-00-01", "198.18.1.1");

  EXPECT_TRUE(searchAddress("198.18.1.50").close);

  EXPECT_EQ(messages_.informations, Strings{"The specific ZIV device is not found."});
  EXPECT_TRUE(view_.loginTables.empty());
  EXPECT_EQ(listedMacs(), Strings{"00-1C-5A-00-00-01"});
  EXPECT_EQ(view_.clears, 0);
  expectThreadsBackToBroadcast();
}

TEST_F(DirectedSearchControllerTest, AnEmptyAddressIsRefusedBeforeAnythingIsSent) {
  listDevice("00-1C-5A-00-00-01", "198.18.1.1");

  EXPECT_EQ(searchAddress("0.0.0.0"), (DirectedSearchController::Outcome{false, AddressField::none}));

  EXPECT_EQ(messages_.warnings, Strings{"Please enter an IP address."});
  EXPECT_FALSE(formHidden_);
  EXPECT_TRUE(view_.searchModes.empty());
  EXPECT_TRUE(sending_.calls.empty());
  EXPECT_TRUE(receiving_.calls.empty());
  EXPECT_EQ(listedMacs(), Strings{"00-1C-5A-00-00-01"});
}

// A start of .0 focuses the start field and an end of .255 the end field. Addresses that differ
// before the last part, or a start above the end, focus neither. Each case has already emptied the
// list, while the main table keeps the record.
TEST_F(DirectedSearchControllerTest, ARefusedRangeHasEmptiedTheListAndNamesTheControlToFocus) {
  struct Case {
    const char* start;
    const char* end;
    const char* warning;
    AddressField focus;
  };
  const Case cases[] = {
      {"192.168.127.0", "192.168.127.254", "IP is invalid.", AddressField::start},
      {"192.168.127.1", "192.168.127.255", "IP is invalid.", AddressField::end},
      {"10.0.0.1", "10.1.0.1", "IP Range is not in class C.", AddressField::none},
      {"192.168.127.200", "192.168.127.100", "IP range is incorrect.", AddressField::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " to " + c.end);
    // The device is listed again in each case, because the case before emptied the rows.
    listDevice("00-1C-5A-00-00-01", "198.18.1.1");
    messages_.warnings.clear();

    EXPECT_EQ(searchRange(c.start, c.end), (DirectedSearchController::Outcome{false, c.focus}));

    EXPECT_EQ(messages_.warnings, Strings{c.warning});
    EXPECT_TRUE(listedMacs().empty()) << "the rows come back at the next list update";
    EXPECT_NE(manager_.find("00-1C-5A-00-00-01", DeviceTableId::main), nullptr);
    EXPECT_FALSE(formHidden_);
    EXPECT_TRUE(sending_.calls.empty());
    EXPECT_TRUE(view_.searchModes.empty());
  }
}

// The range .1 to .254 becomes a list of 254 addresses sent in addressList mode (2). The list is
// cleared once and updated once, the already listed device is not duplicated, and the new one
// follows it.
TEST_F(DirectedSearchControllerTest, RangeSearchAsksTheListThenMergesAndUpdatesTheList) {
  listDevice("00-1C-5A-00-00-01", "198.18.1.1");
  answerDuringSearch({{"00-1C-5A-00-00-01", "198.18.1.1"}, {"00-1C-5A-00-00-05", "198.18.1.5"}});
  // The leftover flag shows that the receiving thread's reply flag is cleared before the new pass.
  receiving_.replySeen = true;  // from an earlier search

  EXPECT_TRUE(searchRange("198.18.1.1", "198.18.1.254").close);

  EXPECT_EQ(receiving_.calls, (Strings{"mode 2", "reply seen cleared", "mode 0"}));
  EXPECT_EQ(sending_.calls,
            (Strings{"list of 254", "mode 2", "receive on", "update(1)", "update(0)", "receive off", "mode 0"}));
  EXPECT_EQ(sending_.targetList, rangeAddressList("198.18.1.1", "198.18.1.254"));
  EXPECT_EQ(view_.searchModes, (std::vector<std::uint8_t>{SearchMode::addressList}));
  EXPECT_EQ(view_.loginTables, (std::vector<DeviceTableId>{DeviceTableId::directed}));
  EXPECT_EQ(view_.clears, 1);
  EXPECT_EQ(view_.listUpdates, 1);
  EXPECT_EQ(manager_.table(DeviceTableId::directed).size(), 0u);
  EXPECT_EQ(listedMacs(), (Strings{"00-1C-5A-00-00-01", "00-1C-5A-00-00-05"}));
  EXPECT_TRUE(messages_.all.empty());
}

// No reply: an information message, no login pass, and a single list update brings the existing
// row back.
TEST_F(DirectedSearchControllerTest, RangeSearchThatFindsNothingSaysSoAndRebuildsTheList) {
  listDevice("00-1C-5A-00-00-01", "198.18.1.1");

  EXPECT_TRUE(searchRange("198.18.2.1", "198.18.2.9").close);

  EXPECT_EQ(messages_.informations, Strings{"No ZIV device is found during range search."});
  EXPECT_TRUE(view_.loginTables.empty());
  EXPECT_EQ(view_.listUpdates, 1);
  EXPECT_EQ(listedMacs(), Strings{"00-1C-5A-00-00-01"});
  expectThreadsBackToBroadcast();
}

// The "sending" thread's flag of the previous range search must not tell the
// progress window that a new list has gone out before its pass began.
TEST(RangeSearchPassTest, TheProgressWindowWaitsForTheNewListsOwnPass) {
  // Real, never-started threads are used here; listSent = 1 is left over from an earlier pass.
  // After show and one tick the count must still be 0, and the -1 start value fails the test if
  // the callback never runs.
  testing_support::RecordingHandler handler;
  TUdpServer sending(handler);  // never started: nothing is sent
  TUdpServer receiving(handler);
  sending.listSent = 1;  // the end of an earlier pass
  SearchManager manager;
  AppSettings settings;
  RecordingMessageSink messages;
  RecordingDirectedSearchView view(manager);
  int countedTicks = -1;
  view.duringSearch = [&countedTicks](SearchController& search) {
    search.show();
    search.tick();
    countedTicks = search.count();
  };
  DirectedSearchController controller(manager, sending, receiving, settings, messages, view);

  controller.searchRange("198.18.1.1", "198.18.1.254");

  EXPECT_EQ(countedTicks, 0);
}

// All three menus move together, and the default is search by address. Choosing range moves every
// check mark and the kind that runs; choosing IP moves them back.
TEST(SearchExChoiceTest, SearchIpAndSearchRangeMoveAllThreePairsOfCheckMarks) {
  const SearchExMenu menus[] = {SearchExMenu::toolButton, SearchExMenu::functionMenu, SearchExMenu::popupMenu};
  SearchExChoice choice;
  for (SearchExMenu menu : menus) {
    EXPECT_TRUE(choice.searchIpChecked(menu));
    EXPECT_FALSE(choice.searchRangeChecked(menu));
  }
  EXPECT_EQ(choice.searchExRuns(), DirectedSearchKind::byAddress);

  choice.searchRangeChosen();
  for (SearchExMenu menu : menus) {
    EXPECT_FALSE(choice.searchIpChecked(menu));
    EXPECT_TRUE(choice.searchRangeChecked(menu));
  }
  EXPECT_EQ(choice.searchExRuns(), DirectedSearchKind::byRange);

  choice.searchIpChosen();
  EXPECT_TRUE(choice.searchIpChecked(SearchExMenu::popupMenu));
  EXPECT_FALSE(choice.searchRangeChecked(SearchExMenu::functionMenu));
  EXPECT_EQ(choice.searchExRuns(), DirectedSearchKind::byAddress);
}

}  // namespace
