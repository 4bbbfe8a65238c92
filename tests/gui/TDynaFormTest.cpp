// The information panel built from a decoded reply (widget tree, names,
// picture, drop-down tooltip, the drop-down's width rule and the remembered
// tab), and the wait window of Refresh closed by "Stop" and by its worker.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "ShownText.h"
#include "common/MessageSink.h"
#include "discovery/SearchManager.h"
#include "gui/QtDispatcher.h"
#include "gui/operations/TDynaForm.h"
#include "gui/operations/TQueryInfoFrom.h"
#include "operations/RefreshAction.h"
#include "protocol/DynaInfoDecoder.h"
#include "support/TempFolder.h"

namespace {

// The reply payload of a page, as a device sends it.
class DynaPayload {
 public:
  // Every payload opens with its title as a length-prefixed text, which the tests expect as window
  // title and status tip.
  explicit DynaPayload(const std::string& title) { text(title); }
  // A tab is a tag with count 0 followed by its name; groups written after it belong to that tab.
  DynaPayload& tab(const std::string& name) {
    tag(DynaTag::tab, 0);
    return text(name);
  }
  // Writes a group tag, the group's kind and name, then an items tag whose count is the number of
  // entries, then each entry as kind, label and value. The count is cast to 16 bits, so more than
  // 65535 entries would wrap.
  DynaPayload& group(std::uint16_t kind, const std::string& name, const std::vector<Entry>& items) {
    tag(DynaTag::group, 0);
    u16(kind);
    text(name);
    tag(DynaTag::items, static_cast<std::uint16_t>(items.size()));
    for (const Entry& item : items) {
      u16(item.kind);
      text(item.label);
      text(item.value);
    }
    return *this;
  }
  // Runs the program's own decoder on the bytes written so far; the per-entry callback does
  // nothing because only the resulting page is checked.
  Page decode() const {
    Page page;
    decodeDynaInfo(bytes_, bytes_.size(), page, [](const Entry&) {});
    return page;
  }

 private:
  // High byte first: 0x0102 is pushed as 0x01 then 0x02.
  void u16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(value));
  }
  // A two-byte size then the raw characters, no terminator; "abc" becomes 00 03 and its three
  // bytes. Above 65535 the size wraps while every character is still appended.
  DynaPayload& text(const std::string& value) {
    u16(static_cast<std::uint16_t>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  // Each tag takes six bytes: its id, a count and a trailing zero word.
  void tag(std::uint16_t id, std::uint16_t count) {
    u16(id);
    u16(count);
    u16(0);
  }
  std::vector<std::uint8_t> bytes_;
};

// The tests expect the kind-1 group on a nested page control, an entry of kind 3 with value "3"
// drawn as a picture but "N/A" of that kind as text, and kind 7 as a drop-down whose
// newline-separated value gives two choices, the trailing newline adding none.
Page devicePage() {
  return DynaPayload("ZIV-AP1000")
      .tab("Status")
      .group(0, "System", {{2, "Device name", "AP-00001A"}, {3, "Signal strength", "3"}, {2, "Channel", "6"}})
      .group(1, "Wireless", {{3, "Signal", "N/A"}, {7, "SSID", "ZIV-PLANT-A\nZIV-PLANT-B\n"}})
      .tab("Network")
      .group(0, "LAN", {{2, "IP address", "198.18.1.10"}})
      .decode();
}

class TDynaFormTest : public ::testing::Test {
 protected:
  // Saves a white 100 by 73 bitmap as signal/Signal_3.bmp under the folder given to each form; the
  // picture checks expect exactly this size, and a failed save stops the test here.
  void SetUp() override {
    std::filesystem::create_directories(folder_.path() / "signal");
    QImage picture(100, 73, QImage::Format_RGB888);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder_.path() / "signal" / "Signal_3.bmp").string())));
  }

  // Anchored to startOfName followed by digits only, so "cb_" finds "cb_4" but not "cb_list";
  // startOfName goes into the pattern unescaped. It both fails the test unless exactly one widget
  // matches and returns null when none does, so callers still check for null.
  template <typename Widget>
  Widget* only(const TDynaForm& form, const QString& startOfName) {
    const auto found = form.findChildren<Widget*>(QRegularExpression("^" + startOfName + "\\d+$"));
    EXPECT_EQ(found.size(), 1) << startOfName.toStdString();
    return found.isEmpty() ? nullptr : found.front();
  }

  testing_support::TempFolder folder_{"dynaform"};
  // Handed to every form; tests set it before rebuild to pick the first tab shown and read it back
  // to see what the form remembered.
  int rememberedTab_ = 0;
};

