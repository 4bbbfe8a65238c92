#include "gui/app/ProgramStart.h"

#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>

#include "app/AppSettings.h"
#include "app/ProgramRuntime.h"
#include "device/DeviceSettings.h"
#include "discovery/SearchManager.h"
#include "discovery/StringTable.h"
#include "gui/QtDispatcher.h"
#include "gui/QtMessageSink.h"
#include "gui/access/StartupGateDialogs.h"
#include "gui/app/TAppForm.h"
#include "platform/DesktopOpener.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstanceLock.h"

namespace {

// "--data-dir DIR" puts the program's files (log, passwords, column set)
// elsewhere than beside the executable.
std::filesystem::path programFolderFrom(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf("--data-dir");
  if (at >= 0 && at + 1 < arguments.size()) return arguments.at(at + 1).toStdString();
  return platform::executableFolder();
}

}  // namespace

int runDesktopProgram(QApplication& application) {
  const QString title = stringResource(StringId::productName);
  application.setApplicationName(title);
  application.setApplicationDisplayName(title);

  platform::SingleInstanceLock instance(platform::SingleInstanceLock::defaultPath());
  if (instance.acquire() == platform::SingleInstanceLock::Status::alreadyRunning) {
    QMessageBox::critical(nullptr, title + " - Already Running", "Application can only be opened once.");
    return 1;
  }

  const std::filesystem::path programFolder = programFolderFrom(application.arguments());
  QtMessageSink messages;
  // The gate runs before anything touches the network; quitting it ends the program.
  const DesktopGateResult gate = runDesktopStartupGate(programFolder, messages);
  if (!gate.ran) {
    QMessageBox::critical(nullptr, title, QString::fromStdString(gate.error));
    return 1;
  }
  if (gate.outcome.quit) return 0;
  deviceSettings().searchOnly = gate.outcome.searchOnly;

  QtDispatcher dispatcher;
  SearchManager manager;
  manager.setMessageSink(&messages);
  manager.setDispatcher(&dispatcher);
  ProgramRuntime runtime(manager);
  if (!runtime.start(programFolder)) {
    QMessageBox::critical(nullptr, title, QString::fromStdString(runtime.startError()));
    return 1;
  }

  platform::SettingsStore settingsStore(platform::SettingsStore::defaultPath());
  AppSettings settings;
  settings.load(settingsStore);
  settings.apply(deviceSettings());
  platform::DesktopOpener opener;

  TAppForm form({manager, runtime, settings, settingsStore, opener, messages, dispatcher, programFolder,
                 gate.outcome.searchOnly, gate.outcome.managementEnabled, gate.key, gate.outcome.utilityPassword,
                 /*onUtilityPasswordChanged=*/{}});
  // What the sockets could not do is said once: in the log and the status bar.
  const std::vector<std::string> problems = runtime.socketProblems();
  for (const std::string& problem : problems) manager.activityLog().writeRecord("000", problem);
  if (!problems.empty()) form.statusBar()->showMessage(QString::fromStdString(problems.front()));
  form.show();
  const int status = application.exec();
  runtime.close();
  manager.setMessageSink(nullptr);
  manager.setDispatcher(nullptr);
  return status;
}
