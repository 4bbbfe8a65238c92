// `ziv-cli manage run`: the management console's work without its window.

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "app/ProgramRuntime.h"
#include "app/ProgramStartup.h"
#include "cli/CliReporting.h"
#include "cli/CliWindowThread.h"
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
#include "platform/StopSignal.h"

namespace {

constexpr auto kLoopStep = std::chrono::milliseconds(100);

// A service's log wants each device's state when it changes: "Active",
// "Unreachable". "Initial" is where every device starts, not news.
void printStatusChanges(updateDeviceInfoThread& updates, std::map<std::string, ManagedDeviceStatus>& shown,
                        std::ostream& err) {
  const std::shared_ptr<const ManagementSnapshot> snapshot = updates.latestSnapshot();
  if (!snapshot) return;
  for (const ManagedDeviceState& device : snapshot->devices) {
    ManagedDeviceStatus& last = shown.try_emplace(device.macAddr, ManagedDeviceStatus::none).first->second;
    if (device.status == last) continue;
    last = device.status;
    if (device.status == ManagedDeviceStatus::none || device.status == ManagedDeviceStatus::initial) continue;
    err << "manage: " << device.macAddr << " " << device.deviceIp << " " << managedDeviceStatusText(device.status)
        << std::endl;
  }
}

}  // namespace

int runManagementService(const ManageOptions& options, ProgramStartup& startup, std::ostream& /*out*/,
                         std::ostream& err) {
  SearchManager manager;
  const std::optional<ManageLogin> login = manageLogin(options, startup, manager.defaultDevicePassword(), err);
  if (!login) return 1;
  DatabaseManager database;
  if (const platform::Result opened =
          openManagementConsoleDatabase(database, startup.programFolder(), startup.key(), login->utilityPassword);
      !opened) {
    err << "ziv-cli: " << opened.reason() << std::endl;
    return 1;
  }

  StderrMessageSink sink(err);
  CliWindowThread window;
  PendingProblems problems;
  manager.setMessageSink(&sink, &window);
  manager.setProblemListener([&problems](const std::string& text) { problems.add(text); });
  ProgramRuntime runtime(manager);
  startup.loadSettings(manager.deviceSettings());
  if (const platform::Result started = runtime.start(startup.programFolder(), startup.settings()); !started) {
    err << "ziv-cli: " << started.reason() << std::endl;
    return 1;
  }
  for (const std::string& problem : runtime.socketProblems()) err << "ziv-cli: " << problem << std::endl;
  if (runtime.searchPortsBusy()) {
    err << "ziv-cli: not managing: the search ports are in use by another program" << std::endl;
    return 3;
  }
  platform::installStopSignalHandlers();
  // Every managed device's status log stays open while the run lasts.
  platform::raiseOpenFileLimit();

  ManagementSession session({manager, database, runtime.sending(), sink, window, startup.programFolder(),
                             &login->credentials, rangeSearchSender(manager)});
  const platform::Result opened = session.open();
  MetricsServer metrics([&session, &manager] {
    return session.metricsPage(manager.devicesFoundByReplies(DeviceTableId::directed));
  });
  if (opened && options.metricsAddress) {
    // The text was checked with the command line: what can fail here is the bind.
    const auto [address, port] = parseListenAddress(*options.metricsAddress).value();
    if (const platform::Result started = metrics.start(address, port); !started) {
      err << "ziv-cli: " << started.reason() << std::endl;
      static_cast<void>(session.close([&window] { window.runPending(); }));
      runtime.close();
      return 1;
    }
    err << "manage: metrics on http://" << address << ":" << port << "/metrics" << std::endl;
  }
  if (!opened) {
    err << "ziv-cli: " << opened.reason() << std::endl;
  } else {
    err << "manage: running; status logs in " << (startup.programFolder() / "Signal").string() << std::endl;
    const std::uint64_t firstPass = session.updatePasses();
    std::uint64_t shown = firstPass;
    const auto started = std::chrono::steady_clock::now();
    std::map<std::string, ManagedDeviceStatus> shownStatus;
    while (!platform::stopSignalReceived()) {
      window.runPending();
      problems.printTo(err);
      const std::uint64_t passes = session.updatePasses() - firstPass;
      if (passes + firstPass > shown) {
        shown = passes + firstPass;
        printStatusChanges(*session.updates(), shownStatus, err);
        err << "manage: update pass " << passes << ": " << manager.count(DeviceTableId::directed) << " managed devices, "
            << session.pollingCycles() << " polling cycles, " << session.rangeSearches() << " range searches"
            << std::endl;
      }
      if (options.cycles && passes >= static_cast<std::uint64_t>(*options.cycles)) break;
      if (options.durationSeconds &&
          std::chrono::steady_clock::now() - started >= std::chrono::seconds(*options.durationSeconds)) {
        break;
      }
      std::this_thread::sleep_for(kLoopStep);
    }
  }
  metrics.stop();
  const platform::Result stored = session.close([&window] { window.runPending(); });
  if (!stored) err << "ziv-cli: " << stored.reason() << std::endl;
  if (opened && stored) err << "manage: stored " << session.storedDevices() << " managed devices" << std::endl;
  problems.printTo(err);
  runtime.close();
  return opened && stored ? 0 : 1;
}
