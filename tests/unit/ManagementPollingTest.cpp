// The polling cycle and the update pass of the management console, and the
// pause handshake between the update thread and the window thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ManagementDatabaseFixture.h"
#include "access/DeviceCredentials.h"
#include "common/WindowThreadDispatcher.h"
#include "device/TcpClient.h"
#include "discovery/SearchManager.h"
#include "management/queryManageDeviceInfoThread.h"
#include "management/updateDeviceInfoThread.h"
#include "support/WaitUntil.h"

namespace {


// Builds a record that is not yet in any table, with its MAC, its IP text and the parts parsed
// from that text; the caller owns it until it passes it to addRecord.
std::unique_ptr<ZIVDevice> record(const std::string& mac, const std::string& ip) {
  auto device = std::make_unique<ZIVDevice>();
  device->macAddr = mac;
  device->deviceIp = ip;
  device->ipParts = ipAddressClass::parse(ip);
  return device;
}

// Reads in binary mode so that each "\r\n" the status log writes stays two bytes, which the length
// checks below count on; a file that cannot be opened gives empty text.
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A window thread that the test plays: runAndWait() waits until the test
// runs the call with runPending().
class WindowThread : public WindowThreadDispatcher {
 public:
  // A post is routed through runAndWait, so even a call meant to be fire-and-forget blocks its
  // sender until the test runs it with runPending().
  void post(std::function<void()> call) override { runAndWait(std::move(call)); }
  // Each call takes a ticket from queued_ and waits until ran_ reaches it; calls run in FIFO
  // order, so two calls with tickets 1 and 2 are released one at a time, the first when ran_
  // becomes 1.
  void runAndWait(std::function<void()> call) override {
    std::unique_lock hold(lock_);
    const std::uint64_t ticket = ++queued_;
    calls_.push_back(std::move(call));
    changed_.notify_all();
    changed_.wait(hold, [&] { return ran_ >= ticket; });
  }
  // A call that runPending() has already taken off the queue no longer counts, even while it is
  // still running.
  std::size_t pending() {
    std::lock_guard hold(lock_);
    return calls_.size();
  }
  // Runs calls until the queue is empty, including any that were queued while earlier calls ran.
  void runPending() {
    std::unique_lock hold(lock_);
    while (!calls_.empty()) {
      auto call = std::move(calls_.front());
      calls_.pop_front();
      // The lock is let go during the call so that other threads can queue calls and read
      // pending() in the meantime.
      hold.unlock();
      call();
      hold.lock();
      // ran_ grows only after the call returns, so runAndWait releases its sender only once the
      // call has finished.
      ++ran_;
      changed_.notify_all();
    }
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> calls_;
  // queued_ counts tickets handed out and ran_ counts calls finished; ran_ never passes queued_.
  std::uint64_t queued_ = 0;
  std::uint64_t ran_ = 0;
};

}  // namespace

class ManagementPollingTest : public ManagementDatabaseFixture {
 protected:
  // Sets up group 4 and an enabled "GATE" name policy for it, then loads them into memory; the
  // first test expects a device named "EAST GATE" to end up in group 4.
  void SetUp() override {
    ManagementDatabaseFixture::SetUp();
    sql("insert into deviceGroup(group_id, group_name, group_parent) values (4, 'Gates', -1);"
        "insert into policy_str(policy_str_id, policy_string, group_id, policy_enable) values (1, 'GATE', 4, 1);");
    ASSERT_TRUE(database.loadProperties());
    ASSERT_TRUE(database.loadGroups());
    ASSERT_TRUE(database.loadNamePolicies());
    database.setBoolProperty("ENABLE_POLICY2", true);
  }

  // Adds the record to the directed table; the manager owns it, and the reference stays usable
  // only while the record remains in that table.
  ZIVDevice& managed(const std::string& mac, const std::string& ip) {
    return *manager.addRecord(record(mac, ip), DeviceTableId::directed);
  }

