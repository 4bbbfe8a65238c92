// The categorising policies of the management database: address ranges and
// device-name texts, each mapped to a group.
#include "management/DatabaseManager.h"

using Guard = platform::LockWithEntryCounter::Guard;

// --- Address policies ---

bool DatabaseManager::loadIpPolicies() {
  return withConnection([this](CppSQLite3DB& db) {
    CppSQLite3Query rows = db.executeQuery("select * from policy_ip_view;");
    // Read whole, then put in place at once: a cycle under way sees the old
    // policies or the new ones, never some of them.
    std::map<int, policyIpModel> loaded;
    for (; !rows.atEnd(); rows.next()) {
      policyIpModel model(rows);
      loaded[model.policy_ip_id] = model;
    }
    Guard hold(ipPoliciesLock_);
    ipPolicies_.swap(loaded);
  });
}

bool DatabaseManager::addIpPolicy(const policyIpModel& model) {
  const bool added = withConnection([&](CppSQLite3DB& db) {
    CppSQLite3Statement insert =
        db.prepare("insert into policy_ip(start_ip, end_ip, group_id, policy_enable) VALUES(?,?,?,?);");
    insert.bindText(1, model.startText);
    insert.bindText(2, model.endText);
    insert.bindInt(3, model.group_id);
    insert.bindInt(4, model.policy_enable ? 1 : 0);
    insert.executeUpdate();
  });
  return added && loadIpPolicies();
}

bool DatabaseManager::saveIpPolicies() {
  const std::map<int, policyIpModel> current = ipPolicies();
  return withConnection([&](CppSQLite3DB& db) {
    for (const auto& [id, policy] : current) {
      CppSQLite3Statement update = db.prepare(
          "update policy_ip set start_ip = ?, end_ip = ?, group_id = ? , policy_enable = ? where policy_ip_id = ?;");
      update.bindText(1, policy.startText);
      update.bindText(2, policy.endText);
      update.bindInt(3, policy.group_id);
      update.bindInt(4, policy.policy_enable ? 1 : 0);
      update.bindInt(5, id);
      update.executeUpdate();
    }
  });
}

bool DatabaseManager::deleteIpPolicy(int policyId) {
  return withConnection([&](CppSQLite3DB& db) {
    CppSQLite3Statement remove = db.prepare("delete from policy_ip where policy_ip_id = ?");
    remove.bindInt(1, policyId);
    remove.executeUpdate();
    Guard hold(ipPoliciesLock_);
    ipPolicies_.erase(policyId);
  });
}

bool DatabaseManager::deleteIpPoliciesOfGroup(int groupId) {
  return withConnection([&](CppSQLite3DB& db) { deleteIpPoliciesOfGroup(db, groupId); });
}

void DatabaseManager::deleteIpPoliciesOfGroup(CppSQLite3DB& db, int groupId) {
  CppSQLite3Statement remove = db.prepare("delete from policy_ip where group_id = ?");
  remove.bindInt(1, groupId);
  remove.executeUpdate();
  Guard hold(ipPoliciesLock_);
  std::erase_if(ipPolicies_, [groupId](const auto& entry) { return entry.second.group_id == groupId; });
}

std::map<int, policyIpModel> DatabaseManager::ipPolicies() const {
  Guard hold(ipPoliciesLock_);
  return ipPolicies_;
}

void DatabaseManager::setIpPolicyEnable(int policyId, bool enabled) {
  Guard hold(ipPoliciesLock_);
  if (const auto found = ipPolicies_.find(policyId); found != ipPolicies_.end()) found->second.policy_enable = enabled;
}

void DatabaseManager::forEachIpPolicy(const std::function<void(const policyIpModel&)>& visit) const {
  Guard hold(ipPoliciesLock_);
  for (const auto& [id, policy] : ipPolicies_) visit(policy);
}

// --- Name policies ---

bool DatabaseManager::loadNamePolicies() {
  return withConnection([this](CppSQLite3DB& db) {
    CppSQLite3Query rows = db.executeQuery("select * from policy_str_view;");
    // Read whole, then put in place at once: a cycle under way sees the old
    // policies or the new ones, never some of them.
    std::map<int, policyStrModel> loaded;
    for (; !rows.atEnd(); rows.next()) {
      policyStrModel model(rows);
      loaded[model.policy_str_id] = model;
    }
    Guard hold(namePoliciesLock_);
    namePolicies_.swap(loaded);
  });
}

bool DatabaseManager::addNamePolicy(const policyStrModel& model) {
  const bool added = withConnection([&](CppSQLite3DB& db) {
    CppSQLite3Statement insert =
        db.prepare("insert into policy_str(policy_string, group_id, policy_enable) VALUES(?,?,?);");
    insert.bindText(1, model.policy_string);
    insert.bindInt(2, model.group_id);
    insert.bindInt(3, model.policy_enable ? 1 : 0);
    insert.executeUpdate();
  });
  return added && loadNamePolicies();
}

bool DatabaseManager::saveNamePolicies() {
  const std::map<int, policyStrModel> current = namePolicies();
  return withConnection([&](CppSQLite3DB& db) {
    for (const auto& [id, policy] : current) {
      CppSQLite3Statement update = db.prepare(
          "update policy_str set policy_string = ?, group_id = ?, policy_enable = ? where policy_str_id = ?;");
      update.bindText(1, policy.policy_string);
      update.bindInt(2, policy.group_id);
      update.bindInt(3, policy.policy_enable ? 1 : 0);
      update.bindInt(4, id);
      update.executeUpdate();
    }
  });
}

bool DatabaseManager::deleteNamePolicy(int policyId) {
  return withConnection([&](CppSQLite3DB& db) {
    CppSQLite3Statement remove = db.prepare("delete from policy_str where policy_str_id = ?");
    remove.bindInt(1, policyId);
    remove.executeUpdate();
    Guard hold(namePoliciesLock_);
    namePolicies_.erase(policyId);
  });
}

bool DatabaseManager::deleteNamePoliciesOfGroup(int groupId) {
  return withConnection([&](CppSQLite3DB& db) { deleteNamePoliciesOfGroup(db, groupId); });
}

void DatabaseManager::deleteNamePoliciesOfGroup(CppSQLite3DB& db, int groupId) {
  CppSQLite3Statement remove = db.prepare("delete from policy_str where group_id = ?");
  remove.bindInt(1, groupId);
  remove.executeUpdate();
  Guard hold(namePoliciesLock_);
  std::erase_if(namePolicies_, [groupId](const auto& entry) { return entry.second.group_id == groupId; });
}

std::map<int, policyStrModel> DatabaseManager::namePolicies() const {
  Guard hold(namePoliciesLock_);
  return namePolicies_;
}

void DatabaseManager::setNamePolicyEnable(int policyId, bool enabled) {
  Guard hold(namePoliciesLock_);
  if (const auto found = namePolicies_.find(policyId); found != namePolicies_.end()) {
    found->second.policy_enable = enabled;
  }
}

void DatabaseManager::forEachNamePolicy(const std::function<void(const policyStrModel&)>& visit) const {
  Guard hold(namePoliciesLock_);
  for (const auto& [id, policy] : namePolicies_) visit(policy);
}
