/*
 * Builds fixed light and dark palettes, picks one per ThemeChoice and sets it for the whole
 * application. ThemeMenu adds a Theme submenu under a new View menu, with one checkable action per
 * choice in a single action group. At construction it reads the stored choice, checks that action
 * and applies it. Picking an action applies the theme at once and then saves it; a failed save
 * only brings a warning, and the theme stays applied for this run.
 */
#include "gui/app/ThemeMenu.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "common/StringTable.h"

namespace {

QPalette lightPalette() {
  // The QColor constructor derives every role from this button colour, and only the roles set
  // below override that.
  QPalette palette(QColor(0xf0, 0xf0, 0xf0));
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  return palette;
}

QPalette darkPalette() {
  const QColor window(0x2b, 0x2b, 0x2b);
  const QColor text(0xe6, 0xe6, 0xe6);
  QPalette palette(window);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
  palette.setColor(QPalette::ToolTipBase, window);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, Qt::red);
  palette.setColor(QPalette::Link, QColor(0x5a, 0xb4, 0xf0));
  palette.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
  // Disabled texts get a mid grey so disabled controls still stand apart from enabled ones on the
  // dark background.
  for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  }
  return palette;
}

}  // namespace

QPalette paletteForTheme(ThemeChoice choice, const QPalette& systemPalette) {
  // System, and any value outside the listed cases, falls through to the palette passed in.
  switch (choice) {
    case ThemeChoice::light:
      return lightPalette();
    case ThemeChoice::dark:
      return darkPalette();
    case ThemeChoice::system:
      break;
  }
  return systemPalette;
}

void applyTheme(ThemeChoice choice) {
  // A palette with no colour of its own: every colour comes from the
  // desktop's theme, and Qt resolves it again when the theme changes.
  QApplication::setPalette(paletteForTheme(choice, QPalette()));
}

ThemeMenu::ThemeMenu(QMenuBar* bar, platform::SettingsStore& store, QWidget* parent)
    : QObject(parent), store_(store), parent_(parent), group_(new QActionGroup(this)) {
  QMenu* view = bar->addMenu("&View");
  view->setObjectName("ViewMenu");
  QMenu* theme = view->addMenu("&Theme");
  theme->setObjectName("ThemeMenu");
  auto add = [this, theme](const char* text, ThemeChoice choice) {
    QAction* action = theme->addAction(text);
    action->setCheckable(true);
    group_->addAction(action);
    // The choice is captured by value, so each action keeps its own theme.
    connect(action, &QAction::triggered, this, [this, choice] { choose(choice); });
    return action;
  };
  system_ = add("&System", ThemeChoice::system);
  light_ = add("&Light", ThemeChoice::light);
  dark_ = add("&Dark", ThemeChoice::dark);
  const ThemeChoice stored = readThemeChoice(store_);
  // The stored theme takes effect as soon as the menu is built, before any user action.
  action(stored)->setChecked(true);
  applyTheme(stored);
}

QAction* ThemeMenu::action(ThemeChoice choice) const {
  // Any value other than light or dark maps to the System action, matching paletteForTheme.
  switch (choice) {
    case ThemeChoice::light:
      return light_;
    case ThemeChoice::dark:
      return dark_;
    case ThemeChoice::system:
      break;
  }
  return system_;
}

void ThemeMenu::choose(ThemeChoice choice) {
  applyTheme(choice);
  // The theme is applied before saving, so a failed save affects only the next start.
  if (const platform::Result saved = saveThemeChoice(store_, choice); !saved) {
    QMessageBox::warning(parent_, stringResource(StringId::productName),
                         QString::fromStdString("The theme could not be kept for the next start: " + saved.reason()));
  }
}
