/*
 * Builds the SQL for both policy kinds from the fixed names in PolicyKind and runs it on a
 * connection the caller passes in. Deletes change both the table and the in-memory map. Insert and
 * update touch only the database and leave the map to the next load. Each use of rows_ takes
 * lock_, and each member takes it only after its database work is done, so the lock is never held
 * across a statement. The template is instantiated here for the address kind and the name kind.
 */
#include "management/PolicyTable.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "management/CppSQLite3DB.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;

// What a kind keeps apart from the group and the enable switch, which every
// policy row has: its table, the view that adds the group's name, its id
// column, and its own columns, which `bind` binds from parameter 1 on in
// the order of `columns`.
template <class Model>
struct PolicyKind;

template <>
struct PolicyKind<policyIpModel> {
  static constexpr std::string_view table = "policy_ip";
  static constexpr std::string_view view = "policy_ip_view";
  static constexpr std::string_view idColumn = "policy_ip_id";
  // This order must match the parameter numbers that bind uses: start_ip is 1 and end_ip is 2.
  static constexpr std::array<std::string_view, 2> columns{"start_ip", "end_ip"};
  static int id(const policyIpModel& policy) { return policy.policy_ip_id; }
  static void bind(CppSQLite3Statement& statement, const policyIpModel& policy) {
    statement.bindText(1, policy.startText);
    statement.bindText(2, policy.endText);
  }
};

template <>
struct PolicyKind<policyStrModel> {
  static constexpr std::string_view table = "policy_str";
  static constexpr std::string_view view = "policy_str_view";
  static constexpr std::string_view idColumn = "policy_str_id";
  static constexpr std::array<std::string_view, 1> columns{"policy_string"};
  static int id(const policyStrModel& policy) { return policy.policy_str_id; }
  static void bind(CppSQLite3Statement& statement, const policyStrModel& policy) {
    statement.bindText(1, policy.policy_string);
  }
};

// Every text below is made from the fixed names above; the values always go
// in as parameters.
std::string sql(std::initializer_list<std::string_view> pieces) {
  std::string text;
  // The pieces are joined without separators, so each piece carries its own spaces.
  for (const std::string_view piece : pieces) text.append(piece);
  return text;
}

// The columns a row writes: the kind's own, then the group and the switch.
template <class Model>
constexpr int kWritten = static_cast<int>(PolicyKind<Model>::columns.size()) + 2;

// For the address kind, kWritten is 4: start and end go to 1 and 2, group_id to 3, and
// policy_enable to 4 as 1 or 0.
template <class Model>
void bindWritten(CppSQLite3Statement& statement, const Model& policy) {
  PolicyKind<Model>::bind(statement, policy);
  statement.bindInt(kWritten<Model> - 1, policy.group_id);
  statement.bindInt(kWritten<Model>, policy.policy_enable ? 1 : 0);
}

template <class Model>
std::string insertSql() {
  using Kind = PolicyKind<Model>;
  std::string names;
  std::string marks;
  for (const std::string_view column : Kind::columns) {
    names.append(column).append(", ");
    marks.append("?,");
  }
  // For the address kind this gives "insert into policy_ip(start_ip, end_ip, group_id,
  // policy_enable) VALUES(?,?,?,?);". The id column is not written.
  return sql({"insert into ", Kind::table, "(", names, "group_id, policy_enable) VALUES(", marks, "?,?);"});
}

template <class Model>
std::string updateSql() {
  using Kind = PolicyKind<Model>;
  std::string settings;
  for (const std::string_view column : Kind::columns) settings.append(column).append(" = ?, ");
  // The id parameter comes last, at kWritten + 1: 5 for the address kind, 3 for the name kind.
  return sql(
      {"update ", Kind::table, " set ", settings, "group_id = ?, policy_enable = ? where ", Kind::idColumn, " = ?;"});
}

}  // namespace

template <class Model>
void PolicyTable<Model>::load(CppSQLite3DB& db) {
  // The query reads the view rather than the table, and each Model is built from the query's
  // current row.
  CppSQLite3Query rows = db.executeQuery(sql({"select * from ", PolicyKind<Model>::view, ";"}));
  Rows loaded;
  for (; !rows.atEnd(); rows.next()) {
    Model model(rows);
    // Rows are keyed by the model's own id, so a repeated id keeps the later row.
    loaded[PolicyKind<Model>::id(model)] = model;
  }
  // The guard is destroyed before `loaded`, so the old map is freed after the lock is released.
  Guard hold(lock_);
  rows_.swap(loaded);
}

template <class Model>
void PolicyTable<Model>::insert(CppSQLite3DB& db, const Model& model) {
  CppSQLite3Statement statement = db.prepare(insertSql<Model>());
  bindWritten(statement, model);
  statement.executeUpdate();
}

template <class Model>
void PolicyTable<Model>::update(CppSQLite3DB& db, const Rows& rows) {
  if (rows.empty()) return;  // nothing to prepare a statement for
  CppSQLite3Statement statement = db.prepare(updateSql<Model>());
  // One prepared statement serves every row, with each parameter rebound before each execution.
  for (const auto& [id, policy] : rows) {
    bindWritten(statement, policy);
    statement.bindInt(kWritten<Model> + 1, id);
    statement.executeUpdate();
  }
}

template <class Model>
void PolicyTable<Model>::remove(CppSQLite3DB& db, int policyId) {
  CppSQLite3Statement statement =
      db.prepare(sql({"delete from ", PolicyKind<Model>::table, " where ", PolicyKind<Model>::idColumn, " = ?"}));
  statement.bindInt(1, policyId);
  statement.executeUpdate();
  // The database row goes first; if executeUpdate throws, the map still holds the policy.
  Guard hold(lock_);
  rows_.erase(policyId);
}

template <class Model>
void PolicyTable<Model>::removeOfGroup(CppSQLite3DB& db, int groupId) {
  CppSQLite3Statement statement = db.prepare(sql({"delete from ", PolicyKind<Model>::table, " where group_id = ?"}));
  statement.bindInt(1, groupId);
  statement.executeUpdate();
  Guard hold(lock_);
  // This drops from memory every policy of the group, which are the same rows the delete matched
  // in the table.
  std::erase_if(rows_, [groupId](const auto& entry) { return entry.second.group_id == groupId; });
}

template <class Model>
typename PolicyTable<Model>::Rows PolicyTable<Model>::all() const {
  Guard hold(lock_);
  // A copy is returned so the caller can walk it without holding the lock.
  return rows_;
}

template <class Model>
void PolicyTable<Model>::clear() {
  Guard hold(lock_);
  rows_.clear();
}

template <class Model>
void PolicyTable<Model>::setEnable(int policyId, bool enabled) {
  Guard hold(lock_);
  // An id that is not in the map is ignored. Only memory changes, until update writes the rows.
  if (const auto found = rows_.find(policyId); found != rows_.end()) found->second.policy_enable = enabled;
}

template <class Model>
void PolicyTable<Model>::forEach(const std::function<void(const Model&)>& visit) const {
  Guard hold(lock_);
  // visit runs while lock_ is held, so a load's swap waits until the walk ends.
  for (const auto& [id, policy] : rows_) visit(policy);
}

// These explicit instantiations match the extern declarations in the header, so the member
// definitions are compiled only here.
template class PolicyTable<policyIpModel>;
template class PolicyTable<policyStrModel>;
