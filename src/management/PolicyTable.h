#pragma once

// The policies of one kind (address ranges or device-name texts): their rows
// in the management database and the copy in memory that the polling thread
// categorises with, under its own lock. The kinds differ only in their table
// and in the columns of their own that a row writes; PolicyTable.cpp names
// those for each kind and instantiates the template for both.
//
// The operations that take a connection throw as the access classes do; the
// database manager opens the connection and turns a failure into its error.

#include <functional>
#include <map>

#include "management/policyIpModel.h"
#include "management/policyStrModel.h"
#include "platform/LockWithEntryCounter.h"

class CppSQLite3DB;

template <class Model>
class PolicyTable {
 public:
  // By policy id.
  using Rows = std::map<int, Model>;

  // Reads the whole view, then puts it in place at once: a categorising
  // cycle under way sees the old policies or the new ones, never some.
  void load(CppSQLite3DB& db);
  // A new row; the copy learns its id at the next load.
  static void insert(CppSQLite3DB& db, const Model& model);
  // Writes each of `rows` over the row with its id.
  static void update(CppSQLite3DB& db, const Rows& rows);
  void remove(CppSQLite3DB& db, int policyId);
  void removeOfGroup(CppSQLite3DB& db, int groupId);

  Rows all() const;
  void clear();
  void setEnable(int policyId, bool enabled);
  // In ascending id order, under the lock.
  void forEach(const std::function<void(const Model&)>& visit) const;

 private:
  Rows rows_;
  mutable platform::LockWithEntryCounter lock_;
};

extern template class PolicyTable<policyIpModel>;
extern template class PolicyTable<policyStrModel>;
