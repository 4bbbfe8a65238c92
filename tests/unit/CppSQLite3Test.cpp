/*
 * Exercises a wrapper over SQLite. CppSQLite3DB opens a file and runs updates, queries and
 * prepared statements. CppSQLite3Query walks rows with atEnd and next, and reads columns by name
 * with a fallback. CppSQLite3Statement binds parameters and can run again. Failures arrive as
 * CppSQLite3Exception, whose message is a code name, the code in brackets and a detail: code 1000
 * marks the wrapper's own checks, other codes come from the library. SetUp opens the database and
 * fills one table for the tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "management/CppSQLite3DB.h"
#include "management/CppSQLite3Exception.h"

namespace {

// A scratch database with one table of two rows, one of them holding NULLs.
class CppSQLite3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // With id an integer primary key, the two inserts get ids 1 and 2 in order. Later tests rely
    // on row 2 being the all-NULL one and on a count of 2.
    db.open((folder.path() / "scratch.sqlite").string());
    // One executeUpdate call runs three statements given in a single string.
    db.executeUpdate(
        "create table item(id integer primary key, name text, amount integer);"
        "insert into item(name, amount) values('first', 7);"
        "insert into item(name, amount) values(NULL, NULL);");
  }

  // The exception `action` throws; fails the test when it throws none.
  template <class Action>
  CppSQLite3Exception thrownBy(Action action) {
    // Only CppSQLite3Exception is caught; any other exception still fails the test.
    try {
      action();
    } catch (const CppSQLite3Exception& failure) {
      return failure;
    }
    // With nothing thrown the helper must still return an exception. Code -1 makes the caller's
    // later code checks fail as well.
    ADD_FAILURE() << "no CppSQLite3Exception thrown";
    return CppSQLite3Exception(-1, "none");
  }

  testing_support::TempFolder folder{"sqlite-access"};
  CppSQLite3DB db;
};

// A query that matches nothing is at its end before any next(), whether run directly or through a
// prepared statement.
TEST_F(CppSQLite3Test, AQueryWithoutRowsIsAtItsEndAtOnce) {
  CppSQLite3Query rows = db.executeQuery("select * from item where id > 100;");
  EXPECT_TRUE(rows.atEnd());

  CppSQLite3Statement select = db.prepare("select * from item where id = ?;");
  select.bindInt(1, 100);
  EXPECT_TRUE(select.executeQuery().atEnd());
}

TEST_F(CppSQLite3Test, RowsAreWalkedWithAtEndAndNext) {
  std::vector<int> ids;
  // The loop pattern: check atEnd before each read, and call next() after it.
  for (CppSQLite3Query rows = db.executeQuery("select * from item order by id;"); !rows.atEnd(); rows.next()) {
    ids.push_back(rows.intValue("id", -1));
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

// A NULL column returns whatever fallback the caller passes, for text and integers alike.
TEST_F(CppSQLite3Test, NullColumnsGiveTheFallback) {
  CppSQLite3Query rows = db.executeQuery("select * from item where id = 2;");
  ASSERT_FALSE(rows.atEnd());
  EXPECT_EQ(rows.textValue("name", ""), "");
  EXPECT_EQ(rows.textValue("name", "fallback"), "fallback");
  EXPECT_EQ(rows.intValue("amount", 0), 0);
  EXPECT_EQ(rows.intValue("amount", -5), -5);
}

// The item table has three columns, so indexes 0 to 2 are valid; -1 and 3 are both refused. closed
// was never opened, so every call on it throws "Database not open".
TEST_F(CppSQLite3Test, AccessErrorsThrowCode1000WithTheirText) {
  CppSQLite3Query rows = db.executeQuery("select * from item;");
  struct Case {
    const char* what;
    std::function<void()> action;
    std::string message;
  };
  CppSQLite3DB closed;
  const std::vector<Case> cases = {
      {"unknown column", [&] { rows.textValue("missing", ""); }, "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
      {"no column name", [&] { rows.columnIndex(nullptr); }, "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
      {"column index below 0", [&] { rows.columnType(-1); }, "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
      {"column index past the end", [&] { rows.columnType(3); },
       "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
      {"query on a closed connection", [&] { closed.executeQuery("select 1;"); },
       "CPPSQLITE_ERROR[1000]: Database not open"},
      {"update on a closed connection", [&] { closed.executeUpdate("select 1;"); },
       "CPPSQLITE_ERROR[1000]: Database not open"},
      {"prepare on a closed connection", [&] { closed.prepare("select 1;"); },
       "CPPSQLITE_ERROR[1000]: Database not open"},
  };
  for (const Case& entry : cases) {
    const CppSQLite3Exception failure = thrownBy(entry.action);
    EXPECT_EQ(failure.errorCode(), 1000) << entry.what;
    EXPECT_EQ(failure.errorMessage(), entry.message) << entry.what;
  }
}

// finish may be called twice. After it, every read throws the same code 1000 text.
TEST_F(CppSQLite3Test, AFinishedQueryRefusesEveryReadWithTheNullStatementText) {
  CppSQLite3Query rows = db.executeQuery("select * from item;");
  rows.finish();
  rows.finish();  // a second finish does nothing
  for (const auto& action : std::vector<std::function<void()>>{[&] { rows.atEnd(); }, [&] { rows.next(); },
                                                                [&] { rows.intValue("id", 0); }}) {
    const CppSQLite3Exception failure = thrownBy(action);
    EXPECT_EQ(failure.errorCode(), 1000);
    EXPECT_EQ(failure.errorMessage(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  }
}

// Known codes get their library names. Unlisted ones such as 26 and 99 become UNKNOWN_ERROR even
// though they lie between listed codes. A copy keeps the message.
TEST(CppSQLite3ExceptionTest, CodesAreNamedAsTheLibraryNamesThem) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "SQLITE_OK[0]: detail"},           {1, "SQLITE_ERROR[1]: detail"},
      {5, "SQLITE_BUSY[5]: detail"},         {19, "SQLITE_CONSTRAINT[19]: detail"},
      {25, "SQLITE_RANGE[25]: detail"},      {26, "UNKNOWN_ERROR[26]: detail"},
      {100, "SQLITE_ROW[100]: detail"},      {101, "SQLITE_DONE[101]: detail"},
      {1000, "CPPSQLITE_ERROR[1000]: detail"}, {-1, "UNKNOWN_ERROR[-1]: detail"},
      {99, "UNKNOWN_ERROR[99]: detail"},
  };
  for (const auto& [code, message] : cases) {
    const CppSQLite3Exception failure(code, "detail");
    EXPECT_EQ(failure.errorCode(), code);
    EXPECT_EQ(failure.errorMessage(), message);
    const CppSQLite3Exception copy = failure;
    EXPECT_EQ(copy.errorMessage(), message);
  }
}

TEST_F(CppSQLite3Test, LibraryFailuresCarryTheLibrarysCodeAndText) {
  // A statement that does not compile: the code and an empty detail.
  const CppSQLite3Exception badSql = thrownBy([&] { db.prepare("selec nothing;"); });
  EXPECT_EQ(badSql.errorCode(), 1);
  EXPECT_EQ(badSql.errorMessage(), "SQLITE_ERROR[1]: ");

  // executeUpdate passes on the text the library gave for the call.
  const CppSQLite3Exception noTable = thrownBy([&] { db.executeUpdate("delete from nowhere;"); });
  EXPECT_EQ(noTable.errorCode(), 1);
  EXPECT_EQ(noTable.errorMessage(), "SQLITE_ERROR[1]: no such table: nowhere");

  // A failing step of a prepared statement resets it: it runs again.
  db.executeUpdate("create table unique_name(name text unique); insert into unique_name values('a');");
  CppSQLite3Statement insert = db.prepare("insert into unique_name values(?);");
  insert.bindText(1, "a");
  const CppSQLite3Exception duplicate = thrownBy([&] { insert.executeUpdate(); });
  EXPECT_EQ(duplicate.errorCode(), 19);
  EXPECT_NE(duplicate.errorMessage().find("UNIQUE constraint failed"), std::string::npos) << duplicate.errorMessage();
  insert.bindText(1, "b");
  EXPECT_EQ(insert.executeUpdate(), 1);
}

// Each run replaces the earlier bindings. 2 rows from SetUp plus 3 inserted gives a count of 5.
TEST_F(CppSQLite3Test, APreparedStatementRunsAgainWithNewBindings) {
  CppSQLite3Statement insert = db.prepare("insert into item(name, amount) values(?, ?);");
  for (int n = 0; n < 3; ++n) {
    insert.bindText(1, "row" + std::to_string(n));
    insert.bindInt(2, n);
    EXPECT_EQ(insert.executeUpdate(), 1);
  }
  CppSQLite3Query count = db.executeQuery("select count(*) as n from item;");
  EXPECT_EQ(count.intValue("n", 0), 5);
}

// Closing twice is allowed. Reopening the same file finds SetUp's 2 rows, so the data outlived the
// close.
TEST_F(CppSQLite3Test, ClosingTwiceDoesNothingTheSecondTime) {
  db.close();
  EXPECT_FALSE(db.isOpen());
  db.close();
  EXPECT_FALSE(db.isOpen());
  db.open((folder.path() / "scratch.sqlite").string());
  EXPECT_EQ(db.executeQuery("select count(*) as n from item;").intValue("n", 0), 2);
}

TEST_F(CppSQLite3Test, BlobsComeBackByteForByte) {
  db.executeUpdate("create table raw(bytes blob);");
  // Zero bytes inside and at the start, plus bytes above 0x7F, show that the blob is not cut short
  // at a zero and keeps every byte value.
  const std::vector<std::uint8_t> stored = {0x00, 0xFF, 0x10, 0x00, 0x7F, 0x80};
  CppSQLite3Statement insert = db.prepare("insert into raw values(?);");
  insert.bindBlob(1, stored);
  insert.executeUpdate();
  CppSQLite3Query rows = db.executeQuery("select * from raw;");
  EXPECT_EQ(rows.blobValue("bytes", {}), stored);
}

}  // namespace