TEST_F(TDynaFormTest, BuildsTheWidgetTreeOfThePage) {
  TDynaForm form(rememberedTab_, {folder_.path()});
  // Before rebuild the status tip is "Overview"; rebuild replaces it with the page title.
  EXPECT_EQ(form.statusTip(), "Overview");
  form.rebuild(devicePage());

  EXPECT_EQ(form.windowTitle(), "ZIV-AP1000");
  EXPECT_EQ(form.statusTip(), "ZIV-AP1000");
  ASSERT_EQ(form.PageControl1->count(), 2);
  EXPECT_EQ(form.PageControl1->tabText(0), "Status");
  EXPECT_EQ(form.PageControl1->tabText(1), "Network");

  // Every created control is named by kind with a number used once.
  const QRegularExpression naming("^(TabSheet_|PageControl_|panel_|n_|cb_)\\d+$");
  QSet<QString> names;
  int created = 0;
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    if (!naming.match(widget->objectName()).hasMatch()) continue;
    ++created;
    names.insert(widget->objectName());
  }
  // 3 tab sheets, 1 nested page control, 3 panels, 11 labels and pictures, 1 list.
  EXPECT_EQ(created, 19);
  // Equal counts mean no name was handed out twice.
  EXPECT_EQ(names.size(), created);

  auto* nested = only<QTabWidget>(form, "PageControl_");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->count(), 1);
  EXPECT_EQ(nested->tabText(0), "Wireless");
  EXPECT_TRUE(nested->documentMode());

  const auto labels = form.PageControl1->widget(0)->findChildren<QLabel*>();
  auto byText = [&](const QString& text) -> QLabel* {
    for (QLabel* label : labels) {
      if (label->text() == text) return label;
    }
    return nullptr;
  };
  ASSERT_NE(byText("Device name"), nullptr);
  // Captions sit at x 5 and values at x 135; rows start at y 10 and step 24, so the picture row is
  // at 34 and, with its 73-pixel height and a 5-pixel gap, Channel lands at 112.
  EXPECT_EQ(byText("Device name")->pos(), QPoint(5, 10));
  EXPECT_EQ(byText("AP-00001A")->pos(), QPoint(135, 10));
  EXPECT_EQ(byText("Channel")->pos(), QPoint(5, 112));  // below a 73-high picture
  ASSERT_NE(byText("N/A"), nullptr);
  EXPECT_EQ(byText("N/A")->pos().x(), 135);

  // The signal picture is the only label with a pixmap; the loop keeps the last match.
  QLabel* picture = nullptr;
  for (QLabel* label : labels) {
    if (!label->pixmap().isNull()) picture = label;
  }
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->pos(), QPoint(135, 34));
  EXPECT_EQ(picture->pixmap().size(), QSize(100, 73));

  auto* list = only<QComboBox>(form, "cb_");
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isEditable());
  ASSERT_EQ(list->count(), 2);
  // The first choice is selected and the tooltip follows each change of selection.
  EXPECT_EQ(list->currentText(), "ZIV-PLANT-A");
  EXPECT_EQ(testing_support::shownToolTip(list->toolTip()), "ZIV-PLANT-A");
  list->setCurrentIndex(1);
  EXPECT_EQ(testing_support::shownToolTip(list->toolTip()), "ZIV-PLANT-B");
}

