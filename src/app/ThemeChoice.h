#pragma once

// The colour scheme the desktop program shows: the desktop's own, or light
// or dark whatever the desktop says. Kept in the settings under a value
// name of its own, beside (never in place of) the existing ones.

#include <string>

#include "platform/Result.h"

namespace platform {
class SettingsStore;
}

enum class ThemeChoice { system = 0, light = 1, dark = 2 };

constexpr const char* kThemeChoiceName = "ColorTheme";

// The stored choice; the desktop's scheme when none is stored, the settings
// cannot be read or the stored number is no choice.
ThemeChoice readThemeChoice(platform::SettingsStore& store);

// Stores `choice`, keeping every other value. A failure when the settings
// cannot be written.
platform::Result saveThemeChoice(platform::SettingsStore& store, ThemeChoice choice);
