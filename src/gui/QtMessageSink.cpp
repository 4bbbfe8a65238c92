/*
 * Shows the core's message boxes, parented to the guarded widget, on the window thread. One helper
 * either runs the box directly or blocks the caller until it has run there.
 */
#include "gui/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "common/StringTable.h"

namespace {

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Runs `show` on the window thread, waiting for it when called from elsewhere.
template <typename Show>
auto onWindowThread(Show show) {
  using Result = decltype(show());
  if (QThread::currentThread() == qApp->thread()) return show();
  // Result is filled by the queued lambda while this thread waits, so capturing it by reference
  // stays valid.
  Result result{};
  QMetaObject::invokeMethod(qApp, [&] { result = show(); }, Qt::BlockingQueuedConnection);
  return result;
}

}  // namespace

void QtMessageSink::warning(std::string_view text) {
  onWindowThread([&] {
    QMessageBox::warning(parent_, stringResource(StringId::productName), toQString(text));
    // A dummy value gives the helper a result type to hold.
    return 0;
  });
}

void QtMessageSink::information(std::string_view text) {
  onWindowThread([&] {
    QMessageBox::information(parent_, stringResource(StringId::productName), toQString(text));
    return 0;
  });
}

bool QtMessageSink::question(std::string_view text) { return questionTitled(text, "Confirm"); }

bool QtMessageSink::questionTitled(std::string_view text, std::string_view title) {
  return onWindowThread([&] {
    // Any answer other than Yes, including closing the box, counts as no.
    return QMessageBox::question(parent_, toQString(title), toQString(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  });
}
