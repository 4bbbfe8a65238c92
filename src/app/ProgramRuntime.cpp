#include "app/ProgramRuntime.h"

#include <cerrno>
#include <system_error>

#include "discovery/SearchManager.h"
#include "operations/DeviceTCPThread.h"
#include "operations/FirmwareTransfer.h"
#include "platform/HostEntryRecord.h"

namespace {

std::string whatItMeans(const TUdpServer& server, const SocketOpenFailure& failure) {
  if (failure.errorCode == EADDRINUSE) {
    return "another program holds the port (is the ZIV Search Utility already running?)";
  }
  if (failure.errorCode == EACCES && server.port < 1024) {
    return "ports below 1024 need root or the CAP_NET_BIND_SERVICE capability";
  }
  if (failure.errorCode == EPERM) return "this needs the CAP_NET_RAW capability";
  return "this adapter is left out";
}

}  // namespace

ProgramRuntime::ProgramRuntime(SearchManager& manager)
    : manager_(manager),
      receiving_(std::make_unique<TUdpServer>(manager)),
      sending_(std::make_unique<TUdpServer>(manager)),
      logging_(std::make_unique<TUdpServer>(manager)) {
  manager_.setDeviceWorkStopper(stopDeviceWork);
  manager_.setFirmwareTransferStarter(startFirmwareTransfer);
}

ProgramRuntime::~ProgramRuntime() { close(); }

bool ProgramRuntime::start(const std::filesystem::path& programFolder) {
  const std::filesystem::path logFolder = programFolder / kLogFolderName;
  std::error_code error;
  std::filesystem::create_directories(logFolder, error);
  std::error_code ignored;
  if (!std::filesystem::is_directory(logFolder, ignored)) {
    startError_ = "Cannot create LogFile Folder. " + logFolder.string();
    if (error) startError_ += ": " + error.message();
    return false;
  }
  ActivityLog& log = manager_.activityLog();
  log.setFolder(logFolder);
  log.writeRecord("000", "ZIV Search Utility Start.");
  takeOverHostEntries(programFolder);

  const std::vector<platform::AdapterInfo> adapters = manager_.adapterList();
  receiving_->open(ApPort::utilityReceiving, "receiving", adapters);
  receiving_->role = 0;
  receiving_->receiveEnabled = 1;
  receiving_->start();

  sending_->open(ApPort::utilitySending, "sending", adapters);
  sending_->role = 0;
  sending_->receiveEnabled = 0;
  sending_->start();

  logging_->open(ApPort::utilityLog, "logging", adapters);
  logging_->role = 1;
  logging_->receiveEnabled = 1;
  logging_->start();
  return true;
}

void ProgramRuntime::close() {
  if (closed_) return;
  closed_ = true;
  for (TUdpServer* server : {receiving_.get(), sending_.get(), logging_.get()}) server->terminate();
  for (TUdpServer* server : {receiving_.get(), sending_.get(), logging_.get()}) server->waitFor();
  manager_.stopDeviceWorkOfAllRecords();
  manager_.clearMainTable();
  removeHostEntries();
}

void ProgramRuntime::takeOverHostEntries(const std::filesystem::path& programFolder) {
  const platform::HostEntryRecord::OpenReport report = manager_.hostEntries().open(programFolder);
  ActivityLog& log = manager_.activityLog();
  if (report.removed > 0) {
    log.writeRecord("000", "Removed " + std::to_string(report.removed) +
                               " host routes and ARP entries left by an earlier run.");
  }
  if (report.kept > 0) {
    log.writeRecord("000", std::to_string(report.kept) +
                               " host routes and ARP entries of an earlier run could not be removed from here.");
  }
  if (report.otherRunning) {
    log.writeRecord("000", "Another running program keeps the host entries of " + programFolder.string() +
                               ": the entries of this run are kept in memory only.");
  }
  if (!report.error.empty()) log.writeRecord("000", "Host entries kept in memory only: " + report.error);
}

void ProgramRuntime::removeHostEntries() {
  const std::size_t removed = manager_.hostEntries().closeAndRemoveAll();
  if (removed > 0) {
    manager_.activityLog().writeRecord("000", "Removed " + std::to_string(removed) + " host routes and ARP entries.");
  }
}

std::vector<std::string> ProgramRuntime::socketProblems() const {
  std::vector<std::string> lines;
  for (const TUdpServer* server : {receiving_.get(), sending_.get(), logging_.get()}) {
    for (const SocketOpenFailure& failure : server->openFailures()) {
      lines.push_back("UDP port " + std::to_string(server->port) + " on " + failure.adapterName +
                      " (" + failure.address + "): " + failure.errorText + ": " +
                      whatItMeans(*server, failure));
    }
  }
  return lines;
}

bool ProgramRuntime::searchPortsBusy() const {
  for (const TUdpServer* server : {receiving_.get(), sending_.get()}) {
    for (const SocketOpenFailure& failure : server->openFailures()) {
      if (failure.errorCode == EADDRINUSE) return true;
    }
  }
  return false;
}
