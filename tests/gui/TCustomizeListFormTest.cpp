/*
 * Tests the dialog that chooses the main list's columns. lbAll offers labels and lbSel holds the
 * chosen ones in column order. OK writes the chosen labels to the CLIST file, one per line ending
 * in CRLF, then rebuilds the DeviceListModel; Cancel reloads the set from that file. The fixture
 * feeds two device replies into a SearchManager, gives one device Channel and SSID info, and notes
 * four labels as known. It then rebuilds the model with its six default columns, so the form
 * offers the known labels that are not default columns, plus "Local adapter".
 */
#include "gui/app/TCustomizeListForm.h"

#include <gtest/gtest.h>

#include "support/RecordingMessageSink.h"

#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "app/ColumnSetFile.h"
#include "common/MessageSink.h"
#include "discovery/SearchManager.h"
#include "gui/app/DeviceListModel.h"
#include "support/DeviceReplies.h"
#include "support/TempFolder.h"

using testing_support::readFile;
using testing_support::TempFolder;

namespace {

using Labels = std::vector<std::string>;

using CollectingSink = testing_support::RecordingMessageSink;

// Item texts are collected top to bottom, so comparisons check order as well as content.
Labels itemsOf(const QListWidget& list) {
  Labels labels;
  for (int row = 0; row < list.count(); ++row) labels.push_back(list.item(row)->text().toStdString());
  return labels;
}

// Each label must match exactly one item. A failed ASSERT returns only from this helper, so the
// test goes on and fails on its later checks.
void selectItems(QListWidget& list, const Labels& labels) {
  list.clearSelection();
  for (const std::string& label : labels) {
    const auto found = list.findItems(QString::fromStdString(label), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << label;
    found.front()->setSelected(true);
  }
}

class TCustomizeListFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device with the higher address arrives first. Even so, later checks find the second one,
    // 00-90-E8-00-00-01, in row 0, because it is the one given info.
    manager.replyIntake(device_replies::reply("00-90-E8-00-00-02", "198.18.0.2"),
                        device_replies::header(2, 1), 0);
    manager.replyIntake(device_replies::reply("00-90-E8-00-00-01", "198.18.0.1"),
                        device_replies::header(1, 1), 0);
    ZIVDevice* record = manager.find("00-90-E8-00-00-01", DeviceTableId::main);
    {
      // The info map is written under the record's infoLock, and the block ends so the guard is
      // released before knownLabels is touched.
      platform::LockWithEntryCounter::Guard info(record->infoLock);
      record->infoMap["Channel"] = "6";
      // The embedded newline is why the SSID cell later reads "corp   *Multiple SSID enabled"
      // rather than the raw value.
      record->infoMap["SSID"] = "corp\nguest";
    }
    for (const auto& [label, value] :
         std::vector<std::pair<std::string, std::string>>{{"Channel", "6"},
                                                          {"SSID", "corp\nguest"},
                                                          {"Model name", "ZIV-AP-5200"},
                                                          {"Device name", "Hall"}}) {
      // "Model name" is noted too, but as a default column it is not offered in lbAll while the
      // default set is chosen.
      manager.knownLabels.note(label, value);
    }
    // The six columns (No plus five defaults) are the count that tests 531 and 566 rely on.
    model.rebuildWithDefaultColumns();
  }

  std::filesystem::path clist() const { return folder.path() / ColumnSetFile::kFileName; }

  TempFolder folder{"customize-form"};
  CollectingSink sink;
  SearchManager manager;
  DeviceListModel model{manager};
};

TEST_F(TCustomizeListFormTest, AddThenOkWritesClistAndRebuildsTheList) {
  TCustomizeListForm form(clist(), sink, manager, model);
  EXPECT_EQ(form.windowTitle(), "Customize List View");
  EXPECT_EQ(form.Button4->toolTip(), "Remove All to recovery default columns");
  // No CLIST: the chosen set is the list's default columns.
  EXPECT_EQ(itemsOf(*form.lbSel), (Labels{"Model name", "IP address", "Device MAC address",
                                          "Subnet mask", "Firmware version"}));

  form.show();
  // The local adapter is offered like an information label.
  EXPECT_EQ(itemsOf(*form.lbAll), (Labels{"Channel", "Device name", "Local adapter", "SSID"}));

  selectItems(*form.lbAll, {"Channel", "SSID"});
  form.btnAdd->click();
  // Adding moves the selected labels out of lbAll. They end up in lbSel as SSID then Channel, the
  // order the file and the rebuilt list keep.
  EXPECT_EQ(itemsOf(*form.lbAll), (Labels{"Device name", "Local adapter"}));
  selectItems(*form.lbSel, {"Model name", "IP address", "Device MAC address", "Subnet mask",
                            "Firmware version"});
  form.btnRemove->click();
  EXPECT_EQ(itemsOf(*form.lbSel), (Labels{"SSID", "Channel"}));

  int confirmed = 0;
  int columnsAtSignal = 0;
  // The column count is captured while the signal fires. Its value of 6, still the default set,
  // shows the rebuild comes after the signal.
  QObject::connect(&form, &TCustomizeListForm::columnSetConfirmed, [&] {
    ++confirmed;
    columnsAtSignal = model.columnCount();
  });
  form.btnOk->click();
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(columnsAtSignal, 6);  // the signal comes before the rebuild
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(readFile(clist()), "SSID\r\nChannel\r\n");

  // "No" is always put first, ahead of the chosen labels.
  EXPECT_EQ(model.columnCaptions(), (Labels{"No", "SSID", "Channel"}));
  ASSERT_EQ(model.rowCount(), 2);
  // Row 0 is the device given SSID and Channel. Row 1 has no Channel info, so its cell is empty.
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "corp   *Multiple SSID enabled");
  EXPECT_EQ(model.data(model.index(0, 2)).toString(), "6");
  EXPECT_EQ(model.data(model.index(1, 2)).toString(), "");
  EXPECT_TRUE(sink.warnings.empty());
}

