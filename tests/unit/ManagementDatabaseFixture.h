#pragma once

// A private copy of the delivered management database, with a database
// manager pointed at it and a raw connection for looking behind its back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "management/CppSQLite3DB.h"
#include "management/DatabaseManager.h"
#include "management/ManagementDatabaseFile.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

class ManagementDatabaseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto prepared = prepareManagementDatabase(folder.path(), ZIV_DELIVERED_MANAGEMENT_DATABASE);
    ASSERT_TRUE(succeeded(prepared));
    file = prepared.value().file;
    database.setPath(file.string());
  }

  // Runs statements on the file without the manager.
  void sql(const std::string& text) {
    CppSQLite3DB raw;
    raw.open(file.string());
    raw.executeUpdate(text);
  }

  // The first column of the first row as text ("" when there is none).
  std::string scalar(const std::string& query) {
    CppSQLite3DB raw;
    raw.open(file.string());
    CppSQLite3Query rows = raw.executeQuery(query);
    return rows.atEnd() ? std::string() : rows.textValue("v", "");
  }

  testing_support::TempFolder folder{"management-db"};
  std::filesystem::path file;
  DatabaseManager database;
};
