// `ziv-cli manage run`: the management console's work without its window,
// as a service: it tells a supervising service manager when it is ready and
// how it stands, reads its settings again on SIGHUP, and writes one line per
// event, with its level when standard error is the journal.

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "app/ProgramRuntime.h"
#include "app/ProgramStartup.h"
#include "cli/CliReporting.h"
#include "cli/CliWindowThread.h"
#include "cli/LogLevel.h"
#include "cli/ManageCommand.h"
#include "cli/MetricsServer.h"
#include "common/StringTable.h"
#include "discovery/RangeSearchSender.h"
#include "discovery/SearchManager.h"
#include "management/DatabaseManager.h"
#include "management/ManagementDatabaseFile.h"
#include "management/ManagementSession.h"
#include "management/MetricsExposition.h"
#include "management/updateDeviceInfoThread.h"
#include "platform/OpenFileLimit.h"
#include "platform/ReloadSignal.h"
#include "platform/ServiceManagerNotice.h"
#include "platform/StandardError.h"
#include "platform/StopSignal.h"

namespace {

constexpr auto kLoopStep = std::chrono::milliseconds(100);

class ServiceLog {
 public:
  ServiceLog(std::ostream& err, bool journal) : err_(err), journal_(journal) {}
  void operator()(LogLevel level, const std::string& line) const {
    err_ << levelPrefix(level, journal_) << line << std::endl;
  }
  bool journal() const { return journal_; }

 private:
  std::ostream& err_;
  bool journal_;
};

// A service's log wants each device's state when it changes: "Active",
// "Unreachable". "Initial" is where every device starts, not news.
void logStatusChanges(const ManagementSnapshot& snapshot, std::map<std::string, ManagedDeviceStatus>& shown,
                      const ServiceLog& log) {
  for (const ManagedDeviceState& device : snapshot.devices) {
    ManagedDeviceStatus& last = shown.try_emplace(device.macAddr, ManagedDeviceStatus::none).first->second;
    if (device.status == last) continue;
    last = device.status;
    if (device.status == ManagedDeviceStatus::none || device.status == ManagedDeviceStatus::initial) continue;
    log(device.status == ManagedDeviceStatus::unreachable ? LogLevel::warning : LogLevel::info,
        "manage: " + device.macAddr + " " + device.deviceIp + " " + managedDeviceStatusText(device.status));
  }
}

// The supervisor's status line: what `systemctl status` shows.
std::string serviceStatus(const ManagementSession& session, const ManagementSnapshot* snapshot,
                          std::size_t managed) {
  std::size_t active = 0;
  if (snapshot != nullptr) {
    for (const ManagedDeviceState& device : snapshot->devices) {
      if (device.status == ManagedDeviceStatus::active) ++active;
    }
  }
  return std::to_string(managed) + " managed devices, " + std::to_string(active) + " active, " +
         std::to_string(session.pollingCycles()) + " polling cycles";
}

void reloadSettings(ManagementSession& session, platform::ServiceManagerNotice& supervisor, bool ready,
                    const std::string& status, const ServiceLog& log) {
  supervisor.reloading();
  log(LogLevel::notice, "manage: reloading the ranges, groups, policies and settings");
  const platform::ResultOf<std::vector<std::string>> changes = session.reload();
  if (!changes) {
    log(LogLevel::error, "ziv-cli: reload failed: " + changes.reason());
  } else if (changes.value().empty()) {
    log(LogLevel::notice, "manage: reload: nothing changed");
  } else {
    for (const std::string& change : changes.value()) log(LogLevel::notice, "manage: reload: " + change);
  }
  // Ready again, as before: a reload that failed keeps what was read.
  if (ready) supervisor.ready(status);
}

}  // namespace

