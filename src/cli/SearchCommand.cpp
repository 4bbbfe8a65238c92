/*
 * Runs `ziv-cli search`. It checks the program folder, loads the credentials, starts the runtime's
 * sockets and then takes one of three paths: a watch loop, a directed search with an optional
 * login pass inside it, or a broadcast search followed by an optional login pass. Problems from
 * the search manager gather in PendingProblems and are flushed to `err` between steps. The exit
 * status is 1 on a folder, credential, start or password-file failure and 3 when the search ports
 * are busy.
 */
#include "cli/SearchCommand.h"

#include <functional>
#include <string>
#include <vector>

#include "access/DeviceCredentials.h"
#include "app/AppSettings.h"
#include "app/ProgramRuntime.h"
#include "app/ProgramStartup.h"
#include "cli/CliReporting.h"
#include "cli/DeviceListOutput.h"
#include "cli/DirectedSearchRun.h"
#include "cli/IntervalWait.h"
#include "cli/ManagementStart.h"
#include "cli/PasswordSource.h"
#include "cli/ProgressLines.h"
#include "cli/WatchCommand.h"
#include "common/MessageSink.h"
#include "common/WindowThreadDispatcher.h"
#include "cli/BroadcastSearchRun.h"
#include "discovery/SearchManager.h"
#include "operations/LoginController.h"
#include "platform/StopSignal.h"

namespace {

// With a credential list, the resolver resolves each record from it. Otherwise one password is
// copied into every record, and with no password there is no resolver. The first lambda holds
// `credentials` by reference, so the list must outlive the LoginController.
LoginController::PasswordResolver loginResolver(const std::string& password,
                                                const std::optional<DeviceCredentials>& credentials) {
  if (credentials) {
    return [&credentials](DeviceTable& table) { resolveDevicePasswords(table, *credentials, false); };
  }
  if (password.empty()) return {};
  return [password](DeviceTable& table) {
    for (auto& [mac, record] : table) record->password = password;
  };
}

// Ticks the login controller once per timer interval and flushes the gathered problems after each
// tick. When a wait returns false, the controller is closed at once. Step lines go out only on a
// terminal, because showStep(false) is asked, while the close reason is printed whenever there is
// one.
void runLoginLoop(LoginController& login, PendingProblems& problems, std::ostream& err) {
  const ProgressLines progressLines;
  login.show();
  while (!login.closed()) {
    if (!waitInterval(LoginController::kTimerIntervalMs)) {
      login.close();
      break;
    }
    login.tick();
    problems.printTo(err);
    if (!login.closed() && progressLines.showStep(false)) {
      err << "login: " << login.progressText() << std::endl;
    }
  }
  if (!login.closeReason().empty()) err << "login: " << login.closeReason() << std::endl;
}

// The directed search: the login pass, when asked for, runs inside it.
bool runDirectedSearchWithLogin(const SearchOptions& options, DeviceRegistry& manager, ProgramRuntime& runtime,
                                AppSettings settings, const std::optional<DeviceCredentials>& credentials,
                                MessageSink& sink, PendingProblems& problems, std::ostream& err) {
  // `settings` is a copy, so the command line's retries and interval override the settings only
  // for this search.
  settings.retryCount = options.retries.value_or(settings.retryCount);
  settings.retryIntervalMs = options.intervalMs.value_or(settings.retryIntervalMs);
  std::string password;
  std::function<void(LoginController&)> runLogin;
  if (options.login) {
    // With a credential list, no single password is read. Otherwise an unset variable leaves
    // `password` empty, and loginResolver then returns no resolver, although the login loop still
    // runs.
    if (!credentials &&
        !passwordFromFileOrEnvironment(options.devicePasswordFile, "ZIV_DEVICE_PASSWORD", password, err)) {
      return false;
    }
    runLogin = [&problems, &err](LoginController& login) { runLoginLoop(login, problems, err); };
  }
  runDirectedSearch(options, manager, runtime, settings, sink,
                    options.login ? loginResolver(password, credentials) : LoginController::PasswordResolver{},
                    runLogin, err);
  return true;
}

// The main table to standard output, then the program's end.
int printFoundDevices(const SearchOptions& options, DeviceRegistry& manager, ProgramRuntime& runtime,
                      PendingProblems& problems, std::ostream& out, std::ostream& err) {
  // Problems are flushed before the list and again after runtime.close(). The listener and the
  // sink are then detached, because both are locals of runSearchCommand.
  problems.printTo(err);
  out << formatDeviceList(mainTableRows(manager, options.login), options.format) << std::flush;
  runtime.close();
  problems.printTo(err);
  manager.setProblemListener({});
  manager.setMessageSink(nullptr, nullptr);
  return 0;
}

}  // namespace

