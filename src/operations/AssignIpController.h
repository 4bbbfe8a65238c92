#pragma once

// The single-device IP dialog's logic, without the window: the device's
// address settings as the basic query after the search read them, DHCP or
// static, and OK, which queues one SET of all six interface keys and hands
// the wait for its result to the processing window (mode 0, five ticks).
// Afterwards the device's host entries go, and after a success the user is
// asked whether to search again: the device answers at its new address.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "operations/ProcessController.h"
#include "protocol/ApMessage.h"

class MessageSink;
class DeviceRegistry;
class ZIVDevice;

class AssignIpController {
 public:
  using StartOrWake = std::function<void(ZIVDevice&)>;
  static constexpr int kWaitTicks = 5;

  // The combo box "ipConfig": its items in order.
  enum class IpConfig { dhcp = 0, staticIp = 1 };

  struct Fields {
    std::string address = "0.0.0.0";
    std::string mask = "0.0.0.0";
    std::string gateway = "0.0.0.0";
    std::string dns1 = "0.0.0.0";
    std::string dns2 = "0.0.0.0";
  };

  // The record is borrowed and must outlive the controller. `startOrWake`
  // starts or wakes its device thread; empty: the operations' device thread.
  AssignIpController(ZIVDevice& record, DeviceRegistry& manager, StartOrWake startOrWake = {});

  // The dialog opens: the fields take the record's queried values (under
  // its results lock); "Static" when its DHCP value is "DISABLE", else DHCP.
  void formShow();
  // For a caller that shows no fields (the command line): the mask,
  // gateway and DNS fields the query did not bring take the values of the
  // device's search reply, so that what the user did not give keeps what
  // the device has instead of going out as 0.0.0.0.
  void takeUnqueriedFromSearchReply();
  // "Static" enables the address, mask and gateway fields, DHCP disables
  // them; the DNS fields stay enabled.
  void ipConfigSelect(IpConfig config) { ipConfig_ = config; }
  IpConfig ipConfig() const { return ipConfig_; }
  bool addressFieldsEnabled() const { return ipConfig_ == IpConfig::staticIp; }

  // What the fields show; the window writes the user's edits here.
  Fields fields;

  // The six keys OK sends, in order: address, mask, gateway, the two DNS
  // servers, then DHCP ("DISABLE" for static, "ENABLE" for DHCP). The
  // address fields go out as shown in both modes.
  std::vector<AP_SET_INFO_PAIR> setList() const;

  // OK: queues the SET with login and wakes the device thread; the wait for
  // its result. None, after "Assign IP address failed.", when the request
  // could not be queued.
  std::optional<ProcessController> ok(MessageSink& messages);
  // After the wait, with how it ended: the device's host route and ARP
  // entry go; after OK the user is asked "Search device(s)?".
  void afterWait(bool waitOk, MessageSink& messages);

  // The request OK queued.
  std::optional<std::uint32_t> requestId() const { return requestId_; }
  // Yes to "Search device(s)?": the main window searches once the dialog
  // has closed.
  bool searchRequested() const { return searchRequested_; }

 private:
  ZIVDevice& record_;
  DeviceRegistry& manager_;
  StartOrWake startOrWake_;
  IpConfig ipConfig_ = IpConfig::dhcp;
  std::optional<std::uint32_t> requestId_;
  bool searchRequested_ = false;
};
