#pragma once

// How the core tells the user something: the front end shows a message box
// (GUI) or prints a line (command line). May be called on any thread; the
// front end brings the call to its window thread.

#include <string_view>

class MessageSink {
 public:
  virtual ~MessageSink() = default;

  // A refusal or an error, with one OK button.
  virtual void warning(std::string_view text) = 0;
  // An outcome.
  virtual void information(std::string_view text) = 0;
  // A confirmation with Yes and No; true for Yes.
  virtual bool question(std::string_view text) = 0;
  // The same under a title of its own (a message box's caption); front ends
  // without captions ask as question() does.
  virtual bool questionTitled(std::string_view text, std::string_view title) {
    (void)title;
    return question(text);
  }
};
