/*
 * Queues calls to the application object's thread; post returns at once, and runAndWait blocks
 * until the call has run.
 */
#include "gui/QtDispatcher.h"

#include <QApplication>
#include <QThread>

void QtDispatcher::post(std::function<void()> call) {
  QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
}

void QtDispatcher::runAndWait(std::function<void()> call) {
  // On the window thread itself the call runs directly, because a blocking queued call there would
  // deadlock.
  if (QThread::currentThread() == qApp->thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(qApp, std::move(call), Qt::BlockingQueuedConnection);
}
