#pragma once

// The search by address and the search by range, without their windows:
// OK of "Search IP" or "Search Range" hands the entered addresses here. The
// checks refuse with a warning and name the control to focus; a search that
// goes ahead asks the "sending" thread for the address or the address list
// (10 ms between addresses), runs the progress window, logs in to what was
// found and brings it into the main table and the list. Used on the window
// thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "discovery/DirectedSearchInput.h"
#include "operations/LoginController.h"

class AppSettings;
class DirectedSearchView;
class MessageSink;
class DeviceRegistry;
class SearchThreadControl;

class DirectedSearchController {
 public:
  // What OK asks of the form.
  struct Outcome {
    bool close = false;                      // the search ran; the form ends
    AddressField focus = AddressField::none;  // after a refusal
    bool operator==(const Outcome&) const = default;
  };

  // The retry count and interval are read from `settings` at every search;
  // `resolvePasswords` is the login pass's, as after a broadcast search.
  DirectedSearchController(DeviceRegistry& manager, SearchThreadControl& sending, SearchThreadControl& receiving,
                           const AppSettings& settings, MessageSink& messages, DirectedSearchView& view,
                           LoginController::PasswordResolver resolvePasswords = {});

  // OK of "Search IP". `hideForm` runs once the address has passed, before
  // the progress window shows. When a device answered, the lowest MAC text
  // found is logged in to; a listed device only gets the focus, any other
  // is merged into the main table and gets a new last row.
  Outcome searchAddress(const std::string& address, const std::function<void()>& hideForm = {});

  // OK of "Search Range": empties the list first, even when a check then
  // refuses. After the search: the login pass over what was found, the merge
  // into the main table and the list update.
  Outcome searchRange(const std::string& start, const std::string& end,
                      const std::function<void()>& hideForm = {});

 private:
  // Both UDP threads back to the broadcast search's table, sending off.
  void endDirectedSearch();
  // The refusal's warning; the form stays.
  Outcome refuse(const DirectedInputCheck& check);
  void runLogin(std::uint8_t tableMode);

  DeviceRegistry& manager_;
  SearchThreadControl& sending_;
  SearchThreadControl& receiving_;
  const AppSettings& settings_;
  MessageSink& messages_;
  DirectedSearchView& view_;
  LoginController::PasswordResolver resolvePasswords_;
};
