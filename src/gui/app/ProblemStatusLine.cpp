/*
 * Routes the core's problem texts to the status bar by posting each one onto the window thread.
 * The QPointer turns a post into a no-op once the window is deleted.
 */
#include "gui/app/ProblemStatusLine.h"

#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include "common/WindowThreadDispatcher.h"
#include "registry/DeviceRegistry.h"

void showProblemsInStatusBar(DeviceRegistry& manager, WindowThreadDispatcher& dispatcher, QMainWindow& window) {
  manager.setProblemListener([&dispatcher, target = QPointer<QMainWindow>(&window)](const std::string& text) {
    dispatcher.post([target, text] {
      if (target) target->statusBar()->showMessage(QString::fromStdString(text));
    });
  });
}
