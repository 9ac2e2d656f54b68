/*
 * Exercises the Windows registry calls over a store kept in SQLite files, from exact value bytes
 * up to locking, damage, format and the move of old keys into a hive. Fixture tests start from an
 * open key named after the test, and some go below the handle calls to the qxvreg functions inside
 * QxvStoreRead or QxvStoreWrite. Store tests close the connection, then change or lock the file
 * with plain SQLite before calling the registry again. Forked children stand for other processes
 * and report through their exit codes. The tests share one store, one environment and one root
 * directory, so whatever a test changes there has to be put back before it ends.
 */
#include <gtest/gtest.h>

#include "qxvidentity.h"
#include "qxvroot.h"
#include "qxvregexport.h"
#include "qxvregtree.h"
#include "qxvstore.h"
#include "qxvtesttool.h"
#include "winbase.h"
#include "winreg.h"
#include "wstr.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <sys/stat.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test works below a key of its own under HKEY_LOCAL_MACHINE\Software.
class Registry : public ::testing::Test {
 protected:
  // The test's own name becomes the last path component, so two tests never write into the same
  // key. The key is created if absent and opened otherwise; a test that expects its sub-keys to be
  // new needs a store in which they were not made before.
  void SetUp() override {
    path_ = u"Software\\QxvTest\\" + Utf8ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  // Closes the handle only: the key and its values stay in the store after the test. The null
  // check covers a SetUp that failed before it got a handle.
  void TearDown() override {
    if (key_) RegCloseKey(key_);
  }
  HKEY key_ = nullptr;
  // Path below HKEY_LOCAL_MACHINE, without the root's name, for tests that open the key a second
  // time or from a child process.
  std::u16string path_;
};

// Writes the security setting that names the administrators, for the identity tests.
void SetAdministrators(const char* users, const char* group) {
  std::ofstream(QxvRootDir() + "/security.ini") << "[Administrators]\nUsers=" << users << "\nGroup=" << group << "\n";  // Only a setting nobody but its owner may change is read, whatever the umask.
  // The stream in the statement above is a temporary, closed at its end, so the text is complete
  // on disk before the mode is set. 0644 takes write access from group and others.
  fs::permissions(QxvRootDir() + "/security.ini", fs::perms(0644));
}
// Removing a file that is not there is no error for fs::remove, so this may be called in either
// state.
void ResetAdministrators() { fs::remove(QxvRootDir() + "/security.ini"); }

// Runs fn in a child process (its own store connection) and gives its exit code.
int InChild(const std::function<int()>& fn) {
  // The child leaves through _exit, which skips exit handlers and does not flush output buffers
  // copied from the parent, so nothing of the test program runs or prints twice. Only the low 8
  // bits of the result arrive: an error of 1018 would come back as 250, so callers compare with 0
  // and do not read the code as an exact error. A child ended by a signal gives 100.
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// One value to write and read back; `what` serves both as the value's name and as the label in a
// failure message.
struct TypedValue {
  const char* what;
  DWORD type;
  std::vector<BYTE> data;
};

// n counts bytes, not characters, so a char16_t string with its terminator needs twice its length
// plus two.
std::vector<BYTE> Bytes(const void* p, size_t n) { return std::vector<BYTE>((const BYTE*)p, (const BYTE*)p + n); }

TEST_F(Registry, StoresEveryValueTypeExactly) {
  DWORD dw = 0xA1B2C3D4;
  uint64_t qw = 0x0102030405060708ull;
  // sizeof takes in the terminator: seven units, 14 bytes. The multi-string below holds its two
  // explicit nulls plus the literal's own, nine units or 18 bytes, which gives the double null
  // that ends a REG_MULTI_SZ.
  const char16_t sz[] = u"Stra\u00dfe";
  const char16_t multi[] = u"one\0two\0";
  const TypedValue values[] = {
      {"sz", REG_SZ, Bytes(sz, sizeof sz)},
      {"expand", REG_EXPAND_SZ, Bytes(u"%TEMP%\\x", 18)},
      {"multi", REG_MULTI_SZ, Bytes(multi, sizeof multi)},
      {"dword", REG_DWORD, Bytes(&dw, 4)},
      {"qword", REG_QWORD, Bytes(&qw, 8)},
      {"binary", REG_BINARY, {0, 1, 2, 0xff, 0}},
      {"empty", REG_BINARY, {}},
  };
  for (const auto& v : values) {
    std::u16string name = Utf8ToUtf16(v.what);
    // For the empty value data() may be null with a size of 0, which has to be accepted; a null
    // pointer with a size above 0 is refused, as the test of bad values shows.
    ASSERT_EQ(RegSetValueExW(key_, name.c_str(), 0, v.type, v.data.data(), (DWORD)v.data.size()), ERROR_SUCCESS)
        << v.what;
    // A null data pointer asks for type and size alone, the usual first step before a buffer is
    // made.
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size), ERROR_SUCCESS) << v.what;
    EXPECT_EQ(type, v.type) << v.what;
    ASSERT_EQ(size, v.data.size()) << v.what;
    // Four bytes more than needed, so the size that comes back must be the stored length and not
    // just the buffer's. Cutting to that size before the comparison then checks length and content
    // together.
    std::vector<BYTE> back(size + 4, 0xEE);
    size = (DWORD)back.size();
    ASSERT_EQ(RegQueryValueExW(key_, name.c_str(), nullptr, &type, back.data(), &size), ERROR_SUCCESS);
    back.resize(size);
    EXPECT_EQ(back, v.data) << v.what;
  }
}

