/*
 * Keeps the groups, search ranges and settings of the management database in locked maps, and
 * moves them to and from the file through withConnection. That method serialises file work, opens
 * the connection, runs a body and turns a CppSQLite3Exception into false plus a stored
 * DatabaseError. Loads read rows and fill a map. Saves copy their map under its lock and then
 * write without holding it. Deletes change the file before the map, and a group is deleted after
 * its children and its policies.
 */
#include "management/DatabaseManager.h"

#include <algorithm>

#include "management/CppSQLite3Exception.h"
#include "management/LeadingInteger.h"
#include "management/ManagementSettingKeys.h"

using Guard = platform::LockWithEntryCounter::Guard;

// A function-local static, built once on the first call (thread-safe since C++11) and destroyed at
// exit.
DatabaseManager& DatabaseManager::instance() {
  static DatabaseManager manager;
  return manager;
}

// Each map is emptied under its own lock, one after another, so no two of these locks are ever
// held together.
void DatabaseManager::clearAll() {
  {
    Guard hold(groupsLock_);
    groups_.clear();
  }
  clearRanges();
  {
    Guard hold(propertiesLock_);
    properties_.clear();
  }
  ipPolicies_.clear();
  namePolicies_.clear();
}

void DatabaseManager::setPath(std::string path) {
  std::lock_guard hold(stateLock_);
  path_ = std::move(path);
}

std::string DatabaseManager::path() const {
  std::lock_guard hold(stateLock_);
  return path_;
}

DatabaseError DatabaseManager::lastError() const {
  std::lock_guard hold(stateLock_);
  return lastError_;
}

void DatabaseManager::setLoginProtection(std::optional<LoginColumnProtection> protection) {
  std::lock_guard hold(stateLock_);
  loginProtection_ = std::move(protection);
}

std::string DatabaseManager::protectedPassword(const std::string& password) const {
  std::lock_guard hold(stateLock_);
  return loginProtection_ ? loginProtection_->protect(password) : std::string();
}

bool DatabaseManager::withConnection(const std::function<void(CppSQLite3DB&)>& body) {
  std::lock_guard hold(fileLock_);
  DatabaseError outcome;
  // path() takes stateLock_ while fileLock_ is held, and so does the store at the end: fileLock_
  // is always taken first.
  outcome.file = path();
  try {
    db_.open(outcome.file);
    body(db_);
    db_.close();
  } catch (const CppSQLite3Exception& failure) {
    // This close covers a throw from open, from body or from the close in the try block.
    db_.close();
    outcome.code = failure.errorCode();
    outcome.message = failure.errorMessage();
  }
  // lastError_ is written after every completed call, success included, so it describes the most
  // recent file operation.
  std::lock_guard state(stateLock_);
  lastError_ = outcome;
  return outcome.code == 0;
}

// --- Groups ---

bool DatabaseManager::loadGroups() {
  return withConnection([this](CppSQLite3DB& db) {
    CppSQLite3Query rows = db.executeQuery("select * from deviceGroup where 1 order by group_id;");
    // Read whole, then put in place at once: the polling thread categorises
    // while the tree is rebuilt, and a group missing for a moment would move
    // its devices to "Uncategrorized" for good.
    std::map<int, deviceGroupModel> loaded;
    for (; !rows.atEnd(); rows.next()) {
      deviceGroupModel model(rows);
      // Rows arrive in group_id order, so a repeated id keeps the values of the later row.
      loaded[model.group_id] = model;
    }
    Guard hold(groupsLock_);
    // The swap replaces the map in one step. The old contents end up in loaded, which is destroyed
    // after hold, so they are freed outside the lock.
    groups_.swap(loaded);
  });
}

void DatabaseManager::putGroup(const deviceGroupModel& model) {
  Guard hold(groupsLock_);
  groups_[model.group_id] = model;
}

bool DatabaseManager::groupExists(int groupId) const {
  if (groupId < 1) return false;
  Guard hold(groupsLock_);
  return groups_.contains(groupId);
}

std::optional<deviceGroupModel> DatabaseManager::group(int groupId) const {
  Guard hold(groupsLock_);
  const auto found = groups_.find(groupId);
  if (found == groups_.end()) return std::nullopt;
  return found->second;
}

std::map<int, deviceGroupModel> DatabaseManager::groups() const {
  Guard hold(groupsLock_);
  return groups_;
}

