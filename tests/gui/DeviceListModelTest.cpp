/*
 * Checks the table model that turns the search manager's main device table into list rows, and the
 * view that shows it. Each test starts from three devices, two carrying dynamic information and
 * one logged in. The model is then rebuilt with default or chosen columns, and single rows are
 * refreshed or appended by MAC as records change. Column widths come from the texts the model
 * measures, and the view takes them over. The view reports a selection as model rows sorted in
 * list order.
 */
#include "gui/app/DeviceListModel.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QItemSelectionModel>
#include <QSize>
#include <string>
#include <vector>

#include "ShownText.h"
#include "discovery/SearchManager.h"
#include "gui/app/DeviceListView.h"
#include "support/DeviceReplies.h"

using device_replies::header;
using device_replies::reply;

namespace {


class DeviceListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Replies arrive out of MAC order; two carry dynamic information.
    addDevice("00-90-E8-00-00-30", "198.18.0.30");
    addDevice("00-90-E8-00-00-10", "198.18.0.10");
    addDevice("00-90-E8-00-00-20", "198.18.0.20");
    // Two lines in one value: the cell later shows only the first line, followed by the
    // multiple-SSID marker.
    setInfo("00-90-E8-00-00-10", "SSID", "corp\nguest");
    setInfo("00-90-E8-00-00-10", "Device name", "Gate house access point 12345");
    setInfo("00-90-E8-00-00-30", "Channel", "11");
    // Once sorted by MAC this is row 1, the only logged-in row (loginState 1); the others keep 0,
    // which the login image and icon checks rely on.
    manager.find("00-90-E8-00-00-20", DeviceTableId::main)->loginState = 1;
  }

  void addDevice(const std::string& mac, const std::string& ip) {
    manager.replyIntake(reply(mac, ip), header(1, 1), SearchMode::broadcast);
  }

  // As the dynamic information decoding does it: the record's infoMap under
  // its info lock, and the label noted with its value.
  void setInfo(const std::string& mac, const std::string& label, const std::string& value) {
    ZIVDevice* record = manager.find(mac, DeviceTableId::main);
    {
      platform::LockWithEntryCounter::Guard info(record->infoLock);
      record->infoMap[label] = value;
    }
    // Noting the label with its value feeds the width measurement; "IP address" is never noted and
    // keeps the width of its own label, though its values are longer.
    manager.knownLabels.note(label, value);
  }

  QString text(int row, int column) const {
    return model.data(model.index(row, column)).toString();
  }
  QString caption(int column) const {
    return model.headerData(column, Qt::Horizontal).toString();
  }

  SearchManager manager;
  // Declared after manager, so the manager is already constructed when the model is built over it.
  DeviceListModel model{manager};
};

TEST_F(DeviceListModelTest, RebuildWithUserColumnsInMacOrder) {
  int resets = 0;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  // A rebuild is a single model reset, and the chosen columns follow the leading number column.
  model.rebuildWithUserColumns({"Device name", "SSID", "Channel", "IP address"});
  EXPECT_EQ(resets, 1);

  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_EQ(model.columnCount(), 5);
  EXPECT_EQ(caption(0), "No");
  EXPECT_EQ(caption(1), "Device name");
  // The expected widths follow 8 per character of the longest measured text plus 5: the device
  // name has 29 characters, so 8 × 29 + 5 = 237.
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::SizeHintRole).toSize().width(), 8 * 29 + 5);
  EXPECT_EQ(model.columnWidth(2), 8 * 29 + 5);  // SSID measured with its marker
  EXPECT_EQ(model.columnWidth(3), 61);          // "Channel": 7 characters
  EXPECT_EQ(model.columnWidth(4), 85);          // never noted: the label's own size

  // Rows follow MAC order, not the order in which the replies arrived.
  EXPECT_EQ(model.macOfRow(0), "00-90-E8-00-00-10");
  EXPECT_EQ(model.macOfRow(1), "00-90-E8-00-00-20");
  EXPECT_EQ(model.macOfRow(2), "00-90-E8-00-00-30");
  EXPECT_EQ(model.data(model.index(2, 3), DeviceListModel::MacRole).toString(),
            "00-90-E8-00-00-30");
  EXPECT_EQ(text(0, 0), "1");
  EXPECT_EQ(text(2, 0), "3");
  EXPECT_EQ(text(0, 1), "Gate house access point 12345");
  // "corp\nguest" shows as its first line, three spaces and the marker; that text is also 29
  // characters, which is why the SSID column is as wide as the device name column.
  EXPECT_EQ(text(0, 2), "corp   *Multiple SSID enabled");
  EXPECT_EQ(text(1, 2), "");
  EXPECT_EQ(text(2, 3), "11");
  EXPECT_EQ(text(1, 4), "198.18.0.20");

  // Row 0 is not logged in and row 1 is, so the login image index follows loginState, and the two
  // decoration icons must differ.
  EXPECT_EQ(model.data(model.index(0, 0), DeviceListModel::LoginImageRole).toInt(), 0);
  EXPECT_EQ(model.data(model.index(1, 0), DeviceListModel::LoginImageRole).toInt(), 1);
  const QIcon locked = model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>();
  const QIcon unlocked = model.data(model.index(1, 0), Qt::DecorationRole).value<QIcon>();
  ASSERT_FALSE(locked.isNull());
  EXPECT_NE(locked.pixmap(16).toImage(), unlocked.pixmap(16).toImage());
  EXPECT_FALSE(model.data(model.index(0, 1), Qt::DecorationRole).isValid());

  EXPECT_EQ(model.columnCaptions(),
            (std::vector<std::string>{"No", "Device name", "SSID", "Channel", "IP address"}));
}

