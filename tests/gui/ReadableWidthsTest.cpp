// Lists and tool buttons show their texts whole under any font: the fixed
// widths are the least a column or button gets, and one that would cut its
// caption or a MAC address grows to fit. Each check runs with the program's
// font and with a font twice its size, with which every fixed width is short.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "discovery/SearchManager.h"
#include "gui/ColumnFit.h"
#include "gui/QtDispatcher.h"
#include "gui/app/DeviceListModel.h"
#include "gui/app/DeviceListView.h"
#include "gui/management/TmanagemantFrom.h"
#include "management/DatabaseManager.h"
#include "platform/DesktopOpener.h"
#include "support/IdleSearchThread.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

namespace {

// MAC texts with the narrowest and the widest digits of common fonts.
const std::vector<QString> kMacTexts = {"00-00-00-00-00-00", "02-5A-49-00-00-01", "DD-DD-DD-DD-DD-DD",
                                        "FF-FF-FF-FF-FF-FF", "11-11-11-11-11-11"};

// The program's font for as long as it lives, at `scale` times its size.
class ScaledFont {
 public:
  explicit ScaledFont(int scale) : saved_(QApplication::font()) {
    QFont font = saved_;
    if (font.pointSizeF() > 0) {
      font.setPointSizeF(font.pointSizeF() * scale);
    } else {
      font.setPixelSize(font.pixelSize() * scale);
    }
    QApplication::setFont(font);
  }
  ~ScaledFont() { QApplication::setFont(saved_); }
  ScaledFont(const ScaledFont&) = delete;
  ScaledFont& operator=(const ScaledFont&) = delete;

 private:
  QFont saved_;
};

// The least a section must have to draw `caption` whole: the text in the
// font the header draws it with, and the style's margins on both sides.
int captionNeeds(const QHeaderView& header, const QString& caption) {
  QFont font = header.font();
  if (header.highlightSections()) font.setBold(true);  // a selected row makes every caption bold
  return QFontMetrics(font).horizontalAdvance(caption) +
         2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
}

// The least a cell of `view` must have to draw `text` whole in `font`.
int cellNeeds(const QAbstractItemView& view, const QFont& font, const QString& text) {
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  const auto* table = qobject_cast<const QTableView*>(&view);
  return QFontMetrics(font).horizontalAdvance(text) + 2 * margin + (table != nullptr && table->showGrid() ? 1 : 0);
}

struct Column {
  int column;
  const char* caption;
  int fixed;
  bool mac;
};

void expectColumnsFit(const QAbstractItemView& view, const QHeaderView& header, const std::vector<Column>& columns,
                      const QFont& rowFont) {
  for (const Column& c : columns) {
    SCOPED_TRACE(c.caption);
    ASSERT_EQ(view.model()->headerData(c.column, Qt::Horizontal, Qt::DisplayRole).toString(), c.caption);
    const int width = header.sectionSize(c.column);
    EXPECT_GE(width, c.fixed);
    EXPECT_GE(width, captionNeeds(header, c.caption));
    if (!c.mac) continue;
    for (const QString& mac : kMacTexts) EXPECT_GE(width, cellNeeds(view, rowFont, mac)) << mac.toStdString();
  }
}

void expectColumnsFit(const QTableView& view, const std::vector<Column>& columns, const QFont& rowFont) {
  expectColumnsFit(view, *view.horizontalHeader(), columns, rowFont);
}

class ReadableWidthsTest : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Fonts, ReadableWidthsTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "Scale" + std::to_string(info.param); });

