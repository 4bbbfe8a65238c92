// The categorising policies of the management database: address ranges and
// device-name texts, each mapped to a group. Both kinds run through one
// implementation; the public methods only choose the kind.
#include "management/DatabaseManager.h"

template <class Model>
bool DatabaseManager::loadPolicies(PolicyTable<Model>& table) {
  // table.load reads through the open connection, and withConnection supplies the false result and
  // lastError() when it throws.
  return withConnection([&](CppSQLite3DB& db) { table.load(db); });
}

template <class Model>
bool DatabaseManager::addPolicy(PolicyTable<Model>& table, const Model& model) {
  // insert is called on the type, not on the table, so only the file changes here.
  const bool added = withConnection([&](CppSQLite3DB& db) { PolicyTable<Model>::insert(db, model); });
  // The whole table is reloaded only after the insert succeeds, so the cache matches the file with
  // the new row in it. Skipping the reload on failure keeps the insert's error in lastError().
  return added && loadPolicies(table);
}

template <class Model>
bool DatabaseManager::savePolicies(const PolicyTable<Model>& table) {
  // A snapshot taken through all() before the file is opened. update writes only those rows.
  const typename PolicyTable<Model>::Rows current = table.all();
  return withConnection([&](CppSQLite3DB& db) { PolicyTable<Model>::update(db, current); });
}

template <class Model>
bool DatabaseManager::deletePolicy(PolicyTable<Model>& table, int policyId) {
  // Unlike insert and update, remove and removeOfGroup are called on the table itself, not on the
  // type.
  return withConnection([&](CppSQLite3DB& db) { table.remove(db, policyId); });
}

template <class Model>
bool DatabaseManager::deletePoliciesOfGroup(PolicyTable<Model>& table, int groupId) {
  return withConnection([&](CppSQLite3DB& db) { table.removeOfGroup(db, groupId); });
}

// --- Address policies ---

bool DatabaseManager::loadIpPolicies() { return loadPolicies(ipPolicies_); }
// Each public method only chooses ipPolicies_ or namePolicies_, and the template does the rest.
bool DatabaseManager::addIpPolicy(const policyIpModel& model) { return addPolicy(ipPolicies_, model); }
bool DatabaseManager::saveIpPolicies() { return savePolicies(ipPolicies_); }
bool DatabaseManager::deleteIpPolicy(int policyId) { return deletePolicy(ipPolicies_, policyId); }
bool DatabaseManager::deleteIpPoliciesOfGroup(int groupId) { return deletePoliciesOfGroup(ipPolicies_, groupId); }
// all() returns a copy, not a view of the table.
std::map<int, policyIpModel> DatabaseManager::ipPolicies() const { return ipPolicies_.all(); }
void DatabaseManager::setIpPolicyEnable(int policyId, bool enabled) { ipPolicies_.setEnable(policyId, enabled); }

// visit runs inside forEach while the table's lock is held, so slow work inside visit delays other
// users of the table.
void DatabaseManager::forEachIpPolicy(const std::function<void(const policyIpModel&)>& visit) const {
  ipPolicies_.forEach(visit);
}

// --- Name policies ---

bool DatabaseManager::loadNamePolicies() { return loadPolicies(namePolicies_); }
bool DatabaseManager::addNamePolicy(const policyStrModel& model) { return addPolicy(namePolicies_, model); }
bool DatabaseManager::saveNamePolicies() { return savePolicies(namePolicies_); }
bool DatabaseManager::deleteNamePolicy(int policyId) { return deletePolicy(namePolicies_, policyId); }
bool DatabaseManager::deleteNamePoliciesOfGroup(int groupId) { return deletePoliciesOfGroup(namePolicies_, groupId); }
std::map<int, policyStrModel> DatabaseManager::namePolicies() const { return namePolicies_.all(); }
void DatabaseManager::setNamePolicyEnable(int policyId, bool enabled) { namePolicies_.setEnable(policyId, enabled); }

void DatabaseManager::forEachNamePolicy(const std::function<void(const policyStrModel&)>& visit) const {
  namePolicies_.forEach(visit);
}
