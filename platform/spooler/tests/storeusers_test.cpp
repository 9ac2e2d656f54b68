// The store among several users: the test runs as root and starts store_probe as ordinary users
// through setpriv, on a system root of its own below /tmp (which every user can reach).
#include <gtest/gtest.h>

#include "qxvidentity.h"
#include "qxvroot.h"
#include "qxvstore.h"
#include "winbase.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <map>
#include <poll.h>
#include <pwd.h>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Who a probe runs as.
struct Who {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

uid_t NobodyUid() {
  struct passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}
gid_t LpadminGid() {
  struct group* gr = getgrnam("lpadmin");
  return gr ? gr->gr_gid : (gid_t)-1;
}
const Who kRoot{0, 0, {}};
Who Nobody() { return {NobodyUid(), NobodyUid(), {}}; }
Who Other() { return {NobodyUid() - 1, NobodyUid() - 1, {}}; }        // another ordinary user
Who Third() { return {NobodyUid() - 2, NobodyUid() - 2, {}}; }        // and one more
Who Member() { return {NobodyUid() - 3, NobodyUid() - 3, {LpadminGid()}}; }  // of the group lpadmin

std::string BinDir() { return getenv("QXV_BIN_DIR") ? getenv("QXV_BIN_DIR") : "."; }

// The probe runs as users who may not reach the build folder (a checkout under /root, say): it
// and the libraries beside it are copied to a folder below /tmp that every user can read.
std::string& ProbeDir() {
  static std::string d;
  return d;
}
bool CopyProbe() {
  char dir[] = "/tmp/qxv-probe-XXXXXX";
  if (!mkdtemp(dir)) return false;
  ProbeDir() = dir;
  chmod(dir, 0755);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(BinDir(), ec)) {
    const std::string name = e.path().filename().string();
    if (name == "store_probe" || (name.rfind("libqxv_", 0) == 0 && e.path().extension() == ".so")) {
      fs::copy_file(e.path(), ProbeDir() + "/" + name, fs::copy_options::overwrite_existing, ec);
      if (ec) return false;
      chmod((ProbeDir() + "/" + name).c_str(), 0755);
    }
  }
  return fs::exists(ProbeDir() + "/store_probe");
}
std::string Probe() { return ProbeDir() + "/store_probe"; }

// A started probe: its pid and the read end of its output (standard output and error).
struct Running {
  pid_t pid = -1;
  int out = -1;
};

Running Start(const Who& who, const std::vector<std::string>& args, const std::string& root) {
  std::vector<std::string> argv;
  if (who.uid != 0) {
    argv = {"setpriv", "--reuid=" + std::to_string(who.uid), "--regid=" + std::to_string(who.gid)};
    if (who.groups.empty()) {
      argv.push_back("--clear-groups");
    } else {
      std::string list;
      for (gid_t g : who.groups) list += (list.empty() ? "" : ",") + std::to_string(g);
      argv.push_back("--groups=" + list);
    }
    argv.push_back("--");
  }
  argv.push_back(Probe());
  argv.insert(argv.end(), args.begin(), args.end());
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    setenv("QXV_ROOT", root.c_str(), 1);
    setenv("HOME", "/tmp", 1);
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    _exit(127);
  }
  close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  close(fd);
  return text;
}

// Runs a probe to its end; its output.
std::string RunProbe(const Who& who, const std::vector<std::string>& args, const std::string& root = QxvRootDir()) {
  Running r = Start(who, args, root);
  std::string text = Drain(r.out);
  int status = 0;
  waitpid(r.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe " << args[0] << " ended badly: " << text;
  return text;
}

// The "key=" field of a probe's output, "" when it is not there.
std::string Field(const std::string& text, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("(^|\n)" + key + "=([^\n]*)"))) return "";
  return m[2];
}

std::string Rc(const std::string& text) { return Field(text, "rc"); }

std::string IntegrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      verdict = (const char*)sqlite3_column_text(st, 0);
    else
      verdict = sqlite3_errmsg(db);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return verdict;
}

DWORD MachineData(const char* name, DWORD* value) {
  std::u16string p = u"P1", n = Utf8ToUtf16(name);
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  if (!OpenPrinterW(p.data(), &h, &d)) return GetLastError();
  DWORD type = 0, need = 0;
  DWORD rc = GetPrinterDataW(h, n.data(), &type, (BYTE*)value, 4, &need);
  ClosePrinter(h);
  return rc;
}