// A caption wider than the room left of the values does not run into them
// ("Signal strength (dBm)-40"); narrow ones keep the values at 135.
TEST_F(TDynaFormTest, WideCaptionsDoNotRunIntoTheirValues) {
  // The wide caption shares its group with a narrow one, while a second group has only a narrow
  // caption, to show the value column is set per group.
  const Page page = DynaPayload("ZIV-C10")
                        .tab("Status")
                        .group(0, "Wide", {{2, "Signal strength (dBm) of the link", "-40"}, {2, "Channel", "6"}})
                        .group(1, "Narrow", {{2, "Channel", "11"}})
                        .decode();
  TDynaForm form(rememberedTab_, {folder_.path()});
  form.rebuild(page);
  QMap<QString, QLabel*> labels;
  for (QLabel* label : form.findChildren<QLabel*>(QRegularExpression("^n_\\d+$"))) {
    labels.insert(label->text(), label);
  }
  QLabel* wideCaption = labels.value("Signal strength (dBm) of the link");
  ASSERT_NE(wideCaption, nullptr);
  ASSERT_NE(labels.value("-40"), nullptr);
  ASSERT_NE(labels.value("11"), nullptr);
  // 130 is the room from the captions at x 5 to the values at x 135.
  EXPECT_GT(wideCaption->width(), 130) << "the caption is meant to be wider than the room it had";
  EXPECT_LT(wideCaption->geometry().right(), labels.value("-40")->x());
  EXPECT_EQ(labels.value("6")->x(), labels.value("-40")->x());  // one column per group
  EXPECT_EQ(labels.value("11")->x(), 135);
}

// A device names its tabs, labels, values and choices; markup among them is
// shown as the characters it is made of.
TEST_F(TDynaFormTest, DeviceTextsAreShownLiterally) {
  using testing_support::shownText;
  using testing_support::shownToolTip;
  // Markup goes into title, tab, captions, values and choices; each must come back character for
  // character, double spaces included.
  const Page page = DynaPayload("<h1>Status</h1>")
                        .tab("<i>Main</i>")
                        .group(0, "System", {{2, "<b>x</b>", "<img src=\"a.png\">  two  spaces"},
                                             {7, "SSID", "<a href=\"http://x\">link</a>\n<b>guest</b>\n"}})
                        .decode();
  TDynaForm form(rememberedTab_, {folder_.path()});
  form.rebuild(page);

  EXPECT_EQ(form.windowTitle(), "<h1>Status</h1>");
  EXPECT_EQ(form.PageControl1->tabText(0), "<i>Main</i>");
  EXPECT_EQ(shownToolTip(form.PageControl1->tabToolTip(0)), "<i>Main</i>");

  QStringList shownLabels;
  for (const QLabel* label : form.findChildren<QLabel*>(QRegularExpression("^n_\\d+$"))) {
    shownLabels << shownText(*label);
  }
  // Only n_ labels are collected, so the SSID caption appears here while its choices are checked
  // on the drop-down.
  EXPECT_EQ(shownLabels, (QStringList{"<b>x</b>", "<img src=\"a.png\">  two  spaces", "SSID"}));

  auto* list = only<QComboBox>(form, "cb_");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->itemText(0), "<a href=\"http://x\">link</a>");
  EXPECT_EQ(shownToolTip(list->toolTip()), "<a href=\"http://x\">link</a>");
  list->setCurrentIndex(1);
  EXPECT_EQ(shownToolTip(list->toolTip()), "<b>guest</b>");
}

TEST_F(TDynaFormTest, DropDownsFollowTheirPanelsWidth) {
  TDynaForm form(rememberedTab_, {folder_.path()});
  form.rebuild(devicePage());
  auto* list = only<QComboBox>(form, "cb_");
  ASSERT_NE(list, nullptr);
  auto* panel = qobject_cast<QFrame*>(list->parentWidget());
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->objectName().startsWith("panel_"));

  // Showing the form with the Status tab and nested tab current lets the panel be laid out;
  // processEvents delivers the resize before any width is read.
  form.resize(400, 500);
  form.show();
  form.PageControl1->setCurrentIndex(0);
  QApplication::processEvents();
  const int firstWidth = panel->width();
  // The list stays 5 pixels narrower than its panel, before and after the resize to 320.
  EXPECT_EQ(list->width(), firstWidth - 5);
  form.PageControl1->setCurrentIndex(0);
  only<QTabWidget>(form, "PageControl_")->setCurrentIndex(0);
  form.resize(320, 500);
  QApplication::processEvents();
  EXPECT_NE(panel->width(), firstWidth);
  EXPECT_EQ(list->width(), panel->width() - 5);
}

