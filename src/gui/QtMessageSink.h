#pragma once

// Message boxes for the core's messages: a warning with OK, an information
// box, a question with Yes and No. Calls from other threads are carried to
// the window thread and wait there.

#include <QPointer>
#include <QWidget>

#include "common/MessageSink.h"

class QtMessageSink : public MessageSink {
 public:
  explicit QtMessageSink(QWidget* parent = nullptr) : parent_(parent) {}
  void warning(std::string_view text) override;
  void information(std::string_view text) override;
  bool question(std::string_view text) override;
  bool questionTitled(std::string_view text, std::string_view title) override;

 private:
  QPointer<QWidget> parent_;
};