// What root reads of a user's value in his hive.
DWORD HiveValue(uid_t uid, const std::string& name, DWORD* value) {
  HKEY k;
  std::u16string path = Utf8ToUtf16(QxvUserSidText(uid)) + u"\\Software\\QxvProbe";
  DWORD rc = RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &k);
  if (rc) return rc;
  DWORD size = 4;
  rc = RegQueryValueExW(k, Utf8ToUtf16(name).c_str(), nullptr, nullptr, (BYTE*)value, &size);
  RegCloseKey(k);
  return rc;
}

size_t SetAsideCopies(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) n++;
  return n;
}

ino_t InodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A system root made by root below /tmp, with a printer P1 whose printer data "Base" is 7.
class StoreUsers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(geteuid(), 0u) << "these tests run as root";
    ASSERT_NE(LpadminGid(), (gid_t)-1) << "the group lpadmin is missing: run scripts/setup";
    ASSERT_TRUE(CopyProbe()) << "cannot copy store_probe from " << BinDir() << " to a folder below /tmp";
    char dir[] = "/tmp/qxv-users-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root() = dir;
    chmod(dir, 0755);
    setenv("QXV_ROOT", dir, 1);
    QxvStoreClose();
    std::string drv = root() + "/driver-src";
    fs::create_directories(drv);
    std::ofstream(drv + "/QXVPSUIP.DLL") << "plug-in";
    std::ofstream(drv + "/QXVDDPRC.QDT") << "data";
    std::u16string name = u"QXV Test Driver", env = u"Windows x64";
    std::u16string path = Utf8ToUtf16(drv + "/QXVPSUIP.DLL"), data = Utf8ToUtf16(drv + "/QXVDDPRC.QDT"), config = path;
    DRIVER_INFO_3W di{3, name.data(), env.data(), path.data(), data.data(), config.data(), nullptr, nullptr,
                      nullptr, nullptr};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&di)) << GetLastError();
    ASSERT_TRUE(QxvAddPortW(u"FilePort", QXV_MONITOR_LOCAL, Utf8ToUtf16(root() + "/out.prn").c_str(), nullptr));
    std::u16string n = u"P1", p = u"FilePort";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = n.data();
    pi.pPortName = p.data();
    pi.pDriverName = name.data();
    HANDLE h = AddPrinterW(nullptr, 2, (LPBYTE)&pi);
    ASSERT_NE(h, nullptr) << GetLastError();
    DWORD base = 7;
    ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"Base", REG_DWORD, (BYTE*)&base, 4), (DWORD)ERROR_SUCCESS);
    ClosePrinter(h);
  }
  static void TearDownTestSuite() {
    QxvStoreClose();
    std::error_code ec;
    fs::remove_all(root(), ec);
    if (!ProbeDir().empty()) fs::remove_all(ProbeDir(), ec);
  }
  static std::string& root() {
    static std::string r;
    return r;
  }
  void ExpectMachineStoreIntact() {
    DWORD base = 0;
    EXPECT_EQ(MachineData("Base", &base), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(base, 7u);
    EXPECT_EQ(IntegrityOf(QxvStorePath()), "ok");
    EXPECT_EQ(SetAsideCopies(root()), 0u);
  }
};