TEST_P(ReadableWidthsTest, ConsoleColumnsAndToolButtonsFitTheirTexts) {
  ScaledFont font(GetParam());
  testing_support::TempFolder data{"readable-widths"};
  SearchManager manager;
  DatabaseManager database;
  testing_support::IdleSearchThread replyServer;
  testing_support::RecordingMessageSink messages{true};
  QtDispatcher dispatcher;
  platform::DesktopOpener opener{"true"};
  // Nothing is searched: only the window's widths are looked at.
  TmanagemantFrom form({manager, database, replyServer, messages, dispatcher, data.path(), nullptr,
                        [](const std::vector<std::string>&) {}},
                       opener, nullptr);

  // "Status", the last column, fills what the others leave.
  expectColumnsFit(*form.DeviceListView,
                   {{0, "No", 50, false},
                    {1, "Model name", 100, false},
                    {2, "Device name", 150, false},
                    {3, "IP address", 100, false},
                    {4, "Mac address", 120, true},
                    {5, "Signal strength (dBm)", 120, false},
                    {6, "Tx rate", 100, false}},
                   form.DeviceListView->font());
  if (GetParam() == 1) {
    // A column that fits keeps its fixed width.
    EXPECT_EQ(form.DeviceListView->horizontalHeader()->sectionSize(0), 50);
  }

  const std::vector<std::pair<const char*, const char*>> buttons = {
      {"AddGroupButton", "Add Group"},    {"DeleteGroupButton", "Delete Group"}, {"ChangeGroupButton", "Change Group"},
      {"AddDeviceButton", "&Add Device"}, {"DelDeviceButton", "&Del Device"},    {"AutoRefreshButton", "Auto Refresh"},
      {"PolicyButton", "&Policy"},        {"UtilityButton", "Ut&ility"},         {"ExitButton", "E&xit"}};
  for (const auto& [name, caption] : buttons) {
    SCOPED_TRACE(name);
    const auto* button = form.toolBar->findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->text(), caption);
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    EXPECT_GE(button->width(), 82);
    EXPECT_GE(button->width(), button->fontMetrics().size(Qt::TextShowMnemonic, caption).width() + 2 * frame);
    EXPECT_GE(button->width(), button->sizeHint().width());
  }
}

TEST_P(ReadableWidthsTest, MainListColumnsFitTheirCaptionsAndAMacAddressOnEveryRebuild) {
  ScaledFont font(GetParam());
  SearchManager manager;
  DeviceListModel model(manager);
  DeviceListView view;
  view.setDeviceModel(&model);
  // A row that appeared is drawn bold.
  QFont bold = view.font();
  bold.setBold(true);

  model.rebuildWithDefaultColumns();
  expectColumnsFit(view,
                   {{0, "No.", 50, false},
                    {1, "Model name", 100, false},
                    {2, "IP address", 100, false},
                    {3, "Device MAC address", 120, true},
                    {4, "Subnet mask", 100, false},
                    {5, "Firmware version", 120, false}},
                   bold);

  model.rebuildWithUserColumns({"Firmware version", "Device MAC address", "Tx rate"});
  expectColumnsFit(view,
                   {{0, "No", 50, false},
                    {1, "Firmware version", 8 * 16 + 5, false},
                    {2, "Device MAC address", 8 * 18 + 5, true},
                    {3, "Tx rate", 8 * 7 + 5, false}},
                   bold);
}

// The dialogs' lists (upgrade, transfer progress, login pass, credential
// list) share one sizing rule, in tables and in tree lists alike.
TEST_P(ReadableWidthsTest, DialogListsGrowFromTheirFixedWidthsToTheirTexts) {
  ScaledFont font(GetParam());
  QTableWidget table(0, 5);
  table.setHorizontalHeaderLabels({"No", "Model", "IP", "MAC", "Status"});
  QTreeWidget tree;
  tree.setHeaderLabels({"No", "Model name", "IP address", "MAC", "Status"});
  fitColumnWidths(table, *table.horizontalHeader(), {62, 123, 123, 148, 185}, 3);
  fitColumnWidths(tree, *tree.header(), {0, 140, 120, 120}, 3);

  expectColumnsFit(table,
                   {{0, "No", 62, false}, {1, "Model", 123, false}, {3, "MAC", 148, true}, {4, "Status", 185, false}},
                   table.font());
  expectColumnsFit(tree, *tree.header(),
                   {{1, "Model name", 140, false}, {2, "IP address", 120, false}, {3, "MAC", 120, true}},
                   tree.font());
  if (GetParam() == 1) {
    EXPECT_EQ(table.horizontalHeader()->sectionSize(0), 62);
  }
  // A width of 0 leaves the column to the view.
  EXPECT_EQ(tree.header()->sectionSize(0), tree.header()->defaultSectionSize());
}

}  // namespace
