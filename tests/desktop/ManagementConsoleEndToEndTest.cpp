// The desktop program started with --management against ziv-sim on a real
// X server: the console opens in the main window's place right after the
// start, its range search finds the simulated devices, two address
// policies sort them into two groups, and a screenshot of the console is
// kept. Exit then ends the program with the devices stored.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "DesktopProgram.h"
#include "discovery/SearchManager.h"
#include "gui/app/EarlyOptions.h"
#include "gui/app/TAppForm.h"
#include "gui/management/TmanagemantFrom.h"
#include "management/CppSQLite3DB.h"
#include "management/CppSQLite3Query.h"
#include "management/ManagementDatabaseFile.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using namespace std::chrono_literals;
using testing_support::NetnsLab;

namespace {

constexpr int kNorth = 4;  // 198.18.1.11 - .20
constexpr int kSouth = 5;  // 198.18.1.21 - .30

std::string scalar(const std::filesystem::path& file, const std::string& query) {
  CppSQLite3DB raw;
  raw.open(file.string());
  CppSQLite3Query rows = raw.executeQuery(query);
  return rows.atEnd() ? std::string() : rows.textValue("v", "");
}

std::set<std::string> addresses(int first, int last) {
  std::set<std::string> all;
  for (int host = first; host <= last; ++host) all.insert("198.18.1." + std::to_string(host));
  return all;
}

std::set<std::string> listed(TmanagemantFrom& console, int groupId) {
  console.controller().selectGroup(groupId);
  console.controller().refreshList();
  std::set<std::string> shown;
  for (const ConsoleRow& row : console.controller().list().rows()) shown.insert(row.texts[3]);
  return shown;
}

class ManagementConsoleEndToEndTest : public testing_support::TwoHostTest {};

TEST_F(ManagementConsoleEndToEndTest, StartedWithManagementTheConsoleSortsTheDevicesIntoTwoGroups) {
  startSim({"--devices", std::string(ZIV_SOURCE_DIR) + "/resources/demo/devices.json"});
  testing_support::TempFolder data("console-e2e");
  {
    // A search at start is due, but the console comes first.
    std::ofstream ini(data.path() / "ZIVSearch.ini");
    ini << "[ZIVSearch]\ncnt=2\nrty=400\ncon_t=5\nsearch_start=true\n";
  }
  const auto prepared = prepareManagementDatabase(data.path(), deliveredManagementDatabase());
  ASSERT_TRUE(succeeded(prepared));
  const std::filesystem::path databaseFile = prepared.value().file;
  {
    CppSQLite3DB raw;
    raw.open(databaseFile.string());
    raw.executeUpdate(
        "insert into deviceGroup(group_id, group_name, group_parent) values (4, 'North', -1), (5, 'South', -1);"
        "insert into searchRange(start_ip, end_ip, range_enable) values ('198.18.1.11', '198.18.1.38', 1);"
        "insert into policy_ip(start_ip, end_ip, group_id, policy_enable) values"
        " ('198.18.1.11', '198.18.1.20', 4, 1), ('198.18.1.21', '198.18.1.30', 5, 1);"
        "update property set property_value = '1' where property_key in ('INT_REFRESH_TIME', 'INT_QUERY_INFO_TIME');");
  }

  NetnsLab::Inside inside(utility_);
  testing_support::DesktopProgram program(data.path());
  ASSERT_TRUE(program.started);
  TAppForm& form = *program.form;
  SearchManager& manager = program.manager;
  const ManagementAtStart management = managementAtStart({"--management"}, /*managementLogin=*/true);
  ASSERT_TRUE(management.openConsole);
  form.setOpenManagementAtStart(management.openConsole);

  // The console runs modally inside the start: this timer looks at it from
  // within its event loop.
  bool sorted = false;
  bool mainWindowHidden = false;
  bool searchedAtStart = false;
  bool done = false;
  const auto giveUp = std::chrono::steady_clock::now() + 90s;
  QTimer watch;
  watch.setInterval(200);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    TmanagemantFrom* console = form.managementConsole();
    if (console == nullptr || done) return;
    mainWindowHidden = !form.isVisible();
    searchedAtStart = searchedAtStart || manager.count(DeviceTableId::main) > 0;
    sorted = listed(*console, kNorth) == addresses(11, 20) && listed(*console, kSouth) == addresses(21, 30) &&
             listed(*console, kUncategorizedGroupId) == addresses(31, 38);
    if (!sorted && std::chrono::steady_clock::now() < giveUp) {
      console->controller().selectGroup(std::nullopt);  // nothing is selected in the tree yet
      return;
    }
    // The screenshot with the group North selected in the tree.
    console->selectGroupNode(kNorth);
    console->autoRefreshTimerTimer();
    std::filesystem::create_directories(ZIV_ARTIFACT_DIR);
    const QString shot = QString(ZIV_ARTIFACT_DIR) + "/management-console.png";
    EXPECT_TRUE(console->grab().save(shot));
    std::cout << "screenshot: " << shot.toStdString() << std::endl;
    done = true;
    console->ExitActionExecute();
  });
  watch.start();
  form.show();
  while (!done && std::chrono::steady_clock::now() < giveUp + 30s) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  watch.stop();
  ASSERT_TRUE(done) << "the console did not open: " << program.messages.last();
  EXPECT_TRUE(sorted);
  EXPECT_TRUE(mainWindowHidden);
  EXPECT_FALSE(searchedAtStart);
  // Exit ends the program: the main window closed, the devices stored.
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(scalar(databaseFile, "select count(*) as v from device"), "28");
  EXPECT_EQ(scalar(databaseFile, "select count(*) as v from device where group_id = 4"), "10");
  EXPECT_EQ(scalar(databaseFile, "select count(*) as v from device where group_id = 5"), "10");
}

}  // namespace