TEST_F(TCustomizeListFormTest, RefusalsAndCancel) {
  ASSERT_TRUE(ColumnSetFile::save(clist(), {"Device name", "SSID", "Channel"}));
  TCustomizeListForm form(clist(), sink, manager, model);
  form.show();
  EXPECT_EQ(itemsOf(*form.lbSel), (Labels{"Device name", "SSID", "Channel"}));
  EXPECT_EQ(itemsOf(*form.lbAll), (Labels{"Local adapter", "Model name"}));

  // Both moves are refused with the same message: one with nothing selected, the other with two
  // items selected.
  form.upBtn->click();  // nothing selected
  selectItems(*form.lbSel, {"SSID", "Channel"});
  form.downBtn->click();
  EXPECT_EQ(sink.informations,
            (Labels{"Please select one item only.", "Please select one item only."}));

  selectItems(*form.lbSel, {"Channel"});
  // Channel moves from row 2 to row 1 and stays selected there.
  form.upBtn->click();
  EXPECT_EQ(itemsOf(*form.lbSel), (Labels{"Device name", "Channel", "SSID"}));
  EXPECT_TRUE(form.lbSel->item(1)->isSelected());

  form.Button4->click();
  EXPECT_TRUE(itemsOf(*form.lbSel).empty());
  // An empty set is refused with a warning, the dialog stays open and the model keeps its six
  // columns.
  form.btnOk->click();
  EXPECT_EQ(sink.warnings, Labels{"Please select at least one field."});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(model.columnCount(), 6);  // the list is left alone

  // The defaults return to lbSel, and the labels they displace go back to lbAll in the order
  // shown, not sorted.
  form.dfBtn->click();
  EXPECT_EQ(itemsOf(*form.lbSel), (Labels{"Model name", "IP address", "Device MAC address",
                                          "Subnet mask", "Firmware version"}));
  EXPECT_EQ(itemsOf(*form.lbAll), (Labels{"Local adapter", "Device name", "Channel", "SSID"}));

  // Cancel drops every unconfirmed change: the set comes back from CLIST.
  form.btnCancel->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.chosenLabels(), (Labels{"Device name", "SSID", "Channel"}));
  EXPECT_EQ(readFile(clist()), "Device name\r\nSSID\r\nChannel\r\n");

  form.show();
  // Button3 moves every offered label into lbSel, appended after the current set in lbAll's order.
  form.Button3->click();
  EXPECT_EQ(itemsOf(*form.lbSel), (Labels{"Device name", "SSID", "Channel", "Local adapter", "Model name"}));
  EXPECT_TRUE(itemsOf(*form.lbAll).empty());
  form.reject();
}

// "SSD" is no known label, yet it still becomes a column with empty cells. 8*3+5 would give it 29,
// but its width is 50. "Device name" gets 8*11+5 = 93.
TEST_F(TCustomizeListFormTest, FirstShowAppliesTheSavedSet) {
  ASSERT_TRUE(ColumnSetFile::save(clist(), {"SSD", "Device name"}));
  TCustomizeListForm form(clist(), sink, manager, model);
  form.applyAtFirstShow();
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.columnCaptions(), (Labels{"No", "SSD", "Device name"}));
  EXPECT_EQ(model.columnWidth(1), 50);
  EXPECT_EQ(model.columnWidth(2), 8 * 11 + 5);
  EXPECT_EQ(model.rowCount(), 2);  // rows stay, filled for the new columns
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "");

  // Without CLIST the set is taken from the default columns, and the first
  // show sizes them by their labels.
  model.rebuildWithDefaultColumns();
  // No file exists at this path, so the set comes from the default columns.
  TCustomizeListForm bare(folder.path() / "absent", sink, manager, model);
  bare.applyAtFirstShow();
  EXPECT_EQ(model.columnCaptions(), (Labels{"No", "Model name", "IP address", "Device MAC address",
                                            "Subnet mask", "Firmware version"}));
  // "Device MAC address" has 18 characters, so its width is 8*18+5 = 149.
  EXPECT_EQ(model.columnWidth(3), 8 * 18 + 5);
}

}  // namespace
