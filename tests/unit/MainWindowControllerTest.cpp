// The main window's flows without a screen: a window that records what the
// controller asks of it, over a real search engine whose table is filled
// with replies (nothing is sent: the program's UDP threads never start).

#include "app/MainWindowController.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "access/DeviceCredentialFile.h"
#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordChangeController.h"
#include "access/UtilityPasswordFile.h"
#include "app/AppSettings.h"
#include "app/ProgramRuntime.h"
#include "common/StringTable.h"
#include "device/ZIVDevice.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "platform/DesktopOpener.h"
#include "platform/SettingsStore.h"
#include "support/DeviceReplies.h"
#include "support/QueuedDispatcher.h"
#include "support/RecordingMainWindow.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

using testing_support::readFile;
using testing_support::todaysLogFileName;

namespace {

using Events = std::vector<std::string>;

// In these tests rows are listed in intake order, so the first device added is row 0.
const std::string kMacA = "00-1C-5A-00-00-01";
const std::string kMacB = "00-1C-5A-00-00-02";

using testing_support::RecordingMainWindow;

// How the controller was started. searchOnly and management decide which passwords the login pass
// gives and which commands are enabled. utilityPassword is the password the credential file is
// read under.
struct Start {
  bool searchOnly = false;
  bool management = true;
  std::string utilityPassword;
};

class MainWindowControllerTest : public ::testing::Test {
 protected:
  // Each fixture writes its log and key file into its own temporary folder. Two retries one
  // millisecond apart keep the search flows short. The key is loaded or created once and then
  // shared by every controller and credential file in the test.
  MainWindowControllerTest() {
    manager_.activityLog().setFolder(folder_.path());
    settings_.retryCount = 2;
    settings_.retryIntervalMs = 1;
    ScramblingKeyFile keyFile(folder_.path());
    EXPECT_TRUE(keyFile.loadOrCreate());
    key_ = keyFile.key();
  }

  // Every call makes a new controller over the same manager, window, settings and files, so one
  // test can compare several kinds of start.
  std::unique_ptr<MainWindowController> makeController(const Start& start = {}) {
    return std::make_unique<MainWindowController>(
        DesktopServices{manager_, runtime_, settings_, store_, opener_, messages_, dispatcher_, folder_.path(),
                        start.searchOnly, start.management, key_, start.utilityPassword, {}, {}},
        window_);
  }

  // A device that has its information page: selecting it refreshes nothing.
  ZIVDevice& addDevice(const std::string& mac, const std::string& ip, std::uint8_t loginState) {
    // The record enters through the same intake path that replies use, then is looked up in the
    // main table.
    manager_.replyIntake(device_replies::reply(mac, ip), device_replies::header(1, 1), 0);
    ZIVDevice& record = *manager_.find(mac, DeviceTableId::main);
    // loginState 1 is read as logged in and 0 as not logged in, both by the enabling rules and by
    // the refusals below.
    record.loginState = loginState;
    record.dynaInfo.title = "Status";
    return record;
  }

  // Writes the credential file under the given utility password. The default entry, keyed by
  // kDefaultEntryMac, gets its own address; every other entry gets the one shared address.
  void writeCredentials(const std::string& utilityPassword, const std::map<std::string, std::string>& passwords) {
    std::vector<DeviceCredentialEntry> entries;
    for (const auto& [mac, password] : passwords) {
      entries.push_back({mac == kDefaultEntryMac ? kDefaultEntryIp : "198.18.1.1", "admin", mac, password});
    }
    // An ASSERT inside a void helper returns only from the helper. The calling test keeps running,
    // with the failure recorded.
    ASSERT_EQ(writeCredentialEntries(folder_.path() / kDeviceCredentialFileName, key_, utilityPassword, entries),
              CredentialWriteStatus::written);
  }

  std::string log() const { return readFile(folder_.path() / todaysLogFileName()); }