int runSearchCommand(const SearchOptions& options, std::ostream& out, std::ostream& err) {
  ProgramStartup startup(options.dataDir);
  const std::filesystem::path& programFolder = startup.programFolder();
  if (!startup.folderError().empty()) {
    err << "ziv-cli: " << startup.folderError() << std::endl;
    return 1;
  }

  SearchManager manager;
  // Before any network activity, as the desktop program's login.
  std::optional<DeviceCredentials> credentials;
  if (!loadManagementCredentials(options.utilityPasswordFile, startup, manager, credentials, err)) return 1;
  StderrMessageSink sink(err);
  DirectDispatcher dispatcher;
  manager.setMessageSink(&sink, &dispatcher);
  PendingProblems problems;
  manager.setProblemListener([&problems](const std::string& text) { problems.add(text); });
  ProgramRuntime runtime(manager);
  startup.loadSettings(manager.deviceSettings());
  if (const platform::Result started = runtime.start(programFolder, startup.settings()); !started) {
    err << "ziv-cli: " << started.reason() << std::endl;
    return 1;
  }
  if (const std::string& moved = startup.movedFilesRecord(); !moved.empty()) {
    manager.activityLog().writeRecord("000", moved);
    err << "ziv-cli: " << moved << std::endl;
  }
  if (const std::string& notice = startup.firstStartNotice(); !notice.empty()) {
    manager.activityLog().writeRecord("000", notice);
    err << "ziv-cli: " << notice << std::endl;
  }
  for (const std::string& problem : runtime.socketProblems()) err << "ziv-cli: " << problem << std::endl;
  // Busy search ports end the run with status 3 before any search. A missing IPv4 adapter only
  // warns, and the search then finds nothing.
  if (runtime.searchPortsBusy()) {
    err << "ziv-cli: not searching: the search ports " << ApPort::utilityReceiving << " and "
        << ApPort::utilitySending << " are in use by another program" << std::endl;
    return 3;
  }
  if (runtime.receiving().noSocket) {
    err << "ziv-cli: no network adapter with an IPv4 address: nothing can be found" << std::endl;
  }

  // Installed only once start-up has succeeded, so the search and login waits below can see a stop
  // signal.
  platform::installStopSignalHandlers();
  const AppSettings& settings = startup.settings();
  if (options.watch) {
    const int status = runWatchLoop(options, manager, runtime, out, err);
    problems.printTo(err);
    manager.setProblemListener({});
    manager.setMessageSink(nullptr, nullptr);
    return status;
  }
  if (options.directed()) {
    if (!runDirectedSearchWithLogin(options, manager, runtime, settings, credentials, sink, problems, err)) return 1;
    return printFoundDevices(options, manager, runtime, problems, out, err);
  }
  // A notice that nothing replied goes through reportProblem, so it is printed together with the
  // other problems.
  const BroadcastSearchOutcome outcome =
      runBroadcastSearch(manager, runtime, options.retries.value_or(settings.retryCount),
                         options.intervalMs.value_or(settings.retryIntervalMs), &err);
  if (!outcome.noReplyNotice.empty()) manager.reportProblem(outcome.noReplyNotice);

  // There is no login pass after a stop signal, and an unreadable password file ends the run with
  // status 1 before any login.
  if (options.login && !platform::stopSignalReceived()) {
    std::string password;
    if (!credentials &&
        !passwordFromFileOrEnvironment(options.devicePasswordFile, "ZIV_DEVICE_PASSWORD", password, err)) {
      return 1;
    }
    LoginController login(manager, DeviceTableId::main, loginResolver(password, credentials));
    runLoginLoop(login, problems, err);
  }
  // Logged after the login pass, so the count is the main table as it stands at the end.
  manager.activityLog().writeRecord("********", "Amount of Search Device: " +
                                                    std::to_string(manager.count(DeviceTableId::main)));
  return printFoundDevices(options, manager, runtime, problems, out, err);
}
