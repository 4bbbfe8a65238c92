#pragma once

// View > Theme: System, Light or Dark. The choice is applied to the whole
// program at once and kept in the settings for the next start.

#include <QObject>
#include <QPalette>

#include "app/ThemeChoice.h"

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform {
class SettingsStore;
}

// The palette for `choice`; `systemPalette` is what the desktop gives.
QPalette paletteForTheme(ThemeChoice choice, const QPalette& systemPalette);

// Applies `choice` to the running application. "System" pins no colour, so
// the program follows the desktop's theme, also when it changes while the
// program runs (as far as the platform theme reports the change).
void applyTheme(ThemeChoice choice);

class ThemeMenu : public QObject {
  Q_OBJECT
 public:
  // Adds "&View" with its "&Theme" menu to `bar` and applies the stored choice.
  ThemeMenu(QMenuBar* bar, platform::SettingsStore& store, QWidget* parent);

  QAction* action(ThemeChoice choice) const;

 private:
  void choose(ThemeChoice choice);

  platform::SettingsStore& store_;
  QWidget* parent_;
  QActionGroup* group_;
  QAction* system_;
  QAction* light_;
  QAction* dark_;
};
