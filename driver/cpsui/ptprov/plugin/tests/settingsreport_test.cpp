// A conversion whose user's stored settings cannot be read names every setting it leaves out; an
// ordinary user, who may only read the printer's store, gets the whole ticket.
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "comref.h"
#include "fixture.h"
#include "qxvidentity.h"
#include "qxvstore.h"
#include "winprocess.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> FeatureNames(IXMLDOMDocument2* doc) {
  std::vector<char> xml;
  EXPECT_EQ(QxvDriverCore::SaveDocument(doc, &xml), S_OK);
  std::string text(xml.begin(), xml.end());
  std::set<std::string> names;
  const std::string lead = "<psf:Feature name=\"";
  for (size_t at = 0; (at = text.find(lead, at)) != std::string::npos;) {
    at += lead.size();
    std::string name = text.substr(at, text.find('"', at) - at);
    names.insert(name.substr(name.find(':') + 1));
  }
  return names;
}

class SettingsReportTest : public PluginTest {
 protected:
  // The features of the default DEVMODE's ticket, and what the conversion traced meanwhile.
  std::set<std::string> Convert(std::string* trace) {
    std::vector<BYTE> dm = Default();
    trace->clear();
    QxvSetDebugTraceSink([trace](const std::u16string& text) { *trace += Utf16ToUtf8(text); });
    ComRef<IXMLDOMDocument2> ticket;
    EXPECT_EQ(core->DevModeToTicket(dm, ticket.Out()), S_OK);
    QxvSetDebugTraceSink({});
    return FeatureNames(ticket.Get());
  }
};

TEST_F(SettingsReportTest, SettingsLeftOutForAnUnreadableHiveAreNamed) {
  std::string trace;
  const std::set<std::string> whole = Convert(&trace);
  EXPECT_EQ(trace.find("is left out"), std::string::npos) << trace;
  const std::string tabGap = "JobZVdmPerPageSettingTabAdjustGapIndex1";
  ASSERT_TRUE(whole.count(tabGap));

  // The process user's hive folder, taken over by another user: the store refuses it.
  QxvStoreClose();
  const std::string dir = fs::path(QxvHivePath(QxvUserSidText(geteuid()))).parent_path();
  const std::string kept = dir + ".kept";
  if (fs::exists(dir)) fs::rename(dir, kept);
  fs::create_directories(dir);
  ASSERT_EQ(chown(dir.c_str(), geteuid() + 4321, (gid_t)-1), 0);
  chmod(dir.c_str(), 0700);
  const std::set<std::string> partial = Convert(&trace);
  QxvStoreClose();
  fs::remove_all(dir);
  if (fs::exists(kept)) fs::rename(kept, dir);

  std::set<std::string> missing;
  for (const auto& name : whole)
    if (!partial.count(name)) missing.insert(name);
  ASSERT_FALSE(missing.empty()) << "the conversion needs nothing of the user's settings";
  for (const auto& name : missing)
    EXPECT_NE(trace.find("setting " + name + " is left out"), std::string::npos) << name << "\n" << trace;
  EXPECT_TRUE(missing.count(tabGap));
  EXPECT_NE(trace.find("(error 5)"), std::string::npos) << trace;
}

// The same conversion in a process of root's and in one of an ordinary user's (through setpriv):
// the user reads the printer and its data from the store root made, has no settings of his own
// yet, and loses no setting for that.
TEST_F(SettingsReportTest, OrdinaryUserGetsEveryPrivateSetting) {
  auto keywords = [](const std::string& prefix) {
    ToolRun r = RunTool("ptplugin_host", "convert 1");
    if (!prefix.empty()) {
      const std::string cmd = prefix + " env QXV_ROOT='" + QxvRootDir() + "' HOME=/tmp '" +
                              std::string(getenv("QXV_BIN_DIR")) + "/ptplugin_host' convert 1 2>&1 </dev/null";
      r = RunCommandLine(cmd);
    }
    EXPECT_EQ(r.code, 0) << prefix << ": " << r.out;
    // The last line holds the counts; store messages may come before it.
    std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    return std::atol(last.c_str());
  };
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
  const std::string user = "setpriv --reuid=65534 --regid=65534 --clear-groups --";
  // The test's system root lies in the build folder, which an ordinary user may not reach on
  // every machine (a clone below /root); the store's own multi-user tests run below /tmp.
  if (system((user + " test -r '" + QxvStorePath() + "'").c_str()) != 0)
    GTEST_SKIP() << "an ordinary user cannot reach " << QxvStorePath();
  const long asRoot = keywords("");
  const long asUser = keywords(user);
  EXPECT_GT(asRoot, 100);
  EXPECT_EQ(asUser, asRoot);
}

}  // namespace
