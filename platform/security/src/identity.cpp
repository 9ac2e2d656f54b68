// Identities: Linux users as the security family presents them, and the administrator setting.
#include "qxvidentity.h"
#include "sidutil.h"

#include "qxvroot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <cstdio>
#include <unistd.h>

namespace {

struct AdminSetting {
  std::vector<std::string> users{"root"};
  std::string group = "lpadmin";
  uid_t ownerUid = (uid_t)-1;  // the owner of the system root folder, when no setting names others
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

AdminSetting ParseAdminSetting(std::istream& in) {
  AdminSetting setting;
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      section = Trim(line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1));
      continue;
    }
    if (!EqualNoCase(section, "Administrators")) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (EqualNoCase(key, "Users")) {
      setting.users.clear();
      std::stringstream list(value);
      std::string name;
      while (std::getline(list, name, ',')) {
        if (!Trim(name).empty()) setting.users.push_back(Trim(name));
      }
    } else if (EqualNoCase(key, "Group")) {
      setting.group = value;
    }
  }
  return setting;
}

// The text of the administrator setting, or "" when there is no setting to trust. Only a
// regular file owned by root that nobody else may change is read: a file an ordinary user can
// write (or made himself) would let him name himself an administrator. Group write is accepted
// for root's group and the administrators' group, whose members are administrators already.
std::string TrustedSettingText(const std::string& path, gid_t adminGroup, bool haveAdminGroup) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return text;
  struct stat st {};
  const bool trusted = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && !(st.st_mode & S_IWOTH) &&
                       (!(st.st_mode & S_IWGRP) || st.st_gid == 0 || (haveAdminGroup && st.st_gid == adminGroup));
  if (!trusted) {
    close(fd);
    // Said once for each file as it stands (a file given another owner or mode is said again).
    static std::mutex warned;
    static std::string warnedFor;
    const std::string key = path + "|" + std::to_string(st.st_uid) + "|" + std::to_string(st.st_mode);
    std::lock_guard<std::mutex> guard(warned);
    if (warnedFor != key) {
      warnedFor = key;
      fprintf(stderr,
              "qxv security: ignoring %s: it is not a file owned by root that only root may change; "
              "the default administrators apply\n",
              path.c_str());
    }
    return text;
  }
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, size_t(n));
  }
  close(fd);
  return text;
}

bool GroupId(const std::string& name, gid_t* gid);

// The file is read at every call, so a change is seen at once; it is parsed again only when its
// text differs from the text parsed last. Without a trusted file the defaults apply, and the
// owner of the system root folder counts as an administrator of it (a root folder of one's own).
AdminSetting ReadAdminSetting() {
  static std::mutex lock;
  static std::string parsedText;
  static AdminSetting parsed;
  static bool have = false;
  gid_t lpadmin = 0;
  const bool haveLpadmin = GroupId(AdminSetting().group, &lpadmin);
  const std::string root = QxvRootDir();
  std::string text = TrustedSettingText(root + "/security.ini", lpadmin, haveLpadmin);
  AdminSetting result;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!have || text != parsedText) {
      std::istringstream in(text);
      parsed = ParseAdminSetting(in);
      parsedText = text;
      have = true;
    }
    result = parsed;
  }
  if (text.empty()) {
    struct stat st;
    if (stat(root.c_str(), &st) == 0 && st.st_uid != 0) result.ownerUid = st.st_uid;
  }
  return result;
}

// User and group names are looked up once per process: the account database is read in full by
// each lookup, and the process asks for its identity on every registry and spooler call.
std::mutex g_namesLock;

bool GroupId(const std::string& name, gid_t* gid) {
  static std::map<std::string, std::pair<bool, gid_t>> known;
  std::lock_guard<std::mutex> lock(g_namesLock);
  auto it = known.find(name);
  if (it == known.end()) {
    struct group grbuf, *gr = nullptr;
    std::vector<char> buf(16384);
    bool found = getgrnam_r(name.c_str(), &grbuf, buf.data(), buf.size(), &gr) == 0 && gr;
    it = known.emplace(name, std::make_pair(found, found ? gr->gr_gid : 0)).first;
  }
  *gid = it->second.second;
  return it->second.first;
}