bool DatabaseManager::addGroup(const deviceGroupModel* parent, deviceGroupModel& model) {
  // A null parent returns true without opening the file, so lastError() is left as it was.
  if (parent == nullptr) return true;
  const int parentId = parent->group_id;
  return withConnection([&](CppSQLite3DB& db) {
    db.executeUpdate("begin transaction;");
    CppSQLite3Statement insert = db.prepare(
        "insert into deviceGroup"
        "(group_level,group_index,group_AbsoluteIndex,group_name,group_self_id,group_parent) "
        "VALUES (?,?,?,?,?,?);");
    insert.bindInt(1, model.group_level);
    insert.bindInt(2, model.group_index);
    insert.bindInt(3, model.group_AbsoluteIndex);
    insert.bindText(4, model.group_name);
    // group_self_id is always stored as empty text.
    insert.bindText(5, "");
    insert.bindInt(6, parentId);
    insert.executeUpdate();
    insert.reset();
    db.executeUpdate("commit transaction;");

    // The new row is found again by level, index and absolute index, so model picks up the values
    // stored in the database, its id included. If no row matches, model keeps what the caller
    // filled in.
    CppSQLite3Statement readBack = db.prepare(
        "select * from deviceGroup where group_level = ? and group_index =? and group_AbsoluteIndex = ?;");
    readBack.bindInt(1, model.group_level);
    readBack.bindInt(2, model.group_index);
    readBack.bindInt(3, model.group_AbsoluteIndex);
    CppSQLite3Query rows = readBack.executeQuery();
    // When several rows match, the first row returned is taken.
    if (!rows.atEnd()) model = deviceGroupModel(rows);
    rows.finish();
    putGroup(model);
  });
}

bool DatabaseManager::deleteGroup(int groupId) {
  return withConnection([&](CppSQLite3DB& db) {
    // A single visited list is shared by the whole recursion of this deletion.
    std::vector<int> visited;
    deleteGroupTree(db, groupId, visited);
  });
}

void DatabaseManager::deleteGroupTree(CppSQLite3DB& db, int groupId, std::vector<int>& visited) {
  // A damaged table could make a group its own ancestor; each is deleted once.
  if (std::find(visited.begin(), visited.end(), groupId) != visited.end()) return;
  visited.push_back(groupId);

  std::vector<int> children;
  {
    CppSQLite3Statement select = db.prepare("select * from deviceGroup where group_parent = ?");
    select.bindInt(1, groupId);
    CppSQLite3Query rows = select.executeQuery();
    for (; !rows.atEnd(); rows.next()) children.push_back(rows.intValue("group_id", 0));
  }
  // Children are handled first: for a chain 1 → 2 → 3 the rows are deleted in the order 3, 2, 1.
  for (const int child : children) deleteGroupTree(db, child, visited);

  // The group's policies are removed before the group's own row.
  ipPolicies_.removeOfGroup(db, groupId);
  namePolicies_.removeOfGroup(db, groupId);
  CppSQLite3Statement remove = db.prepare("delete from deviceGroup where group_id = ?");
  remove.bindInt(1, groupId);
  remove.executeUpdate();
  // The cached entry is dropped only after its row is deleted, so a throw before this point leaves
  // it in groups_.
  Guard hold(groupsLock_);
  groups_.erase(groupId);
}

// --- Search ranges ---

bool DatabaseManager::loadRanges() {
  return withConnection([this](CppSQLite3DB& db) {
    // Unlike loadGroups, this empties the map first and then takes the lock once per row. A reader
    // can therefore see a partly filled map.
    CppSQLite3Query rows = db.executeQuery("select * from searchRange;");
    {
      Guard hold(rangesLock_);
      ranges_.clear();
    }
    for (; !rows.atEnd(); rows.next()) {
      searchRangeModel model(rows);
      Guard hold(rangesLock_);
      ranges_[model.range_id] = model;
    }
  });
}

bool DatabaseManager::addRange(const searchRangeModel& model) {
  const bool added = withConnection([&](CppSQLite3DB& db) {
    CppSQLite3Statement insert = db.prepare("insert into searchRange(start_ip,end_ip,range_enable) VALUES(?,?,?);");
    insert.bindText(1, model.start_ip);
    insert.bindText(2, model.end_ip);
    insert.bindInt(3, model.range_enable);
    insert.executeUpdate();
  });
  // The reload runs only after a successful insert. It brings the new row into the map, and
  // because it is skipped on failure, lastError() keeps the insert's error.
  return added && loadRanges();
}

