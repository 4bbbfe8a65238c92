// `ziv-cli reboot`: REBOOT to the chosen devices; with --wait the reboot
// countdown of the desktop program, then a search that tells which devices
// came back.

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliSession.h"
#include "cli/DeviceCommands.h"
#include "cli/DeviceResultOutput.h"
#include "device/DeviceRequests.h"
#include "device/TcpClient.h"
#include "operations/DeviceTCPThread.h"
#include "operations/LocateController.h"
#include "operations/RebootWaitController.h"
#include "operations/RecordChannel.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Rebooting {
  ZIVDevice* record = nullptr;  // valid until the search after the countdown
  CliDeviceResult row;
  bool tried = false;   // logged in: the reboot was asked for
  bool queued = false;  // and it is on the channel
};

// The REBOOT has left the channel: sent right after its login, or dropped
// with a refused one. A REBOOT is never answered, so nothing else tells.
bool rebootLeftTheQueue(const ZIVDevice& record) {
  platform::LockWithEntryCounter::Guard guard(record.sendLock);
  return record.channel == nullptr ||
         (record.channel->normalQueueSize() == 0 && record.channel->priorityQueueSize() == 0);
}

bool settled(const Rebooting& device) {
  return !device.queued || deviceConnectFailed(*device.record) || rebootLeftTheQueue(*device.record);
}

void judgeSending(Rebooting& device) {
  CliDeviceResult& row = device.row;
  if (!device.tried) return;  // locked: its row says so
  if (!device.queued) {
    row.detail = "the reboot could not be queued";
  } else if (deviceConnectFailed(*device.record)) {
    row.detail = "Connection timeout.";
  } else if (!rebootLeftTheQueue(*device.record)) {
    row.detail = "the device did not answer the login for the reboot";
  } else if (device.record->loginState != 1) {
    row.detail = "the device refused the password";
  } else {
    row.ok = true;
    row.detail = "reboot sent";
  }
}

// The countdown; false when a stop signal ended it (no search follows).
bool countDown(CliSession& session, int seconds, std::ostream& err) {
  RebootWaitController wait(seconds);
  wait.show();
  err << "reboot: " << wait.captionText() << std::endl;
  while (!wait.closed()) {
    if (!session.wait(RebootWaitController::kTimerIntervalMs)) {
      wait.cancel();
      break;
    }
    wait.tick();
    err << "reboot: " << wait.countText() << std::endl;
  }
  return wait.searchRequested();
}

}  // namespace

int runRebootCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err) {
  CliSession session(options, err);
  std::vector<ZIVDevice*> chosen;
  if (const auto status = session.prepare(chosen, true)) return *status;

  std::vector<Rebooting> devices;
  for (ZIVDevice* record : chosen) {
    Rebooting device{record, resultRowOf(*record), record->loginState == 1, false};
    if (!device.tried) {
      device.row.detail = "locked: the device refused the password; unlock it first";
    } else {
      ensureChannel(*record, session.manager());
      device.queued = sendReboot(*record, false).has_value();
      startOrWakeDeviceThread(*record, session.manager());
    }
    devices.push_back(std::move(device));
  }
  // Sent with its own login; a device that does not answer it is given up
  // after the connection time-out and a little more.
  const auto limit = Clock::now() + std::chrono::seconds(session.connectTimeoutSeconds() + 5);
  while (!std::all_of(devices.begin(), devices.end(), settled) && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  bool anySent = false;
  for (Rebooting& device : devices) {
    judgeSending(device);
    anySent = anySent || device.row.ok;
  }
  session.printProblems();

  if (options.waitForReboot && anySent) {
    const bool searched = countDown(session, options.rebootCountdownSeconds, err);
    if (searched) session.search();
    // The search replaced every record: what is left are the rows.
    for (Rebooting& device : devices) {
      device.record = nullptr;
      if (!device.row.ok) continue;
      if (!searched) {
        device.row.ok = false;
        device.row.detail = "reboot sent; stopped before the search";
        continue;
      }
      std::lock_guard hold(session.manager());
      const ZIVDevice* found = session.manager().find(device.row.macAddr, DeviceTableId::main);
      device.row.ok = found != nullptr;
      if (found != nullptr) {
        device.row.deviceIp = resultRowOf(*found).deviceIp;
        device.row.detail = "rebooted and found again";
      } else {
        device.row.detail = "rebooted; not found by the search after the countdown";
      }
    }
  }

  std::vector<CliDeviceResult> rows;
  for (const Rebooting& device : devices) rows.push_back(device.row);
  out << formatDeviceResults(rows, options.format) << std::flush;
  session.close();
  return exitStatusOf(rows);
}
