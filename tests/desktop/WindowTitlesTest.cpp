// Window titles on a real X server: each window's title, and the title the
// window manager is given (_NET_WM_NAME), read exactly as the window sets it,
// with nothing of the program's name appended.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "access/UtilityPasswordFile.h"
#include "app/AppSettings.h"
#include "app/ImportExportChoice.h"
#include "app/ProgramRuntime.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "gui/QtDispatcher.h"
#include "gui/access/TPwdInputForm.h"
#include "gui/app/DeviceListModel.h"
#include "gui/app/ProgramIdentity.h"
#include "gui/app/TAboutForm.h"
#include "gui/app/TAdvancedForm.h"
#include "gui/app/TAppForm.h"
#include "gui/app/TCustomizeListForm.h"
#include "gui/config_transfer/TExportWaitForm.h"
#include "gui/config_transfer/TImportExportConfirmForm.h"
#include "gui/config_transfer/ThttpServiceForm.h"
#include "gui/device/TDefaultLoginForm.h"
#include "gui/discovery/TSearchingForm.h"
#include "gui/operations/TQueryInfoFrom.h"
#include "operations/ConfigTransferJobs.h"
#include "operations/HttpServiceController.h"
#include "operations/LoginController.h"
#include "platform/DesktopOpener.h"
#include "platform/SettingsStore.h"
#include "support/IdleSearchThread.h"
#include "support/RecordingMessageSink.h"
#include "support/TempFolder.h"

namespace {

using testing_support::IdleSearchThread;

// Interns the atom by name (creating it if absent); on a failed reply it gives XCB_ATOM_NONE. The
// reply is malloc'd by xcb, hence freed through std::free.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                       &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The title the window manager reads from the window.
QString windowManagerTitle(const QWidget& window) {
  // Null off X11; the empty title then fails the comparison instead of crashing.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return {};
  xcb_connection_t* connection = x11->connection();
  // Reads _NET_WM_NAME as UTF8_STRING from offset 0 without deleting it; the length 1024 counts
  // 32-bit units, so up to 4096 bytes.
  const auto cookie = xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                                       atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING"), 0, 1024);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  // No reply, e.g. on a connection error, yields an empty title.
  if (!reply) return {};
  // The value is not NUL-terminated, so its byte length is passed explicitly.
  return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
}

TEST(WindowTitlesTest, TitlesReadExactlyAsEachWindowSetsThem) {
  // Only X has the property read above; on another platform such as offscreen the test is skipped.
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server, not " << QGuiApplication::platformName().toStdString();
  // Applied before any window exists, as the program runs, so the check below shows nothing of the
  // identity ends up in a title.
  applyProgramIdentity(*qGuiApp);

  testing_support::TempFolder folder("window-titles");
  SearchManager manager;
  testing_support::RecordingMessageSink messages;
  platform::SettingsStore store(folder.path() / "ZIVSearch.ini");
  AppSettings settings;
  ProgramRuntime runtime(manager);
  platform::DesktopOpener opener("true");
  QtDispatcher dispatcher;
  IdleSearchThread sending;
  IdleSearchThread receiving;
  SearchController search(manager, sending, receiving, 5, 1000);
  LoginController login(manager, DeviceTableId::main);
  UtilityPasswordFile passwordFile(folder.path(), ScramblingKey{});

  // The main window over the temporary folder; it is never shown, only given a native window by
  // winId().
  TAppForm main(
      {manager, runtime, settings, store, opener, messages, dispatcher, folder.path(), false, true, {}, "", {}, {}});
  TSearchingForm searching(search);
  TDefaultLoginForm loggingIn(login, messages, false);
  TQueryInfoFrom querying;
  TAdvancedForm advanced(settings, store, messages, manager.deviceSettings());
  TAboutForm about;
  TCustomizeListForm customizing(folder.path() / "CLIST", messages, manager, *main.deviceModel());
  TPwdInputForm initialSettings(passwordFile, messages);
  ConfigTransferJobs jobs;
  HttpServiceController exportProgress(jobs, HttpServiceController::kExportMode);
  HttpServiceController importProgress(jobs, HttpServiceController::kImportMode);
  ThttpServiceForm exporting(exportProgress);
  ThttpServiceForm importing(importProgress);
  ImportExportChoice exportChoice(ImportExportChoice::Direction::exportConfig);
  ImportExportChoice importChoice(ImportExportChoice::Direction::importConfig);
  TImportExportConfirmForm exportChoosing(exportChoice, messages);
  TImportExportConfirmForm importChoosing(importChoice, messages);
  TExportWaitForm exportWaiting;

  // Several windows share a title, e.g. three read "Config Export"; each entry is checked on its
  // own, so duplicates are intended.
  const struct {
    const QWidget& window;
    const char* title;
  } windows[] = {
      {main, "ZIV Search Utility"},
      {searching, "Search"},
      {loggingIn, "Login"},
      {querying, "Query"},
      {advanced, "Advanced Options"},
      {about, "About ZIV Search Utility"},
      {customizing, "Customize List View"},
      {initialSettings, "ZIV Search Utility - Initial Settings"},
      {exporting, "Config Export"},
      {importing, "Http Service"},
      {exportChoosing, "Config Export"},
      {importChoosing, "Import"},
      {exportWaiting, "Config Export"},
  };
  // winId() gives a widget that has none a native window, so none of these windows has to be shown
  // for X to hold its title.
  for (const auto& w : windows) {
    SCOPED_TRACE(w.title);
    // What Qt holds for the window.
    EXPECT_EQ(w.window.windowTitle().toStdString(), w.title);
    // What X holds for the window manager: equal to the above means nothing was appended on the
    // way.
    EXPECT_EQ(windowManagerTitle(w.window).toStdString(), w.title);
  }
  // The other windows are destroyed at the end of the scope in reverse order of construction, so
  // each form goes before the controllers and the manager it was built over.
  main.close();
}

}  // namespace
