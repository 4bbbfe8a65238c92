// `make package`: the .deb holds the programs in /usr/bin, the helper in
// /usr/libexec/ziv-search and what they deliver in /usr/share, its control
// fields name the libraries it needs, its maintainer scripts give the helper
// alone the network capabilities and its group, and the programs run from
// an unpacked copy.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "delivery/ShellRun.h"
#include "support/TempFolder.h"

namespace {

using delivery::runShell;
using delivery::shellWord;

class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testing_support::TempFolder>("package");
    const auto run = runShell("cd " + shellWord(ZIV_BUILD_DIR) + " && cpack -G DEB --config CPackConfig.cmake -B " +
                              shellWord(folder_->path().string()));
    buildOutput_ = run.output;
    for (const auto& entry : std::filesystem::directory_iterator(folder_->path())) {
      if (entry.path().extension() == ".deb") package_ = entry.path().string();
    }
  }
  static void TearDownTestSuite() { folder_.reset(); }

  void SetUp() override { ASSERT_FALSE(package_.empty()) << buildOutput_; }

  static std::string field(const std::string& name) {
    auto value = runShell("dpkg-deb -f " + shellWord(package_) + " " + name).output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  static inline std::unique_ptr<testing_support::TempFolder> folder_;
  static inline std::string package_;
  static inline std::string buildOutput_;
};

TEST_F(PackageTest, HoldsTheProgramsAndTheirDeliveredFiles) {
  const std::string contents = runShell("dpkg-deb -c " + shellWord(package_)).output;
  for (const char* path : {
           "./usr/bin/ziv-search",
           "./usr/bin/ziv-cli",
           "./usr/bin/ziv-sim",
           "./usr/libexec/ziv-search/ziv-netadmin",
           "./usr/share/ziv-search/ZIVManagement.sqlite",
           "./usr/share/ziv-search/signal/Signal_0.bmp",
           "./usr/share/ziv-search/signal/Signal_5.bmp",
           "./usr/share/ziv-search/monitoring/ziv-management-alerts.yml",
           "./usr/share/ziv-search/monitoring/ziv-management-dashboard.json",
           "./usr/lib/systemd/system/ziv-management.service",
           "./usr/share/man/man1/ziv-search.1.gz",
           "./usr/share/man/man1/ziv-cli.1.gz",
           "./usr/share/man/man1/ziv-sim.1.gz",
           "./usr/share/bash-completion/completions/ziv-cli",
           "./usr/share/applications/com.brellic.ZivSearch.desktop",
           "./usr/share/icons/hicolor/scalable/apps/ziv-search.svg",
           "./usr/share/metainfo/com.brellic.ZivSearch.metainfo.xml",
           "./usr/share/doc/ziv-search/copyright",
       }) {
    EXPECT_NE(contents.find(std::string(path) + "\n"), std::string::npos) << path << "\n" << contents;
  }
  // Nothing of the build tree or of the tests comes along.
  EXPECT_EQ(contents.find("test"), std::string::npos) << contents;
}

