// Web, HTTPS, Telnet and a double click on the list steer the connection to
// the first selected device, whose host route and static ARP entry are
// renewed first; inside a private namespace, read back with `ip`.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSettings.h"
#include "app/MainWindowController.h"
#include "app/ProgramRuntime.h"
#include "common/StringTable.h"
#include "platform/DesktopOpener.h"
#include "platform/SettingsStore.h"
#include "support/HostTablesLab.h"
#include "support/QueuedDispatcher.h"
#include "support/RecordingMainWindow.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

using testing_support::hostLabLladdr;
using testing_support::NetnsLab;

namespace {

constexpr const char* kSharedIp = "198.18.9.50";
constexpr const char* kFarIp = "10.7.0.60";  // outside both networks

class MainWindowHostEntriesTest : public testing_support::HostTablesLab {
 protected:
  void SetUp() override {
    HostTablesLab::SetUp();
    if (IsSkipped()) return;
    std::ofstream(opener_program_) << "#!/bin/sh\necho \"$1\" >> '" << opened_.string() << "'\n";
    std::filesystem::permissions(opener_program_, std::filesystem::perms::owner_all);
    manager_->activityLog().setFolder(folder_.path());
    runtime_ = std::make_unique<ProgramRuntime>(*manager_);
    window_ = std::make_unique<testing_support::RecordingMainWindow>(*manager_);
    controller_ = std::make_unique<MainWindowController>(
        DesktopServices{*manager_, *runtime_, settings_, store_, opener_, messages_, dispatcher_, folder_.path(), false,
                        true, {}, "", {}, {}},
        *window_);
  }

  // The commands run on the window thread, which here is in the host namespace.
  void run(const std::function<void(MainWindowController&)>& command) {
    NetnsLab::Inside inside(host_);
    command(*controller_);
  }

  // The URLs the desktop was asked to open, sorted (each opener runs on its
  // own), once there are `count` of them.
  Lines openedUrls(std::size_t count) {
    Lines urls;
    testing_support::waitUntil([&] {
      urls.clear();
      std::ifstream in(opened_);
      for (std::string line; std::getline(in, line);) urls.push_back(line);
      return urls.size() >= count;
    });
    std::sort(urls.begin(), urls.end());
    return urls;
  }

  std::string boundTo(int device) {
    return std::string(kSharedIp) + " dev lan0 lladdr " + hostLabLladdr(device) + " PERMANENT proto 158";
  }

  testing_support::TempFolder folder_{"main-window-hosts"};
  const std::filesystem::path opener_program_ = folder_.path() / "open.sh";
  const std::filesystem::path opened_ = folder_.path() / "opened.txt";
  platform::SettingsStore store_{folder_.path() / "ZIVSearch.ini"};
  AppSettings settings_;
  platform::DesktopOpener opener_{opener_program_.string()};
  testing_support::RecordingMessageSink messages_;
  testing_support::QueuedDispatcher dispatcher_;
  std::unique_ptr<ProgramRuntime> runtime_;
  std::unique_ptr<testing_support::RecordingMainWindow> window_;
  std::unique_ptr<MainWindowController> controller_;
};

TEST_F(MainWindowHostEntriesTest, EntriesAreMadeForTheFirstSelectedDeviceOnly) {
  // Rows in MAC order: devices 1 and 2 share an address on lan0; device 3
  // answered through lan1 from an address outside both networks.
  addDevice(1, kSharedIp, "198.18.9.1");
  addDevice(2, kSharedIp, "198.18.9.1");
  addDevice(3, kFarIp, "198.18.10.1");
  controller_->updateList();
  const Lines farRoute = {"10.7.0.60 dev lan1 proto 158 scope link src 198.18.10.1 metric 276"};

  window_->selection = {1};
  run([](MainWindowController& window) { window.webButtonPressed(); });
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{boundTo(2)});
  EXPECT_EQ(routesTo(kSharedIp), Lines{});  // on lan0's own network: the neighbour entry is enough
  EXPECT_EQ(routesTo(kFarIp), Lines{});

  // Of several selected, the first in list order.
  window_->selection = {0, 2};
  run([](MainWindowController& window) { window.openTelnet(); });
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{boundTo(1)});
  EXPECT_EQ(routesTo(kFarIp), Lines{});

  // A double click opens only one selected row.
  run([](MainWindowController& window) { window.listDoubleClicked(); });
  EXPECT_EQ(routesTo(kFarIp), Lines{});
  window_->selection = {2};
  run([](MainWindowController& window) { window.openWeb(DeviceUrlKind::https); });
  EXPECT_EQ(window_->webKind, DeviceUrlKind::https);
  run([](MainWindowController& window) { window.webButtonPressed(); });  // HTTPS again
  run([](MainWindowController& window) { window.listDoubleClicked(); });  // always HTTP
  EXPECT_EQ(window_->webKind, DeviceUrlKind::web);
  EXPECT_EQ(routesTo(kFarIp), farRoute);
  EXPECT_EQ(neighboursOf(kFarIp), Lines{});  // an address of its own needs no ARP entry
  EXPECT_EQ(neighboursOf(kSharedIp), Lines{boundTo(1)});

  EXPECT_EQ(openedUrls(5), (Lines{"http://10.7.0.60", "http://198.18.9.50", "https://10.7.0.60",
                                  "https://10.7.0.60", "telnet://198.18.9.50"}));
  EXPECT_EQ(messages_.all, Lines{stringResource(StringId::duplicateIpDetected)});  // from the list only
}

}  // namespace
