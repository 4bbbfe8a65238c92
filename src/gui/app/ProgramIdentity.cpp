#include "gui/app/ProgramIdentity.h"

#include <QGuiApplication>

#include "discovery/StringTable.h"

void applyProgramIdentity(QGuiApplication& application) {
  application.setApplicationName(stringResource(StringId::productName));
}
