// `ziv-cli export` and `ziv-cli import`: the jobs of the desktop program's
// progress window, run one after the other with the same status texts, a
// progress line on standard error whenever a device's status changes, and
// a result row per device. A stop signal ends the run within a second: the
// queued devices end "Cancelled.", the running one fails as stopped. An
// export also keeps manifest.json in its folder.

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSettings.h"
#include "cli/CliSession.h"
#include "cli/DeviceCommands.h"
#include "cli/DeviceResultOutput.h"
#include "cli/ExportManifest.h"
#include "cli/ProgressLines.h"
#include "config_transfer/TransferStatus.h"
#include "device/ZIVDevice.h"
#include "operations/ConfigTransferRun.h"
#include "operations/HttpServiceController.h"

namespace {

WebClientContext webClientContext(CliSession& session) {
  WebClientContext context;
  context.lastGoodPasswords = &session.manager().lastGoodPasswords;
  context.form.userName = session.settings().webUserName;
  context.form.password = session.settings().webFormPassword;
  context.exchangeDeadline = std::chrono::seconds(session.settings().webDeadlineSeconds);
  return context;
}

// Two of the devices answer at one address: each job must steer its
// requests with the device's own entries.
bool shareAnAddress(const std::vector<ZIVDevice*>& devices) {
  std::set<std::string> addresses;
  for (const ZIVDevice* device : devices) {
    std::lock_guard hold(device->infoLock);
    if (!addresses.insert(device->deviceIp).second) return true;
  }
  return false;
}

// The run of `op` over `devices` into `path`, as the progress window shows
// it; one result row per device.
std::vector<CliDeviceResult> runJobs(CliSession& session, const std::vector<ZIVDevice*>& devices, std::uint16_t op,
                                     const std::string& path, std::ostream& err) {
  std::vector<CliDeviceResult> rows;
  for (const ZIVDevice* device : devices) rows.push_back(resultRowOf(*device));
  ConfigTransferRun run(session.manager(), webClientContext(session));
  if (const platform::Result started = run.start(devices, op, path, shareAnAddress(devices)); !started) {
    for (CliDeviceResult& row : rows) row.detail = "the transfer could not start: " + started.reason();
    return rows;
  }
  HttpServiceController progress(run.jobs(), op == TransferOp::exportConfig ? HttpServiceController::kExportMode
                                                                          : HttpServiceController::kImportMode);
  progress.show();
  std::vector<std::string> shown(devices.size());
  const ProgressLines progressLines;
  bool stopped = false;
  while (progress.timerRunning()) {
    if (stopped) {
      // The running exchange ends within a second: the window's steps show it.
      std::this_thread::sleep_for(std::chrono::milliseconds(HttpServiceController::kTimerIntervalMs));
    } else if (!session.wait(HttpServiceController::kTimerIntervalMs)) {
      err << progress.caption() << ": stopped" << std::endl;
      progress.stop();
      run.stop();
      stopped = true;
    }
    progress.tick();
    for (std::size_t i = 0; i < devices.size(); ++i) {
      const HttpServiceRow& row = progress.rows()[i];
      if (row.status == shown[i]) continue;
      shown[i] = row.status;
      if (progressLines.showStatus(row.status)) {
        err << progress.caption() << ": " << row.macAddr << " " << row.status << std::endl;
      }
    }
    session.printProblems();
  }
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const ZIVDevice& device = *devices[i];
    rows[i].ok = device.transferStatus == TransferStatus::success;
    rows[i].detail = progress.rows()[i].status;
    if (!rows[i].ok && !device.transferError.empty()) rows[i].detail += " (" + device.transferError + ")";
  }
  progress.close();
  run.finish();
  return rows;
}

}  // namespace

int runExportCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err) {
  std::error_code folderError;
  std::filesystem::create_directories(*options.exportFolder, folderError);
  if (folderError || !std::filesystem::is_directory(*options.exportFolder)) {
    err << "export: the folder " << options.exportFolder->string() << " cannot be made: " << folderError.message()
        << std::endl;
    return 1;
  }
  CliSession session(options, err);
  std::vector<ZIVDevice*> chosen;
  if (const auto status = session.prepare(chosen, true)) return *status;

  const std::filesystem::path folder = *options.exportFolder;
  std::vector<CliDeviceResult> rows = runJobs(session, chosen, TransferOp::exportConfig, folder.string(), err);
  std::vector<ManifestEntry> entries;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (!rows[i].ok) continue;
    if (auto entry = manifestEntryOf(*chosen[i], folder)) {
      entries.push_back(std::move(*entry));
    } else {
      rows[i].ok = false;
      rows[i].detail = "exported, but the file cannot be read back";
    }
  }
  if (const platform::Result written = entries.empty() ? platform::Result::success()
                                                        : updateExportManifest(folder, entries);
      !written) {
    err << "export: " << kManifestFileName << " not written: " << written.reason() << std::endl;
    for (CliDeviceResult& row : rows) {
      if (row.ok) row.detail += "; not in " + std::string(kManifestFileName);
      row.ok = false;
    }
  }
  out << formatDeviceResults(rows, options.format) << std::flush;
  session.close();
  return exitStatusOf(rows);
}

int runImportCommand(const DeviceCommandOptions& options, std::ostream& out, std::ostream& err) {
  CliSession session(options, err);
  std::vector<ZIVDevice*> chosen;
  if (const auto status = session.prepare(chosen, true)) return *status;
  // The command line names exactly one device: the file goes to it alone.
  chosen.resize(1);
  const std::vector<CliDeviceResult> rows =
      runJobs(session, chosen, TransferOp::importConfig, options.configFile->string(), err);
  out << formatDeviceResults(rows, options.format) << std::flush;
  session.close();
  return exitStatusOf(rows);
}
