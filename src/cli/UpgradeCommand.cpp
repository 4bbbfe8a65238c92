// `ziv-cli upgrade`: the chosen devices take the firmware file as the
// desktop program's upgrade window gives it (at most ten transfers at a
// time, the same states and texts), with a progress line on standard error
// whenever a device's status changes, and a result row per device. Beyond
// the window: --canary K upgrades K devices first and goes on only when all
// of them succeeded and came back after their reboot; --retry N runs the
// devices that ended in a time-out or a broken or refused data connection
// again; --verify V reboots, waits, searches and checks the version every
// upgraded device reports over its command channel, after a login.

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliSession.h"
#include "cli/DeviceCommands.h"
#include "cli/DeviceResultOutput.h"
#include "cli/ProgressLines.h"
#include "device/DeviceRequests.h"
#include "device/FirmwareUpgradeRequests.h"
#include "device/TcpClient.h"
#include "device/ZIVDevice.h"
#include "operations/ChannelUpgradeOps.h"
#include "operations/DeviceTCPThread.h"
#include "operations/RebootWaitController.h"
#include "operations/UpgradeController.h"

namespace {

using Clock = std::chrono::steady_clock;
using Guard = platform::LockWithEntryCounter::Guard;

// How often the upgrade's progress is looked at between the window's ticks.
constexpr int kLookMs = 100;

// One chosen device, by MAC: its record changes with every new search.
struct Upgrading {
  CliDeviceResult row;
  ZIVDevice* record = nullptr;
  std::uint8_t state = 0;
  bool upgraded = false;  // reached "OK"
};

// Worth another run: nothing reached the device's flash.
bool retryable(std::uint8_t state) {
  return state == UpgradeState::uploadTimeout || state == UpgradeState::upgradeTimeout ||
         state == UpgradeState::connectionBroken || state == UpgradeState::connectFailed;
}

class UpgradeRun {
 public:
  UpgradeRun(CliSession& session, const DeviceCommandOptions& options, std::ostream& err)
      : session_(session), options_(options), err_(err), ops_(session.manager()) {}

  // One upgrade window over `devices`: until every one has ended, or a
  // stop signal cancels. False when the file was refused or the run stopped.
  bool round(const std::vector<Upgrading*>& devices) {
    std::vector<ZIVDevice*> records;
    for (Upgrading* device : devices) {
      device->record->progressTimeout = session_.connectTimeoutSeconds();
      device->record->upgradeTimeout = std::max(1, session_.settings().upgradeTimeoutSeconds);
      records.push_back(device->record);
    }
    FirmwareUpgradeState& firmware = session_.runtime().firmwareUpgrade();
    {
      std::lock_guard hold(firmware.upgradeListLock);
      firmware.upgradeList = records;
    }
    UpgradeController upgrade(session_.manager(), firmware, options_.firmwareFile->string(), ops_);
    if (!upgrade.show(session_.messages())) return false;
    std::vector<std::string> shown(devices.size());
    // The window waits for a grant as long as it is open; nobody here
    // closes it, so a device that never answers its request is given up.
    std::vector<int> waitingTicks(devices.size(), 0);
    std::vector<bool> noGrant(devices.size(), false);
    const int mostWaitingTicks = std::max(10, 3 * session_.connectTimeoutSeconds());
    bool stopped = false;
    const ProgressLines progressLines;
    const auto showChanges = [&] {
      for (std::size_t i = 0; i < devices.size(); ++i) {
        const UpgradeRow& row = upgrade.rows()[i];
        if (row.status == shown[i]) continue;
        shown[i] = row.status;
        if (progressLines.showStatus(row.status)) {
          err_ << "upgrade: " << row.macAddr << " " << row.status << std::endl;
        }
      }
      session_.printProblems();
    };
    // The window's timer ticks as it does; between ticks, a file just sent
    // is asked after at once and the end is seen at once, instead of up to
    // four ticks (and one three-second tick while writing) later.
    auto nextTick = Clock::now() + std::chrono::milliseconds(upgrade.timerIntervalMs());
    while (!upgrade.allFinal()) {
      if (!session_.wait(kLookMs)) {
        upgrade.cancelAll();
        stopped = true;
        break;
      }
      upgrade.askSentFilesNow();
      if (Clock::now() < nextTick) {
        showChanges();
        continue;
      }
      upgrade.tick();
      nextTick = Clock::now() + std::chrono::milliseconds(upgrade.timerIntervalMs());
      for (std::size_t i = 0; i < devices.size(); ++i) {
        const UpgradeRow& row = upgrade.rows()[i];
        if (row.requested && row.state == UpgradeState::waitingForPort && ++waitingTicks[i] > mostWaitingTicks) {
          cancelUpgrade(*row.record);
          noGrant[i] = true;
        }
      }
      showChanges();
    }
    // The texts of the states reached since the last tick.
    if (!stopped) {
      upgrade.tick();
      showChanges();
    }
    for (std::size_t i = 0; i < devices.size(); ++i) {
      Upgrading& device = *devices[i];
      device.state = devices[i]->record->upgradeState.load();
      device.upgraded = device.state == UpgradeState::succeeded;
      device.row.ok = device.upgraded;
      device.row.detail = noGrant[i] ? "the device granted no data port" : upgrade.rows()[i].status;
    }
    {
      std::lock_guard hold(firmware.upgradeListLock);
      firmware.upgradeList.clear();
    }
    return !stopped;
  }

