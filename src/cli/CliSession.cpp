/*
 * Runs the shared part of a device command. start brings up the program folder, the optional
 * management credentials, the runtime and its sockets. prepare then searches, narrows the main
 * table to the chosen MACs and logs in to them. Problems reported on the core's threads are queued
 * and printed from this thread between steps. searchAndLogInAgain repeats the search and login for
 * a known MAC list with the password prepare kept, and close, also run by the destructor, shuts
 * the runtime and detaches the listener and message sink.
 */
#include "cli/CliSession.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "cli/DirectedSearchRun.h"
#include "cli/IntervalWait.h"
#include "cli/ManagementStart.h"
#include "cli/PasswordSource.h"
#include "cli/ProgressLines.h"
#include "device/DeviceSettings.h"
#include "cli/BroadcastSearchRun.h"
#include "operations/DeviceTCPThread.h"
#include "operations/LoginController.h"
#include "platform/StopSignal.h"

CliSession::CliSession(const DeviceCommandOptions& options, std::ostream& err)
    : options_(options), err_(err), startup_(options.dataDir), sink_(err) {}

CliSession::~CliSession() { close(); }

// Returns nullopt to go on, or an exit status: 1 when the folder, the credentials or the runtime
// fail, 3 when the search ports are held.
std::optional<int> CliSession::start() {
  if (!startup_.folderError().empty()) {
    err_ << "ziv-cli: " << startup_.folderError() << std::endl;
    return 1;
  }
  // Before any network activity, as the desktop program's login.
  if (!loadManagementCredentials(options_.utilityPasswordFile, startup_, manager_, credentials_, err_)) return 1;
  // The sink and problem listener are attached before the runtime exists, so reports made while it
  // starts are caught.
  manager_.setMessageSink(&sink_, &dispatcher_);
  manager_.setProblemListener([this](const std::string& text) { problems_.add(text); });
  runtime_ = std::make_unique<ProgramRuntime>(manager_);
  startup_.loadSettings(manager_.deviceSettings());
  if (const platform::Result started = runtime_->start(startup_.programFolder(), startup_.settings()); !started) {
    err_ << "ziv-cli: " << started.reason() << std::endl;
    return 1;
  }
  // Each non-empty startup record is both written to the activity log and shown on the error
  // stream.
  for (const std::string& record : {startup_.movedFilesRecord(), startup_.firstStartNotice()}) {
    if (record.empty()) continue;
    manager_.activityLog().writeRecord("000", record);
    err_ << "ziv-cli: " << record << std::endl;
  }
  for (const std::string& problem : runtime_->socketProblems()) err_ << "ziv-cli: " << problem << std::endl;
  if (runtime_->searchPortsBusy()) {
    err_ << "ziv-cli: not searching: the search ports " << ApPort::utilityReceiving << " and "
         << ApPort::utilitySending << " are in use by another program" << std::endl;
    return 3;
  }
  // Having no IPv4 adapter is only a notice: start still succeeds and the search finds nothing.
  if (runtime_->receiving().noSocket) {
    err_ << "ziv-cli: no network adapter with an IPv4 address: nothing can be found" << std::endl;
  }
  platform::installStopSignalHandlers();
  return std::nullopt;
}

void CliSession::search() {
  if (options_.directed()) {
    // The login pass comes after the choice, over the chosen devices only.
    AppSettings settings = startup_.settings();
    // The command-line values override only this copy of the settings, leaving the startup
    // settings unchanged.
    settings.retryCount = options_.retries.value_or(settings.retryCount);
    settings.retryIntervalMs = options_.intervalMs.value_or(settings.retryIntervalMs);
    runDirectedSearch(options_, manager_, *runtime_, settings, sink_, {}, {}, err_);
    printProblems();
    return;
  }
  const BroadcastSearchOutcome outcome =
      runBroadcastSearch(manager_, *runtime_, options_.retries.value_or(settings().retryCount),
                         options_.intervalMs.value_or(settings().retryIntervalMs), &err_);
  // The no-reply notice becomes a reported problem, so printProblems shows it with the others.
  if (!outcome.noReplyNotice.empty()) manager_.reportProblem(outcome.noReplyNotice);
  manager_.activityLog().writeRecord("********", "Amount of Search Device: " +
                                                     std::to_string(manager_.count(DeviceTableId::main)));
  printProblems();
}

