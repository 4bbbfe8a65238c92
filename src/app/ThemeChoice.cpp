#include "app/ThemeChoice.h"

#include "platform/SettingsStore.h"

ThemeChoice readThemeChoice(platform::SettingsStore& store) {
  if (!store.openForReading()) return ThemeChoice::system;
  const auto stored = store.readInteger(kThemeChoiceName);
  store.close();
  if (!stored) return ThemeChoice::system;
  switch (*stored) {
    case static_cast<int>(ThemeChoice::light):
      return ThemeChoice::light;
    case static_cast<int>(ThemeChoice::dark):
      return ThemeChoice::dark;
    default:
      return ThemeChoice::system;
  }
}

bool saveThemeChoice(platform::SettingsStore& store, ThemeChoice choice, std::string& error) {
  if (!store.openForWriting()) {
    error = store.lastError();
    return false;
  }
  store.writeInteger(kThemeChoiceName, static_cast<int>(choice));
  const bool written = store.save();
  if (!written) error = store.lastError();
  store.close();
  return written;
}
