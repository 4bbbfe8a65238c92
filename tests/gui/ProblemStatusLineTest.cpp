// A problem the core reports on one of its threads (a refused route change)
// reaches the main window's status bar.

#include "gui/app/ProblemStatusLine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <chrono>
#include <thread>

#include "discovery/SearchManager.h"
#include "gui/QtDispatcher.h"
#include "support/TempFolder.h"

namespace {

TEST(ProblemStatusLineTest, AProblemReportedOnAWorkerThreadIsShownInTheStatusBar) {
  testing_support::TempFolder folder("status-line");
  QtDispatcher dispatcher;
  SearchManager manager;
  manager.activityLog().setFolder(folder.path());
  QMainWindow window;
  showProblemsInStatusBar(manager, dispatcher, window);

  std::thread worker([&manager] { manager.reportProblem("Cannot change routes: permission denied"); });
  worker.join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (window.statusBar()->currentMessage().isEmpty() && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_EQ(window.statusBar()->currentMessage(), "Cannot change routes: permission denied");
  // And in the activity log.
  EXPECT_NE(testing_support::readFile(folder.path() / testing_support::todaysLogFileName())
                .find("INFO:Cannot change routes: permission denied\r\n"),
            std::string::npos);
  manager.setProblemListener({});
}

}  // namespace
