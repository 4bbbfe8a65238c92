/*
 * Keeps the policy dialog's state between the window and the database manager. open() reads the
 * two switches and both policy lists, and each row vector mirrors the manager's policies in the
 * order they are iterated. Row selection and group browsing write into the public fields and into
 * the single selectedGroupId_ that both pages share. Add and Delete go to the database at once and
 * then reread or trim the local rows. The check boxes stay local until ok() writes them and asks
 * the database to save. A database call that reports failure ends in a warning carrying the
 * manager's last error text.
 */
#include "management/PolicyController.h"

#include "common/MessageSink.h"
#include "management/DatabaseManager.h"
#include "management/ManagementSettingKeys.h"
#include "management/ManagementTexts.h"

PolicyController::PolicyController(DatabaseManager& database, MessageSink& messages)
    : database_(database), messages_(messages) {}

void PolicyController::open() {
  fields = Fields{};
  fields.addressPoliciesOn = database_.getBoolProperty(ManagementSetting::addressPolicies);
  fields.namePoliciesOn = database_.getBoolProperty(ManagementSetting::namePolicies);
  // kNoGroup is negative, so both Add methods refuse until a group is browsed or a row is
  // selected.
  selectedGroupId_ = kNoGroup;
  if (!database_.loadIpPolicies() || !database_.loadNamePolicies()) warnDatabaseFailure();
  // The rows are filled even after a load failure, from whatever the manager then holds.
  fillIpRows();
  fillNameRows();
}

void PolicyController::fillIpRows() {
  ipRows_.clear();
  // Each row's check box starts as the stored enable switch. A row's index is its position in this
  // iteration, which is what the index arguments of the other methods refer to.
  for (const auto& [id, policy] : database_.ipPolicies()) ipRows_.push_back({policy, policy.policy_enable});
}

void PolicyController::fillNameRows() {
  nameRows_.clear();
  for (const auto& [id, policy] : database_.namePolicies()) nameRows_.push_back({policy, policy.policy_enable});
}

void PolicyController::warnDatabaseFailure() { messages_.warning(database_.lastError().message); }

void PolicyController::setIpRowChecked(std::size_t row, bool checked) {
  // An index out of range is ignored rather than trusted, here and in the select methods.
  if (row < ipRows_.size()) ipRows_[row].checked = checked;
}

void PolicyController::setNameRowChecked(std::size_t row, bool checked) {
  if (row < nameRows_.size()) nameRows_[row].checked = checked;
}

void PolicyController::takeAddressGroup(const std::optional<deviceGroupModel>& chosen) {
  // A cancelled browse (nullopt) keeps both the field and the selected group.
  if (!chosen) return;
  fields.policy1group = chosen->group_name;
  // The group is shared, so browsing on this page also changes the group that an Add on the name
  // page would use.
  selectedGroupId_ = chosen->group_id;
}

void PolicyController::takeNameGroup(const std::optional<deviceGroupModel>& chosen) {
  if (!chosen) return;
  fields.policy2group = chosen->group_name;
  selectedGroupId_ = chosen->group_id;
}

void PolicyController::selectIpRow(std::size_t row) {
  if (row >= ipRows_.size()) return;
  const policyIpModel& policy = ipRows_[row].policy;
  fields.ipStart = policy.startText;
  fields.ipEnd = policy.endText;
  fields.policy1group = policy.group_name;
  // The row's group becomes the one the next Add uses, unless another group is browsed first.
  selectedGroupId_ = policy.group_id;
}

void PolicyController::selectNameRow(std::size_t row) {
  if (row >= nameRows_.size()) return;
  const policyStrModel& policy = nameRows_[row].policy;
  fields.filterString = policy.policy_string;
  fields.policy2group = policy.group_name;
  selectedGroupId_ = policy.group_id;
}

RangeCheckResult PolicyController::addIpPolicy() {
  // Both kNoGroup (-2) and the -1 that deleteIpRow leaves are below zero and are refused here.
  if (selectedGroupId_ < 0) {
    messages_.warning(ManagementText::selectGroup);
    return {};
  }
  // checkRange shows its own warning. Its result is returned so the window can focus the field it
  // names.
  const RangeCheckResult range = checkRange(fields.ipStart, fields.ipEnd, messages_);
  if (!range.usable) return range;
  policyIpModel policy;
  policy.setStart(fields.ipStart);
  policy.setEnd(fields.ipEnd);
  policy.group_id = selectedGroupId_;
  policy.policy_enable = true;
  if (!database_.addIpPolicy(policy)) warnDatabaseFailure();
  // The list is reread even after a failed insert, so the rows follow the manager's copy.
  fillIpRows();
  return range;
}

bool PolicyController::addNamePolicy() {
  if (selectedGroupId_ < 0) {
    messages_.warning(ManagementText::selectGroup);
    return false;
  }
  if (fields.filterString.empty()) {
    messages_.warning(ManagementText::inputString);
    return false;
  }
  policyStrModel policy;
  policy.policy_string = fields.filterString;
  policy.group_id = selectedGroupId_;
  policy.policy_enable = true;
  // Unlike addIpPolicy, the result reports whether the database accepted the row.
  const bool added = database_.addNamePolicy(policy);
  if (!added) warnDatabaseFailure();
  fillNameRows();
  return added;
}

void PolicyController::deleteIpRow(std::optional<std::size_t> row) {
  if (!row || *row >= ipRows_.size()) return;
  // The local row is erased only after the database delete succeeds, so a failure leaves both
  // unchanged.
  if (!database_.deleteIpPolicy(ipRows_[*row].policy.policy_ip_id)) {
    warnDatabaseFailure();
    return;
  }
  // Erasing shifts every later row down by one, so indices the window holds for those rows now
  // point one lower.
  ipRows_.erase(ipRows_.begin() + static_cast<std::ptrdiff_t>(*row));
  // The fields are reset only when the last row goes; otherwise they keep the deleted row's
  // values.
  if (!ipRows_.empty()) return;
  fields.ipStart = "0.0.0.0";
  fields.ipEnd = "0.0.0.0";
  fields.policy1group.clear();
  // Deleting the last address policy also clears the shared group, which the name page's delete
  // leaves alone.
  selectedGroupId_ = -1;
}

void PolicyController::deleteNameRow(std::optional<std::size_t> row) {
  if (!row || *row >= nameRows_.size()) return;
  if (!database_.deleteNamePolicy(nameRows_[*row].policy.policy_str_id)) {
    warnDatabaseFailure();
    return;
  }
  nameRows_.erase(nameRows_.begin() + static_cast<std::ptrdiff_t>(*row));
  if (!nameRows_.empty()) return;
  fields.filterString.clear();
  fields.policy2group.clear();
}

void PolicyController::ok() {
  database_.setBoolProperty(ManagementSetting::addressPolicies, fields.addressPoliciesOn);
  database_.setBoolProperty(ManagementSetting::namePolicies, fields.namePoliciesOn);
  // Each row's check box is passed on by policy id; the save below is then asked to write them.
  for (const IpRow& row : ipRows_) database_.setIpPolicyEnable(row.policy.policy_ip_id, row.checked);
  for (const NameRow& row : nameRows_) database_.setNamePolicyEnable(row.policy.policy_str_id, row.checked);
  if (!database_.saveIpPolicies() || !database_.saveNamePolicies()) warnDatabaseFailure();
}
