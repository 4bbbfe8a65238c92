/*
 * Maps a link result code to its status string; 2 and 3 share one text, and any other code gives
 * an empty one.
 */
#include "management/ManageViewDevice.h"

#include "common/StringTable.h"

std::string deviceStatusText(std::uint8_t linkResult) {
  switch (linkResult) {
    case 0: return stringResource(StringId::deviceInitial);
    case 1: return stringResource(StringId::deviceActive);
    case 2:
    case 3: return stringResource(StringId::deviceUnreachable);
    default: return {};
  }
}
