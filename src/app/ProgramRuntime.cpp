/*
 * Starts and stops the program's network side around a SearchManager. start creates the log
 * folder, opens the activity log, starts the helper and starts the channel loop, whose attach
 * becomes the manager's device worker start. It then opens and starts the receiving, sending and
 * logging UDP servers in that order and returns at the first failure. close undoes this once: the
 * servers are terminated and joined, device work is stopped, the main table is cleared, the worker
 * start is dropped, the loop is stopped and the host entries are removed. socketProblems and
 * searchPortsBusy read the servers' open failures.
 */
#include "app/ProgramRuntime.h"

#include <cerrno>
#include <system_error>

#include "discovery/SearchManager.h"
#include "operations/ChannelLoop.h"
#include "operations/DeviceTCPThread.h"
#include "operations/FirmwareTransfer.h"
#include "platform/NetAdminClient.h"
#include "platform/UdpSocket.h"

namespace {

// Turns one open failure into a hint for the user: a port already in use, a denied port below 1024
// (which the helper opens), or a missing raw capability. Any other error means the adapter is
// skipped.
std::string whatItMeans(const TUdpServer& server, const SocketOpenFailure& failure) {
  if (failure.errorCode == EADDRINUSE) {
    return "another program holds the port (is the ZIV Search Utility already running?)";
  }
  if (failure.errorCode == EACCES && server.port < 1024) {
    return "the port is opened by the helper ziv-netadmin, which is not available (only members of the group "
           "ziv-netadmin may run it, and it needs its capabilities: make setcap in a build tree)";
  }
  if (failure.errorCode == EPERM) return "this needs the CAP_NET_RAW capability";
  return "this adapter is left out";
}

}  // namespace

ProgramRuntime::ProgramRuntime(SearchManager& manager)
    : manager_(manager),
      receiving_(std::make_unique<TUdpServer>(manager)),
      sending_(std::make_unique<TUdpServer>(manager)),
      logging_(std::make_unique<TUdpServer>(manager)),
      firmwareUpgrade_(std::make_unique<FirmwareUpgradeState>(manager)) {
  manager_.setDeviceWorkStopper(stopDeviceWork);
}

// Destruction also closes, so threads stop even without an explicit close; closed_ makes any
// further close do nothing.
ProgramRuntime::~ProgramRuntime() { close(); }

namespace {

platform::Result startThread(TUdpServer& server) {
  platform::Result started = server.start();
  // The message names the server's thread, so the user can tell which of the three failed to
  // start.
  if (!started) return platform::Result::failure("Cannot start the " + server.threadName + " thread: " + started.reason());
  return started;
}

}  // namespace

platform::Result ProgramRuntime::start(const std::filesystem::path& programFolder, const AppSettings& settings) {
  const std::filesystem::path logFolder = programFolder / kLogFolderName;
  std::error_code error;
  // The creation error is kept only for the message; the directory check decides, so an existing
  // folder passes.
  std::filesystem::create_directories(logFolder, error);
  std::error_code ignored;
  if (!std::filesystem::is_directory(logFolder, ignored)) {
    std::string reason = "Cannot create LogFile Folder. " + logFolder.string();
    if (error) reason += ": " + error.message();
    return platform::Result::failure(reason);
  }
  ActivityLog& log = manager_.activityLog();
  log.setFolder(logFolder);
  // The folder is set before the first record, so the start record lands in this folder.
  log.writeRecord("000", "ZIV Search Utility Start.");
  startNetAdmin(settings);

  channelLoop_ = ChannelLoop::create(manager_);
  if (platform::Result started = channelLoop_->start(); !started) {
    return platform::Result::failure("Cannot start the channel loop: " + started.reason());
  }
  // The lambda holds its own copy of the loop pointer; close clears this start before it stops the
  // loop.
  manager_.setDeviceWorkerStart([loop = channelLoop_](ZIVDevice& record) { return loop->attach(record); });

  // One adapter list is read and given to all three servers.
  const std::vector<platform::AdapterInfo> adapters = manager_.adapterList();
  receiving_->open(ApPort::utilityReceiving, "receiving", adapters);
  receiving_->role = 0;
  receiving_->receiveEnabled = 1;
  if (platform::Result started = startThread(*receiving_); !started) return started;

  sending_->open(ApPort::utilitySending, "sending", adapters);
  sending_->role = 0;
  sending_->receiveEnabled = 0;
  if (platform::Result started = startThread(*sending_); !started) return started;

  platform::NetAdminClient& helper = manager_.netAdmin();
  // The logging port is opened by the helper, which hands back a descriptor for the socket to
  // adopt; a refusal returns false and leaves the socket alone.
  logging_->privilegedOpener = [&helper](const platform::AdapterInfo& adapter, std::uint16_t,
                                         platform::UdpSocket& socket) {
    int fd = -1;
    if (!helper.openLogPort(adapter.interfaceIndex, fd)) return false;
    socket.adopt(fd, adapter);
    return true;
  };
  logging_->open(ApPort::utilityLog, "logging", adapters);
  logging_->role = 1;
  logging_->receiveEnabled = 1;
  return startThread(*logging_);
}

