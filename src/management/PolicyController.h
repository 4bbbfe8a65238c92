#pragma once

// The policy dialog without the window: the address page and the name page
// with their fields, lists, Add, Delete and OK. Adds and deletes reach the
// database at once; OK stores the two switches and the rows' check boxes.

#include <optional>
#include <string>
#include <vector>

#include "management/RangeCheck.h"
#include "management/deviceGroupModel.h"
#include "management/policyIpModel.h"
#include "management/policyStrModel.h"

class DatabaseManager;
class MessageSink;

class PolicyController {
 public:
  // No group chosen yet; -1 after the last address policy is deleted.
  static constexpr int kNoGroup = -2;

  template <typename Model>
  struct Row {
    Model policy;
    bool checked = false;
  };
  using IpRow = Row<policyIpModel>;
  using NameRow = Row<policyStrModel>;

  // The fields of both pages, as the window shows them.
  struct Fields {
    bool addressPoliciesOn = false;  // enablePolicy1Check
    std::string ipStart = "0.0.0.0";
    std::string ipEnd = "0.0.0.0";
    std::string policy1group;
    bool namePoliciesOn = false;  // enablePolicy2Check
    std::string filterString;
    std::string policy2group;
  };

  PolicyController(DatabaseManager& database, MessageSink& messages);

  // Opening: the switches from the settings, no group chosen, both lists
  // loaded from the database in id order.
  void open();

  Fields fields;
  const std::vector<IpRow>& ipRows() const { return ipRows_; }
  const std::vector<NameRow>& nameRows() const { return nameRows_; }
  void setIpRowChecked(std::size_t row, bool checked);
  void setNameRowChecked(std::size_t row, bool checked);
  // The one group id both pages share.
  int selectedGroupId() const { return selectedGroupId_; }

  // Browse group on either page: a chosen group fills that page's group
  // field and becomes the selected group; nothing chosen changes nothing.
  void takeAddressGroup(const std::optional<deviceGroupModel>& chosen);
  void takeNameGroup(const std::optional<deviceGroupModel>& chosen);

  // Selecting a row fills its page's fields and the selected group.
  void selectIpRow(std::size_t row);
  void selectNameRow(std::size_t row);

  // Add on the address page: a group first, then a usable range; the list
  // is read again. The result names the field to focus after a range warning.
  RangeCheckResult addIpPolicy();
  // Add on the name page: a group first, then a text.
  bool addNamePolicy();

  // Delete on either page; nothing selected deletes nothing. When the page
  // is left without policies its fields are emptied.
  void deleteIpRow(std::optional<std::size_t> row);
  void deleteNameRow(std::optional<std::size_t> row);

  // OK: the switches and the rows' check boxes are stored; the switches
  // reach the file when the console closes.
  void ok();

 private:
  void fillIpRows();
  void fillNameRows();
  void warnDatabaseFailure();

  DatabaseManager& database_;
  MessageSink& messages_;
  std::vector<IpRow> ipRows_;
  std::vector<NameRow> nameRows_;
  int selectedGroupId_ = kNoGroup;
};
