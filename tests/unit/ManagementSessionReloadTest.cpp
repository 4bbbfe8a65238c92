// A reload reads the ranges, groups, policies and settings that another
// program wrote into the database, says what changed, and has the range
// search use new ranges at once.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "ManagementDatabaseFixture.h"
#include "common/WindowThreadDispatcher.h"
#include "discovery/SearchManager.h"
#include "management/ManagementSession.h"
#include "support/IdleSearchThread.h"
#include "support/RecordingMessageSink.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;

namespace {

class ManagementSessionReloadTest : public ManagementDatabaseFixture {
 protected:
  void SetUp() override {
    ManagementDatabaseFixture::SetUp();
    // The session's activity log is kept inside the test's folder.
    manager.activityLog().setFolder(folder.path() / "LOGFILES");
    // A period far longer than the test: only a reload can bring a search.
    sql("update property set property_value = '3600' where property_key = 'INT_REFRESH_TIME';");
    // The one starting range, reported later as search range 1.
    sql("insert into searchRange (start_ip, end_ip, range_enable) values ('198.18.1.1', '198.18.1.2', 1);");
  }

  ManagementSessionParts parts() {
    return {manager, database, server, messages, dispatcher, folder.path(), nullptr,
            [this](const std::vector<std::string>& targets) {
              std::lock_guard hold(sentLock);
              sent.push_back(targets);
            }};
  }

  // Returns a copy taken under the lock, so the caller can inspect it without racing the writer.
  std::vector<std::vector<std::string>> searches() {
    std::lock_guard hold(sentLock);
    return sent;
  }

  SearchManager manager;
  testing_support::IdleSearchThread server;
  testing_support::RecordingMessageSink messages;
  DirectDispatcher dispatcher;
  std::mutex sentLock;
  std::vector<std::vector<std::string>> sent;
};

TEST_F(ManagementSessionReloadTest, SaysWhatChangedAndSearchesANewRangeAtOnce) {
  ManagementSession session(parts());
  ASSERT_TRUE(succeeded(session.open()));
  // The initial search of the starting range.
  ASSERT_TRUE(testing_support::waitUntil([&] { return searches().size() == 1; }, 10s));

  // These rows are written straight into the database, so the session keeps its old view of them
  // until reload() is called.
  sql("insert into searchRange (start_ip, end_ip, range_enable) values ('198.18.3.5', '198.18.3.6', 1);");
  sql("update searchRange set range_enable = 0 where start_ip = '198.18.1.1';");
  sql("insert into deviceGroup (group_name, group_parent, group_level) values ('Plant', 0, 1);");
  sql("insert into policy_str (policy_string, group_id, policy_enable) values ('GATE', 1, 1);");
  sql("update property set property_value = '7' where property_key = 'INT_QUERY_INFO_TIME';");
  // The expected list gives changes in this order: ranges, then groups, then policies, then
  // settings.
  const auto changes = session.reload();
  ASSERT_TRUE(changes.ok()) << changes.reason();
  EXPECT_EQ(changes.value(), (std::vector<std::string>{
                                 "search range 1 changed: 198.18.1.1-198.18.1.2, enabled -> "
                                 "198.18.1.1-198.18.1.2, disabled",
                                 "search range 2 added: 198.18.3.5-198.18.3.6, enabled",
                                 "group 1 added: \"Plant\" under 0",
                                 "name policy 1 added: \"GATE\" to group 1, enabled",
                                 "setting INT_QUERY_INFO_TIME changed: 5 -> 7",
                             }));
  // Not after the hour-long period: the next step of the range search.
  ASSERT_TRUE(testing_support::waitUntil([&] { return searches().size() == 2; }, 10s));
  // Only the new range is searched; range 1 is now disabled.
  EXPECT_EQ(searches()[1], (std::vector<std::string>{"198.18.3.5", "198.18.3.6"}));

  sql("delete from policy_str;");
  const auto second = session.reload();
  ASSERT_TRUE(second.ok()) << second.reason();
  EXPECT_EQ(second.value(), (std::vector<std::string>{"name policy 1 removed: \"GATE\" to group 1, enabled"}));
  // A reload that finds nothing changed returns an empty list.
  EXPECT_TRUE(session.reload().value().empty());

  // A file that cannot be read is a failure; the tables keep what they had.
  std::filesystem::remove(file);
  // A directory in place of the database file cannot be read as one.
  std::filesystem::create_directory(file);
  const auto failed = session.reload();
  EXPECT_FALSE(failed.ok());
  // The failed reload kept both the setting and the ranges that the earlier reloads had loaded.
  EXPECT_EQ(database.getProperty("INT_QUERY_INFO_TIME"), "7");
  EXPECT_EQ(database.ranges().size(), 2u);
  std::filesystem::remove(file);
  // The result of closing is discarded.
  static_cast<void>(session.close({}));
}

}  // namespace
