// The desktop program against ziv-sim: search on start, login, the list
// with its login icons, the information panel, and a screenshot.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <fstream>
#include <thread>

#include "DesktopProgram.h"
#include "discovery/SearchManager.h"
#include "gui/app/DeviceListModel.h"
#include "gui/app/DeviceListView.h"
#include "gui/app/TAppForm.h"
#include "gui/operations/TDynaForm.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using namespace std::chrono_literals;
using testing_support::NetnsLab;

namespace {

class DesktopEndToEndTest : public testing_support::TwoHostTest {};

TEST_F(DesktopEndToEndTest, SearchOnStartListsEveryDeviceAndThePanelShowsTheSelectedPage) {
  startSim({"--devices", std::string(ZIV_SOURCE_DIR) + "/resources/demo/devices.json"});
  // The program folder holds no signal pictures: the panel takes the
  // delivered ones from beside the executables.
  testing_support::TempFolder data("desktop");
  {
    std::ofstream ini(data.path() / "ZIVSearch.ini");
    ini << "[ZIVSearch]\ncnt=2\nrty=400\ncon_t=5\nsearch_start=true\n";
  }

  NetnsLab::Inside inside(utility_);
  testing_support::DesktopProgram program(data.path());
  ASSERT_TRUE(program.started);
  TAppForm& form = *program.form;
  form.show();
  // The search starts on its own after the first show and runs its windows
  // modally; the list fills when both have closed.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (form.deviceModel()->rowCount() < 28 && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  DeviceListModel& model = *form.deviceModel();
  ASSERT_EQ(model.rowCount(), 28);

  int unlocked = 0;
  for (int row = 0; row < model.rowCount(); ++row) {
    const QString mac = model.data(model.index(row, 0), DeviceListModel::MacRole).toString();
    const int image = model.data(model.index(row, 0), DeviceListModel::LoginImageRole).toInt();
    // One device keeps another password: it stays locked.
    EXPECT_EQ(image, mac == "00-1C-5A-10-00-07" ? 0 : 1) << mac.toStdString();
    unlocked += image;
    if (row > 0) {
      EXPECT_LT(model.data(model.index(row - 1, 0), DeviceListModel::MacRole).toString(), mac);
    }
  }
  EXPECT_EQ(unlocked, 27);

  // A device with a rich page: its tabs appear in the panel.
  const int rich = model.findRow("00-1C-5A-10-00-0C");
  ASSERT_GE(rich, 0);
  form.deviceList()->selectRow(rich);
  form.DynaFormUpdateActionExecute();
  QTabWidget* tabs = form.dynaForm()->PageControl1;
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "Overview");
  EXPECT_EQ(tabs->tabText(2), "Serial");
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  int signalPictures = 0;
  for (const QLabel* label : form.dynaForm()->findChildren<QLabel*>(QRegularExpression("^n_\\d+$"))) {
    if (!label->pixmap().isNull()) ++signalPictures;
  }
  EXPECT_GE(signalPictures, 1);
  EXPECT_FALSE(std::filesystem::exists(data.path() / "signal"));

  std::filesystem::create_directories(ZIV_ARTIFACT_DIR);
  const QString shot = QString(ZIV_ARTIFACT_DIR) + "/desktop-after-search.png";
  EXPECT_TRUE(form.grab().save(shot));
  std::cout << "screenshot: " << shot.toStdString() << std::endl;

  form.close();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
