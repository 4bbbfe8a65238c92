#pragma once

// The "Property Options" dialog without the window: the query and search
// intervals and the four switches, kept in the database manager's settings
// (they reach the file when the console closes).

#include <string>

class DatabaseManager;
class MessageSink;

class PropertyController {
 public:
  struct Fields {
    std::string queryInfoTime;   // queryDeviceInfoTime
    std::string searchTime;      // searchDeviceTime
    bool autoRefreshOn = false;  // enableAutoReFlash
    bool addressPoliciesOn = false;
    bool namePoliciesOn = false;
    bool systemAlertOn = false;  // sysLogCheck
  };
  // The field to focus after a warning.
  enum class Focus { none, queryInfoTime, searchTime };

  explicit PropertyController(DatabaseManager& database);

  // Showing: the switches and the interval texts as stored.
  void show();

  Fields fields;

  // OK: each interval must be a whole decimal number of at least 1, the
  // query interval checked first; a text that is no number gets that
  // field's warning too. After a warning nothing is stored and the dialog
  // stays open (false). Otherwise the texts are stored as typed (true).
  bool ok(MessageSink& messages);
  Focus focus() const { return focus_; }

 private:
  DatabaseManager& database_;
  Focus focus_ = Focus::none;
};
