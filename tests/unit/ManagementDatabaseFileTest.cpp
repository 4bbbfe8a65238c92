/*
 * Checks prepareManagementDatabase, which puts ZIVManagement.sqlite in a folder by copying the
 * delivered database when no file is there. It reports whether it copied the file or found one
 * already there, and on failure gives a message naming the target file and the reason. A file
 * already present is left as it was, whether it holds user groups or cannot be used. The last test
 * checks that openManagementDatabase points a DatabaseManager at that copy.
 */
#include "management/ManagementDatabaseFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "management/CppSQLite3DB.h"
#include "management/DatabaseManager.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace {

using testing_support::TempFolder;

// Set by the build; the tests only read this file.
const std::filesystem::path kDelivered = ZIV_DELIVERED_MANAGEMENT_DATABASE;

// Binary mode, so the bytes are written exactly as given.
void writeFile(const std::filesystem::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

TEST(ManagementDatabaseFileTest, TheDeliveredDatabaseIsCopiedOnceAndNeverOverwritten) {
  TempFolder folder("management-file");
  const auto first = prepareManagementDatabase(folder.path(), kDelivered);
  ASSERT_TRUE(succeeded(first));
  EXPECT_EQ(first.value().copy, DatabaseCopy::copied);
  const std::filesystem::path file = first.value().file;
  EXPECT_EQ(file, folder.path() / "ZIVManagement.sqlite");
  EXPECT_EQ(testing_support::readFile(file), testing_support::readFile(kDelivered));
  // No ZIVManagement.sqlite.part may remain after a successful copy.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "ZIVManagement.sqlite.part"));

  // The user's groups: a second start must keep them.
  {
    CppSQLite3DB db;
    db.open(file.string());
    db.executeUpdate("insert into deviceGroup(group_name, group_parent) values('Mine', -1);");
  }
  const std::string withGroup = testing_support::readFile(file);
  const auto second = prepareManagementDatabase(folder.path(), kDelivered);
  ASSERT_TRUE(succeeded(second));
  EXPECT_EQ(second.value().copy, DatabaseCopy::alreadyThere);
  EXPECT_EQ(testing_support::readFile(file), withGroup);
}

TEST(ManagementDatabaseFileTest, AMissingOrUnusableDatabaseIsNamedInTheMessage) {
  struct Case {
    const char* what;
    std::string existing;  // the program folder's file content; "-" for none
    bool deliveredThere;
    std::string reason;
  };
  // "-" writes no file at all, while "" writes an empty one, which opens but has no deviceGroup
  // table.
  const std::vector<Case> cases = {
      {"nothing to copy from", "-", false, "is missing"},
      {"not a database", "this is a text file, not a database, and it is long enough to be read", true,
       "cannot be read"},
      {"a database without the tables", "", true, "has no table or view \"deviceGroup\""},
  };
  for (const Case& entry : cases) {
    TempFolder folder("management-file");
    const std::filesystem::path target = folder.path() / "ZIVManagement.sqlite";
    if (entry.existing != "-") writeFile(target, entry.existing);
    // With deliveredThere false, the source path names a file that is never created.
    const std::filesystem::path delivered = entry.deliveredThere ? kDelivered : folder.path() / "absent.sqlite";
    const auto prepared = prepareManagementDatabase(folder.path(), delivered);
    EXPECT_FALSE(prepared) << entry.what;
    const std::string& error = prepared.reason();
    EXPECT_NE(error.find(target.string()), std::string::npos) << entry.what << ": " << error;
    EXPECT_NE(error.find(entry.reason), std::string::npos) << entry.what << ": " << error;
    // Whatever was there stays as it was.
    if (entry.existing != "-") {
      EXPECT_EQ(testing_support::readFile(target), entry.existing) << entry.what;
    }
  }
}

TEST(ManagementDatabaseFileTest, AtStartTheManagerIsPointedAtTheProgramFoldersCopy) {
  // The test program lies beside the delivered database, as the programs do.
  ASSERT_EQ(deliveredManagementDatabase(), kDelivered);
  TempFolder folder("management-file");
  DatabaseManager database;
  ASSERT_TRUE(succeeded(openManagementDatabase(database, folder.path())));
  EXPECT_EQ(database.path(), (folder.path() / "ZIVManagement.sqlite").string());
  // The copied file already holds ENABLE_SYSTEM_ALERT as "1", so the settings load straight from
  // it.
  ASSERT_TRUE(database.loadProperties()) << database.lastError().message;
  EXPECT_EQ(database.getProperty("ENABLE_SYSTEM_ALERT"), "1");
}

}  // namespace
