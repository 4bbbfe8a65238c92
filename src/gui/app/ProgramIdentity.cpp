/*
 * Sets only the application name, taken from the string table.
 */
#include "gui/app/ProgramIdentity.h"

#include <QGuiApplication>

#include "common/StringTable.h"

void applyProgramIdentity(QGuiApplication& application) {
  application.setApplicationName(stringResource(StringId::productName));
}
