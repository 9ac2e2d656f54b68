/*
 * Checks SIDs, access tokens, the administrator setting and impersonation against the real Linux
 * user database and file system. The helpers turn SIDs and token blocks into text and vectors so
 * that tests compare plain values, and TokenBlock also checks the size protocol on each read. The
 * setting tests rewrite security.ini under the root folder and remove it again, since the
 * administrator answer depends on it. The impersonation test needs root: it makes a user, takes on
 * its file identity in one thread and judges mainly by who owns the files created.
 */
#include <gtest/gtest.h>

#include "qxvidentity.h"
#include "qxvroot.h"
#include "winbase.h"
#include "winsync.h"
#include "winmem.h"
#include "winsecurity.h"
#include "wstr.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "<invalid>";
  std::string out = Utf16ToUtf8(text);
  LocalFree(text);
  return out;
}

// Copies the SID into a vector so that the allocation can be freed here; an empty vector means the
// text was refused.
std::vector<BYTE> SidOf(const char16_t* text) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(text, &sid)) return {};
  std::vector<BYTE> out((BYTE*)sid, (BYTE*)sid + GetLengthSid(sid));
  LocalFree(sid);
  return out;
}

TEST(Sid, TextFormsRoundTrip) {
  struct Case {
    const char16_t* text;
    // Eight bytes of header and authority plus four for each sub-authority: S-1-5-32-544 has two,
    // so 8 + 2 * 4 = 16.
    DWORD length;
  } cases[] = {
      {u"S-1-1-0", 12},
      {u"S-1-5-32-544", 16},
      {u"S-1-5-21-3735928559-12-4294967295-1001", 28},
      {u"S-1-0x010000000005-7", 12},  // authority beyond 32 bits keeps the hexadecimal form
  };
  for (const auto& c : cases) {
    std::vector<BYTE> sid = SidOf(c.text);
    ASSERT_FALSE(sid.empty()) << Utf16ToUtf8(c.text);
    EXPECT_EQ(sid.size(), c.length);
    EXPECT_EQ(SidText(sid.data()), Utf16ToUtf8(c.text));
  }
  // The binary layout is the Windows one: big-endian authority, little-endian sub-authorities.
  std::vector<BYTE> admins = SidOf(u"S-1-5-32-544");
  // The second byte counts the sub-authorities; 544 is 0x220, stored as 0x20, 2, 0, 0.
  EXPECT_EQ(admins, (std::vector<BYTE>{1, 2, 0, 0, 0, 0, 0, 5, 0x20, 0, 0, 0, 0x20, 2, 0, 0}));
  // The last number but one, 4294967296, is one more than a 32-bit sub-authority can hold.
  for (const char16_t* bad : {u"", u"S-1", u"S-2-5-32", u"S-1-5-x", u"S-1-5--3", u"S-1-5-4294967296", u"X-1-5-32"}) {
    PSID sid = nullptr;
    EXPECT_FALSE(ConvertStringSidToSidW(bad, &sid)) << Utf16ToUtf8(bad);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_SID);
  }
}

