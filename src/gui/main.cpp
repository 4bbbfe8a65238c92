// ziv-search: the desktop program.

#include <QApplication>
#include <cstdio>

#include "gui/app/EarlyOptions.h"
#include "gui/app/ProgramStart.h"
#include "platform/ProgramFolder.h"

// The default program folder is worked out first so that early options can use it.
int main(int argc, char** argv) {
  const auto defaultFolder = platform::defaultProgramFolder(platform::currentProgramFolderEnvironment());
  // Options answered before any window print their answer and exit with 0, so no QApplication is
  // ever created for them.
  if (const auto answer = answerBeforeWindows({argv + 1, argv + argc}, defaultFolder)) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  QApplication application(argc, argv);
  return runDesktopProgram(application);
}