int runManagementService(const ManageOptions& options, ProgramStartup& startup, std::ostream& /*out*/,
                         std::ostream& err) {
  // Before anything can take long: a reload asked for early waits for the loop.
  platform::installReloadSignalHandler();
  const ServiceLog log(err, platform::standardErrorIsJournal());
  SearchManager manager;
  const std::optional<ManageLogin> login = manageLogin(options, startup, manager.defaultDevicePassword(), err);
  if (!login) return 1;
  DatabaseManager database;
  if (const platform::Result opened =
          openManagementConsoleDatabase(database, startup.programFolder(), startup.key(), login->utilityPassword);
      !opened) {
    log(LogLevel::error, "ziv-cli: " + opened.reason());
    return 1;
  }

  StderrMessageSink sink(err, log.journal());
  CliWindowThread window;
  PendingProblems problems;
  manager.setMessageSink(&sink, &window);
  manager.setProblemListener([&problems](const std::string& text) { problems.add(text); });
  ProgramRuntime runtime(manager);
  startup.loadSettings(manager.deviceSettings());
  if (const platform::Result started = runtime.start(startup.programFolder(), startup.settings()); !started) {
    log(LogLevel::error, "ziv-cli: " + started.reason());
    return 1;
  }
  for (const std::string& problem : runtime.socketProblems()) log(LogLevel::warning, "ziv-cli: " + problem);
  if (runtime.searchPortsBusy()) {
    log(LogLevel::error, "ziv-cli: not managing: the search ports are in use by another program");
    return 3;
  }
  platform::installStopSignalHandlers();
  // Every managed device's status log stays open while the run lasts.
  platform::raiseOpenFileLimit();
  platform::ServiceManagerNotice supervisor;
  if (const std::optional<std::string> problem = supervisor.problem()) {
    log(LogLevel::error, "ziv-cli: the service manager cannot be told how the service stands: " + *problem);
  }

  ManagementSession session({manager, database, runtime.sending(), sink, window, startup.programFolder(),
                             &login->credentials, rangeSearchSender(manager)});
  const platform::Result opened = session.open();
  MetricsServer metrics([&session, &manager](std::string& page) {
    session.writeMetricsPage(manager.devicesFoundByReplies(DeviceTableId::directed), page);
  });
  if (opened && options.metricsAddress) {
    // The text was checked with the command line: what can fail here is the bind.
    const auto [address, port] = parseListenAddress(*options.metricsAddress).value();
    if (const platform::Result started = metrics.start(address, port); !started) {
      log(LogLevel::error, "ziv-cli: " + started.reason());
      static_cast<void>(session.close([&window] { window.runPending(); }));
      runtime.close();
      return 1;
    }
    log(LogLevel::info, "manage: metrics on http://" + address + ":" + std::to_string(port) + "/metrics");
  }
  if (!opened) {
    log(LogLevel::error, "ziv-cli: " + opened.reason());
  } else {
    log(LogLevel::info, "manage: running; status logs in " + (startup.programFolder() / "Signal").string());
    const std::uint64_t firstPass = session.updatePasses();
    std::uint64_t shown = firstPass;
    const auto started = std::chrono::steady_clock::now();
    std::map<std::string, ManagedDeviceStatus> shownStatus;
    bool ready = false;
    std::string status = serviceStatus(session, nullptr, manager.count(DeviceTableId::directed));
    std::uint64_t lastHeartbeat = session.updates()->heartbeats();
    auto lastWatchdog = started;
    while (!platform::stopSignalReceived()) {
      window.runPending();
      problems.printTo(err, log.journal());
      // Ready once the first range search went out (or was due with auto
      // refresh off): from then on the service does what it is there for.
      if (!ready && session.rangePassesDue() > 0) {
        ready = true;
        supervisor.ready(status);
      }
      if (platform::takeReloadRequest()) reloadSettings(session, supervisor, ready, status, log);
      const std::uint64_t passes = session.updatePasses() - firstPass;
      if (passes + firstPass > shown) {
        shown = passes + firstPass;
        const std::shared_ptr<const ManagementSnapshot> snapshot = session.updates()->latestSnapshot();
        const std::size_t managed = manager.count(DeviceTableId::directed);
        if (snapshot) logStatusChanges(*snapshot, shownStatus, log);
        status = serviceStatus(session, snapshot.get(), managed);
        log(LogLevel::info, "manage: update pass " + std::to_string(passes) + ": " + std::to_string(managed) +
                                " managed devices, " + std::to_string(session.pollingCycles()) + " polling cycles, " +
                                std::to_string(session.rangeSearches()) + " range searches");
        supervisor.status(status);
      }
      // Alive while the update thread goes round: a stuck one (or a stuck
      // loop here) lets the watchdog restart the service.
      const auto now = std::chrono::steady_clock::now();
      if (const auto period = supervisor.watchdogPeriod();
          period && now - lastWatchdog >= *period / 3 && session.updates()->heartbeats() != lastHeartbeat) {
        lastHeartbeat = session.updates()->heartbeats();
        lastWatchdog = now;
        supervisor.watchdogAlive();
      }
      if (options.cycles && passes >= static_cast<std::uint64_t>(*options.cycles)) break;
      if (options.durationSeconds && now - started >= std::chrono::seconds(*options.durationSeconds)) break;
      std::this_thread::sleep_for(kLoopStep);
    }
  }
  supervisor.stopping();
  metrics.stop();
  const platform::Result stored = session.close([&window] { window.runPending(); });
  if (!stored) log(LogLevel::error, "ziv-cli: " + stored.reason());
  if (opened && stored) log(LogLevel::info, "manage: stored " + std::to_string(session.storedDevices()) + " managed devices");
  problems.printTo(err, log.journal());
  runtime.close();
  return opened && stored ? 0 : 1;
}
