#pragma once

// The management database: the only code that touches ZIVManagement.sqlite.
// It keeps an in-memory copy of every table but `device` in five maps, each
// with its own lock, and loads and saves the managed devices of the search
// engine's managed device table. The connection is open only while an
// operation runs.
//
// The access classes throw; nothing thrown leaves here. An operation that
// touches the file returns false when a statement failed, closes the
// connection and keeps the exception's code and text in lastError(). The
// maps keep what they held before the failing statement (a load that fails
// after emptying its map keeps what it had read so far).

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "management/CppSQLite3DB.h"
#include "management/DatabaseError.h"
#include "management/LoginColumnProtection.h"
#include "management/PolicyTable.h"
#include "management/deviceGroupModel.h"
#include "management/policyIpModel.h"
#include "management/policyStrModel.h"
#include "management/searchRangeModel.h"
#include "platform/LockWithEntryCounter.h"

class DeviceRegistry;

class DatabaseManager {
 public:
  DatabaseManager() = default;
  DatabaseManager(const DatabaseManager&) = delete;
  DatabaseManager& operator=(const DatabaseManager&) = delete;

  // The process-wide object, created on the first call.
  static DatabaseManager& instance();
  // Empties every map: what destroying the process-wide object does.
  void clearAll();

  void setPath(std::string path);
  std::string path() const;
  DatabaseError lastError() const;

  // Where the password of a device goes in the login column; without it
  // the column is written empty.
  void setLoginProtection(std::optional<LoginColumnProtection> protection);

  // --- Groups ---
  bool loadGroups();
  void putGroup(const deviceGroupModel& model);
  // False for every id below 1, the two fixed tree entries included.
  bool groupExists(int groupId) const;
  std::optional<deviceGroupModel> group(int groupId) const;
  std::map<int, deviceGroupModel> groups() const;
  // Inserts `model` (name, level, index and absolute index filled in) as a
  // child of `parent` and fills it from the row read back; without a parent
  // nothing is written.
  bool addGroup(const deviceGroupModel* parent, deviceGroupModel& model);
  // The group, every group below it (deepest first) and all their policies.
  bool deleteGroup(int groupId);

  // --- Search ranges ---
  bool loadRanges();
  bool addRange(const searchRangeModel& model);
  bool saveRanges();
  bool deleteRange(int rangeId);
  void clearRanges();
  std::map<int, searchRangeModel> ranges() const;
  void setRangeEnable(int rangeId, bool enabled);

  // --- Settings (only loadProperties and saveProperties touch the file) ---
  bool loadProperties();
  // A missing key is added with the empty text.
  std::string getProperty(const std::string& key);
  // True only for the exact text "1".
  bool getBoolProperty(const std::string& key);
  // The leading decimal integer of the text.
  int getIntProperty(const std::string& key);
  void setProperty(const std::string& key, const std::string& value);
  void setBoolProperty(const std::string& key, bool on);
  // Updates the rows that exist; a key without a row is not stored.
  bool saveProperties();
  bool isAutoRefreshEnabled();
  std::map<std::string, std::string> properties() const;

  // --- Address policies ---
  bool loadIpPolicies();
  bool addIpPolicy(const policyIpModel& model);
  bool saveIpPolicies();
  bool deleteIpPolicy(int policyId);
  bool deleteIpPoliciesOfGroup(int groupId);
  std::map<int, policyIpModel> ipPolicies() const;
  void setIpPolicyEnable(int policyId, bool enabled);
  // Walks the policies in ascending id order under their lock.
  void forEachIpPolicy(const std::function<void(const policyIpModel&)>& visit) const;

  // --- Name policies ---
  bool loadNamePolicies();
  bool addNamePolicy(const policyStrModel& model);
  bool saveNamePolicies();
  bool deleteNamePolicy(int policyId);
  bool deleteNamePoliciesOfGroup(int groupId);
  std::map<int, policyStrModel> namePolicies() const;
  void setNamePolicyEnable(int policyId, bool enabled);
  void forEachNamePolicy(const std::function<void(const policyStrModel&)>& visit) const;

  // --- Managed devices (the search engine's directed table) ---
  // Empties the managed device table, then adds one record per stored device.
  bool loadDevices(DeviceRegistry& manager);
  // Rewrites `device` from the managed device table in one transaction,
  // holding the table's lock throughout; a failure leaves the rows as they were.
  bool saveDevices(DeviceRegistry& manager);

 private:
  // Opens the connection, runs `body`, closes; a CppSQLite3Exception closes
  // the connection and becomes false with lastError().
  bool withConnection(const std::function<void(CppSQLite3DB&)>& body);
  void deleteGroupTree(CppSQLite3DB& db, int groupId, std::vector<int>& visited);
  // What both policy kinds do, over the kind's table.
  template <class Model>
  bool loadPolicies(PolicyTable<Model>& table);
  template <class Model>
  bool addPolicy(PolicyTable<Model>& table, const Model& model);
  template <class Model>
  bool savePolicies(const PolicyTable<Model>& table);
  template <class Model>
  bool deletePolicy(PolicyTable<Model>& table, int policyId);
  template <class Model>
  bool deletePoliciesOfGroup(PolicyTable<Model>& table, int groupId);
  std::string protectedPassword(const std::string& password) const;

  // One operation on the file at a time, whatever thread asks.
  std::mutex fileLock_;
  CppSQLite3DB db_;
  mutable std::mutex stateLock_;  // path_, lastError_, loginProtection_
  std::string path_;
  DatabaseError lastError_;
  std::optional<LoginColumnProtection> loginProtection_;

  std::map<int, deviceGroupModel> groups_;
  std::map<int, searchRangeModel> ranges_;
  std::map<std::string, std::string> properties_;
  PolicyTable<policyIpModel> ipPolicies_;
  PolicyTable<policyStrModel> namePolicies_;
  mutable platform::LockWithEntryCounter groupsLock_;
  mutable platform::LockWithEntryCounter rangesLock_;
  mutable platform::LockWithEntryCounter propertiesLock_;
};
