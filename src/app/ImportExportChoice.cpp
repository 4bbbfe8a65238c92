/*
 * Chooses the dialog's texts by direction: the export texts come from the string table, and the
 * import texts are fixed English literals.
 */
#include "app/ImportExportChoice.h"

#include "common/StringTable.h"

std::string ImportExportChoice::caption() const {
  return direction == Direction::exportConfig ? stringResource(StringId::configExportCaption) : "Import";
}

std::string ImportExportChoice::fileChoiceText() const {
  return direction == Direction::exportConfig ? stringResource(StringId::exportToFolder) : "Import From File";
}

std::string ImportExportChoice::xrd07ChoiceText() const {
  return direction == Direction::exportConfig ? stringResource(StringId::exportToXrd07) : "Import From XRD-07";
}
