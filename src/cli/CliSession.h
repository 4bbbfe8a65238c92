#pragma once

// What every device command of ziv-cli shares: it starts like the desktop
// program (program folder, settings, activity log, the three UDP threads),
// searches by broadcast, picks the chosen devices, logs in to them as the
// desktop program does after every search, waits in timer steps that a stop
// signal cuts short, and closes in order.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "access/DeviceCredentials.h"
#include "app/ProgramRuntime.h"
#include "app/ProgramStartup.h"
#include "cli/CliOptions.h"
#include "cli/CliReporting.h"
#include "common/WindowThreadDispatcher.h"
#include "discovery/SearchManager.h"

class CliSession {
 public:
  // `options` and `err` must outlive the session.
  CliSession(const DeviceCommandOptions& options, std::ostream& err);
  ~CliSession();
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  // The exit status when the program cannot go on: 1 (no program folder or
  // log folder, a refused management start) or 3 (another program holds
  // the search ports; it is left alone). None once it runs.
  std::optional<int> start();

  // One search, broadcast or directed (--ip, --range), with --retries and
  // --interval (else the settings), progress on standard error; then the
  // activity log record of the number of devices found, as the desktop
  // program's list update writes it.
  void search();

  // The chosen records: every one found (--all), else the record of each
  // --mac in the order given. A MAC the search did not find is named on
  // standard error and nothing is chosen (false). Records not chosen leave
  // the main table, so that the login pass and the command leave them alone.
  bool choose(std::vector<ZIVDevice*>& chosen);

  // The login pass over the main table, as after a search in the desktop
  // program: every device gets `password`, or without one the password of
  // the credential list (a management start) or the default one.
  void loginPass(const std::optional<std::string>& password);

  // All of the above for a command that acts on the chosen devices: start,
  // search, choose, and the login pass. With `devicePasswordLogsIn` the
  // password of --device-password-file (else ZIV_DEVICE_PASSWORD) logs in,
  // unless a management start gives the passwords. The exit status when the
  // command cannot go on, 1 also when no device is chosen.
  std::optional<int> prepare(std::vector<ZIVDevice*>& chosen, bool devicePasswordLogsIn);

  // After devices restarted: a new search, then the login pass over the
  // records of `macs` found again (with the password prepare() used); the
  // others leave the table. Returns those found, in the order of `macs`;
  // a MAC not found has no entry.
  std::vector<ZIVDevice*> searchAndLogInAgain(const std::vector<std::string>& macs);

  // Waits one interval; false, at once, when a stop signal has come.
  bool wait(int intervalMs);
  bool stopRequested() const;

  SearchManager& manager() { return manager_; }
  ProgramRuntime& runtime() { return *runtime_; }
  MessageSink& messages() { return sink_; }
  const AppSettings& settings() { return startup_.settings(); }
  const std::filesystem::path& programFolder() const { return startup_.programFolder(); }
  // The connection time-out "con_t" the device work uses, at least 1 s.
  int connectTimeoutSeconds() const;
  bool managementStart() const { return credentials_.has_value(); }
  // Prints the problems the core reported on its threads meanwhile.
  void printProblems() { problems_.printTo(err_); }

  // Ends the device work and the UDP threads and removes the host entries
  // made; the destructor does it when nobody did.
  void close();

 private:
  const DeviceCommandOptions& options_;
  std::ostream& err_;
  ProgramStartup startup_;
  SearchManager manager_;
  StderrMessageSink sink_;
  DirectDispatcher dispatcher_;
  PendingProblems problems_;
  std::optional<DeviceCredentials> credentials_;
  // After the manager, so that it is destroyed first.
  std::unique_ptr<ProgramRuntime> runtime_;
  bool closed_ = false;
  std::optional<std::string> password_;  // what prepare() logged in with
};