  SearchManager manager;
};

TEST_F(ManagementPollingTest, ACyclePreparesSortsAndPollsEachDeviceWithTheTableLockFree) {
  ZIVDevice& gate = managed("00-90-E8-00-00-01", "198.18.0.11");
  gate.infoMap["Device name"] = "EAST GATE";
  ZIVDevice& plain = managed("00-90-E8-00-00-02", "198.18.0.12");
  managed("00-90-E8-00-00-03", "198.18.0.13");
  // The same device in the main table: it leaves the managed one.
  manager.addRecord(record("00-90-E8-00-00-03", "198.18.0.13"), DeviceTableId::main);
  // A password for the gate's MAC only; every other device should get the default.
  DeviceCredentials credentials;
  credentials.defaultDevicePassword = "fallback";
  credentials.devicePasswords["00-90-E8-00-00-01"] = "gate-secret";

  std::vector<std::string> polled;
  std::vector<bool> tableLockFree;
  // This callback stands in for querying a device, recording which devices were polled and in what
  // order.
  queryManageDeviceInfoThread thread(manager, database, &credentials, [&](ZIVDevice& device) {
    polled.push_back(device.macAddr);
    // Another thread must get the table lock while a device is queued.
    // (Detached, so that a lock wrongly held cannot hang the test.)
    auto taken = std::make_shared<std::promise<void>>();
    std::future<void> done = taken->get_future();
    // The promise is held by a shared_ptr so that the detached thread can still set it after this
    // callback, or the whole test, has returned.
    std::thread([&manager = manager, taken] {
      std::lock_guard hold(manager);
      taken->set_value();
    }).detach();
    // false means the cycle was still holding the table lock while this device was being polled.
    tableLockFree.push_back(done.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
  });
  // No cycle has finished yet, so there is no end time.
  EXPECT_EQ(thread.lastCycleEndUnixSeconds(), std::nullopt);
  thread.pollingCycle();

  // Wall-clock time, which monitoring compares with its own: not the
  // steady clock's seconds since boot.
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(thread.lastCycleEndUnixSeconds().value_or(0), now, 24 * 3600);
  // The third device is not polled, because its copy in the main table took it out of the managed
  // table.
  EXPECT_EQ(polled, (std::vector<std::string>{"00-90-E8-00-00-01", "00-90-E8-00-00-02"}));
  EXPECT_EQ(tableLockFree, (std::vector<bool>{true, true}));
  EXPECT_EQ(manager.find("00-90-E8-00-00-03", DeviceTableId::directed), nullptr);
  EXPECT_EQ(gate.groupId, 4);
  // The plain device matches no name policy and gets -2, while the gate matches "GATE" and gets
  // group 4.
  EXPECT_EQ(plain.groupId, -2);
  EXPECT_EQ(gate.password, "gate-secret");
  EXPECT_EQ(plain.password, "fallback");
  EXPECT_NE(gate.channel, nullptr);
  EXPECT_NE(plain.channel, nullptr);
  EXPECT_EQ(thread.cycles(), 1u);
}

TEST_F(ManagementPollingTest, AStopRequestEndsTheCycleBeforeTheNextDevice) {
  managed("00-90-E8-00-00-01", "198.18.0.11");
  managed("00-90-E8-00-00-02", "198.18.0.12");
  int polled = 0;
  queryManageDeviceInfoThread* self = nullptr;
  // No credentials are passed here. self is assigned after construction because the callback needs
  // the thread object that it is handed to.
  queryManageDeviceInfoThread thread(manager, database, nullptr, [&](ZIVDevice&) {
    ++polled;
    // Setting stop while the first device is being polled means the second device is never polled.
    self->stopRequest = true;
  });
  self = &thread;
  thread.pollingCycle();
  EXPECT_EQ(polled, 1);
  EXPECT_EQ(thread.lastCycleEndUnixSeconds(), std::nullopt) << "a cycle broken off is no whole cycle";
}

// A record may leave the managed table (Del Device) only between cycles:
// the cycle polls records it looked up under the table lock after letting
// the lock go.
TEST_F(ManagementPollingTest, HoldingTheCyclesWaitsForTheCycleUnderWay) {
  managed("00-90-E8-00-00-01", "198.18.0.11");
  std::promise<void> polling;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Reports that polling has begun, then keeps the cycle inside the poll until the test sets
  // release.
  queryManageDeviceInfoThread thread(manager, database, nullptr, [&](ZIVDevice&) {
    polling.set_value();
    released.wait();
  });
  std::thread cycle([&] { thread.pollingCycle(); });
  polling.get_future().wait();
  // The returned lock is a temporary and is let go at the end of the statement, so it does not
  // block the holds that follow.
  EXPECT_FALSE(thread.holdCyclesIfIdle().owns_lock()) << "the hold came while a device was being polled";
  release.set_value();
  cycle.join();
  EXPECT_TRUE(thread.holdCyclesIfIdle().owns_lock());
  EXPECT_TRUE(thread.holdCycles().owns_lock());
}

TEST_F(ManagementPollingTest, AnUpdatePassFillsTheViewsAndLogsALinePerDevice) {
  struct Case {
    const char* mac;
    std::uint8_t linkResult;
    const char* txRate;
    const char* status;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"00-90-E8-00-00-01", 0, "54 Mbps", "Initial", "-50"},
      {"00-90-E8-00-00-02", 1, "54 Mbps", "Active", "-50"},
      {"00-90-E8-00-00-03", 2, "Not connected", "Unreachable", "N/A"},
      {"00-90-E8-00-00-04", 3, "NOT CONNECTED", "Unreachable", "N/A"},
      {"00-90-E8-00-00-05", 9, "", "", "-50"},
  };
  int host = 20;
  for (const Case& entry : cases) {
    ZIVDevice& device = managed(entry.mac, "198.18.0." + std::to_string(host++));
    device.linkResult = entry.linkResult;
    device.infoMap["Transmission rate"] = entry.txRate;
    device.infoMap["Signal strength (dBm)"] = "-50";
    device.infoMap["Device name"] = std::string("name of ") + entry.mac;
    device.groupId = 7;
  }
  // Loaded from the database without a model; the device has reported one.
  ZIVDevice& first = *manager.find("00-90-E8-00-00-01", DeviceTableId::directed);
  first.infoMap["Model name"] = "ZIV-500";

  // Two passes, so that each device's status log has two lines.
  updateDeviceInfoThread updates(manager, database, folder.path());
  updates.updatePass();
  updates.updatePass();

  // Reads of views() are bracketed by lockViews() and unlockViews().
  updates.lockViews();
  ASSERT_EQ(updates.views().size(), cases.size());
  host = 20;
  for (const Case& entry : cases) {
    const ManageViewDevice& view = *updates.views().at(entry.mac);
    EXPECT_EQ(view.statusText, entry.status) << entry.mac;
    EXPECT_EQ(view.txRateText, entry.txRate) << entry.mac;
    EXPECT_EQ(view.deviceName, std::string("name of ") + entry.mac);
    EXPECT_EQ(view.ipText, "198.18.0." + std::to_string(host));
    EXPECT_EQ(view.groupId, 7);
    // For example, 00-90-E8-00-00-01_198-18-0-20.csv: the MAC, then the IP with its dots turned
    // into dashes.
    std::string file = std::string(entry.mac) + "_198-18-0-" + std::to_string(host++) + ".csv";
    const std::string log = contents(folder.path() / "Signal" / file);
    // Two passes, two lines, each "yyyy-mm-dd hh:nn:ss,<value>\r\n".
    const std::string tail = "," + std::string(entry.logged) + "\r\n";
    // The timestamp takes 19 characters. For "-50" the tail ",-50\r\n" is 6 bytes, so two lines
    // make 2 × 25 = 50 bytes.
    ASSERT_EQ(log.size(), 2 * (19 + tail.size())) << entry.mac << ": " << log;
    EXPECT_EQ(log.substr(19, tail.size()), tail) << entry.mac;
    // The second line's tail starts after the first whole line (19 + tail) and the second line's
    // own 19-character timestamp.
    EXPECT_EQ(log.substr(19 + tail.size() + 19), tail) << entry.mac;
  }
  EXPECT_EQ(updates.views().at("00-90-E8-00-00-01")->modelText, "ZIV-500");
  updates.unlockViews();
  // The pass also copies the reported model name into the record itself.
  EXPECT_EQ(first.modelName, "ZIV-500");
  EXPECT_EQ(updates.statusLogWriteFailures(), 0u);

  updates.removeView("00-90-E8-00-00-02");
  updates.lockViews();
  EXPECT_EQ(updates.views().count("00-90-E8-00-00-02"), 0u);
  updates.unlockViews();
}

TEST_F(ManagementPollingTest, LinesThatFindNoStatusLogAreCountedAsWriteFailures) {
  managed("00-90-E8-00-00-01", "198.18.0.11");
  managed("00-90-E8-00-00-02", "198.18.0.12");
  // A file where the folder should be: no device gets a status log.
  std::ofstream(folder.path() / "Signal") << "in the way";
  updateDeviceInfoThread updates(manager, database, folder.path());
  updates.updatePass();
  updates.updatePass();
  // Two devices times two passes gives four lines that failed to be written, and these are counted
  // rather than stopping the pass.
  EXPECT_EQ(updates.statusLogWriteFailures(), 4u);
}

TEST_F(ManagementPollingTest, PassesRunOnTheWindowThreadAndAPauseWaitsForThePassUnderWay) {
  managed("00-90-E8-00-00-01", "198.18.0.11");
  // A refresh time of 0 means the next pass is requested at once.
  database.setProperty("INT_REFRESH_TIME", "0");
  WindowThread window;
  updateDeviceInfoThread updates(manager, database, folder.path());
  updates.startUpdates(window);
  EXPECT_EQ(updates.passes(), 1u);  // at once, on the caller's thread

  // The next pass waits for the window thread.
  ASSERT_TRUE(testing_support::waitUntil([&] { return window.pending() == 1; }));
  EXPECT_EQ(updates.passes(), 1u);
  EXPECT_FALSE(updates.isPaused());

  // The pass under way is blocked on the window thread, so the pause is given runPending() to
  // drive that thread; once the pause returns, the second pass has finished.
  pauseUpdates(updates, [&] { window.runPending(); });
  EXPECT_TRUE(updates.isPaused());
  EXPECT_EQ(updates.passes(), 2u);

  updates.resume();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !updates.isPaused(); }));
  updates.requestPause();
  updates.stopRequest = true;
  // A pass the thread may have asked for meanwhile must still run for it to end.
  ASSERT_TRUE(testing_support::waitUntil([&] {
    window.runPending();
    return updates.finished();
  }));
}