void ProgramRuntime::close() {
  if (closed_) return;
  closed_ = true;
  // All three servers are told to stop before any is waited for, so their shutdowns overlap
  // instead of running one after another.
  for (TUdpServer* server : {receiving_.get(), sending_.get(), logging_.get()}) server->terminate();
  for (TUdpServer* server : {receiving_.get(), sending_.get(), logging_.get()}) server->waitFor();
  // Device work stops before the main table is cleared, and the worker start is dropped before the
  // loop stops.
  manager_.stopDeviceWorkOfAllRecords();
  manager_.clear(DeviceTableId::main);
  manager_.setDeviceWorkerStart({});
  if (channelLoop_) channelLoop_->stop();
  removeHostEntries();
}

void ProgramRuntime::startNetAdmin(const AppSettings& settings) {
  platform::NetAdminClient& helper = manager_.netAdmin();
  ActivityLog& log = manager_.activityLog();
  manager_.hostEntriesEnabled = settings.hostEntries;
  // An empty netAdminProgram_ lets the helper start its own default program.
  const bool started = netAdminProgram_.empty() ? helper.start() : helper.start(netAdminProgram_);
  if (!started) {
    // Said once, when an entry is first wanted; the log port says its own.
    log.writeRecord("000", "No host routes, ARP entries or log port: " + helper.unavailableReason() + ".");
    return;
  }
  if (helper.leftoversRemoved() > 0) {
    log.writeRecord("000", "Removed " + std::to_string(helper.leftoversRemoved()) +
                               " host routes and ARP entries left by an earlier run.");
  }
  if (!settings.hostEntries) log.writeRecord("000", "Host routes and ARP entries are off (host_entries=off).");
  if (!settings.hostEntryAllow.empty()) helper.allow(settings.hostEntryAllow);
}

void ProgramRuntime::removeHostEntries() {
  platform::NetAdminClient& helper = manager_.netAdmin();
  const platform::netadmin::Reply removed = helper.removeAllAndClose();
  // Only a successful reply with a nonzero count is logged; the helper is stopped in every case.
  if (removed && removed.count > 0) {
    manager_.activityLog().writeRecord("000", "Removed " + std::to_string(removed.count) +
                                                  " host routes and ARP entries.");
  }
  helper.stop();
}

std::size_t ProgramRuntime::activeChannels() const { return channelLoop_ ? channelLoop_->activeChannels() : 0; }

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
  // Only the two search ports count here; a busy logging port is not reported by this check.
  for (const TUdpServer* server : {receiving_.get(), sending_.get()}) {
    for (const SocketOpenFailure& failure : server->openFailures()) {
      if (failure.errorCode == EADDRINUSE) return true;
    }
  }
  return false;
}