TEST_F(TDynaFormTest, RemembersTheTabTheUserTurnsTo) {
  // Set before rebuild, this picks the tab shown first.
  rememberedTab_ = 1;
  TDynaForm form(rememberedTab_, {folder_.path()});
  form.rebuild(devicePage());
  EXPECT_EQ(form.PageControl1->currentIndex(), 1);

  form.PageControl1->setCurrentIndex(0);
  // Turning tabs writes the new index back into the shared int.
  EXPECT_EQ(rememberedTab_, 0);

  // An index the next page lacks activates nothing and is kept.
  rememberedTab_ = 2;
  // Kept to prove rebuild deletes the old controls rather than reusing them.
  const QString oldSheet = form.PageControl1->widget(0)->objectName();
  form.rebuild(devicePage());
  EXPECT_EQ(form.PageControl1->currentIndex(), 0);
  EXPECT_EQ(rememberedTab_, 2);
  // The previous controls are gone; the names count on.
  ASSERT_EQ(form.PageControl1->count(), 2);
  EXPECT_EQ(form.findChild<QWidget*>(oldSheet), nullptr);
  EXPECT_EQ(form.findChildren<QComboBox*>().size(), 1);

  // A null record clears every tab.
  form.showRecord(nullptr);
  EXPECT_EQ(form.PageControl1->count(), 0);
}

// Fails the test on any warning and answers no to every question.
class NoMessages : public MessageSink {
 public:
  void warning(std::string_view) override { ADD_FAILURE() << "unexpected warning"; }
  void information(std::string_view) override {}
  bool question(std::string_view) override { return false; }
};

TEST(TQueryInfoFromTest, ShowsTheQueryTextAndStopCloses) {
  TQueryInfoFrom form;
  EXPECT_EQ(form.windowTitle(), "Query");
  EXPECT_EQ(form.size(), QSize(351, 95));
  EXPECT_EQ(form.Label1->text(), "Querying device info...");
  EXPECT_EQ(form.btnStop->text(), "Stop");

  bool stopPressed = false;
  QObject::connect(form.btnStop, &QPushButton::clicked, [&] { stopPressed = true; });
  // Clicks Stop 50 ms on, once showModal has entered its loop; stopPressed proves the click
  // arrived.
  QTimer::singleShot(50, form.btnStop, &QPushButton::click);
  // Should "Stop" leave it open, the test ends the modal show itself.
  bool leftOpen = false;
  QTimer::singleShot(20000, &form, [&] {
    leftOpen = true;
    form.done(QDialog::Rejected);
  });
  form.showModal();
  EXPECT_TRUE(stopPressed);
  EXPECT_FALSE(leftOpen) << "Stop did not close the window";
  EXPECT_FALSE(form.isShowing());
}

TEST(TQueryInfoFromTest, RefreshAllWorkerClosesItThroughTheWindowThread) {
  SearchManager manager;  // no devices
  QtDispatcher dispatcher;
  NoMessages messages;
  QElapsedTimer shown;
  bool leftOpen = false;
  // The factory builds the wait window each time refreshAll asks for one; the test expects
  // refreshAll to return only once the worker has closed it.
  RefreshAction action(manager, dispatcher, messages, [&] {
    shown.start();
    auto window = std::make_unique<TQueryInfoFrom>();
    // Should the worker's close never arrive, the test ends the modal show.
    QTimer::singleShot(20000, window.get(), [&leftOpen, form = window.get()] {
      leftOpen = true;
      form->done(QDialog::Rejected);
    });
    return window;
  });
  action.refreshAll();
  EXPECT_FALSE(leftOpen) << "the worker's close never reached the window";
  EXPECT_GE(shown.elapsed(), 490);  // it showed for the worker's start pause
}

}  // namespace