TEST_F(PackageTest, ControlFieldsNameThePackageAndWhatItNeeds) {
  std::string architecture = runShell("dpkg --print-architecture").output;
  architecture.erase(architecture.find_last_not_of('\n') + 1);
  const struct {
    const char* name;
    std::string contains;
  } cases[] = {
      {"Package", "ziv-search"},
      {"Version", ZIV_PROJECT_VERSION},
      {"Architecture", architecture},
      {"Section", "net"},
      {"Maintainer", "@"},
      // Found by dpkg-shlibdeps from the binaries, not written by hand.
      {"Depends", "libqt6widgets6"},
      {"Depends", "libsqlite3-0"},
      {"Depends", "libc6"},
      // postinst runs setcap and addgroup.
      {"Depends", "libcap2-bin"},
      {"Depends", "adduser"},
      // Loaded by the management service, unseen by dpkg-shlibdeps.
      {"Depends", "libsystemd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(field(c.name).find(c.contains), std::string::npos) << field(c.name);
  }
  EXPECT_EQ(field("Version"), ZIV_PROJECT_VERSION);
}

// Installed with dpkg for real, but in a private mount namespace whose
// changes vanish with it (install-in-private-namespace): the maintainer
// scripts run on the real paths, and this machine keeps its files and groups.
TEST_F(PackageTest, PostinstGrantsTheNetworkCapabilitiesToTheHelperAlone) {
  testing_support::TempFolder control("package-control");
  ASSERT_EQ(runShell("dpkg-deb -e " + shellWord(package_) + " " + shellWord(control.path().string())).status, 0);
  for (const char* script : {"postinst", "postrm"}) {
    EXPECT_TRUE((std::filesystem::status(control.path() / script).permissions() & std::filesystem::perms::owner_exec) !=
                std::filesystem::perms::none)
        << script;
  }
  if (::geteuid() != 0) GTEST_SKIP() << "installing the package, even in a private mount namespace, needs root";

  testing_support::TempFolder scratch("package-install");
  const auto run = runShell(shellWord(ZIV_PACKAGE_TEST_DIR "/install-in-private-namespace") + " " +
                            shellWord(package_) + " " + shellWord(scratch.path().string()));
  if (run.status == 77) GTEST_SKIP() << run.output;
  ASSERT_EQ(run.status, 0) << run.output;

  // "reinstalled": an upgrade's path, with the group there already and the
  // helper a new file. The programs carried the capabilities before the
  // first configure, as versions before the helper left them.
  std::vector<std::string> expected;
  for (const char* step : {"installed", "reinstalled"}) {
    for (const char* line : {
             " helper: root ziv-netadmin 750",
             // getcap names the capabilities in the kernel's order.
             " helper-caps: cap_net_bind_service,cap_net_admin=ep",
             " ziv-search-caps: ",
             " ziv-cli-caps: ",
             // the service's user alone, a system user with its own group
             " group: members=ziv-management",
             " service-user: home=/var/lib/ziv-search groups=ziv-management,ziv-netadmin",
             // installed, checked by systemd, and left for the administrator to enable
             " service-enabled: disabled",
             " service-verify: clean",
         }) {
      expected.push_back(std::string("= ") + step + line);
    }
  }
  // What the unit runs, run as it would: the first start makes the password
  // files from the credential, then the service runs; its user adds a range.
  expected.push_back("= service-run: status=0 key=yes running=yes ranges-add=0");
  expected.push_back("= purged helper: none");
  expected.push_back("= purged group: none");
  expected.push_back("= purged service: none");
  const std::string output = "\n" + run.output;
  for (const auto& line : expected) {
    EXPECT_NE(output.find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.output;
  }
  EXPECT_NE(output.find("sudo adduser USER ziv-netadmin"), std::string::npos) << run.output;
}

TEST_F(PackageTest, TheUnpackedProgramsRun) {
  testing_support::TempFolder root("package-root");
  ASSERT_EQ(runShell("dpkg-deb -x " + shellWord(package_) + " " + shellWord(root.path().string())).status, 0);
  const struct {
    const char* program;
    const char* environment;
  } cases[] = {
      {"ziv-cli", ""},
      {"ziv-sim", ""},
      {"ziv-search", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const auto run =
        runShell(std::string(c.environment) + shellWord((root.path() / "usr/bin" / c.program).string()) + " --version");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind(std::string(c.program) + " " + ZIV_PROJECT_VERSION + "\n", 0), 0u) << run.output;
  }
}

TEST_F(PackageTest, LintianReportsNoErrors) {
  if (runShell("command -v lintian").status != 0) GTEST_SKIP() << "lintian is not installed";
  const auto run = runShell("lintian --tag-display-limit 0 " + shellWord(package_));
  EXPECT_EQ(run.output.find("\nE: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.rfind("E: ", 0), 0u) << run.output;
}

}  // namespace
