// The login pass after a search, in process, against ziv-sim's devices: the
// device threads open their channels, log in, read the basic settings and
// the dynamic information; the controller's ticks report and close.

#include <gtest/gtest.h>

#include <thread>

#include "app/ProgramRuntime.h"
#include "device/DeviceRequests.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "operations/LoginController.h"
#include "support/ProgramLabTest.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using testing_support::NetnsLab;

namespace {

class LoginPassTest : public testing_support::ProgramLabTest {
 protected:
  void TearDown() override {
    login_.reset();
    ProgramLabTest::TearDown();
  }

  // Waits until every record has an answer (or the time is up), then ticks.
  void tickWhenAllDone(std::chrono::seconds limit) {
    testing_support::waitUntil(
        [&] {
          bool done = true;
          manager_->lock();
          for (const auto& [mac, record] : manager_->table(DeviceTableId::main)) {
            done = done && record->loginState != 0 && dynamicInformationAnswered(*record);
          }
          manager_->unlock();
          return done;
        },
        limit);
    login_->tick();
  }

  std::unique_ptr<LoginController> login_;
};

TEST_F(LoginPassTest, FiftyDevicesWhereThreeRefuseThePassword) {
  startSim({"--count", "50", "--net", "198.18.1.0/24", "--refuse-login-every", "16"});
  searchFor(50);
  login_ = std::make_unique<LoginController>(*manager_, DeviceTableId::main);
  login_->show();
  tickWhenAllDone(20s);
  EXPECT_TRUE(login_->closed());
  EXPECT_EQ(login_->closeReason(), "All devices is qeruy done!");

  int loggedIn = 0;
  int refused = 0;
  manager_->lock();
  for (const auto& [mac, record] : manager_->table(DeviceTableId::main)) {
    (record->loginState == 1 ? loggedIn : refused) += 1;
    // The dynamic information needs no login: every page was decoded.
    EXPECT_FALSE(record->dynaInfo.tabs.empty()) << mac;
    const auto info = record->infoMapCopy();
    EXPECT_EQ(info.count("Device name"), 1u) << mac;
    EXPECT_EQ(info.count("Signal strength"), 1u) << mac;
    if (record->loginState == 1) {
      platform::LockWithEntryCounter::Guard guard(record->resultsLock);
      EXPECT_EQ(record->queryValues["netDev1|ipv4Addr"], record->deviceIp) << mac;
      EXPECT_EQ(record->queryValues["board|deviceMACAddr"].size(), 17u) << mac;
    } else {
      platform::LockWithEntryCounter::Guard guard(record->resultsLock);
      EXPECT_TRUE(record->queryValues.empty()) << mac;  // the query needed the login
    }
  }
  manager_->unlock();
  EXPECT_EQ(loggedIn, 47);
  EXPECT_EQ(refused, 3);
  EXPECT_NE(manager_->knownLabels.copy().count("Transmission rate"), 0u);
  EXPECT_NE(testing_support::readFile(data_.path() / "LOGFILES" / testing_support::todaysLogFileName())
                .find("<111>"),
            std::string::npos);
}

TEST_F(LoginPassTest, SilentDevicesCloseTheDialogByTimeUpWithItsProgress) {
  startSim({"--count", "2", "--net", "198.18.1.0/24", "--no-answer-every", "1"});
  searchFor(2);
  manager_->deviceSettings().connectTimeoutSeconds = 3;
  login_ = std::make_unique<LoginController>(*manager_, DeviceTableId::main);
  login_->show();
  EXPECT_EQ(login_->progressText(), "Progress: 0%");
  EXPECT_EQ(login_->progressStep(), 30);

  const std::vector<std::string> labels = {"Progress: 33%", "Progress: 66%", "Progress: 100%"};
  for (const std::string& label : labels) {
    login_->tick();
    ASSERT_FALSE(login_->closed());
    EXPECT_EQ(login_->progressText(), label);
    ASSERT_EQ(login_->rows().size(), 2u);
    EXPECT_EQ(login_->rows()[0].state, "Login init");
    EXPECT_EQ(login_->rows()[1].number, 2);
  }
  EXPECT_EQ(login_->progressPosition(), 95);
  login_->tick();
  EXPECT_TRUE(login_->closed());
  EXPECT_EQ(login_->closeReason(), "Close by time-up(maybe query fail)!");
}

TEST_F(LoginPassTest, RefusedLoginStillSendsTheDynamicInformationRequest) {
  startSim({"--count", "1", "--net", "198.18.1.0/24", "--password", "not-the-default"});
  searchFor(1);
  login_ = std::make_unique<LoginController>(*manager_, DeviceTableId::main);
  login_->show();
  tickWhenAllDone(15s);
  manager_->lock();
  ZIVDevice& record = *manager_->table(DeviceTableId::main).begin()->second;
  EXPECT_EQ(record.loginState, 2);
  EXPECT_FALSE(record.dynaInfo.tabs.empty());
  manager_->unlock();
  EXPECT_FALSE(manager_->lastGoodPasswords.find("00-1C-5A-00-00-01"));
}

// Two devices with one address behind one local interface (a bridge): only
// a static ARP entry can tell them apart, so they are logged in one after
// the other, each through its own binding.
TEST_F(LoginPassTest, DevicesSharingAnAddressAreLoggedInOneAtATime) {
  std::vector<testing_support::LabProcess> sims;
  ASSERT_NO_FATAL_FAILURE(startDevicesSharingOneAddress(data_.path(), {}, sims));

  searchFor(2);
  login_ = std::make_unique<LoginController>(*manager_, DeviceTableId::main);
  login_->show();
  // One device after the other: give the pair the time of two logins.
  tickWhenAllDone(30s);
  EXPECT_EQ(login_->closeReason(), "All devices is qeruy done!");
  manager_->lock();
  for (const auto& [mac, record] : manager_->table(DeviceTableId::main)) {
    EXPECT_EQ(record->loginState, 1) << mac;
    platform::LockWithEntryCounter::Guard guard(record->resultsLock);
    // Each channel reached its own device: the device reports its own MAC.
    EXPECT_EQ(record->queryValues["board|deviceMACAddr"], mac);
  }
  manager_->unlock();
  // The entries of the device served last stay in place.
  std::string neighbours;
  lab_.exec(utility_, {"ip", "neigh", "show", "198.18.1.50"}, &neighbours);
  EXPECT_NE(neighbours.find("00:1c:5a:00:00:0b"), std::string::npos) << neighbours;
  EXPECT_NE(neighbours.find("PERMANENT"), std::string::npos) << neighbours;
}

}  // namespace