  // round() again for the devices that may succeed on another try.
  void roundWithRetries(const std::vector<Upgrading*>& devices) {
    if (!round(devices)) return;
    for (int attempt = 1; attempt <= options_.upgradeRetries; ++attempt) {
      std::vector<Upgrading*> again;
      for (Upgrading* device : devices) {
        if (retryable(device->state)) again.push_back(device);
      }
      if (again.empty()) return;
      err_ << "upgrade: retry " << attempt << " of " << options_.upgradeRetries << " for " << again.size()
           << " device(s)" << std::endl;
      if (!round(again)) return;
    }
  }

  // REBOOT to every device that reached "OK"; then the countdown and a
  // search. Each upgraded device is found again (its record replaced) or
  // marked as not come back. False when a stop signal ended the wait.
  bool rebootAndFindAgain(const std::vector<Upgrading*>& devices) {
    std::vector<std::string> macs;
    for (Upgrading* device : devices) {
      if (!device->upgraded) continue;
      ops_.reboot(*device->record);
      macs.push_back(device->row.macAddr);
    }
    if (macs.empty()) return true;
    waitForQueuesToEmpty(devices);
    RebootWaitController wait(options_.rebootCountdownSeconds);
    wait.show();
    err_ << "upgrade: " << wait.captionText() << std::endl;
    while (!wait.closed()) {
      if (!session_.wait(RebootWaitController::kTimerIntervalMs)) return false;
      wait.tick();
    }
    const std::vector<ZIVDevice*> found = session_.searchAndLogInAgain(macs);
    for (Upgrading* device : devices) {
      device->record = nullptr;
      if (!device->upgraded) continue;
      const auto same = std::find_if(found.begin(), found.end(), [&](const ZIVDevice* record) {
        return record->macAddr == device->row.macAddr;
      });
      if (same == found.end()) {
        device->row.ok = false;
        device->row.detail = "OK; not found again after the reboot";
        continue;
      }
      device->record = *same;
    }
    return true;
  }

