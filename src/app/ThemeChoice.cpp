/*
 * Keeps the theme choice as one integer in the settings store, opening and closing the store
 * around each read or write.
 */
#include "app/ThemeChoice.h"

#include "platform/SettingsStore.h"

ThemeChoice readThemeChoice(platform::SettingsStore& store) {
  if (!store.openForReading()) return ThemeChoice::system;
  const auto stored = store.readInteger(kThemeChoiceName);
  store.close();
  if (!stored) return ThemeChoice::system;
  // Only 1 and 2 map to light and dark. A stored 7, a 0 or a missing value all give system.
  switch (*stored) {
    case static_cast<int>(ThemeChoice::light):
      return ThemeChoice::light;
    case static_cast<int>(ThemeChoice::dark):
      return ThemeChoice::dark;
    default:
      return ThemeChoice::system;
  }
}

platform::Result saveThemeChoice(platform::SettingsStore& store, ThemeChoice choice) {
  if (platform::Result opened = store.openForWriting(); !opened) return opened;
  store.writeInteger(kThemeChoiceName, static_cast<int>(choice));
  platform::Result written = store.save();
  store.close();
  return written;
}