  testing_support::TempFolder folder_{"main-window"};
  SearchManager manager_;
  testing_support::RecordingMessageSink messages_;
  platform::SettingsStore store_{folder_.path() / "ZIVSearch.ini"};
  AppSettings settings_;
  ProgramRuntime runtime_{manager_};
  platform::DesktopOpener opener_{"true"};
  testing_support::QueuedDispatcher dispatcher_;
  // Filled from the key file in the constructor before any controller is made.
  ScramblingKey key_{};
  RecordingMainWindow window_{manager_};
};

// The list is emptied before the search clears the table under it; the
// login pass runs over what the search found, and only when it found
// something; the list is rebuilt once the login window has closed.
TEST_F(MainWindowControllerTest, SearchThenLoginOverWhatWasFoundThenTheList) {
  // Each case starts from a stale record and an already built list. So the events show the list
  // cleared before the search window opens over an empty table.
  const struct {
    int devicesAnswering;
    Events events;
  } cases[] = {
      {2,
       {"panel empty", "list cleared", "search window over 0 records", "login window over 2 records", "list of 2",
        "status 2 ZIV devices"}},
      {0, {"panel empty", "list cleared", "search window over 0 records", "list cleared"}},
  };
  // With nothing found, the login window never opens and the list is cleared again instead of
  // rebuilt.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devicesAnswering);
    window_.events.clear();
    addDevice("00-1C-5A-00-00-99", "198.18.1.99", 1);  // from an earlier search
    window_.rows.rebuildWithDefaultColumns();
    bool sendingWhileShown = false;
    // Stands in for the modal search window. It notes whether periodic sending had started, then
    // feeds one reply per answering device and ticks until the dialog closes itself.
    window_.duringSearch = [&](SearchController& search) {
      sendingWhileShown = runtime_.sending().periodicSend != 0;
      search.show();
      for (int n = 1; n <= c.devicesAnswering; ++n) {
        const std::string number = std::to_string(n);
        manager_.replyIntake(device_replies::reply("00-1C-5A-00-00-0" + number, "198.18.1." + number),
                             device_replies::header(static_cast<std::uint8_t>(n), 1), 0);
      }
      while (!search.closed()) search.tick();
    };
    auto controller = makeController();
    controller->search();

    EXPECT_EQ(window_.events, c.events);
    EXPECT_TRUE(sendingWhileShown);
    EXPECT_EQ(runtime_.sending().periodicSend, 0);  // stopped once the window closed
    EXPECT_EQ(window_.rows.rowCount(), static_cast<std::size_t>(c.devicesAnswering));
    EXPECT_NE(log().find("Amount of Search Device: " + std::to_string(c.devicesAnswering) + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(messages_.all.empty());
    // Empties the table so the next case begins with only its own stale record.
    manager_.clear(DeviceTableId::main);
  }
}

// A star entry covers devices that have no entry of their own. Under a management start A gets its
// own password and B the star one; search only blanks both; neither leaves both untouched.
TEST_F(MainWindowControllerTest, TheLoginPassGivesEachDeviceThePasswordOfTheStart) {
  writeCredentials("utility-1", {{"*", "star-pass"}, {kMacA, "own-pass"}});
  const std::string unchanged = "as-found";
  const struct {
    const char* start;
    Start how;
    std::string passwordOfA, passwordOfB;
  } cases[] = {
      {"management", {false, true, "utility-1"}, "own-pass", "star-pass"},
      {"search only", {true, true, "utility-1"}, "", ""},
      {"neither", {false, false, "utility-1"}, unchanged, unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    ZIVDevice& a = addDevice(kMacA, "198.18.1.1", 0);
    ZIVDevice& b = addDevice(kMacB, "198.18.1.2", 0);
    a.password = b.password = unchanged;
    auto controller = makeController(c.how);
    // The resolver runs only when one is returned, and under the manager's lock, since it writes
    // into the records of the main table.
    if (LoginController::PasswordResolver resolve = controller->passwordResolver()) {
      std::lock_guard hold(manager_);
      resolve(manager_.table(DeviceTableId::main));
    }
    EXPECT_EQ(a.password, c.passwordOfA);
    EXPECT_EQ(b.password, c.passwordOfB);
    manager_.clear(DeviceTableId::main);
  }
}

// key.dat and custom.dat are rewritten together under the new password, and
// the list in memory is read again from the new custom.dat.
TEST_F(MainWindowControllerTest, AChangeOfTheUtilityPasswordRewritesBothFilesAndReloadsTheDeviceList) {
  UtilityPasswordFile passwordFile(folder_.path(), key_);
  ASSERT_TRUE(passwordFile.write("old-pass"));
  writeCredentials("old-pass", {{kMacA, "pass-a"}});
  auto controller = makeController({false, true, "old-pass"});
  ASSERT_EQ(controller->credentials().devicePasswords, (std::map<std::string, std::string>{{kMacA, "pass-a"}}));
  // Since the list was read, the file has gained an entry.
  writeCredentials("old-pass", {{kMacA, "pass-a"}, {kMacB, "pass-b"}});

  // The change controller is given the controller's own utility password and its hook. The hook is
  // what rewrites the credential file and reloads the list.
  UtilityPasswordChangeController change(passwordFile, controller->services().utilityPassword, messages_,
                                         controller->utilityPasswordChangedHook());
  ASSERT_TRUE(change.confirm("old-pass", "new-pass", "new-pass"));

  EXPECT_TRUE(passwordFile.matches("new-pass"));
  EXPECT_EQ(controller->services().utilityPassword, "new-pass");
  const std::map<std::string, std::string> expected = {{kMacA, "pass-a"}, {kMacB, "pass-b"}};
  DeviceCredentials inFile;
  loadDeviceCredentials(folder_.path() / kDeviceCredentialFileName, key_, "new-pass", inFile);
  EXPECT_EQ(inFile.devicePasswords, expected);
  // The entry for B was written after the controller first read the file, yet it is now in memory,
  // so the hook read the file again rather than saving the old list.
  EXPECT_EQ(controller->credentials().devicePasswords, expected);
  EXPECT_EQ(messages_.informations, std::vector<std::string>{stringResource(StringId::passwordUpdated)});

  // A start with no credential list has nothing to reload.
  for (const Start& start : {Start{true, true, "new-pass"}, Start{false, false, "new-pass"}}) {
    auto other = makeController(start);
    // Search-only and non-management starts get no hook and start with an empty credential list.
    EXPECT_FALSE(other->utilityPasswordChangedHook());
    EXPECT_TRUE(other->credentials().devicePasswords.empty());
  }
}

// The rules read the records' login states as they are now, the selection
// in list order, and the kind of start; what a rule leaves alone keeps the
// state the last pass gave it.
TEST_F(MainWindowControllerTest, IdlePassesFollowTheLiveStateOfTheSelectedRecords) {
  ZIVDevice& a = addDevice(kMacA, "198.18.1.1", 1);
  addDevice(kMacB, "198.18.1.2", 0);
  auto controller = makeController();
  controller->updateList();

  // With nothing selected, refresh all is on and refresh is off.
  controller->applyEnablingRules();
  EXPECT_TRUE(window_.shownEnabling.refreshAll);
  EXPECT_FALSE(window_.shownEnabling.refresh);

  // Selecting the logged-in A enables upgrade and disables unlock.
  window_.selection = {0};
  controller->applyEnablingRules();
  EXPECT_TRUE(window_.shownEnabling.upgrade);
  EXPECT_FALSE(window_.shownEnabling.unlock);

  a.loginState = 0;  // the device logged out; the list was not rebuilt
  controller->applyEnablingRules();
  EXPECT_FALSE(window_.shownEnabling.upgrade);
  EXPECT_TRUE(window_.shownEnabling.unlock);
  // What the window shows matches the controller's own copy of the enabling.
  EXPECT_EQ(window_.shownEnabling, controller->enabling());

  // With two rows selected, the single-device commands web and refresh turn off.
  window_.selection = {0, 1};
  controller->applyEnablingRules();
  EXPECT_FALSE(window_.shownEnabling.web);
  EXPECT_FALSE(window_.shownEnabling.refresh);

  const struct {
    Start start;
    bool optionsEnabled, unlockEnabled;
  } starts[] = {{{false, true, ""}, true, true}, {{true, true, ""}, true, false}, {{false, false, ""}, false, true}};
  // Row 1 is B, which is not logged in, so only the kind of start decides these two.
  window_.selection = {1};
  for (const auto& s : starts) {
    SCOPED_TRACE(std::to_string(s.start.searchOnly) + std::to_string(s.start.management));
    auto started = makeController(s.start);
    started->applyEnablingRules();
    EXPECT_EQ(window_.shownEnabling.optUtility, s.optionsEnabled);
    EXPECT_EQ(window_.shownEnabling.unlock, s.unlockEnabled);
  }
}

// A is always at the shared address, and a refused command shows exactly one message. Refresh all
// is refused on a duplicate even with nothing selected; unlock and upgrade only when the selected
// rows share an address. Several rows with A logged in are refused as already unlocked. An empty
// unlock says nothing.
TEST_F(MainWindowControllerTest, CommandsThatWouldClashOrRepeatAreRefused) {
  const std::string shared = "192.168.127.253";
  const struct {
    const char* command;
    void (MainWindowController::*run)();
    std::string ipOfB;
    std::uint8_t loginOfA;
    std::vector<int> selection;
    std::string message;
  } cases[] = {
      {"refresh all", &MainWindowController::refreshAll, shared, 1, {},
       stringResource(StringId::refreshAllDuplicateIp)},
      {"unlock", &MainWindowController::unlock, shared, 0, {0, 1}, stringResource(StringId::unlockDuplicateIp)},
      {"upgrade", &MainWindowController::upgrade, shared, 1, {0, 1}, stringResource(StringId::upgradeDuplicateIp)},
      {"unlock several", &MainWindowController::unlock, "198.18.1.2", 1, {0, 1},
       stringResource(StringId::alreadyUnlocked)},
      {"unlock nothing", &MainWindowController::unlock, "198.18.1.2", 0, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    addDevice(kMacA, shared, c.loginOfA);
    addDevice(kMacB, c.ipOfB, 0);
    auto controller = makeController();
    controller->updateList();
    window_.selection = c.selection;
    messages_.all.clear();
    window_.events.clear();
    (controller.get()->*c.run)();
    EXPECT_EQ(messages_.last(), c.message);
    EXPECT_EQ(messages_.all.size(), c.message.empty() ? 0u : 1u);
    EXPECT_TRUE(window_.events.empty());  // neither the panel nor the list moved
    // Clears the table so the next case adds both records again.
    manager_.clear(DeviceTableId::main);
  }
}

TEST_F(MainWindowControllerTest, UpgradeRunsItsWindowsOverTheSelectedDevicesPastTheRefusal) {
  addDevice(kMacA, "198.18.1.1", 1);
  addDevice(kMacB, "198.18.1.2", 1);
  settings_.connectionTimeoutSeconds = 7;
  settings_.upgradeTimeoutSeconds = 90;
  auto controller = makeController();
  controller->updateList();
  window_.selection = {1};

  // Cancel in the file dialog: nothing more.
  window_.events.clear();
  // The firmware file is still empty, which ends the flow at the file dialog.
  controller->upgrade();
  EXPECT_EQ(window_.events, std::vector<std::string>{"upload window"});

  const struct {
    const char* ending;
    bool reboot;
    std::vector<std::string> events;
  } endings[] = {
      {"cancel", false, {"upload window", "upgrade window"}},
      {"reboot", true, {"upload window", "upgrade window", "reboot wait"}},
  };
  // Any non-empty path takes the flow past the file dialog; the path need not exist for the
  // upgrade window to open.
  window_.firmwareFile = "/nonexistent/image.rom";
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.ending);
    std::vector<ZIVDevice*> listed;
    // Copies the upgrade list under its lock while the window is open. It is expected to hold only
    // the selected B, with the connection and upgrade time-outs taken from settings, 7 and 90.
    window_.duringUpgrade = [&](UpgradeController& upgrade) {
      std::lock_guard hold(runtime_.firmwareUpgrade().upgradeListLock);
      listed = runtime_.firmwareUpgrade().upgradeList;
      if (ending.reboot) {
        upgrade.rebootChecked();
      } else {
        upgrade.cancelAll();
      }
    };
    window_.events.clear();
    controller->upgrade();
    EXPECT_EQ(window_.events, ending.events);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front()->macAddr, kMacB);
    EXPECT_EQ(listed.front()->progressTimeout.load(), 7);
    EXPECT_EQ(listed.front()->upgradeTimeout.load(), 90);
    std::lock_guard hold(runtime_.firmwareUpgrade().upgradeListLock);
    EXPECT_TRUE(runtime_.firmwareUpgrade().upgradeList.empty());  // the records may go with the next search
  }
  EXPECT_TRUE(messages_.all.empty());
}

TEST_F(MainWindowControllerTest, UnlockOpensItsWindowPastTheRefusalsAndSelectsWhatLoggedIn) {
  addDevice(kMacA, "198.18.1.1", 1);  // a single logged-in device may be unlocked again
  addDevice(kMacB, "198.18.1.2", 0);
  auto controller = makeController();
  controller->updateList();
  window_.selection = {0};
  // A failed unlock only opens the window. A successful one also makes the window select what
  // logged in.
  for (const bool succeeds : {false, true}) {
    window_.unlockSucceeds = succeeds;
    window_.events.clear();
    controller->unlock();
    EXPECT_EQ(window_.events, succeeds ? (std::vector<std::string>{"unlock window", "select 0 records"})
                                       : std::vector<std::string>{"unlock window"});
  }
  EXPECT_TRUE(messages_.all.empty());
}

// searchEx repeats whichever directed search ran last, by address or by range, and begins with the
// address search when neither has run. Each run first marks the kind it chose.
TEST_F(MainWindowControllerTest, SearchExRunsTheDirectedSearchChosenLastAndLocateTheFirstSelected) {
  auto controller = makeController();
  const struct {
    void (MainWindowController::*run)();
    std::vector<std::string> events;
  } steps[] = {
      {&MainWindowController::searchEx, {"marks ip", "search ip window"}},
      {&MainWindowController::searchRange, {"marks range", "search range window"}},
      {&MainWindowController::searchEx, {"marks range", "search range window"}},
      {&MainWindowController::searchIp, {"marks ip", "search ip window"}},
      {&MainWindowController::searchEx, {"marks ip", "search ip window"}},
  };
  for (const auto& step : steps) {
    window_.events.clear();
    (controller.get()->*step.run)();
    EXPECT_EQ(window_.events, step.events);
  }

  addDevice(kMacA, "198.18.1.1", 1);
  addDevice(kMacB, "198.18.1.2", 1);
  controller->updateList();
  // With no selection, locate opens nothing. With rows 1 and 0 selected, it opens only for the
  // first one selected, B.
  for (const auto& [selection, events] :
       {std::pair{std::vector<int>{}, std::vector<std::string>{}},
        std::pair{std::vector<int>{1, 0}, std::vector<std::string>{"locate window for " + kMacB}}}) {
    window_.selection = selection;
    window_.events.clear();
    controller->locate();
    EXPECT_EQ(window_.events, events);
  }
}

// One selected row opens the dialog of its device, several the grid of all
// of them in list order; nothing selected opens nothing. Neither dialog
// sends anything here: the test closes them unanswered.
TEST_F(MainWindowControllerTest, AssignIpOpensTheDialogThatFitsTheSelection) {
  const struct {
    std::vector<int> selection;
    Events events;
    std::vector<std::string> macs;
  } cases[] = {
      {{1}, {"assign ip window"}, {kMacB}},
      {{1, 0}, {"multi assign ip window over 2 rows"}, {kMacB, kMacA}},
      {{}, {}, {}},
  };
  addDevice(kMacA, "198.18.1.1", 1);
  addDevice(kMacB, "198.18.1.2", 1);
  auto controller = makeController();
  controller->updateList();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events.empty() ? "none" : c.events.front());
    window_.events.clear();
    window_.selection = c.selection;
    std::vector<std::string> shown;
    // The single dialog reports the address it shows after formShow; the grid reports the MAC of
    // each of its rows.
    window_.duringAssignIp = [&](AssignIpController& assign) {
      assign.formShow();
      shown.push_back(assign.fields.address);
    };
    window_.duringMultiAssignIp = [&](MultiAssignIpController& assign) {
      for (const AssignGridRow& row : assign.rows()) shown.push_back(row.cell(AssignGridColumn::macAddr));
    };
    controller->assignIp();
    EXPECT_EQ(window_.events, c.events);
    if (c.macs.size() == 1) {
      EXPECT_EQ(shown, std::vector<std::string>{"0.0.0.0"});  // never queried
    } else {
      // Selection {1, 0} is expected to give B, then A, in the grid.
      EXPECT_EQ(shown, c.macs);
    }
    EXPECT_TRUE(messages_.all.empty());
  }
}