  // The REBOOT has left each channel (or its device never answered the
  // login): nothing else tells, a REBOOT has no answer.
  void waitForQueuesToEmpty(const std::vector<Upgrading*>& devices) {
    const auto limit = Clock::now() + std::chrono::seconds(session_.connectTimeoutSeconds() + 5);
    auto queued = [](const Upgrading* device) {
      if (!device->upgraded || device->record == nullptr) return false;
      Guard guard(device->record->sendLock);
      const TcpClient* channel = device->record->channel.get();
      return channel != nullptr && channel->normalQueueSize() + channel->priorityQueueSize() > 0;
    };
    while (std::any_of(devices.begin(), devices.end(), queued) && Clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  CliSession& session_;
  const DeviceCommandOptions& options_;
  std::ostream& err_;
  ChannelUpgradeOps ops_;
};

// The label under which a device's information page gives its firmware.
constexpr char kFirmwareVersionLabel[] = "Firmware version";

std::optional<std::string> firmwareOnThePage(const ZIVDevice& record) {
  Guard guard(record.infoLock);
  for (const auto& [group, entries] : record.dynaInfo.entriesOfGroup) {
    for (const Entry& entry : entries.entries) {
      if (entry.label == kFirmwareVersionLabel) return entry.value;
    }
  }
  return std::nullopt;
}

// The firmware each device states on its information page, asked for with a
// login over its command channel: the version in a search reply is what
// anyone on the LAN may send. None for a device that gave no page within
// the connection time-out, or a page without the version.
std::vector<std::optional<std::string>> versionsOverTheChannel(CliSession& session,
                                                               const std::vector<ZIVDevice*>& records) {
  std::vector<RequestId> requests;
  for (ZIVDevice* record : records) {
    {
      Guard guard(record->infoLock);
      record->dynaInfo = Page{};  // a page from before the reboot says nothing
    }
    requests.push_back(queryDynamicInformation(*record, true));
    startOrWakeDeviceThread(*record, session.manager());
  }
  const auto answered = [&](std::size_t i) { return requests[i] && resultOf(*records[i], *requests[i]); };
  const auto limit = Clock::now() + std::chrono::seconds(session.connectTimeoutSeconds());
  // A request that could not be queued (no channel) is not waited for.
  const auto allAnswered = [&] {
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (requests[i] && !answered(i)) return false;
    }
    return true;
  };
  while (!allAnswered() && Clock::now() < limit && session.wait(100)) {
  }
  std::vector<std::optional<std::string>> versions;
  for (std::size_t i = 0; i < records.size(); ++i) {
    versions.push_back(answered(i) ? firmwareOnThePage(*records[i]) : std::nullopt);
  }
  return versions;
}

// Only `devices`: the records of others may have left with the last search.
void verifyVersions(CliSession& session, const std::vector<Upgrading*>& devices, const std::string& version,
                    std::ostream& err) {
  std::vector<Upgrading*> checked;
  std::vector<ZIVDevice*> records;
  for (Upgrading* device : devices) {
    if (!device->upgraded || device->record == nullptr) continue;
    checked.push_back(device);
    records.push_back(device->record);
  }
  const std::vector<std::optional<std::string>> versions = versionsOverTheChannel(session, records);
  std::vector<std::string> differing;
  for (std::size_t i = 0; i < checked.size(); ++i) {
    Upgrading& device = *checked[i];
    if (!versions[i]) {
      device.row.ok = false;
      device.row.detail = "OK; but the device did not state its firmware after a login";
      differing.push_back(device.row.macAddr);
      continue;
    }
    const std::string& reported = *versions[i];
    if (reported == version) {
      device.row.detail = "OK; reports firmware " + version;
      continue;
    }
    device.row.ok = false;
    device.row.detail = "OK; but reports firmware '" + reported + "', not " + version;
    differing.push_back(device.row.macAddr);
  }
  for (const std::string& mac : differing) err << "upgrade: " << mac << " does not report firmware " << version << std::endl;
}

}  // namespace

int runUpgradeCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err) {
  CliSession session(options, err);
  std::vector<ZIVDevice*> chosen;
  if (const auto status = session.prepare(chosen, true)) return *status;

  std::vector<Upgrading> devices;
  devices.reserve(chosen.size());
  for (ZIVDevice* record : chosen) {
    Upgrading device{resultRowOf(*record), record};
    if (record->loginState != 1) device.row.detail = "locked: the device refused the password; unlock it first";
    devices.push_back(std::move(device));
  }
  std::vector<Upgrading*> ready;
  for (Upgrading& device : devices) {
    if (device.row.detail.empty()) ready.push_back(&device);
  }

  UpgradeRun run(session, options, err);
  const bool verify = options.verifyVersion.has_value();
  const std::size_t canaries = std::min<std::size_t>(static_cast<std::size_t>(options.canaryCount), ready.size());
  std::vector<Upgrading*> first(ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(canaries));
  std::vector<Upgrading*> rest(ready.begin() + static_cast<std::ptrdiff_t>(canaries), ready.end());
  bool goOn = true;
  if (!first.empty() && !rest.empty()) {
    err << "upgrade: " << first.size() << " canary device(s) first" << std::endl;
    run.roundWithRetries(first);
    const bool upgraded = std::all_of(first.begin(), first.end(), [](const Upgrading* d) { return d->upgraded; });
    std::string why = "not started: a canary device failed";
    if (upgraded) {
      // Came back: found again after its reboot (and, with --verify, on the new version).
      goOn = run.rebootAndFindAgain(first);
      if (goOn && verify) verifyVersions(session, first, *options.verifyVersion, err);
      goOn = goOn && std::all_of(first.begin(), first.end(), [](const Upgrading* d) { return d->row.ok; });
      why = "not started: a canary device did not come back";
      // The rest were searched again with the canaries.
      const std::vector<std::string> macs = [&] {
        std::vector<std::string> list;
        for (const Upgrading* d : rest) list.push_back(d->row.macAddr);
        return list;
      }();
      if (goOn) {
        const std::vector<ZIVDevice*> found = session.searchAndLogInAgain(macs);
        for (Upgrading* device : rest) {
          const auto same = std::find_if(found.begin(), found.end(),
                                         [&](const ZIVDevice* r) { return r->macAddr == device->row.macAddr; });
          device->record = same == found.end() ? nullptr : *same;
          if (device->record == nullptr || device->record->loginState != 1) {
            device->row.detail = "not found again, or locked, after the canaries";
          }
        }
        std::erase_if(rest, [](const Upgrading* d) { return !d->row.detail.empty(); });
      }
    } else {
      goOn = false;
    }
    if (!goOn) {
      for (Upgrading* device : rest) device->row.detail = why;
      rest.clear();
    }
  } else {
    rest = ready;
  }

  if (goOn && !rest.empty()) {
    run.roundWithRetries(rest);
    if (verify) {
      if (run.rebootAndFindAgain(rest)) verifyVersions(session, rest, *options.verifyVersion, err);
    } else if (options.rebootAfterUpgrade) {
      for (Upgrading* device : rest) {
        if (device->upgraded) ChannelUpgradeOps(session.manager()).reboot(*device->record);
      }
      run.waitForQueuesToEmpty(rest);
      for (Upgrading* device : rest) {
        if (device->upgraded) device->row.detail = "OK; reboot sent";
      }
    }
  }

  std::vector<CliDeviceResult> rows;
  for (const Upgrading& device : devices) rows.push_back(device.row);
  out << formatDeviceResults(rows, options.format) << std::flush;
  session.close();
  return exitStatusOf(rows);
}
