// View > Theme: the choice changes the whole program's palette at once, is
// kept in the settings under its own value, and comes back at the next start.

#include "gui/app/ThemeMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include "platform/SettingsStore.h"
#include "support/TempFolder.h"

namespace {

using testing_support::TempFolder;

// Each test gets its own temporary folder and settings file, so no stored theme carries over.
class ThemeMenuTest : public ::testing::Test {
 protected:
  ThemeMenuTest() : folder_("theme-menu"), store_(folder_.path() / "BRELLIC" / "ZIVSearch.ini") {
    // Taken before any ThemeMenu exists, so this is the desktop palette the system choice is
    // compared with.
    desktop_ = QApplication::palette();
  }
  // The application palette is process-wide; going back to the system theme keeps a dark or light
  // choice from leaking into later tests.
  ~ThemeMenuTest() override { applyTheme(ThemeChoice::system); }

  // Empty when the settings file cannot be opened, as before anything was stored.
  std::optional<int> storedTheme() {
    if (!store_.openForReading()) return std::nullopt;
    const auto value = store_.readInteger(kThemeChoiceName);
    store_.close();
    return value;
  }

  // An ASSERT failing here returns only from this helper; the calling test goes on.
  void storeInteger(const char* name, int value) {
    ASSERT_TRUE(store_.openForWriting());
    store_.writeInteger(name, value);
    ASSERT_TRUE(store_.save());
    store_.close();
  }

  static int windowLightness() { return QApplication::palette().color(QPalette::Window).lightness(); }

  TempFolder folder_;
  platform::SettingsStore store_;
  QPalette desktop_;
};

TEST_F(ThemeMenuTest, EachChoiceChangesThePaletteAndIsKeptBesideTheOtherValues) {
  storeInteger("cnt", 7);  // an existing setting that must survive
  QMainWindow window;
  ThemeMenu menu(window.menuBar(), store_, &window);
  EXPECT_TRUE(menu.action(ThemeChoice::system)->isChecked());

  const struct {
    ThemeChoice choice;
    int stored;
  } cases[] = {{ThemeChoice::dark, 2}, {ThemeChoice::light, 1}, {ThemeChoice::dark, 2}, {ThemeChoice::system, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    menu.action(c.choice)->trigger();
    EXPECT_TRUE(menu.action(c.choice)->isChecked());
    EXPECT_EQ(storedTheme(), c.stored);
    switch (c.choice) {
      case ThemeChoice::dark:
        EXPECT_LT(windowLightness(), 80);
        EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 180);
        break;
      case ThemeChoice::light:
        EXPECT_GT(windowLightness(), 200);
        EXPECT_LT(QApplication::palette().color(QPalette::WindowText).lightness(), 60);
        break;
      case ThemeChoice::system:
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktop_.color(QPalette::Window));
        EXPECT_EQ(QApplication::palette().color(QPalette::Text), desktop_.color(QPalette::Text));
        // No colour pinned: a change of the desktop's theme comes through.
        EXPECT_EQ(QApplication::palette().resolveMask(), 0u);
        break;
    }
  }
  ASSERT_TRUE(store_.openForReading());
  EXPECT_EQ(store_.readInteger("cnt"), 7);
  store_.close();
}

TEST_F(ThemeMenuTest, TheStoredChoiceIsCheckedAndAppliedAtTheNextStart) {
  const struct {
    int stored;
    ThemeChoice expected;
  } cases[] = {{2, ThemeChoice::dark}, {1, ThemeChoice::light}, {0, ThemeChoice::system},
               {9, ThemeChoice::system}, {-1, ThemeChoice::system}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    storeInteger(kThemeChoiceName, c.stored);
    EXPECT_EQ(readThemeChoice(store_), c.expected);
    QMainWindow window;
    // Only constructing the menu both checks the stored choice and applies its palette; no action
    // is triggered.
    ThemeMenu menu(window.menuBar(), store_, &window);
    EXPECT_TRUE(menu.action(c.expected)->isChecked());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              paletteForTheme(c.expected, desktop_).color(QPalette::Window));
  }
}

TEST_F(ThemeMenuTest, NoSettingsFileMeansTheDesktopsScheme) {
  EXPECT_EQ(readThemeChoice(store_), ThemeChoice::system);
  QMainWindow window;
  ThemeMenu menu(window.menuBar(), store_, &window);
  EXPECT_TRUE(menu.action(ThemeChoice::system)->isChecked());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktop_.color(QPalette::Window));
}

}  // namespace