TEST_F(MainWindowControllerTest, TheListWarnsOfDevicesThatShareAnAddress) {
  // B is added first, so it is row 0; both share one address. The list still shows both, warns
  // once and writes an entry to the day's log.
  addDevice(kMacB, "192.168.127.253", 1);
  addDevice(kMacA, "192.168.127.253", 0);
  auto controller = makeController();
  controller->updateList();
  EXPECT_EQ(window_.events, (Events{"list of 2", "status 2 ZIV devices"}));
  EXPECT_EQ(messages_.warnings, std::vector<std::string>{stringResource(StringId::duplicateIpDetected)});
  EXPECT_NE(log().find("<********>"), std::string::npos);
}

TEST_F(MainWindowControllerTest, AnEmptyTableLogsZeroAndLeavesTheListEmpty) {
  auto controller = makeController();
  controller->updateList();
  // With no records the window only gets a clear and no status line, yet the count of zero is
  // still logged.
  EXPECT_EQ(window_.events, Events{"list cleared"});
  EXPECT_TRUE(messages_.all.empty());
  EXPECT_NE(log().find("INFO:Amount of Search Device: 0\r\n"), std::string::npos);
}

// After a search only the first selection change moves the panel; a click
// always does. With nothing selected the panel shows the top row.
TEST_F(MainWindowControllerTest, ThePanelFollowsTheFirstSelectionChangeAfterASearchAndEveryClick) {
  // Each search adds the two records afresh, so the pointers are looked up again after every pass.
  window_.duringSearch = [&](SearchController&) {
    addDevice(kMacA, "198.18.1.1", 1);
    addDevice(kMacB, "198.18.1.2", 1);
  };
  auto controller = makeController();
  // A second search shows that the first-change rule starts over with each search.
  for (int search = 1; search <= 2; ++search) {
    SCOPED_TRACE(search);
    controller->search();
    ZIVDevice* a = manager_.find(kMacA, DeviceTableId::main);
    ZIVDevice* b = manager_.find(kMacB, DeviceTableId::main);
    ASSERT_EQ(window_.rows.rowCount(), 2u);

    // The first selection change after the search moves the panel to B; the next change is
    // ignored.
    window_.selection = {1};
    controller->listSelectionChanged();
    EXPECT_EQ(window_.panel, b);
    window_.selection = {0};
    controller->listSelectionChanged();
    EXPECT_EQ(window_.panel, b);
    // A click moves the panel whatever came before, here to A.
    controller->listClicked();
    EXPECT_EQ(window_.panel, a);

    window_.selection = {};
    window_.panel = nullptr;
    controller->updatePanel();
    EXPECT_EQ(window_.panel, a);
  }
}

}  // namespace
