// The search progress window over its controller, on the offscreen platform.

#include "gui/discovery/TSearchingForm.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "support/DeviceReplies.h"
#include "support/IdleSearchThread.h"

namespace {

using testing_support::IdleSearchThread;

QStringList addressesShown(const QTreeWidget& list) {
  QStringList addresses;
  for (int row = 0; row < list.topLevelItemCount(); ++row) addresses << list.topLevelItem(row)->text(2);
  return addresses;
}

// A device that answers again with another address keeps its row, and the
// row must show the new address while the search runs.
TEST(TSearchingFormTest, ARowWhoseAddressChangedIsRedrawn) {
  SearchManager manager;
  IdleSearchThread sending;
  IdleSearchThread receiving;
  manager.replyIntake(device_replies::reply("00-90-E8-00-00-02", "198.18.4.2"), device_replies::header(2, 1), 0);
  // Many short ticks: the dialog must not end before the list has changed.
  SearchController controller(manager, sending, receiving, 500, 10);
  TSearchingForm form(controller);
  auto* list = form.findChild<QTreeWidget*>("lvFound");
  ASSERT_NE(list, nullptr);

  enum class Step { firstAddress, changedAddress, shown } step = Step::firstAddress;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const QStringList shown = addressesShown(*list);
    if (step == Step::firstAddress && shown == QStringList{"198.18.4.2"}) {
      manager.replyIntake(device_replies::reply("00-90-E8-00-00-02", "198.18.9.9"), device_replies::header(2, 1), 0);
      step = Step::changedAddress;
    } else if (step == Step::changedAddress && shown == QStringList{"198.18.9.9"}) {
      step = Step::shown;
      form.findChild<QPushButton*>("btnStop")->click();
    }
  });
  watch.start(5);
  form.runSearch();
  EXPECT_EQ(step, Step::shown) << "the list still shows " << addressesShown(*list).join(", ").toStdString();
}

}  // namespace