bool IsAdministrator(const QxvIdentity& id) {
  AdminSetting setting = ReadAdminSetting();
  if (setting.ownerUid != (uid_t)-1 && id.uid == setting.ownerUid) return true;
  for (const std::string& u : setting.users) {
    if (u == id.name) return true;
  }
  gid_t admins;
  if (setting.group.empty() || !GroupId(setting.group, &admins)) return false;
  if (id.gid == admins) return true;
  for (gid_t g : id.groups) {
    if (g == admins) return true;
  }
  return false;
}

std::string UserName(uid_t uid) {
  static std::map<uid_t, std::string> known;
  std::lock_guard<std::mutex> lock(g_namesLock);
  auto it = known.find(uid);
  if (it != known.end()) return it->second;
  struct passwd pwbuf, *pw = nullptr;
  std::vector<char> buf(16384);
  std::string name = getpwuid_r(uid, &pwbuf, buf.data(), buf.size(), &pw) == 0 && pw ? std::string(pw->pw_name)
                                                                                      : "uid" + std::to_string(uid);
  known.emplace(uid, name);
  return name;
}

// Three 32-bit machine sub-authorities from /etc/machine-id (or the host name when it is absent).
const DWORD* MachineAuthorities() {
  static DWORD parts[3];
  static bool done = false;
  if (done) return parts;
  std::string id;
  std::ifstream in("/etc/machine-id");
  if (in) std::getline(in, id);
  if (id.size() < 24) {
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    uint64_t h = 1469598103934665603ull;
    for (const char* p = host; *p; p++) h = (h ^ (unsigned char)*p) * 1099511628211ull;
    char hex[40];
    snprintf(hex, sizeof hex, "%016llx%08llx", (unsigned long long)h, (unsigned long long)(h >> 13) & 0xffffffffull);
    id = hex;
  }
  for (int i = 0; i < 3; i++) parts[i] = (DWORD)strtoul(id.substr(i * 8, 8).c_str(), nullptr, 16);
  done = true;
  return parts;
}

}  // namespace

bool QxvAdministratorGroup(gid_t* gid) {
  AdminSetting setting = ReadAdminSetting();
  return !setting.group.empty() && GroupId(setting.group, gid);
}

std::string QxvUserSidText(uid_t uid) {
  const DWORD* m = MachineAuthorities();
  return "S-1-5-21-" + std::to_string(m[0]) + "-" + std::to_string(m[1]) + "-" + std::to_string(m[2]) + "-" +
         std::to_string(uid);
}

bool QxvUidOfSidText(const std::string& sidText, uid_t* uid) {
  std::string prefix = QxvUserSidText(0);
  prefix.pop_back();  // drop the "0" of uid 0, keep the trailing '-'
  if (sidText.size() <= prefix.size() || strncasecmp(sidText.c_str(), prefix.c_str(), prefix.size()) != 0) return false;
  std::string rest = sidText.substr(prefix.size());
  if (rest.empty() || rest.size() > 10 || rest.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long long v = strtoull(rest.c_str(), nullptr, 10);
  if (v > 0xFFFFFFFEull) return false;
  *uid = (uid_t)v;
  return true;
}

QxvIdentity QxvProcessIdentity() {
  QxvIdentity id;
  id.uid = geteuid();
  id.gid = getegid();
  int n = getgroups(0, nullptr);
  if (n > 0) {
    id.groups.resize(n);
    n = getgroups(n, id.groups.data());
    id.groups.resize(n > 0 ? n : 0);
  }
  id.name = UserName(id.uid);
  id.administrator = IsAdministrator(id);
  return id;
}

bool QxvIdentityForUser(const std::string& name, bool network, QxvIdentity* out) {
  struct passwd pwbuf, *pw = nullptr;
  std::vector<char> buf(16384);
  if (getpwnam_r(name.c_str(), &pwbuf, buf.data(), buf.size(), &pw) != 0 || !pw) return false;
  QxvIdentity id;
  id.uid = pw->pw_uid;
  id.gid = pw->pw_gid;
  id.name = pw->pw_name;
  int n = 64;
  id.groups.resize(n);
  if (getgrouplist(pw->pw_name, pw->pw_gid, id.groups.data(), &n) < 0) {
    id.groups.resize(n);
    getgrouplist(pw->pw_name, pw->pw_gid, id.groups.data(), &n);
  }
  id.groups.resize(n);
  id.network = network;
  id.administrator = IsAdministrator(id);
  *out = id;
  return true;
}
