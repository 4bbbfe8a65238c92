// ziv-search: the desktop program.

#include <QApplication>

#include "gui/app/ProgramStart.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return runDesktopProgram(application);
}