TEST_F(DeviceListModelTest, DefaultColumnsRowRefreshAndAppend) {
  // The default columns caption the number column "No." with a dot, unlike the "No" of the
  // user-column build.
  model.rebuildWithDefaultColumns();
  ASSERT_EQ(model.columnCount(), 6);
  EXPECT_EQ(caption(0), "No.");
  EXPECT_EQ(caption(3), "Device MAC address");
  EXPECT_EQ(text(1, 3), "00-90-E8-00-00-20");
  EXPECT_EQ(text(1, 5), "1.4.2 Build 13100817");

  std::vector<int> changedRows;
  // Each refresh should signal exactly one row, spanning up to the last column, index 5.
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& from, const QModelIndex& to) {
                     EXPECT_EQ(from.row(), to.row());
                     EXPECT_EQ(to.column(), 5);
                     changedRows.push_back(from.row());
                   });
  // The same MAC arriving again updates its existing record, so after refreshRow the row keeps
  // place 2 and its IP cell in column 2 shows the new address.
  addDevice("00-90-E8-00-00-30", "198.18.7.7");  // same MAC, new address
  manager.find("00-90-E8-00-00-30", DeviceTableId::main)->loginState = 1;
  EXPECT_EQ(model.refreshRow("00-90-E8-00-00-30"), 2);
  EXPECT_EQ(changedRows, std::vector<int>{2});
  EXPECT_EQ(text(2, 2), "198.18.7.7");
  EXPECT_EQ(model.data(model.index(2, 0), DeviceListModel::LoginImageRole).toInt(), 1);
  EXPECT_EQ(model.refreshRow("00-90-E8-00-00-99"), -1);

  int inserted = 0;
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
  // appendRow puts the new record at the end, as row 3 numbered "4", although its MAC sorts before
  // all the others; an unknown MAC gives -1 and inserts nothing, so only one rowsInserted is
  // counted.
  addDevice("00-90-E8-00-00-01", "198.18.0.1");
  EXPECT_EQ(model.appendRow("00-90-E8-00-00-01"), 3);
  EXPECT_EQ(model.appendRow("00-90-E8-00-00-99"), -1);
  EXPECT_EQ(inserted, 1);
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(text(3, 0), "4");
  EXPECT_EQ(model.findRow("00-90-E8-00-00-01"), 3);
}

TEST_F(DeviceListModelTest, CellsAndTheirToolTipsShowDeviceTextsLiterally) {
  // Markup-like texts, including a doubled space, must reach both the cell and the tool tip
  // unchanged.
  setInfo("00-90-E8-00-00-20", "Device name", "<b>x</b>");
  setInfo("00-90-E8-00-00-30", "Device name", "<img src=\"/etc/passwd\"> a  b");
  model.rebuildWithUserColumns({"Device name"});
  const struct {
    int row;
    const char* shown;
  } cases[] = {{1, "<b>x</b>"}, {2, "<img src=\"/etc/passwd\"> a  b"}, {0, "Gate house access point 12345"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(text(c.row, 1), c.shown);  // cells are drawn as plain text
    // The tool tip role, read back through shownToolTip, must still equal the literal device text.
    EXPECT_EQ(testing_support::shownToolTip(model.data(model.index(c.row, 1), Qt::ToolTipRole).toString()),
              c.shown);
  }
}

TEST_F(DeviceListModelTest, ViewTakesTheWidthsAndReportsSelectionInListOrder) {
  DeviceListView view;
  view.setDeviceModel(&model);
  // The view is attached first; the widths checked below come from the rebuild that follows.
  model.rebuildWithDefaultColumns();
  EXPECT_EQ(view.columnWidth(0), 50);
  EXPECT_EQ(view.columnWidth(4), 100);
  // Wider where a MAC address needs it (ReadableWidthsTest), never narrower.
  EXPECT_GE(view.columnWidth(3), 120);

  model.rebuildWithUserColumns({"Device name"});
  EXPECT_EQ(view.columnWidth(1), 8 * 29 + 5);

  // Row 2 is selected before row 0, yet the view reports {0, 2}.
  view.selectRow(2);
  view.selectionModel()->select(model.index(0, 0),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(view.selectedRowsInListOrder(), (std::vector<int>{0, 2}));
  EXPECT_EQ(view.firstSelectedRow(), 0);

  // Two selected records on one address: the duplicate check sees them.
  addDevice("00-90-E8-00-00-10", "198.18.0.30");
  EXPECT_TRUE(model.rows().hasDuplicateIp(view.selectedRowsInListOrder()));
  EXPECT_FALSE(model.rows().hasDuplicateIp({0, 1}));

  // focusRow moves only the current index: the selection stays {0, 2}, and -1 leaves no current
  // index.
  view.focusRow(1);
  EXPECT_EQ(view.currentIndex().row(), 1);
  EXPECT_EQ(view.selectedRowsInListOrder(), (std::vector<int>{0, 2}));
  view.focusRow(-1);
  EXPECT_FALSE(view.currentIndex().isValid());
}

}  // namespace
