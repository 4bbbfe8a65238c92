/*
 * Turns the startup's folder and key failures into a "ziv-cli:" line on `err` and a false result.
 */
#include "cli/ProgramFolderStart.h"

#include "app/ProgramStartup.h"

bool programFolderReady(const ProgramStartup& startup, std::ostream& err) {
  if (startup.folderError().empty()) return true;
  err << "ziv-cli: " << startup.folderError() << std::endl;
  return false;
}

bool scramblingKeyReady(ProgramStartup& startup, std::ostream& err) {
  const platform::Result key = startup.prepareKey();
  if (!key) err << "ziv-cli: " << key.reason() << std::endl;
  return static_cast<bool>(key);
}
