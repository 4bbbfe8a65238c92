#include "gui/app/ProgramStart.h"

#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>

#include <optional>

#include "app/ProgramRuntime.h"
#include "app/ProgramStartup.h"
#include "common/StringTable.h"
#include "discovery/SearchManager.h"
#include "gui/QtDispatcher.h"
#include "gui/QtMessageSink.h"
#include "gui/access/StartupGateDialogs.h"
#include "gui/app/EarlyOptions.h"
#include "gui/app/ProblemStatusLine.h"
#include "gui/app/ProgramIdentity.h"
#include "gui/app/TAppForm.h"
#include "platform/DeliveredFolder.h"
#include "platform/DesktopOpener.h"
#include "platform/OpenFileLimit.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstanceLock.h"

namespace {

// "--data-dir DIR" puts the program's files (log, passwords, column set)
// elsewhere than in the user's data folder.
std::optional<std::filesystem::path> dataDirFrom(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf("--data-dir");
  if (at >= 0 && at + 1 < arguments.size()) return std::filesystem::path(arguments.at(at + 1).toStdString());
  return std::nullopt;
}

}  // namespace

int runDesktopProgram(QApplication& application) {
  const QString title = stringResource(StringId::productName);
  applyProgramIdentity(application);

  platform::SingleInstanceLock instance(platform::SingleInstanceLock::defaultPath());
  if (instance.acquire() == platform::SingleInstanceLock::Status::alreadyRunning) {
    QMessageBox::critical(nullptr, title + " - Already Running", "Application can only be opened once.");
    return 1;
  }

  // The same start as the command line's: program folder, settings file,
  // key rules.
  ProgramStartup startup(dataDirFrom(application.arguments()));
  QtMessageSink messages;
  if (const platform::Result prepared = startup.prepareKey(); !prepared) {
    QMessageBox::critical(nullptr, title, QString::fromStdString(prepared.reason()));
    return 1;
  }
  // The gate runs before anything touches the network; quitting it ends the program.
  const StartupGateOutcome gate = runDesktopStartupGate(startup.gate(), messages);
  if (gate.quit) return 0;

  QtDispatcher dispatcher;
  SearchManager manager;
  manager.deviceSettings().searchOnly = gate.searchOnly;
  manager.setMessageSink(&messages, &dispatcher);
  // The console keeps a status log and a connection open per managed device.
  platform::raiseOpenFileLimit();
  ProgramRuntime runtime(manager);
  startup.loadSettings(manager.deviceSettings());
  if (const platform::Result started = runtime.start(startup.programFolder(), startup.settings()); !started) {
    QMessageBox::critical(nullptr, title, QString::fromStdString(started.reason()));
    return 1;
  }
  if (const std::string& moved = startup.movedFilesRecord(); !moved.empty()) {
    manager.activityLog().writeRecord("000", moved);
  }
  if (!startup.firstStartNotice().empty()) manager.activityLog().writeRecord("000", startup.firstStartNotice());
  platform::DesktopOpener opener;

  TAppForm form({manager, runtime, startup.settings(), startup.settingsStore(), opener, messages, dispatcher,
                 startup.programFolder(), gate.searchOnly, gate.managementEnabled, startup.key(),
                 gate.utilityPassword, /*onUtilityPasswordChanged=*/{},
                 platform::deliveredFolderFor(platform::executableFolder())});
  // What the sockets could not do is said once: in the log and the status bar.
  const std::vector<std::string> problems = runtime.socketProblems();
  for (const std::string& problem : problems) manager.activityLog().writeRecord("000", problem);
  if (!problems.empty()) {
    form.statusBar()->showMessage(QString::fromStdString(problems.front()));
  } else if (!startup.firstStartNotice().empty()) {
    form.statusBar()->showMessage(QString::fromStdString(startup.firstStartNotice()));
  }
  showProblemsInStatusBar(manager, dispatcher, form);  // later ones, such as a refused route change
  std::vector<std::string> arguments;
  for (const QString& argument : application.arguments().mid(1)) arguments.push_back(argument.toStdString());
  const ManagementAtStart management = managementAtStart(arguments, gate.managementEnabled && !gate.searchOnly);
  if (!management.notice.empty()) messages.warning(management.notice);
  form.setOpenManagementAtStart(management.openConsole);
  form.show();
  const int status = application.exec();
  runtime.close();
  manager.setProblemListener({});
  manager.setMessageSink(nullptr, nullptr);
  return status;
}
