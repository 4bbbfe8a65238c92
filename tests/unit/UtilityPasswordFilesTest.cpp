/*
 * Covers the two files behind the utility password and the start-up gate that uses them.
 * ScramblingKeyFile creates a key once per folder, reloads the same key after that, and refuses a
 * damaged key file without touching it. UtilityPasswordFile stores the password as its bytes XORed
 * with the key's, readable and writable by the owner only, and leaves no temporary file whether a
 * write succeeds or fails. StartupGate prepares the key, then calls its creation, login and
 * credential-loading dialogs, which the tests replace with lambdas that count each call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "access/ScramblingKeyFile.h"
#include "access/StartupGate.h"
#include "access/UtilityPasswordFile.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;

namespace {

// Binary mode writes the bytes exactly as given, with no newline translation, which the
// damaged-key cases depend on.
void writeRaw(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Masking with perms::all keeps only the permission bits, so the comparison with kOwnerOnly
// ignores set-uid, set-gid and sticky bits.
fs::perms permissionsOf(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::all;
}

constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

// The first load creates a key whose text passes isValidKeyText and equals the key bytes. A second
// instance on the same folder loads that same key, while a different folder gets a different one.
TEST(ScramblingKeyFileTest, GeneratedOnceOwnerOnlyPrintableAndStable) {
  TempFolder folder("scramble-key");
  ScramblingKeyFile first(folder.path());
  ASSERT_TRUE(succeeded(first.loadOrCreate()));
  const std::string stored = readFile(folder.path() / ScramblingKeyFile::kFileName);
  EXPECT_TRUE(ScramblingKeyFile::isValidKeyText(stored)) << stored;
  EXPECT_EQ(std::string(first.key().begin(), first.key().end()), stored);
  EXPECT_EQ(permissionsOf(first.path()), kOwnerOnly);

  ScramblingKeyFile second(folder.path());
  ASSERT_TRUE(succeeded(second.loadOrCreate()));
  EXPECT_EQ(second.key(), first.key());

  TempFolder otherFolder("scramble-key-other");
  ScramblingKeyFile other(otherFolder.path());
  ASSERT_TRUE(other.loadOrCreate());
  EXPECT_NE(other.key(), first.key());  // one key per installation
}

// A 32-byte length is not enough on its own: 31 characters plus a newline or a 0x01 byte are
// refused too, as are 31, 33 and 0 bytes. Each refusal's reason says "damaged", and the file keeps
// its exact contents.
TEST(ScramblingKeyFileTest, DamagedKeyIsRefusedAndLeftAsItIs) {
  for (const std::string& damaged : std::vector<std::string>{std::string(31, 'a'), std::string(33, 'a'), std::string(31, 'a') + "\n",
                                    std::string(31, 'a') + '\x01', std::string()}) {
    TempFolder folder("scramble-key-damaged");
    const fs::path path = folder.path() / ScramblingKeyFile::kFileName;
    writeRaw(path, damaged);
    ScramblingKeyFile keyFile(folder.path());
    const platform::Result loaded = keyFile.loadOrCreate();
    EXPECT_FALSE(loaded) << damaged.size();
    EXPECT_NE(loaded.reason().find("damaged"), std::string::npos) << loaded.reason();
    EXPECT_EQ(readFile(path), damaged);
  }
}

class UtilityPasswordFileTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder and a fresh key made through ScramblingKeyFile, as the
  // application does.
  UtilityPasswordFileTest() {
    ScramblingKeyFile keyFile(folder_.path());
    EXPECT_TRUE(keyFile.loadOrCreate());
    key_ = keyFile.key();
  }

  fs::path keyDat() const { return folder_.path() / UtilityPasswordFile::kFileName; }

  TempFolder folder_{"key-dat"};
  ScramblingKey key_{};
};

// Stored byte i must equal key byte i XOR password byte i, so "Secret7" leaves exactly seven
// bytes. The state moves from absent to present, and no ".new" file remains.
TEST_F(UtilityPasswordFileTest, HoldsExactlyTheModeABytesOwnerOnly) {
  UtilityPasswordFile file(folder_.path(), key_);
  EXPECT_EQ(file.state(), UtilityPasswordFile::State::absent);
  ASSERT_TRUE(succeeded(file.write("Secret7")));
  const std::string stored = readFile(keyDat());
  ASSERT_EQ(stored.size(), 7u);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(static_cast<std::uint8_t>(stored[i]), key_[i] ^ static_cast<std::uint8_t>("Secret7"[i])) << i;
  }
  EXPECT_EQ(permissionsOf(keyDat()), kOwnerOnly);
  EXPECT_EQ(file.state(), UtilityPasswordFile::State::present);
  EXPECT_FALSE(fs::exists(fs::path(keyDat()).concat(".new")));
}

// Only the exact text matches: shorter, longer, other-case, empty and one-character-off variants
// all fail. 32 characters can be stored; a refused 33-character write keeps the previous password.
TEST_F(UtilityPasswordFileTest, OnlyTheExactPasswordMatches) {
  UtilityPasswordFile file(folder_.path(), key_);
  ASSERT_TRUE(file.write("Secret7"));
  EXPECT_TRUE(file.matches("Secret7"));
  for (const char* wrong : {"Secret", "Secret77", "secret7", "", "Secret8"}) EXPECT_FALSE(file.matches(wrong)) << wrong;
  ASSERT_TRUE(file.write(std::string(32, 'x')));
  EXPECT_TRUE(file.matches(std::string(32, 'x')));
  EXPECT_FALSE(file.write(std::string(33, 'x')));
  EXPECT_TRUE(file.matches(std::string(32, 'x')));  // a refused write leaves the old password
}

// A 3-byte file counts as absent, but a directory at the path is unreadable, because no bytes can
// be read from it.
TEST_F(UtilityPasswordFileTest, ShortFileIsAbsentButAFileThatCannotBeReadIsNot) {
  writeRaw(keyDat(), "abc");
  EXPECT_EQ(UtilityPasswordFile(folder_.path(), key_).state(), UtilityPasswordFile::State::absent);
  fs::remove(keyDat());
  fs::create_directory(keyDat());  // exists, yet no bytes can be read (root ignores mode bits)
  UtilityPasswordFile file(folder_.path(), key_);
  EXPECT_EQ(file.state(), UtilityPasswordFile::State::unreadable);
  EXPECT_FALSE(file.readable());
}

// A directory with a child at the path cannot be replaced by a file. The write fails with a
// reason, the directory survives, and no file with ".key.dat." in its name is left in the folder.
TEST_F(UtilityPasswordFileTest, FailedReplaceChangesNothingAndLeavesNoTemporaryFile) {
  fs::create_directories(keyDat() / "blocker");  // key.dat cannot be replaced by a file
  UtilityPasswordFile file(folder_.path(), key_);
  const platform::Result written = file.write("Other99");
  EXPECT_FALSE(written);
  EXPECT_FALSE(written.reason().empty());
  EXPECT_TRUE(fs::exists(keyDat() / "blocker"));
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".key.dat."), std::string::npos) << entry.path();
  }
}

// --- The start-up gate ---------------------------------------------------------

struct GateRun {
  // creations and logins count dialog calls; loaded gets each password passed to loadCredentials,
  // in order.
  int creations = 0;
  int logins = 0;
  std::vector<std::string> loaded;
};

class StartupGateTest : public ::testing::Test {
 protected:
  // Each call builds a new gate on the same folder, so a later run sees the files an earlier one
  // left. An empty createWith stands for a cancelled creation. login reports the search-only
  // choice, gives an empty password when search-only is chosen, and returns loginOk.
  StartupGateOutcome run(const std::string& createWith, bool loginOk, bool searchOnly, const std::string& typed) {
    StartupGate gate(folder_.path());
    EXPECT_TRUE(succeeded(gate.prepareKey()));
    StartupGateDialogs dialogs;
    // The key is captured by value once prepareKey has loaded it, so the lambda writes with the
    // gate's own key.
    dialogs.createPassword = [&, key = gate.key()] {
      ++seen_.creations;
      if (!createWith.empty()) {
        EXPECT_TRUE(succeeded(UtilityPasswordFile(folder_.path(), key).write(createWith)));
      }
    };
    dialogs.login = [&](bool& chosenSearchOnly, std::string& password) {
      ++seen_.logins;
      chosenSearchOnly = searchOnly;
      password = searchOnly ? "" : typed;
      return loginOk;
    };
    dialogs.loadCredentials = [&](const std::string& password) { seen_.loaded.push_back(password); };
    return gate.run(dialogs);
  }

  fs::path customDat() const { return folder_.path() / StartupGate::kCredentialListFileName; }

  TempFolder folder_{"startup-gate"};
  GateRun seen_;
};

// A 3-byte password file counts as no password, so the gate deletes the credential list, runs
// creation, and then logs in. The typed password is returned and handed to loadCredentials exactly
// once.
TEST_F(StartupGateTest, FirstRunDropsTheCredentialListCreatesThePasswordAndLogsIn) {
  writeRaw(customDat(), "[ITEM1]\n");
  writeRaw(folder_.path() / UtilityPasswordFile::kFileName, "abc");  // 3 bytes: no password yet
  const StartupGateOutcome outcome = run("Secret7", true, false, "Secret7");
  EXPECT_FALSE(fs::exists(customDat()));
  EXPECT_EQ(seen_.creations, 1);
  EXPECT_EQ(seen_.logins, 1);
  EXPECT_FALSE(outcome.quit);
  EXPECT_TRUE(outcome.managementEnabled);
  EXPECT_FALSE(outcome.searchOnly);
  EXPECT_EQ(outcome.utilityPassword, "Secret7");
  EXPECT_EQ(seen_.loaded, std::vector<std::string>{"Secret7"});
}

// seen_ is not reset between the two runs. In the first, creation writes nothing, so the gate
// quits without asking for a login. In the second, creation stores Secret7 but the login is
// cancelled, so the gate quits and nothing is loaded.
TEST_F(StartupGateTest, QuitsWithoutLoginWhenCreationWasCancelledAndWhenLoginIsCancelled) {
  StartupGateOutcome outcome = run("", true, false, "x");
  EXPECT_TRUE(outcome.quit);
  EXPECT_EQ(seen_.logins, 0);

  outcome = run("Secret7", false, false, "Secret7");
  EXPECT_TRUE(outcome.quit);
  EXPECT_TRUE(seen_.loaded.empty());
}

// The first run leaves a stored password, so the second skips creation. A search-only login
// disables management, returns no password, loads nothing, and leaves the recreated credential
// list in place.
TEST_F(StartupGateTest, SearchOnlyStartLeavesTheCredentialListAlone) {
  run("Secret7", true, false, "Secret7");
  writeRaw(customDat(), "[ITEM1]\n");
  seen_ = {};
  const StartupGateOutcome outcome = run("", true, true, "");
  EXPECT_EQ(seen_.creations, 0);
  EXPECT_FALSE(outcome.quit);
  EXPECT_TRUE(outcome.searchOnly);
  EXPECT_FALSE(outcome.managementEnabled);
  EXPECT_EQ(outcome.utilityPassword, "");
  EXPECT_TRUE(seen_.loaded.empty());
  EXPECT_TRUE(fs::exists(customDat()));
}

// Once a password is stored, a missing key file makes prepareKey fail with a reason mentioning
// "missing", and no new key file is created.
TEST_F(StartupGateTest, MissingKeyBesideAStoredPasswordIsReportedNotReplaced) {
  run("Secret7", true, false, "Secret7");
  fs::remove(folder_.path() / ScramblingKeyFile::kFileName);
  StartupGate gate(folder_.path());
  const platform::Result prepared = gate.prepareKey();
  EXPECT_FALSE(prepared);
  EXPECT_NE(prepared.reason().find("missing"), std::string::npos) << prepared.reason();
  EXPECT_FALSE(fs::exists(folder_.path() / ScramblingKeyFile::kFileName));
}

}  // namespace