bool DatabaseManager::saveRanges() {
  // A snapshot taken under the lock, so rangesLock_ is free during the writes. Changes made in the
  // meantime are not saved.
  const std::map<int, searchRangeModel> current = ranges();
  return withConnection([&](CppSQLite3DB& db) {
    for (const auto& [id, range] : current) {
      // Each range gets a freshly prepared statement. An id with no row changes nothing, and
      // nothing is inserted.
      CppSQLite3Statement update =
          db.prepare("update searchRange set start_ip = ?, end_ip = ?, range_enable = ? where range_id = ?;");
      update.bindText(1, range.start_ip);
      update.bindText(2, range.end_ip);
      update.bindInt(3, range.range_enable);
      update.bindInt(4, id);
      update.executeUpdate();
    }
  });
}

bool DatabaseManager::deleteRange(int rangeId) {
  return withConnection([&](CppSQLite3DB& db) {
    CppSQLite3Statement remove = db.prepare("delete from searchRange where range_id = ?");
    remove.bindInt(1, rangeId);
    remove.executeUpdate();
    Guard hold(rangesLock_);
    ranges_.erase(rangeId);
  });
}

void DatabaseManager::clearRanges() {
  Guard hold(rangesLock_);
  ranges_.clear();
}

std::map<int, searchRangeModel> DatabaseManager::ranges() const {
  Guard hold(rangesLock_);
  return ranges_;
}

void DatabaseManager::setRangeEnable(int rangeId, bool enabled) {
  Guard hold(rangesLock_);
  // An unknown id is ignored. The change stays in memory until saveRanges writes it.
  if (const auto found = ranges_.find(rangeId); found != ranges_.end()) found->second.range_enable = enabled ? 1 : 0;
}

// --- Settings ---

bool DatabaseManager::loadProperties() {
  return withConnection([this](CppSQLite3DB& db) {
    CppSQLite3Query rows = db.executeQuery("select * from property");
    // The lock is held for the whole read, so readers wait instead of seeing a half-filled map. If
    // a step throws, the keys read so far stay.
    Guard hold(propertiesLock_);
    properties_.clear();
    for (; !rows.atEnd(); rows.next()) {
      // When a key appears twice, the later row wins. A NULL key or value is read as empty text.
      properties_[rows.textValue("property_key", "")] = rows.textValue("property_value", "");
    }
  });
}

std::string DatabaseManager::getProperty(const std::string& key) {
  Guard hold(propertiesLock_);
  // operator[] adds an empty value for an unknown key, and saveProperties will later try to update
  // that key.
  return properties_[key];
}

bool DatabaseManager::getBoolProperty(const std::string& key) { return getProperty(key) == "1"; }

std::map<std::string, std::string> DatabaseManager::properties() const {
  Guard hold(propertiesLock_);
  return properties_;
}

// Goes through getProperty, so a missing key is also added here.
int DatabaseManager::getIntProperty(const std::string& key) { return leadingInteger(getProperty(key)); }

void DatabaseManager::setProperty(const std::string& key, const std::string& value) {
  Guard hold(propertiesLock_);
  properties_[key] = value;
}

void DatabaseManager::setBoolProperty(const std::string& key, bool on) { setProperty(key, on ? "1" : "0"); }

bool DatabaseManager::saveProperties() {
  std::map<std::string, std::string> current;
  {
    Guard hold(propertiesLock_);
    // The copy is made under the lock, and the writes below run without it.
    current = properties_;
  }
  return withConnection([&](CppSQLite3DB& db) {
    // All updates share one transaction. If one throws before the commit, the connection is closed
    // with the transaction still open, and SQLite rolls it back.
    db.executeUpdate("begin transaction;");
    for (const auto& [key, value] : current) {
      CppSQLite3Statement update = db.prepare("update property set property_value = ? where property_key = ?;");
      update.bindText(1, value);
      update.bindText(2, key);
      update.executeUpdate();
    }
    db.executeUpdate("commit transaction;");
  });
}

bool DatabaseManager::isAutoRefreshEnabled() { return getBoolProperty(ManagementSetting::autoRefresh); }