// Fails, with every missing MAC named, when any given MAC was not found. Otherwise each device not
// chosen is removed from the main table, so the login and later steps see only the chosen ones.
// With --all every device found is chosen and none is removed.
bool CliSession::choose(std::vector<ZIVDevice*>& chosen) {
  chosen.clear();
  std::vector<std::string> others;
  // The lookups and the table walk run under the manager lock, which is released before printing
  // and removing.
  manager_.lock();
  const DeviceTable& table = manager_.table(DeviceTableId::main);
  std::vector<std::string> missing;
  for (const std::string& mac : options_.macs) {
    if (ZIVDevice* record = manager_.find(mac, DeviceTableId::main)) {
      chosen.push_back(record);
    } else {
      missing.push_back(mac);
    }
  }
  for (const auto& [mac, record] : table) {
    if (options_.all) {
      chosen.push_back(record.get());
    } else if (std::find(options_.macs.begin(), options_.macs.end(), mac) == options_.macs.end()) {
      others.push_back(mac);
    }
  }
  manager_.unlock();
  for (const std::string& mac : missing) err_ << "ziv-cli: " << mac << " was not found by the search" << std::endl;
  if (!missing.empty()) {
    chosen.clear();
    return false;
  }
  for (const std::string& mac : others) manager_.remove(mac, DeviceTableId::main);
  return true;
}

void CliSession::loginPass(const std::optional<std::string>& password) {
  LoginController::PasswordResolver resolver;
  // A given password is written into every record of the table. Without one, a management start
  // resolves each device's password from the credential list; otherwise the resolver stays empty.
  if (password) {
    resolver = [password](DeviceTable& table) {
      for (auto& [mac, record] : table) record->password = *password;
    };
  } else if (credentials_) {
    resolver = [this](DeviceTable& table) { resolveDevicePasswords(table, *credentials_, false); };
  }
  LoginController login(manager_, DeviceTableId::main, resolver);
  const ProgressLines progressLines;
  login.show();
  while (!login.closed()) {
    // A false wait, taken as a stop, closes the login early.
    if (!wait(LoginController::kTimerIntervalMs)) {
      login.close();
      break;
    }
    login.tick();
    printProblems();
    // Progress lines are limited by showStep and are not printed on the tick that closes the
    // login.
    if (!login.closed() && progressLines.showStep(false)) {
      err_ << "login: " << login.progressText() << std::endl;
    }
  }
  if (!login.closeReason().empty()) err_ << "login: " << login.closeReason() << std::endl;
}

std::optional<int> CliSession::prepare(std::vector<ZIVDevice*>& chosen, bool devicePasswordLogsIn) {
  if (const auto status = start()) return status;
  std::optional<std::string> password;
  // The device password is read only when this command logs in with it and no credential list is
  // in use.
  if (devicePasswordLogsIn && !managementStart()) {
    std::string text;
    if (!passwordFromFileOrEnvironment(options_.devicePasswordFile, "ZIV_DEVICE_PASSWORD", text, err_)) return 1;
    // A password file always sets the password, even to empty text; from the environment only
    // non-empty text does.
    if (!text.empty() || options_.devicePasswordFile) password = text;
  }
  search();
  // A stop during the search, or any missing MAC, ends with status 1 before any login.
  if (stopRequested() || !choose(chosen)) return 1;
  if (chosen.empty()) {
    err_ << "ziv-cli: no device was found" << std::endl;
    return 1;
  }
  // Kept for the login in searchAndLogInAgain.
  password_ = password;
  loginPass(password);
  if (stopRequested()) return 1;
  return std::nullopt;
}

std::vector<ZIVDevice*> CliSession::searchAndLogInAgain(const std::vector<std::string>& macs) {
  search();
  std::vector<std::string> others;
  {
    std::lock_guard hold(manager_);
    for (const auto& [mac, record] : manager_.table(DeviceTableId::main)) {
      // Devices found now that are not in `macs` are dropped before the login. MACs that did not
      // answer are absent from the result, so its size shows how many came back.
      if (std::find(macs.begin(), macs.end(), mac) == macs.end()) others.push_back(mac);
    }
  }
  for (const std::string& mac : others) manager_.remove(mac, DeviceTableId::main);
  if (!stopRequested()) loginPass(password_);
  std::vector<ZIVDevice*> found;
  std::lock_guard hold(manager_);
  for (const std::string& mac : macs) {
    if (ZIVDevice* record = manager_.find(mac, DeviceTableId::main)) found.push_back(record);
  }
  return found;
}

bool CliSession::wait(int intervalMs) { return waitInterval(intervalMs); }

// Clamped to at least one second; a setting of 0 gives 1.
int CliSession::connectTimeoutSeconds() const {
  return std::max(1, manager_.deviceSettings().connectTimeoutSeconds.load());
}

bool CliSession::stopRequested() const { return platform::stopSignalReceived(); }

void CliSession::close() {
  // Runs once, since an explicit close and the destructor may both call it.
  if (closed_) return;
  closed_ = true;
  // The runtime closes first, so problems reported while it shuts down are still queued and
  // printed before the listener is cleared.
  if (runtime_) runtime_->close();
  printProblems();
  manager_.setProblemListener({});
  manager_.setMessageSink(nullptr, nullptr);
}