TEST_F(StoreUsers, MachineStoreBelongsToTheAdministrators) {
  struct stat st;
  ASSERT_EQ(stat(QxvStorePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, LpadminGid());
  ASSERT_EQ(stat(root().c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_ISGID);
  EXPECT_EQ(st.st_gid, LpadminGid());
  EXPECT_FALSE(st.st_mode & S_IWOTH);
  ASSERT_EQ(stat((root() + "/users").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u);
  // The write-ahead files stay for readers who may not make them.
  for (const char* tail : {"-wal", "-shm"}) {
    ASSERT_EQ(stat((QxvStorePath() + tail).c_str(), &st), 0) << tail;
    EXPECT_EQ(st.st_gid, LpadminGid()) << tail;
    EXPECT_FALSE(st.st_mode & S_IWOTH) << tail;
  }
}

TEST_F(StoreUsers, OrdinaryUserReadsPrintersButChangesNothing) {
  const ino_t before = InodeOf(QxvStorePath());
  std::string out = RunProbe(Nobody(), {"printers"});
  EXPECT_EQ(Rc(out), "0") << out;
  EXPECT_EQ(Field(out, "printer"), "P1") << out;
  out = RunProbe(Nobody(), {"get-data", "P1", "Base"});
  EXPECT_EQ(Rc(out), "0") << out;
  EXPECT_EQ(Field(out, "value"), "7") << out;
  const std::vector<std::vector<std::string>> changes = {
      {"set-data", "P1", "Base", "9"},      // administer rights refused
      {"set-data-use", "P1", "Base", "9"},  // use rights do not write printer data
      {"machine-set", "Probe", "1"},        // nor HKEY_LOCAL_MACHINE
  };
  for (const auto& c : changes) EXPECT_EQ(Rc(RunProbe(Nobody(), c)), "5") << c[0];
  EXPECT_EQ(Field(RunProbe(Nobody(), {"open-rw", QxvStorePath()}), "errno"), std::to_string(EACCES));
  ExpectMachineStoreIntact();
  HKEY k;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QxvProbe", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(InodeOf(QxvStorePath()), before);
}

// A user who may write the folder but not the store still finds it whole: a store he may only
// read is opened read-only, not taken for damaged and replaced.
TEST_F(StoreUsers, StoreReadOnlyForTheUserIsNeverSetAside) {
  const ino_t before = InodeOf(QxvStorePath());
  struct stat st;
  ASSERT_EQ(stat(root().c_str(), &st), 0);
  ASSERT_EQ(chmod(root().c_str(), 0777), 0);
  std::string reads = RunProbe(Nobody(), {"get-data", "P1", "Base"});
  std::string writes = RunProbe(Nobody(), {"set-data-use", "P1", "Base", "9"});
  chmod(root().c_str(), st.st_mode & 07777);
  EXPECT_EQ(Field(reads, "value"), "7") << reads;
  EXPECT_EQ(Rc(writes), "5") << writes;
  EXPECT_EQ(reads.find("damaged"), std::string::npos) << reads;
  EXPECT_EQ(InodeOf(QxvStorePath()), before);
  ExpectMachineStoreIntact();
}

TEST_F(StoreUsers, NoFileTheUserCanWriteMakesHimAnAdministrator) {
  const Who user = Nobody();
  const std::string ini = root() + "/security.ini";
  const std::string naming = "[Administrators]\nUsers=nobody\nGroup=\n";
  // His own root folder: a setting he wrote and the real store reached through links.
  char own[] = "/tmp/qxv-own-XXXXXX";
  ASSERT_NE(mkdtemp(own), nullptr);
  for (const char* tail : {"", "-wal", "-shm"})
    fs::create_symlink(QxvStorePath() + tail, std::string(own) + "/qxvstore.db" + tail);
  std::ofstream(std::string(own) + "/security.ini") << naming;
  ASSERT_EQ(chown(own, user.uid, user.gid), 0);
  ASSERT_EQ(chown((std::string(own) + "/security.ini").c_str(), user.uid, user.gid), 0);

  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;  // 0: no setting in the system root
    std::string root;
  } cases[] = {
      {"a setting he owns", user.uid, 0644, root()},
      {"a setting of root's that anybody may write", 0, 0666, root()},
      // Even a setting root made trusts him only to ask: the store stays what the file system lets him write.
      {"a setting of root's that names him", 0, 0644, root()},
      {"a root folder of his own reaching the real store", 0, 0, own},
  };
  for (const auto& c : cases) {
    fs::remove(ini);
    if (c.mode) {
      std::ofstream(ini) << naming;
      ASSERT_EQ(chown(ini.c_str(), c.owner, c.owner ? user.gid : 0), 0);
      ASSERT_EQ(chmod(ini.c_str(), c.mode), 0);
    }
    std::string out = RunProbe(user, {"set-data", "P1", "Base", "9"}, c.root);
    std::string rc = Rc(out);
    if (rc != "5") rc = Rc(RunProbe(user, {"set-data-use", "P1", "Base", "9"}, c.root));
    EXPECT_EQ(rc, "5") << c.what << ": " << out;
    EXPECT_EQ(Rc(RunProbe(user, {"machine-set", "Probe", "1"}, c.root)), "5") << c.what;
    ExpectMachineStoreIntact();
  }
  fs::remove(ini);
  fs::remove_all(own);
}

TEST_F(StoreUsers, MemberOfTheAdministratorsGroupChangesPrinterData) {
  EXPECT_EQ(Rc(RunProbe(Member(), {"set-data", "P1", "ByMember", "11"})), "0");
  DWORD v = 0;
  EXPECT_EQ(MachineData("ByMember", &v), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(v, 11u);
  EXPECT_EQ(IntegrityOf(QxvStorePath()), "ok");
}

TEST_F(StoreUsers, EachUserKeepsHisOwnSettingsInAHiveOfHisOwn) {
  const Who user = Nobody(), other = Other();
  EXPECT_EQ(Rc(RunProbe(user, {"user-set", "Colour", "3"})), "0");
  std::string out = RunProbe(user, {"user-get", "Colour"});  // another process
  EXPECT_EQ(Field(out, "value"), "3") << out;
  DWORD v = 0;
  EXPECT_EQ(HiveValue(user.uid, "Colour", &v), (DWORD)ERROR_SUCCESS);  // root reads every hive
  EXPECT_EQ(v, 3u);

  const std::string hive = QxvHivePath(QxvUserSidText(user.uid));
  struct stat st;
  ASSERT_EQ(stat(hive.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user.uid);
  EXPECT_EQ(st.st_mode & 077, 0u);
  ASSERT_EQ(stat(fs::path(hive).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, user.uid);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  // Another user has nothing of his own yet, cannot open the first user's hive, and sees only
  // the hives he may read below HKEY_USERS.
  EXPECT_EQ(Rc(RunProbe(other, {"user-get", "Colour"})), "2");
  EXPECT_EQ(Field(RunProbe(other, {"open-rw", hive}), "errno"), std::to_string(EACCES));
  EXPECT_EQ(Rc(RunProbe(other, {"user-set", "Colour", "5"})), "0");
  out = RunProbe(other, {"users"});
  EXPECT_NE(out.find("hive=" + QxvUserSidText(other.uid)), std::string::npos) << out;
  EXPECT_EQ(out.find("hive=" + QxvUserSidText(user.uid)), std::string::npos) << out;
  out = RunProbe(kRoot, {"users"});
  EXPECT_NE(out.find("hive=" + QxvUserSidText(other.uid)), std::string::npos) << out;
  EXPECT_NE(out.find("hive=" + QxvUserSidText(user.uid)), std::string::npos) << out;
  EXPECT_EQ(Field(RunProbe(user, {"user-get", "Colour"}), "value"), "3");
  // His own default DEVMODE of a printer, set with use rights only, lives in his hive too.
  EXPECT_EQ(Rc(RunProbe(user, {"user-devmode", "P1", "4"})), "0");
  EXPECT_EQ(Field(RunProbe(user, {"user-devmode", "P1"}), "copies"), "4");
  EXPECT_EQ(Field(RunProbe(other, {"user-devmode", "P1"}), "copies"), "-1");
  EXPECT_EQ(Field(RunProbe(kRoot, {"user-devmode", "P1"}), "copies"), "-1");
  EXPECT_EQ(IntegrityOf(hive), "ok");
}

// A folder another user made in the name of a user is not taken for that user's hive: his
// settings are refused rather than written where someone else can read them.
TEST_F(StoreUsers, HiveFolderMadeBySomeoneElseIsRefused) {
  const Who victim = Third(), planter = Other();
  const std::string dir = fs::path(QxvHivePath(QxvUserSidText(victim.uid))).parent_path();
  ASSERT_EQ(Rc(RunProbe(planter, {"user-set", "Warm", "1"})), "0");  // makes users/ usable as him, too
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(planter.gid) || setuid(planter.uid)) _exit(2);
    _exit(mkdir(dir.c_str(), 0777) == 0 ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string out = RunProbe(victim, {"user-set", "Secret", "42"});
  EXPECT_EQ(Rc(out), "5") << out;
  EXPECT_NE(out.find("refusing the hive folder"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir + "/ntuser.db"));
}

// A damaged store that this user may change but not rename (the folder is root's) is left as it
// is and said so: it is never reported as moved when it was not, nor replaced beside itself.
TEST_F(StoreUsers, DamagedStoreThatCannotBeSetAsideIsLeftAsItIs) {
  char dir[] = "/tmp/qxv-damaged-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  chmod(dir, 0755);
  const std::string store = std::string(dir) + "/qxvstore.db";
  const std::string junk(8192, 'Z');
  std::ofstream(store, std::ios::binary) << junk;
  chmod(store.c_str(), 0666);
  std::string out = RunProbe(Nobody(), {"printers"}, dir);
  EXPECT_EQ(Rc(out), std::to_string(ERROR_REGISTRY_CORRUPT)) << out;
  EXPECT_NE(out.find("could not be set aside"), std::string::npos) << out;
  EXPECT_EQ(out.find("kept it as"), std::string::npos) << out;
  std::ifstream in(store, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), junk);
  EXPECT_EQ(SetAsideCopies(dir), 0u);
  fs::remove_all(dir);
}

// Writers of both kinds (root on printer data, an ordinary user on his own hive) are killed in
// the middle of their work: every write they acknowledged is there, and both stores are whole.
TEST_F(StoreUsers, WritersKilledMidwayLoseNoAcknowledgedWrite) {
  struct Writer {
    Who who;
    std::vector<std::string> args;
    bool machine;
    std::string prefix;
    Running run;
    std::string text;
    size_t acks = 0;
  };
  const Who user = Nobody();
  std::vector<Writer> writers = {
      {kRoot, {"data-loop", "P1", "ra", "1000000"}, true, "ra", {}, "", 0},
      {kRoot, {"data-loop", "P1", "rb", "1000000"}, true, "rb", {}, "", 0},
      {user, {"user-loop", "ua", "1000000"}, false, "ua", {}, "", 0},
      {user, {"user-loop", "ub", "1000000"}, false, "ub", {}, "", 0},
  };
  for (auto& w : writers) w.run = Start(w.who, w.args, root());
  // Let every writer acknowledge a good number of writes, then kill them all at once.
  const size_t kEnough = 40;
  auto lagging = [&] {
    for (const auto& w : writers)
      if (w.acks < kEnough) return true;
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (lagging() && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds;
    for (auto& w : writers) fds.push_back({w.run.out, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 10) <= 0) continue;
    for (size_t i = 0; i < writers.size(); i++) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(writers[i].run.out, buf, sizeof buf);
      if (n > 0) writers[i].text.append(buf, size_t(n));
      size_t count = 0, at = 0;
      while ((at = writers[i].text.find("ack ", at)) != std::string::npos) count++, at += 4;
      writers[i].acks = count;
    }
  }
  for (auto& w : writers) kill(w.run.pid, SIGKILL);
  for (auto& w : writers) {
    w.text += Drain(w.run.out);
    int status = 0;
    waitpid(w.run.pid, &status, 0);
    // Killed midway, not ended on their own.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << w.prefix << " ended first: " << w.text;
  }
  size_t checked = 0;
  for (const auto& w : writers) {
    std::set<long> acked;
    std::regex ack("ack ([0-9]+)\n");
    for (std::sregex_iterator it(w.text.begin(), w.text.end(), ack), end; it != end; ++it) acked.insert(std::stol((*it)[1]));
    EXPECT_GE(acked.size(), kEnough) << w.prefix << ": " << w.text.substr(0, 400);
    for (long i : acked) {
      DWORD v = 0xFFFFFFFF;
      std::string name = w.prefix + std::to_string(i);
      DWORD rc = w.machine ? MachineData(name.c_str(), &v) : HiveValue(w.who.uid, name, &v);
      EXPECT_EQ(rc, (DWORD)ERROR_SUCCESS) << name;
      EXPECT_EQ(v, (DWORD)i) << name;
      checked++;
    }
  }
  EXPECT_EQ(IntegrityOf(QxvStorePath()), "ok");
  EXPECT_EQ(IntegrityOf(QxvHivePath(QxvUserSidText(user.uid))), "ok");
  EXPECT_GE(checked, 4 * kEnough);
  // Both kinds write on afterwards.
  EXPECT_EQ(Rc(RunProbe(user, {"user-set", "After", "1"})), "0");
  EXPECT_EQ(Rc(RunProbe(kRoot, {"set-data", "P1", "After", "1"})), "0");
  EXPECT_EQ(SetAsideCopies(root()), 0u);
}

}  // namespace