// Reads a token block in three calls: no buffer, one byte short, then the exact size. The short
// call must fail and still leave the needed size in place, because the last call uses it. SID
// pointers in the block stay usable by the caller, as returning the vector keeps its heap storage.
std::vector<BYTE> TokenBlock(HANDLE token, TOKEN_INFORMATION_CLASS cls) {
  DWORD need = 0;
  EXPECT_FALSE(GetTokenInformation(token, cls, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> block(need);
  EXPECT_FALSE(GetTokenInformation(token, cls, block.data(), need - 1, &need));
  EXPECT_TRUE(GetTokenInformation(token, cls, block.data(), need, &need));
  return block;
}

std::vector<std::string> GroupTexts(HANDLE token) {
  std::vector<BYTE> block = TokenBlock(token, TokenGroups);
  auto* groups = (TOKEN_GROUPS*)block.data();
  std::vector<std::string> out;
  for (DWORD i = 0; i < groups->GroupCount; i++) out.push_back(SidText(groups->Groups[i].Sid));
  return out;
}

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Replaces the whole setting, since opening the stream truncates the file. The temporary stream
// closes at the end of its statement, so the text is on file before the mode is set and an
// identity is asked for.
void SetAdministrators(const char* users, const char* group) {
  std::ofstream(QxvRootDir() + "/security.ini") << "[Administrators]\nUsers=" << users << "\nGroup=" << group << "\n";  // Only a setting nobody but its owner may change is read, whatever the umask.
  fs::permissions(QxvRootDir() + "/security.ini", fs::perms(0644));
}

TEST(Token, ProcessTokenDescribesTheLinuxUser) {
  HANDLE token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<BYTE> user = TokenBlock(token, TokenUser);
  std::string sid = SidText(((TOKEN_USER*)user.data())->User.Sid);
  EXPECT_EQ(sid, QxvUserSidText(geteuid()));
  EXPECT_EQ(sid.rfind("S-1-5-21-", 0), 0u);
  EXPECT_TRUE(sid.size() > 9 && sid.substr(sid.rfind('-') + 1) == std::to_string(geteuid()));
  // Starts at a value other than root's uid, so a call that succeeds without writing it is noticed
  // when the test runs as root.
  uid_t back = 1;
  EXPECT_TRUE(QxvUidOfSidText(sid, &back));
  EXPECT_EQ(back, geteuid());
  // A well-formed SID of a built-in group has no uid, so it must be refused.
  EXPECT_FALSE(QxvUidOfSidText("S-1-5-32-544", &back));
  std::vector<std::string> groups = GroupTexts(token);
  EXPECT_TRUE(Has(groups, "S-1-1-0"));
  EXPECT_TRUE(Has(groups, "S-1-5-4"));  // interactive, not network
  EXPECT_FALSE(Has(groups, "S-1-5-2"));
  EXPECT_TRUE(Has(groups, "S-1-22-2-" + std::to_string(getegid())));
  EXPECT_EQ(Has(groups, "S-1-5-32-544"), QxvProcessIdentity().administrator);
  QxvCloseToken(token);
  // Without TOKEN_QUERY the handle is valid but may not be read, which gives a different error
  // from the bad handle below.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &token));
  DWORD need;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  QxvCloseToken(token);
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_TOKEN);
  EXPECT_FALSE(GetTokenInformation((HANDLE)0x1234, TokenUser, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(Token, AdministratorsFollowTheSetting) {
  std::string me = QxvProcessIdentity().name;
  struct Case {
    std::string users, group;
    bool admin;
  } cases[] = {
      {me, "", true},
      {"nobody-else, " + me, "", true},
      {"", "", false},
      {"someone", "", false},
  };
  // The identity is asked for again after each rewrite, so the answer must follow the file and not
  // an earlier result. An empty setting names nobody, and that holds for root too.
  for (const auto& c : cases) {
    SetAdministrators(c.users.c_str(), c.group.c_str());
    EXPECT_EQ(QxvProcessIdentity().administrator, c.admin) << c.users;
  }
  // Without the setting: root and the members of "lpadmin".
  fs::remove(QxvRootDir() + "/security.ini");
  // Only root's answer is fixed; for another user it depends on the machine's group membership.
  if (geteuid() == 0) {
    EXPECT_TRUE(QxvProcessIdentity().administrator);
  }
}

// A setting someone other than root could have written is not read: the defaults stay.
TEST(Token, SettingOthersMayChangeIsIgnored) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the setting away";
  const std::string path = QxvRootDir() + "/security.ini";
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
    bool read;
  } cases[] = {
      {"root's, only root writes it", 0, 0644, true},
      {"root's, anybody may write it", 0, 0666, false},
      {"another user's", 65534, 0644, false},
  };
  for (const auto& c : cases) {
    SetAdministrators("", "");  // names no administrator at all
    // The owner and mode are changed after the helper has written the file, because the helper
    // sets 0644 itself. A group of -1 leaves the group as it is.
    ASSERT_EQ(chown(path.c_str(), c.owner, (gid_t)-1), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    ::testing::internal::CaptureStderr();
    const bool admin = QxvProcessIdentity().administrator;
    std::string said = ::testing::internal::GetCapturedStderr();
    // If the file is read, it names nobody and root is no administrator; if it is ignored, the
    // default makes root one. The result thus shows which happened.
    EXPECT_EQ(admin, !c.read) << c.what;  // root is an administrator only by the defaults
    if (!c.read) {
      EXPECT_NE(said.find("ignoring"), std::string::npos) << c.what << ": " << said;
    }
    fs::remove(path);
  }
}

// A throw-away Linux user made for the test and removed after it.
class Impersonation : public ::testing::Test {
 protected:
  // The process id in the name keeps parallel runs apart. GoogleTest calls TearDown even when this
  // skips or fails, so user_ and dir_ stay empty until there is something to clean up.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to create a user and switch to it";
    user_ = "qxvsec" + std::to_string(getpid());
    ASSERT_EQ(system(("useradd -M -N -s /usr/sbin/nologin " + user_ + " 2>/dev/null").c_str()), 0);
    ASSERT_TRUE(QxvIdentityForUser(user_, false, &identity_));
    // Below /tmp, which the test user can reach wherever the build folder lies.
    char dir[] = "/tmp/qxv-shared-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    // mkdtemp makes the folder for its owner only; the test user must be able to create files in
    // it.
    chmod(dir_.c_str(), 0777);
  }
  void TearDown() override {
    // Comes first because a test stopped by a failed assertion may still be impersonating, and the
    // clean-up needs the process's own rights.
    RevertToSelf();
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
    if (!user_.empty()) system(("userdel " + user_ + " 2>/dev/null").c_str());
  }
  std::string user_, dir_;
  QxvIdentity identity_;
};

uid_t OwnerOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_uid;
}

TEST_F(Impersonation, FilesCreatedWhileImpersonatingBelongToThatUser) {
  HANDLE token;
  ASSERT_TRUE(QxvLogonUserW(Utf8ToUtf16(user_).c_str(), QXV_LOGON_NETWORK, &token));
  std::string secret = QxvRootDir() + "/root-only";
  std::ofstream(secret) << "secret";
  chmod(secret.c_str(), 0600);

  // A thread that is already running keeps the process's identity.
  std::string fromOther = dir_ + "/made-by-another-thread";
  std::mutex m;
  std::condition_variable cv;
  bool go = false;
  // Started before the impersonation and held at the condition until it is in force, so its file
  // shows that a running thread is not affected.
  std::thread other([&] {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return go; });
    close(open(fromOther.c_str(), O_CREAT | O_WRONLY, 0644));
  });
  ASSERT_TRUE(ImpersonateLoggedOnUser(token));
  {
    // The flag changes under the mutex and the waiter tests it, so a notification sent before the
    // wait begins is not lost.
    std::lock_guard<std::mutex> lock(m);
    go = true;
  }
  cv.notify_one();
  other.join();
  // geteuid() still gives the process's user during impersonation; only the identity used for
  // files differs, so it serves as the expected owner here.
  EXPECT_EQ(OwnerOf(fromOther), geteuid());
  // A thread started now inherits the file identity without the token; RevertToSelf clears it.
  std::string inherited = dir_ + "/made-by-new-thread";
  std::thread([&] {
    RevertToSelf();
    close(open(inherited.c_str(), O_CREAT | O_WRONLY, 0644));
  }).join();
  EXPECT_EQ(OwnerOf(inherited), geteuid());
  std::string mine = dir_ + "/made-while-impersonating";
  int fd = open(mine.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(OwnerOf(mine), identity_.uid);
  // The kernel checks access as the impersonated user.
  EXPECT_LT(open(secret.c_str(), O_RDONLY), 0);
  EXPECT_EQ(errno, EACCES);
  // The thread's token is the impersonated user's, a network logon.
  HANDLE threadToken;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &threadToken));
  std::vector<BYTE> user = TokenBlock(threadToken, TokenUser);
  EXPECT_EQ(SidText(((TOKEN_USER*)user.data())->User.Sid), QxvUserSidText(identity_.uid));
  std::vector<std::string> groups = GroupTexts(threadToken);
  EXPECT_TRUE(Has(groups, "S-1-5-2"));
  EXPECT_FALSE(Has(groups, "S-1-5-32-544"));
  EXPECT_EQ(QxvThreadIdentity().name, user_);
  EXPECT_EQ(QxvThreadUid(), identity_.uid);
  QxvCloseToken(threadToken);
  {
    // The layer's own files are written as the process.
    QxvProcessFileIdentityScope asProcess;
    std::string layer = dir_ + "/layer-file";
    close(open(layer.c_str(), O_CREAT | O_WRONLY, 0644));
    EXPECT_EQ(OwnerOf(layer), geteuid());
  }
  std::string after = dir_ + "/after-scope";
  close(open(after.c_str(), O_CREAT | O_WRONLY, 0644));
  EXPECT_EQ(OwnerOf(after), identity_.uid);

  ASSERT_TRUE(RevertToSelf());
  // The same open that was refused above now succeeds, so the access rights came back along with
  // the ownership.
  EXPECT_GE(fd = open(secret.c_str(), O_RDONLY), 0);
  close(fd);
  std::string reverted = dir_ + "/made-after-revert";
  close(open(reverted.c_str(), O_CREAT | O_WRONLY, 0644));
  EXPECT_EQ(OwnerOf(reverted), geteuid());
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &threadToken));
  EXPECT_EQ(QxvThreadUid(), geteuid());
  QxvCloseToken(token);
  // The closed handle is passed on purpose: it must be refused as invalid and not start a new
  // impersonation.
  EXPECT_FALSE(ImpersonateLoggedOnUser(token));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  HANDLE none;
  EXPECT_FALSE(QxvLogonUserW(u"qxv-no-such-user", 0, &none));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_SUCH_USER);
}

}  // namespace