TEST_F(Registry, ShortBufferAnswersMoreDataAndWritesNothing) {
  const BYTE data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(RegSetValueExW(key_, u"Blob", 0, REG_BINARY, data, 8), ERROR_SUCCESS);
  // One byte too small for the eight stored. The 0xEE filling differs from all the data bytes, so
  // even a partial copy would show in the loop below.
  BYTE buf[7];
  memset(buf, 0xEE, sizeof buf);
  DWORD size = sizeof buf, type = 0;
  EXPECT_EQ(RegQueryValueExW(key_, u"Blob", nullptr, &type, buf, &size), ERROR_MORE_DATA);
  // The size needed is reported along with the error, so a caller can enlarge its buffer and ask
  // again.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  for (BYTE b : buf) EXPECT_EQ(b, 0xEE);
  EXPECT_EQ(RegQueryValueExW(key_, u"Missing", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, RefusesBadValuesAndPathsWithoutWriting) {
  const BYTE three[3] = {1, 2, 3};
  // Each row breaks one rule: a number's fixed width, whole UTF-16 units in a string, a known
  // type, data present for a size above 0, and a name free of control characters.
  struct Case {
    const char* what;
    const char16_t* name;
    DWORD type;
    const BYTE* data;
    DWORD size;
    LSTATUS expected;
  } cases[] = {
      {"dword of 3 bytes", u"v", REG_DWORD, three, 3, ERROR_INVALID_PARAMETER},
      {"qword of 3 bytes", u"v", REG_QWORD, three, 3, ERROR_INVALID_PARAMETER},
      {"odd string size", u"v", REG_SZ, three, 3, ERROR_INVALID_PARAMETER},
      {"unknown type", u"v", 99, three, 3, ERROR_INVALID_PARAMETER},
      {"data missing", u"v", REG_BINARY, nullptr, 3, ERROR_INVALID_PARAMETER},
      {"control character in name", u"a\nb", REG_BINARY, three, 3, ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RegSetValueExW(key_, c.name, 0, c.type, c.data, c.size), c.expected) << c.what;
    // Proves that the refused call stored nothing. Reading under the name with the control
    // character gives plain "not found", while writing under it gives ERROR_INVALID_NAME.
    EXPECT_EQ(RegQueryValueExW(key_, c.name, nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND) << c.what;
  }
  // A single component of 256 characters, which is refused for its length and not for its form.
  std::u16string longName(256, u'x');
  // Paths that both create and open must refuse with the same error. The first path is written as
  // two adjacent literals because a hex escape runs on as long as hex digits follow: in one
  // literal, \x01b would be the single character 0x1b.
  struct PathCase {
    const char* what;
    std::u16string path;
    LSTATUS expected;
  } paths[] = {
      {"control character", u"a\x01" u"b", ERROR_INVALID_NAME},
      {"leading backslash", u"\\a", ERROR_BAD_PATHNAME},
      {"empty component", u"a\\\\b", ERROR_BAD_PATHNAME},
      {"component too long", longName, ERROR_INVALID_PARAMETER},
  };
  for (const auto& p : paths) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(key_, p.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), p.expected)
        << p.what;
    // A refused create must leave the caller's handle untouched, so k is still null.
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(RegOpenKeyExW(key_, p.path.c_str(), 0, KEY_READ, &k), p.expected) << p.what;
  }
  // A key path of several parts is created whole.
  HKEY deep;
  DWORD disposition = 0;
  // One trailing backslash is allowed, unlike a leading or a doubled one. The disposition speaks
  // of the last component, c, which is new here.
  ASSERT_EQ(RegCreateKeyExW(key_, u"a\\b\\c\\", 0, nullptr, 0, KEY_READ, nullptr, &deep, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
  RegCloseKey(deep);
  // The same path in capitals finds the keys just made, so names compare without case along the
  // whole path.
  ASSERT_EQ(RegCreateKeyExW(key_, u"A\\B\\C", 0, nullptr, 0, KEY_READ, nullptr, &deep, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
  RegCloseKey(deep);
}

TEST_F(Registry, NamesIgnoreCaseAndEnumerationKeepsTheirSpelling) {
  DWORD one = 1, two = 2;
  ASSERT_EQ(RegSetValueExW(key_, u"Zeta", 0, REG_DWORD, (BYTE*)&one, 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key_, u"alpha", 0, REG_DWORD, (BYTE*)&two, 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key_, u"ZETA", 0, REG_DWORD, (BYTE*)&two, 4), ERROR_SUCCESS);  // same value
  for (const char16_t* sub : {u"Mid", u"alpha", u"Beta"}) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(key_, sub, 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Values in the order first written, keys in name order.
  std::vector<std::u16string> values;
  WCHAR name[64];
  // Index 0 upwards until ERROR_NO_MORE_ITEMS. cch and cb are both input and output, so they are
  // set afresh in each round; otherwise the length of one name would become the room offered for
  // the next.
  for (DWORD i = 0;; i++) {
    DWORD cch = 64, type, v, cb = 4;
    LSTATUS e = RegEnumValueW(key_, i, name, &cch, nullptr, &type, (BYTE*)&v, &cb);
    if (e == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(e, ERROR_SUCCESS);
    // On input cch is the room including the terminator, on output the length without it.
    EXPECT_EQ(cch, wcslen(name));
    values.push_back(name);
    if (values.back() == u"Zeta") {
      EXPECT_EQ(v, 2u);
    }
  }
  // Writing ZETA changed the data of the existing value but neither its place nor its first
  // spelling, so Zeta stays first and there are two values, not three.
  EXPECT_EQ(values, (std::vector<std::u16string>{u"Zeta", u"alpha"}));
  std::vector<std::u16string> keys;
  for (DWORD i = 0;; i++) {
    DWORD cch = 64;
    LSTATUS e = RegEnumKeyExW(key_, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(e, ERROR_SUCCESS);
    keys.push_back(name);
  }
  // Order ignores case: by plain character codes the capitals would come first, giving Beta, Mid,
  // alpha.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"alpha", u"Beta", u"Mid"}));
  // Room for three characters cannot take "alpha". The call fails and sets the count to 5, the
  // name's length without its terminator.
  DWORD small = 3;
  EXPECT_EQ(RegEnumKeyExW(key_, 0, name, &small, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(small, 5u);
}

TEST_F(Registry, WholeKeyReadAnswersAsTheSingleValueReads) {
  const char16_t cut[] = u"ab\0cd";
  DWORD seven = 7;
  BYTE four[4] = {1, 2, 3, 4};
  const char16_t multi[] = u"x\0y\0";
  // Values chosen to separate the readers' rules: a string with a null inside, a number, four
  // bytes that are not typed as a number, a multi-string, an empty string and a name with a letter
  // outside ASCII.
  struct Stored {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  } stored[] = {
      {u"Name", REG_SZ, Bytes(u"Alpha", 12)},     {u"Path", REG_EXPAND_SZ, Bytes(u"%X%", 8)},
      {u"Cut", REG_SZ, Bytes(cut, sizeof cut)},   {u"Count", REG_DWORD, Bytes(&seven, 4)},
      {u"Four", REG_BINARY, Bytes(four, 4)},      {u"Multi", REG_MULTI_SZ, Bytes(multi, sizeof multi)},
      {u"Empty", REG_SZ, {}},                     {u"Stra\u00dfe", REG_SZ, Bytes(u"s", 4)},
  };
  for (const Stored& v : stored)
    ASSERT_EQ(RegSetValueExW(key_, v.name, 0, v.type, v.data.data(), (DWORD)v.data.size()), ERROR_SUCCESS);
  // Mostly spelled in another case than stored, and ending with two names that have no value, so
  // lookup and the "not found" answers are compared too.
  const char16_t* asked[] = {u"NAME", u"path", u"cut", u"COUNT", u"four", u"Multi", u"empty", u"STRA\u00dfE", u"Missing", u""};
  // Both ways of reading run inside one store call on the same connection, so they are compared on
  // the same state of the key. An early return hands its error on as the result of QxvStoreRead,
  // which the test checks at the end.
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    int64_t key = 0;
    if (DWORD f = qxvreg::FindKey(db, qxvreg::kMachineRoot, path_, &key)) return f;
    qxvreg::KeyValues all;
    if (DWORD f = all.Load(db, key)) return f;
    for (const char16_t* name : asked) {
      EXPECT_EQ(all.GetString(name), qxvreg::GetString(db, key, name)) << Utf16ToUtf8(name);
      EXPECT_EQ(all.GetDword(name, 99), qxvreg::GetDword(db, key, name, 99)) << Utf16ToUtf8(name);
      // Both types start at 0, so for a missing name the comparison also shows that the two
      // readers treat the output alike.
      DWORD oneType = 0, allType = 0;
      std::vector<BYTE> oneData, allData;
      EXPECT_EQ(all.Get(name, &allType, &allData), qxvreg::GetValue(db, key, name, &oneType, &oneData));
      EXPECT_EQ(allType, oneType) << Utf16ToUtf8(name);
      EXPECT_EQ(allData, oneData) << Utf16ToUtf8(name);
      // Into a caller's buffer: the size alone, a buffer that holds it, one a byte short.
      const DWORD found = qxvreg::GetValue(db, key, name, nullptr, nullptr);
      DWORD readType = 0;
      size_t size = 99;
      EXPECT_EQ(qxvreg::ReadValue(db, key, name, &readType, nullptr, 0, &size), found) << Utf16ToUtf8(name);
      if (found == ERROR_SUCCESS) {
        EXPECT_EQ(size, oneData.size()) << Utf16ToUtf8(name);
        EXPECT_EQ(readType, oneType) << Utf16ToUtf8(name);
        // One byte longer than the data: the extra 0xEE must survive, which shows that a buffer of
        // the exact size is not overrun. For the 12 bytes of "Alpha" the buffer has 13.
        std::vector<BYTE> exact(oneData.size() + 1, 0xEE), shortBy1(oneData.size() + 1, 0xEE);
        EXPECT_EQ(qxvreg::ReadValue(db, key, name, nullptr, exact.data(), oneData.size(), &size), found);
        EXPECT_EQ(std::vector<BYTE>(exact.begin(), exact.begin() + oneData.size()), oneData) << Utf16ToUtf8(name);
        EXPECT_EQ(exact.back(), 0xEE);
        // An empty value has no shorter buffer to try, and size() - 1 would wrap round to a huge
        // number.
        if (!oneData.empty()) {
          // A short buffer is not an error for ReadValue, in contrast to RegQueryValueExW with its
          // ERROR_MORE_DATA. The caller has to compare the returned size with its room to learn
          // that nothing was copied.
          EXPECT_EQ(qxvreg::ReadValue(db, key, name, nullptr, shortBy1.data(), oneData.size() - 1, &size), found);
          EXPECT_EQ(size, oneData.size());
          EXPECT_EQ(shortBy1, std::vector<BYTE>(oneData.size() + 1, 0xEE)) << "nothing written";
        }
      }
    }
    EXPECT_EQ(all.GetString(u"Name"), u"Alpha");
    // The text ends at the first null even though all the stored bytes, "cd" included, come back
    // through Get.
    EXPECT_EQ(all.GetString(u"Cut"), u"ab");
    EXPECT_EQ(all.GetDword(u"Count", 0), 7u);
    EXPECT_EQ(all.GetDword(u"Four", 5), 5u);  // four bytes, but not a number
    return ERROR_SUCCESS;
  });
  EXPECT_EQ(e, (DWORD)ERROR_SUCCESS);
}

TEST_F(Registry, HandleRightsLimitWhatItCanDo) {
  // Two more handles on the key that key_ already holds open with full access: rights belong to
  // the handle, so the same user gets different answers through each.
  HKEY ro, wo;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_READ, &ro), ERROR_SUCCESS);
  DWORD v = 5;
  EXPECT_EQ(RegSetValueExW(ro, u"x", 0, REG_DWORD, (BYTE*)&v, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(ro, u"x"), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExW(ro, u"child", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  // Asked through the unrestricted handle, to show that the refused create left no key behind.
  EXPECT_EQ(RegOpenKeyExW(key_, u"child", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_SET_VALUE, &wo), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(wo, u"x", 0, REG_DWORD, (BYTE*)&v, 4), ERROR_SUCCESS);
  DWORD size = 4;
  // KEY_SET_VALUE does not include reading, not even of the value this handle has just written.
  // The read-only handle finds it on the next line.
  EXPECT_EQ(RegQueryValueExW(wo, u"x", nullptr, nullptr, (BYTE*)&v, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExW(ro, u"x", nullptr, nullptr, (BYTE*)&v, &size), ERROR_SUCCESS);
  RegCloseKey(ro);
  RegCloseKey(wo);
  // The handle was closed two lines up, so a second close is reported and not ignored.
  EXPECT_EQ(RegCloseKey(ro), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, KeysWithChildrenStayAndDeletedKeysAreReported) {
  HKEY child, grandchild;
  ASSERT_EQ(RegCreateKeyExW(key_, u"child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExW(child, u"grand", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &grandchild, nullptr),
            ERROR_SUCCESS);
  // The key still has a sub-key. Deletion takes one key at a time, so the child goes only after
  // its own children.
  EXPECT_EQ(RegDeleteKeyW(key_, u"child"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(key_, u"child\\grand"), ERROR_SUCCESS);
  DWORD v = 1;
  // The handle outlives its key: it can still be closed, but a write through it fails and does not
  // bring the key back.
  EXPECT_EQ(RegSetValueExW(grandchild, u"x", 0, REG_DWORD, (BYTE*)&v, 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKeyW(key_, u"child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key_, u"child"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(child);
  RegCloseKey(grandchild);
}

TEST_F(Registry, CurrentUserIsTheProcessUsersHive) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\QxvTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  DWORD v = 42;
  ASSERT_EQ(RegSetValueExW(k, u"Answer", 0, REG_DWORD, (BYTE*)&v, 4), ERROR_SUCCESS);
  RegCloseKey(k);
  // HKEY_CURRENT_USER and the key named by the user's SID below HKEY_USERS must lead to the same
  // hive, so what was written through one is read through the other. The effective user id decides
  // which hive that is.
  std::u16string viaUsers = Utf8ToUtf16(QxvUserSidText(geteuid())) + u"\\Software\\QxvTest";
  ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, viaUsers.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD back = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"Answer", nullptr, nullptr, (BYTE*)&back, &size), ERROR_SUCCESS);
  EXPECT_EQ(back, 42u);
  RegCloseKey(k);
}

TEST_F(Registry, IdentityDecidesWhoMayWriteWhichHive) {
  // Nobody is an administrator: the machine hive and other users' hives become read-only.
  SetAdministrators("", "");
  HKEY k = nullptr;
  DWORD v = 1;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_WRITE, &k), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_DWORD, (BYTE*)&v, 4), ERROR_ACCESS_DENIED);
  // Reading the machine hive needs no administrator; only the request for write access was
  // refused.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  // A user id other than this process's own, so the path lies in somebody else's hive.
  std::u16string other = Utf8ToUtf16(QxvUserSidText(geteuid() + 4242)) + u"\\Software";
  EXPECT_EQ(RegCreateKeyExW(HKEY_USERS, other.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr),
            ERROR_ACCESS_DENIED);
  // The user's own hive stays writable without administrator rights.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Own", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  ResetAdministrators();
  // The same call that was refused above now succeeds, the removed setting being the one
  // difference.
  EXPECT_EQ(RegCreateKeyExW(HKEY_USERS, other.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr), ERROR_SUCCESS);
  RegCloseKey(k);
  // The setting is asked again at the next call: the machine's keys are an administrator's again,
  // and HKEY_USERS itself stays nobody's to change.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"", 0, KEY_WRITE, &k), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
}

// Key lookups are answered again from what the store said before only while nothing changed:
// keys made or removed by this process or by another are seen at the next call.
TEST_F(Registry, KeysMadeOrRemovedElsewhereAreSeenAtTheNextCall) {
  const std::u16string late = path_ + u"\\late", gone = path_ + u"\\gone";
  HKEY k = nullptr, g = nullptr;
  // Of the two keys, "gone" exists now and "late" does not. The child below turns both round, so a
  // kept "found" and a kept "not found" are each put to the test.
  ASSERT_EQ(RegCreateKeyExW(key_, u"gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &g, nullptr), ERROR_SUCCESS);
  for (int round = 0; round < 2; ++round) {  // asked twice, so the second answers are the kept ones
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, late.c_str(), 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, gone.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  DWORD v = 7, size = 4;
  // Written and read through g, so that the handle has been in use before another process removes
  // its key.
  ASSERT_EQ(RegSetValueExW(g, u"v", 0, REG_DWORD, (BYTE*)&v, 4), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExW(g, u"v", nullptr, nullptr, (BYTE*)&v, &size), ERROR_SUCCESS);

  // Another process makes one key and removes the other.
  std::u16string base = path_;
  // The child opens its own handles by path and deletes through the parent key. Its result is 0
  // only if all three steps worked; 1 and 2 tell which of the first two failed.
  ASSERT_EQ(InChild([&] {
              HKEY made = nullptr, parent = nullptr;
              if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (base + u"\\late").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &made, nullptr))
                return 1;
              RegCloseKey(made);
              if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, base.c_str(), 0, KEY_ALL_ACCESS, &parent)) return 2;
              return (int)RegDeleteKeyW(parent, u"gone");
            }),
            0);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, late.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, gone.c_str(), 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  // The read through g must not be answered from the value seen earlier: its key is gone, although
  // this process did not remove it.
  EXPECT_EQ(RegQueryValueExW(g, u"v", nullptr, nullptr, (BYTE*)&v, &size), ERROR_KEY_DELETED);
  RegCloseKey(g);

  // This process removes and makes them again.
  EXPECT_EQ(RegDeleteKeyW(key_, u"late"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, late.c_str(), 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  // Made again in capitals and then opened in small letters: the earlier "not found" for this path
  // must give way whichever spelling is used.
  ASSERT_EQ(RegCreateKeyExW(key_, u"GONE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &g, nullptr), ERROR_SUCCESS);
  RegCloseKey(g);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, gone.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
}

// Values read again while nothing changed may be answered from what was read; a change made by
// another process, through the registry calls or inside the same store call is seen by the next
// read of every reader, the whole-key reader included.
TEST_F(Registry, ValuesChangedHereOrElsewhereAreSeenAtTheNextRead) {
  // Each reader gives the value as text, or "-" when the key has no such value.
  using Reader = std::function<std::string(sqlite3*, int64_t, std::u16string_view)>;
  // Takes whole UTF-16 units and cuts at the first null; without one, find gives npos and substr
  // keeps the whole text. Empty data gives an empty string, which stays distinct from the "-" of a
  // missing value.
  auto text = [](const std::vector<BYTE>& data) {
    std::u16string t(data.size() / 2, u'\0');
    if (!t.empty()) memcpy(t.data(), data.data(), t.size() * 2);
    return Utf16ToUtf8(t.substr(0, t.find(u'\0')));
  };
  // All four ways to read a value, brought to one signature so that the same checks run over each.
  // The order counts: the rollback check further down takes KeyValues by its index, 3.
  const std::pair<const char*, Reader> readers[] = {
      {"GetValue",
       [&](sqlite3* db, int64_t key, std::u16string_view name) -> std::string {
         std::vector<BYTE> data;
         DWORD type;
         return qxvreg::GetValue(db, key, name, &type, &data) ? "-" : text(data);
       }},
      {"ReadValue",
       [&](sqlite3* db, int64_t key, std::u16string_view name) -> std::string {
         // Size first, then the data into a buffer of just that size. A second size that differs
         // would mean that the two calls answered from different states of the value.
         size_t size = 0;
         if (qxvreg::ReadValue(db, key, name, nullptr, nullptr, 0, &size)) return "-";
         std::vector<BYTE> data(size);
         size_t again = 0;
         if (qxvreg::ReadValue(db, key, name, nullptr, data.data(), data.size(), &again) || again != size)
           return "size changed";
         return text(data);
       }},
      {"GetString",
       [&](sqlite3* db, int64_t key, std::u16string_view name) -> std::string {
         DWORD type;
         // GetString returns text and no error code, so GetValue is asked first to tell a missing
         // value from an empty one.
         if (qxvreg::GetValue(db, key, name, &type, nullptr)) return "-";
         return Utf16ToUtf8(qxvreg::GetString(db, key, name));
       }},
      {"KeyValues",
       [&](sqlite3* db, int64_t key, std::u16string_view name) -> std::string {
         qxvreg::KeyValues values;
         std::vector<BYTE> data;
         DWORD type;
         // Loads the key anew for each read. A KeyValues object kept across a change would hold
         // what it loaded before.
         if (values.Load(db, key) || values.Get(name, &type, &data)) return "-";
         return text(data);
       }},
  };
  auto set = [](HKEY k, const char16_t* name, std::u16string value) {
    // The size is in bytes and takes in the terminator: "one" is (3 + 1) * 2 = 8.
    return RegSetValueExW(k, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)(value.size() + 1) * 2);
  };
  const std::u16string path = path_;
  // Every reader, twice in one call and once more in another, answers `want` for the value.
  auto expectEverywhere = [&](const char16_t* name, const std::string& want) {
    for (const auto& [what, read] : readers) {
      for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(QxvStoreRead([&](sqlite3* db) -> DWORD {
                    int64_t key;
                    if (DWORD e = qxvreg::FindKey(db, qxvreg::kMachineRoot, path, &key)) return e;
                    for (int round = 0; round < 2; ++round) EXPECT_EQ(read(db, key, name), want) << what;
                    return ERROR_SUCCESS;
                  }),
                  (DWORD)ERROR_SUCCESS);
      }
    }
  };
  ASSERT_EQ(set(key_, u"v", u"one"), ERROR_SUCCESS);
  ASSERT_EQ(set(key_, u"w", u"kept"), ERROR_SUCCESS);
  expectEverywhere(u"v", "one");
  expectEverywhere(u"W", "kept");
  // Asking for a value that does not exist gives "not found" a chance to be kept as well; the
  // child then creates exactly this value.
  expectEverywhere(u"none", "-");

  ASSERT_EQ(InChild([&] {
              HKEY k = nullptr;
              if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &k)) return 1;
              // The new text is longer than "one", so an old length used with new data, or the
              // reverse, would show.
              if (set(k, u"v", u"two, a longer text") || set(k, u"none", u"made")) return 2;
              return (int)RegDeleteValueW(k, u"w");
            }),
            0);
  expectEverywhere(u"v", "two, a longer text");
  expectEverywhere(u"w", "-");
  expectEverywhere(u"none", "made");

  // Written under another spelling, so the change has to reach what was read under the small
  // letter too.
  ASSERT_EQ(set(key_, u"V", u"three"), ERROR_SUCCESS);
  expectEverywhere(u"v", "three");

  // Inside one write call: each reader reads, the value changes, the reader reads again.
  for (const auto& [what, read] : readers) {
    // Each reader ends by putting "three" back, because the next one starts by expecting it, and
    // so does the check after the rollback.
    EXPECT_EQ(QxvStoreWrite([&, what = what, &read = read](sqlite3* db) -> DWORD {
                int64_t key;
                if (DWORD e = qxvreg::FindKey(db, qxvreg::kMachineRoot, path, &key)) return e;
                EXPECT_EQ(read(db, key, u"v"), "three") << what;
                EXPECT_EQ(qxvreg::SetString(db, key, u"v", u"four"), (DWORD)ERROR_SUCCESS);
                EXPECT_EQ(read(db, key, u"v"), "four") << what;
                EXPECT_EQ(qxvreg::DeleteValue(db, key, u"v"), (DWORD)ERROR_SUCCESS);
                EXPECT_EQ(read(db, key, u"v"), "-") << what;
                EXPECT_EQ(qxvreg::SetString(db, key, u"v", u"three"), (DWORD)ERROR_SUCCESS);
                EXPECT_EQ(read(db, key, u"v"), "three") << what;
                return ERROR_SUCCESS;
              }),
              (DWORD)ERROR_SUCCESS);
  }
  // A write call that fails is rolled back: what it read or wrote is not answered afterwards.
  EXPECT_EQ(QxvStoreWrite([&](sqlite3* db) -> DWORD {
              int64_t key;
              if (DWORD e = qxvreg::FindKey(db, qxvreg::kMachineRoot, path, &key)) return e;
              qxvreg::SetString(db, key, u"v", u"rolled back");
              // Inside the call the uncommitted text is visible, also to the reader that loads the
              // whole key. This read is what could wrongly be kept after the rollback.
              EXPECT_EQ(readers[3].second(db, key, u"v"), "rolled back");
              int64_t made = 0, found = 0;
              // The same for keys: the lookup finds the new key before the rollback, and the open
              // at the end of the test must not be answered from it.
              EXPECT_EQ(qxvreg::EnsureKey(db, key, u"rolled", &made), (DWORD)ERROR_SUCCESS);
              EXPECT_EQ(qxvreg::FindKey(db, key, u"rolled", &found), (DWORD)ERROR_SUCCESS);
              // Returning an error is what makes QxvStoreWrite roll back; the same code comes out
              // as its result.
              return ERROR_INVALID_DATA;
            }),
            (DWORD)ERROR_INVALID_DATA);
  expectEverywhere(u"v", "three");
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(key_, u"rolled", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, WritesPersistAndAreSharedBetweenProcesses) {
  std::u16string path = path_;
  int rc = InChild([&] {
    HKEY k;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &k)) return 1;
    const char16_t text[] = u"from the child";
    // The exit code is the registry call's own result, 0 for success.
    return (int)RegSetValueExW(k, u"Child", 0, REG_SZ, (const BYTE*)text, sizeof text);
  });
  ASSERT_EQ(rc, 0);
  WCHAR buf[32];
  DWORD size = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(key_, u"Child", nullptr, nullptr, (BYTE*)buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(buf), u"from the child");

  // Two writers at once: every write lands, none is lost.
  auto writer = [&](int which) {
    return InChild([&, which] {
      HKEY k;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &k)) return 1;
      for (DWORD i = 0; i < 100; i++) {
        std::u16string n = Utf8ToUtf16("w" + std::to_string(which) + "_" + std::to_string(i));
        if (RegSetValueExW(k, n.c_str(), 0, REG_DWORD, (BYTE*)&i, 4)) return 2;
      }
      return 0;
    });
  };
  // InChild waits for its child, so two calls in a row would run one after the other. The extra
  // fork lets the first writer run while this process starts the second.
  pid_t a = fork();
  if (a == 0) _exit(writer(1));
  int rcB = writer(2);
  int status;
  waitpid(a, &status, 0);
  ASSERT_EQ(rcB, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int count = 0;
  WCHAR name[32];
  for (DWORD i = 0;; i++) {
    DWORD cch = 32;
    if (RegEnumValueW(key_, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // The value "Child" from the first half begins with a capital C and is not counted, which
    // leaves 2 * 100.
    if (name[0] == u'w') count++;
  }
  EXPECT_EQ(count, 200);
}

TEST(Store, LockedStoreGivesBusyAfterTheBoundedWait) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QxvTest\\Lock", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  // Set before the connection is closed, since the time-out is taken up when the store is opened
  // again.
  setenv("QXV_STORE_BUSY_MS", "300", 1);
  QxvStoreClose();  // reopen with the short time-out
  // The holder keeps the store locked until the writer's attempt is over (a fixed sleep let a
  // loaded machine start the attempt after the lock was gone).
  int ready[2], done[2];
  // ready tells the test that the lock is held, done tells the holder to let go. The holder is
  // forked while the store is closed, so it inherits no open connection; SQLite connections must
  // not be carried across a fork.
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t holder = fork();
  if (holder == 0) {
    sqlite3* db;
    sqlite3_open(QxvStorePath().c_str(), &db);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first statement
    // that needs it and would lock nothing here.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    (void)!write(ready[1], "x", 1);
    char go;
    (void)!read(done[0], &go, 1);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    _exit(0);
  }
  char c;
  // Blocks until the holder has written its byte, so the timed attempt cannot start before the
  // lock exists.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  DWORD v = 1;
  auto start = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_DWORD, (BYTE*)&v, 4), ERROR_BUSY);
  std::string said = ::testing::internal::GetCapturedStderr();
  auto waited = std::chrono::steady_clock::now() - start;
  // A little below the 300 ms set, to leave room for coarse timing; an answer without any wait
  // would fail here.
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  // The wait is bounded by the set time (the message names it; the default is 5 s), with room
  // for a loaded machine in the overall bound.
  EXPECT_LT(waited, std::chrono::seconds(20));
  EXPECT_NE(said.find("locked"), std::string::npos) << said;
  EXPECT_NE(said.find("after 300 ms"), std::string::npos) << said;
  // Reading still works while another process holds the write lock, and it shows that the refused
  // write left no value.
  EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  (void)!write(done[1], "x", 1);
  // Once the holder has ended its lock is surely gone, so the write below has to succeed.
  waitpid(holder, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_DWORD, (BYTE*)&v, 4), ERROR_SUCCESS);
  RegCloseKey(k);
  unsetenv("QXV_STORE_BUSY_MS");
  // Closed again so that the next test opens the store without the short time-out.
  QxvStoreClose();
}

TEST(Store, DamagedStoreIsMovedAsideAndRecreated) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QxvTest\\Damage", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  QxvStoreClose();
  std::string path = QxvStorePath();
  // The write-ahead log and its index belong to the old content. They go with it, so that nothing
  // but the damaged file is found at the next open.
  fs::remove(path + "-wal");
  fs::remove(path + "-shm");
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << std::string(8192, 'Z');
  }
  ::testing::internal::CaptureStderr();
  // A fresh store has taken the damaged one's place, so the call works but the key made above is
  // missing. Whatever earlier tests had in this store is gone too, so tests after this one must
  // make their own keys.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QxvTest\\Damage", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("damaged"), std::string::npos) << said;
  // The message names the copy, which keeps the damaged bytes.
  std::smatch copy;
  // The copy's path is caught up to the next white space, so the store's directory must have none
  // in its name.
  ASSERT_TRUE(std::regex_search(said, copy, std::regex("kept it as (\\S+qxvstore\\.db\\.damaged-\\S+)"))) << said;
  std::ifstream kept(copy[1].str(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_EQ(bytes, std::string(8192, 'Z'));
  fs::remove(copy[1].str());
  // The recreated store takes writes as well as reads.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QxvTest\\Again", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

// A process that wrote leaves its changes in the store file and an empty log behind when it exits
// (the next process then has no log to read), the log and its index still there for readers
// that may not make them. While another process reads, the writer's exit does not wait for it and
// loses nothing: what it could not move stays in the log.
TEST(Store, WritersExitMovesTheLogIntoTheStoreWithoutWaitingForReaders) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QxvTest\\ExitLog", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr),
            ERROR_SUCCESS);
  const std::string path = QxvStorePath();
  // Runs a child that sets the value and leaves through exit(), as a tool does.
  auto writeInChild = [&](DWORD value) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("QXV_STORE_BUSY_MS", "60000", 1);  // a wait for the reader would show in the time taken
      exit(RegSetValueExW(k, u"v", 0, REG_DWORD, (BYTE*)&value, 4) == ERROR_SUCCESS ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  };
  // What the store file alone holds, read apart from the store's code with the log left out.
  auto inFileAlone = [&]() -> int64_t {
    const std::string copy = path + ".alone";
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    int64_t found = -1;
    if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db,
                             "SELECT v.data FROM vals v JOIN keys k ON v.key = k.id WHERE k.fold = 'EXITLOG' AND"
                             " v.fold = 'V'",
                             -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW && sqlite3_column_bytes(st, 0) == 4) {
        DWORD v;
        memcpy(&v, sqlite3_column_blob(st, 0), 4);
        found = v;
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    fs::remove(copy);
    return found;
  };

  ASSERT_EQ(writeInChild(11), 0);
  // The log has been emptied but not deleted: file_size would throw if it were gone.
  EXPECT_EQ(fs::file_size(path + "-wal"), 0u);
  EXPECT_TRUE(fs::exists(path + "-shm"));
  EXPECT_EQ(inFileAlone(), 11);

  // Another process holds a read transaction while the writer exits.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // BEGIN alone takes no lock; the SELECT starts the read and fixes the state this connection
  // sees. To the child, the test program is the other process that reads.
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM keys;", nullptr, nullptr, nullptr), SQLITE_OK);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(writeInChild(22), 0);
  // The child's busy time is 60 s, so a writer that waited for this reader would go well past the
  // 30 s allowed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // The open reader still needs the older state, so the log could not be emptied; the new value is
  // nevertheless found below, through the store's own connection.
  EXPECT_GT(fs::file_size(path + "-wal"), 0u);
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  DWORD v = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, (BYTE*)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 22u);
  RegCloseKey(k);
}

// A database that is sound but not of this system's format (a later version's, say) is neither
// used nor replaced: every call says the registry is corrupt and the file stays as it was.
TEST(Store, StoreOfAnUnknownFormatIsLeftAsItIs) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QxvTest\\Format", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  QxvStoreClose();
  const std::string path = QxvStorePath();
  // ASSERT leaves only this lambda, not the test around it. The store has to be closed or reopened
  // around a change, because the format is looked at when the store is opened.
  auto setFormat = [&](const char* format) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql = std::string("UPDATE meta SET value = '") + format + "' WHERE name = 'format'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  // Counts the copies that the handling of a damaged store puts beside it. A position of 0 means
  // the name starts with that text, and each match adds 1.
  auto Copies = [&] {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
      n += e.path().filename().string().find("qxvstore.db.damaged-") == 0;
    return n;
  };
  const size_t copies = Copies();
  setFormat("9");
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QxvTest\\Format", 0, KEY_READ, &k), ERROR_REGISTRY_CORRUPT);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_DWORD, (BYTE*)&v, 4), ERROR_REGISTRY_CORRUPT);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("left as it is"), std::string::npos) << said;
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // An equal inode number shows that the file is still the same one and was not replaced by a new
  // file of the same name.
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Compared with the count taken before, since copies from earlier runs may lie there.
  EXPECT_EQ(Copies(), copies);
  // The known format is put back and the connection closed, so the next call looks at the file
  // anew. The key made at the start is then found again, and later tests have a usable store.
  setFormat("1");
  QxvStoreClose();
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QxvTest\\Format", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
}

// Before every user had a hive, the machine store kept users' keys below its HKEY_USERS key.
// Such keys, laid out here by plain SQL as that older store had them, move into the user's new
// hive, values and sub-keys alike.
TEST(Store, KeysAnOlderStoreKeptForAUserMoveIntoHisHive) {
  const uid_t uid = geteuid() + 5151;
  const std::string sid = QxvUserSidText(uid);
  // Lookups go by the capitalised name in the fold column, so rows inserted by hand need it filled
  // in the same way.
  std::string fold = sid;
  for (char& c : fold) c = (char)toupper((unsigned char)c);
  HKEY k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &k), ERROR_SUCCESS);  // the store exists
  RegCloseKey(k);
  QxvStoreClose();
  fs::remove_all(fs::path(QxvHivePath(sid)).parent_path());  // what an earlier run left
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QxvStorePath().c_str(), &db), SQLITE_OK);
    // The rows use fixed ids, so those an earlier run may have left must go first, or the inserts
    // would fail on a duplicate.
    sqlite3_exec(db, "DELETE FROM keys WHERE id >= 900001 AND id <= 900003; DELETE FROM vals WHERE key >= 900001 AND key <= 900003",
                 nullptr, nullptr, nullptr);
    const char16_t text[] = u"kept";
    // A chain of three keys below key 2, the machine store's HKEY_USERS: the SID, Software and
    // Old. The value Top has type 4, REG_DWORD, and its bytes 2a 00 00 00 are little-endian for
    // 42.
    std::string sql =
        "INSERT INTO keys(id, parent, name, fold, class, written) VALUES(900001, 2, '" + sid + "', '" + fold +
        "', '', 0);"
        "INSERT INTO keys(id, parent, name, fold, class, written) VALUES(900002, 900001, 'Software', 'SOFTWARE', '', 0);"
        "INSERT INTO keys(id, parent, name, fold, class, written) VALUES(900003, 900002, 'Old', 'OLD', '', 0);"
        "INSERT INTO vals(key, name, fold, type, data) VALUES(900001, 'Top', 'TOP', 4, x'2a000000');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO vals(key, name, fold, type, data) VALUES(900003, 'Text', 'TEXT', 1, ?)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    // Bound as a blob to keep the UTF-16 bytes and the terminator exactly, ten in all.
    // SQLITE_TRANSIENT makes SQLite take its own copy.
    sqlite3_bind_blob(st, 1, text, sizeof text, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  // No hive file yet: the first open below this user's SID has to make it and bring the keys over.
  ASSERT_FALSE(fs::exists(QxvHivePath(sid)));
  std::u16string hive = Utf8ToUtf16(sid);
  ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, (hive + u"\\Software\\Old").c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  WCHAR buf[16];
  DWORD size = sizeof buf, type = 0;
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, &type, (BYTE*)buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_EQ(std::u16string(buf), u"kept");
  RegCloseKey(k);
  // Top sits on the SID's own key, so this checks that the root of the moved tree keeps its values
  // and not only its sub-keys.
  ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, hive.c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  DWORD top = 0;
  size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"Top", nullptr, nullptr, (BYTE*)&top, &size), ERROR_SUCCESS);
  EXPECT_EQ(top, 42u);
  // The hive is the user's, and writes on it go on from there.
  DWORD v = 5;
  EXPECT_EQ(RegSetValueExW(k, u"Later", 0, REG_DWORD, (BYTE*)&v, 4), ERROR_SUCCESS);
  RegCloseKey(k);
  struct stat st;
  ASSERT_EQ(stat(QxvHivePath(sid).c_str(), &st), 0);
  // The file belongs to the hive's user although another user's process made it. Giving a file
  // away takes privileges on Linux, so the test needs to run with them.
  EXPECT_EQ(st.st_uid, uid);
  // The mask picks the group and other bits; a mode of 0600, for example, leaves 0.
  EXPECT_EQ(st.st_mode & 077, 0u);
  QxvStoreClose();  // a new connection takes nothing over twice
  ASSERT_EQ(RegCreateKeyExW(HKEY_USERS, (hive + u"\\Software\\New").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

// The export is read back by a parser of its own, written apart from the exporter.
TEST_F(Registry, ExportReadsBackWithAnIndependentParser) {
  DWORD dw = 0x1234;
  // Quotes, backslashes and a letter outside ASCII, which a quoted string in the export cannot
  // carry without care; the next one has a line break inside.
  const char16_t quoted[] = u"say \"hi\" C:\\dir \u00e9";
  const char16_t lines[] = u"two\nlines";
  const char16_t multi[] = u"a\0bc\0";
  std::vector<BYTE> big(100);
  // The product is cut to a byte, so the values wrap: i = 37 gives 259, stored as 3. Neighbouring
  // bytes differ, so lost or swapped ones would show.
  for (size_t i = 0; i < big.size(); i++) big[i] = (BYTE)(i * 7);
  ASSERT_EQ(RegSetValueExW(key_, u"Quoted", 0, REG_SZ, (const BYTE*)quoted, sizeof quoted), 0);
  ASSERT_EQ(RegSetValueExW(key_, u"Lines", 0, REG_SZ, (const BYTE*)lines, sizeof lines), 0);
  ASSERT_EQ(RegSetValueExW(key_, u"Multi", 0, REG_MULTI_SZ, (const BYTE*)multi, sizeof multi), 0);
  ASSERT_EQ(RegSetValueExW(key_, u"Number", 0, REG_DWORD, (const BYTE*)&dw, 4), 0);
  ASSERT_EQ(RegSetValueExW(key_, u"Big", 0, REG_BINARY, big.data(), (DWORD)big.size()), 0);
  // A null name means the key's default value, listed as "@" by the parser. "default" with its
  // terminator is 8 units, 16 bytes.
  ASSERT_EQ(RegSetValueExW(key_, nullptr, 0, REG_SZ, (const BYTE*)u"default", 16), 0);
  std::string text;
  // The export covers the registry as a whole, with keys from other tests in it, so the parser is
  // given this test's key to pick out.
  ASSERT_EQ(QxvExportRegistry(&text), ERROR_SUCCESS);
  ASSERT_EQ(text.rfind("REGEDIT4\n\n", 0), 0u);
  std::string file = QxvRootDir() + "/export.reg";
  std::ofstream(file, std::ios::binary) << text;
  // QXV_SOURCE_DIR must be set for this test, as a std::string cannot be built from the null that
  // getenv gives otherwise. python3 must be on the path too.
  std::string cmd = "python3 " + std::string(getenv("QXV_SOURCE_DIR")) + "/platform/registry/tests/regparse.py " + file +
                    " 'HKEY_LOCAL_MACHINE\\" + Utf16ToUtf8(path_) + "'";
  const ToolRun run = RunCommandLine(cmd);
  const std::string& out = run.out;
  ASSERT_EQ(run.code, 0) << out;
  // Two lower-case digits per byte in memory order, so on a little-endian machine 0x1234 as a
  // DWORD reads 34120000.
  auto hex = [](const void* d, size_t len) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < len; i++) {
      snprintf(b, sizeof b, "%02x", ((const BYTE*)d)[i]);
      s += b;
    }
    return s;
  };
  // One line per value: name, type, data in hex, in the order written.
  std::string expected = "Quoted 1 " + hex(quoted, sizeof quoted) + "\n" + "Lines 1 " + hex(lines, sizeof lines) +
                         "\n" + "Multi 7 " + hex(multi, sizeof multi) + "\n" + "Number 4 " + hex(&dw, 4) + "\n" +
                         "Big 3 " + hex(big.data(), big.size()) + "\n" + "@ 1 " + hex(u"default", 16) + "\n";
  // The whole output is compared at once, so an extra, missing or reordered value fails as surely
  // as a wrong byte.
  EXPECT_EQ(out, expected);
}

}  // namespace
