#include "gui/app/ProgramStart.h"

#include <QApplication>
#include <QMainWindow>

#include "discovery/StringTable.h"

int runDesktopProgram(QApplication& application) {
  application.setApplicationName(stringResource(StringId::productName));
  QMainWindow window;
  window.setWindowTitle(stringResource(StringId::productName));
  window.show();
  return application.exec();
}
