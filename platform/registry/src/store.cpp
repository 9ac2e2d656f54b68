// The store connections: opening, checking, making, setting aside, transactions.
#include "qxvstore.h"

#include "qxvidentity.h"
#include "qxvroot.h"
#include "winerror.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <pwd.h>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kFormat = "1";
constexpr const char* kHiveFile = "ntuser.db";

const char* kTables =
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, class TEXT, written INTEGER NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB, UNIQUE(key, fold));";

const char* kMachineTables =
    "CREATE TABLE jobs(id INTEGER PRIMARY KEY AUTOINCREMENT, printer TEXT NOT NULL, printer_name TEXT NOT NULL,"
    " user TEXT NOT NULL, sid TEXT NOT NULL, machine TEXT NOT NULL, document TEXT NOT NULL,"
    " datatype TEXT NOT NULL, output TEXT NOT NULL, status INTEGER NOT NULL, priority INTEGER NOT NULL,"
    " pages INTEGER NOT NULL, pages_printed INTEGER NOT NULL, size INTEGER NOT NULL,"
    " bytes_printed INTEGER NOT NULL, submitted INTEGER NOT NULL, spool TEXT NOT NULL,"
    " spool_done INTEGER NOT NULL, devmode BLOB);"
    "INSERT INTO keys(id, parent, name, fold, written) VALUES(1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', 0);"
    "INSERT INTO keys(id, parent, name, fold, written) VALUES(2, 0, 'HKEY_USERS', 'HKEY_USERS', 0);";

// The key the machine store kept users' settings under before every user had a hive.
constexpr int64_t kLegacyUsersKey = 2;

// Statement texts compared by content, looked up by view without copying the text.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// One store file and this process's connection to it.
struct Conn {
  std::string sid;  // "" for the machine store
  std::string path;
  sqlite3* db = nullptr;
  unsigned forkGeneration = 0;
  bool readOnly = false;
  bool broken = false;         // the file went bad during a call: reopen (and check) next time
  bool legacyPending = false;  // a new hive that has not yet taken over the older store's keys
  bool wrote = false;          // this process committed a change through the connection
  int depth = 0;
  // What this connection may have seen change: moved on when a transaction begins after another
  // connection committed (the store's data version moved), when this connection changed rows, and
  // when the connection itself is replaced. Lookups kept under one generation are still true.
  uint64_t generation = 0;
  int64_t dataVersion = -1;
  int64_t seenChanges = -1;
  // Prepared statements kept for reuse, by SQL text: preparing costs far more than the lookups
  // most calls make. Several of one text exist when a statement is in use while its text is
  // prepared again (nested lookups).
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> statements;
};

std::recursive_mutex g_lock;
// By SID, "" for the machine store. Never destroyed: libraries and static objects may still use
// the store while the process exits, and the open connections stay reachable to the end.
std::map<std::string, Conn>& g_conns = *new std::map<std::string, Conn>;
Conn* g_lastFound = nullptr;          // the connection the last lookup by handle found
uint64_t g_nextGeneration = 0;
Conn* g_running = nullptr;            // the connection whose call runs now, for QxvStoreError

// Which process a connection belongs to, without asking the kernel on every statement: the
// generation counts the forks this process came out of, and a connection remembers the
// generation it was opened in.
std::atomic<unsigned> g_forkGeneration{0};

void OnForkChild() { g_forkGeneration.fetch_add(1, std::memory_order_relaxed); }

[[maybe_unused]] const int g_forkWatch = pthread_atfork(nullptr, nullptr, OnForkChild);

bool Own(const Conn& c) { return c.db && c.forkGeneration == g_forkGeneration.load(std::memory_order_relaxed); }

void NewGeneration(Conn& c) { c.generation = ++g_nextGeneration; }

// The connection a handle belongs to, when it is this process's.
Conn* ConnOf(sqlite3* db) {
  if (!db) return nullptr;
  if (g_lastFound && g_lastFound->db == db && Own(*g_lastFound)) return g_lastFound;
  for (auto& entry : g_conns) {
    if (entry.second.db == db && Own(entry.second)) return g_lastFound = &entry.second;
  }
  return nullptr;
}

// Drops this process's connection and its kept statements. A connection inherited over fork
// belongs to the parent: it and its statements are left alone.
void CloseConnection(Conn& c) {
  NewGeneration(c);
  c.dataVersion = -1;
  if (Own(c)) {
    for (auto& entry : c.statements) {
      for (sqlite3_stmt* st : entry.second) sqlite3_finalize(st);
    }
    sqlite3_close(c.db);
  } else if (c.db) {
    // The parent's connection, copied into this process by fork, is neither used nor closed
    // here (closing it would release the parent's locks); it stays reachable to the end, as the
    // parent's own does.
    static std::vector<sqlite3*>& inherited = *new std::vector<sqlite3*>;
    inherited.push_back(c.db);
  }
  c.statements.clear();
  c.db = nullptr;
  c.broken = false;
  c.wrote = false;
  if (g_lastFound == &c) g_lastFound = nullptr;
}

int BusyMs() {
  const char* e = getenv("QXV_STORE_BUSY_MS");
  int v = e ? atoi(e) : 0;
  return v > 0 ? v : 5000;
}

// A message on stderr, said once per process: a store that cannot be opened is tried again at
// every call, and one explanation is enough.
void SayOnce(const std::string& text) {
  static std::mutex lock;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> guard(lock);
  if (said.insert(text).second) fputs(text.c_str(), stderr);
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buf[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
}

// Serialises the check-and-make step between processes. A process that may not make the lock
// file takes the lock through a read-only descriptor, and goes without when there is no file.
struct OpenLock {
  int fd;
  OpenLock(const std::string& path, mode_t mode, uid_t owner) {
    const std::string lock = path + ".lock";
    fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      struct stat st;
      if (fstat(fd, &st) == 0 && st.st_uid == geteuid()) {
        if ((st.st_mode & 0777) != mode) fchmod(fd, mode);
        // Root makes the lock of a user's hive that user's; should that fail, the user still
        // takes the lock through a read-only descriptor.
        if (st.st_uid != owner && geteuid() == 0) (void)!fchown(fd, owner, (gid_t)-1);
      }
    } else {
      fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd >= 0) flock(fd, LOCK_EX);
  }
  ~OpenLock() {
    if (fd >= 0) {
      flock(fd, LOCK_UN);
      close(fd);
    }
  }
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// What a look at a store file found.
enum class Verdict {
  Ok,
  Empty,    // a database without tables: a store to set up
  Damaged,  // SQLite reports it corrupt or not a database
  Foreign,  // a database, but not a store of this format
  Busy,
  Denied,   // the file system refuses what reading needs
  Failed,
};

Verdict Classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Verdict::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Verdict::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return Verdict::Denied;
    default:
      return Verdict::Failed;
  }
}

Verdict CheckStore(sqlite3* db, std::string* reason) {
  auto failed = [&](int rc) {
    *reason = sqlite3_errmsg(db);
    return Classify(rc);
  };
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
  if (rc != SQLITE_OK) return failed(rc);
  rc = sqlite3_step(st);
  const int tables = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return failed(rc);
  if (tables == 0) return Verdict::Empty;

  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
  if (rc != SQLITE_OK) return failed(rc);
  rc = sqlite3_step(st);
  std::string verdict = rc == SQLITE_ROW ? (const char*)sqlite3_column_text(st, 0) : "";
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return failed(rc);
  if (verdict != "ok") {
    *reason = "integrity check: " + verdict;
    return Verdict::Damaged;
  }

  rc = sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name = 'format'", -1, &st, nullptr);
  if (rc == SQLITE_ERROR) {
    *reason = "no format record";
    return Verdict::Foreign;
  }
  if (rc != SQLITE_OK) return failed(rc);
  rc = sqlite3_step(st);
  std::string format = rc == SQLITE_ROW ? (const char*)sqlite3_column_text(st, 0) : "";
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failed(rc);
  if (format != kFormat) {
    *reason = "unknown format '" + format + "'";
    return Verdict::Foreign;
  }
  return Verdict::Ok;
}

bool CreateStore(sqlite3* db, const std::string& sid) {
  if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "BEGIN IMMEDIATE")) return false;
  bool ok = Exec(db, kTables) && (!sid.empty() || Exec(db, kMachineTables));
  auto insert = [&](const char* sql, const std::string& a, const std::string& b) {
    sqlite3_stmt* st = nullptr;
    bool done = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_bind_text(st, 1, a.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                sqlite3_bind_text(st, 2, b.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return done;
  };
  ok = ok && insert("INSERT INTO meta(name, value) VALUES(?, ?)", "format", kFormat);
  if (!sid.empty()) {
    // A hive's root key carries its SID; what an older store kept for the user is taken over by
    // the hive's first write.
    std::string fold = sid;
    for (char& c : fold) c = (char)toupper((unsigned char)c);
    ok = ok && insert("INSERT INTO keys(id, parent, name, fold, written) VALUES(1, 0, ?, ?, 0)", sid, fold);
    ok = ok && insert("INSERT INTO meta(name, value) VALUES(?, ?)", "legacy", "pending");
  }
  if (ok) return Exec(db, "COMMIT");
  Exec(db, "ROLLBACK");
  return false;
}

// SQLite gives every connection's page cache a block for its first pages at the first read
// (20 pages by default) and writes into each of its pages at once, so a short process that
// reads a few pages of a small store still makes the whole block resident. Without the block
// the cache takes its pages one at a time as they are read, still up to the cache's size, so a
// large store keeps the cache it had. Set before SQLite starts in the process; when SQLite has
// already started (another user of it came first) the setting is refused and nothing changes.
void SizePageCacheByUse() {
  static const bool set = [] {
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, (void*)nullptr, 0, 0);
    return true;
  }();
  (void)set;
}

sqlite3* OpenFile(const std::string& path) {
  SizePageCacheByUse();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, BusyMs());
  sqlite3_extended_result_codes(db, 0);
  return db;
}

// Sets a damaged store aside with its write-ahead log, which may hold committed changes; the
// name of the copy, or "" (with the reason) when it could not be renamed.
std::string SetAside(const std::string& path, std::string* why) {
  char stamp[32];
  time_t now = time(nullptr);
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", localtime(&now));
  std::string aside = path + ".damaged-" + stamp + "-" + std::to_string(getpid());
  if (rename(path.c_str(), aside.c_str()) != 0) {
    *why = strerror(errno);
    return "";
  }
  if (rename((path + "-wal").c_str(), (aside + "-wal").c_str()) != 0 && errno != ENOENT)
    fprintf(stderr, "qxv store: could not move %s-wal beside the copy: %s\n", path.c_str(), strerror(errno));
  unlink((path + "-shm").c_str());  // only an index of the log, rebuilt from it
  return aside;
}

// ---- Files and folders --------------------------------------------------------------------

uid_t UidOfSid(const std::string& sid, bool* ok) {
  uid_t uid = 0;
  *ok = QxvUidOfSidText(sid, &uid);
  return uid;
}

// The users' folder below the root: open to every user, who may add his own hive folder but not
// remove another's.
bool MakeUsersFolder(const std::string& root) {
  const std::string users = root + "/users";
  if (mkdir(users.c_str(), 0755) == 0) return chmod(users.c_str(), 01777) == 0;
  return errno == EEXIST;
}

// Gives a new root folder to the administrators' group, setgid, so that what is made in it
// belongs to that group. A folder shared by everybody (world-writable or sticky) or given to
// another group is left as it is.
void ShareRootWithAdministrators(const std::string& root, gid_t admins) {
  struct stat st;
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0) return;
  if (st.st_mode & (S_IWOTH | S_ISVTX)) return;
  if (st.st_gid != 0 && st.st_gid != admins) return;
  if (chown(root.c_str(), (uid_t)-1, admins) != 0) return;
  chmod(root.c_str(), (st.st_mode & 07777) | S_ISGID | S_IRWXG);
}

// Makes the empty file of a new machine store with the rights it keeps: made by root, it belongs
// to root and the administrators' group, 0664; made by anybody else, it is his, 0644.
bool MakeMachineFile(const std::string& path, mode_t* mode, std::string* why) {
  gid_t admins = 0;
  const bool shared = geteuid() == 0 && QxvAdministratorGroup(&admins);
  *mode = shared ? 0664 : 0644;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, *mode);
  if (fd < 0) {
    *why = strerror(errno);
    return errno == EEXIST;
  }
  bool ok = (!shared || fchown(fd, 0, admins) == 0) && fchmod(fd, *mode) == 0;
  if (!ok) *why = strerror(errno);
  close(fd);
  MakeUsersFolder(FolderOf(path));
  return ok;
}

// Checks the folder of a user's hive, making it when asked and allowed (the user himself, or
// root for him). The folder must be the user's own and closed to others.
DWORD HiveFolder(const std::string& dir, uid_t uid, bool make) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
    if (!make) return ERROR_FILE_NOT_FOUND;
    if (geteuid() != 0 && geteuid() != uid) return ERROR_ACCESS_DENIED;
    const std::string root = FolderOf(FolderOf(dir));
    if (!MakeUsersFolder(root) || mkdir(dir.c_str(), 0700) != 0) {
      if (errno != EEXIST) {
        SayOnce(Printf("qxv store: cannot make the hive folder %s: %s\n", dir.c_str(), strerror(errno)));
        return ERROR_ACCESS_DENIED;
      }
    } else if (geteuid() != uid && chown(dir.c_str(), uid, (gid_t)-1) != 0) {
      SayOnce(Printf("qxv store: cannot give %s to its user: %s\n", dir.c_str(), strerror(errno)));
      rmdir(dir.c_str());
      return ERROR_ACCESS_DENIED;
    }
    if (lstat(dir.c_str(), &st) != 0) return ERROR_REGISTRY_IO_FAILED;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    SayOnce(Printf("qxv store: refusing the hive folder %s: it is not a folder of its user that only he may change\n",
                   dir.c_str()));
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// Makes the empty file of a new hive, the user's own and closed to others.
bool MakeHiveFile(const std::string& path, uid_t uid, std::string* why) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *why = strerror(errno);
    return errno == EEXIST;
  }
  bool ok = (geteuid() == uid || fchown(fd, uid, (gid_t)-1) == 0) && fchmod(fd, 0600) == 0;
  if (!ok) *why = strerror(errno);
  close(fd);
  return ok;
}

struct Opened {
  sqlite3* db = nullptr;
  bool readOnly = false;
  bool created = false;
  DWORD error = ERROR_SUCCESS;
};

// Opens a store file, making it when it is missing and `make` is set, setting it up when it is
// empty, and setting it aside when SQLite finds it damaged.
Opened OpenStore(const std::string& path, const std::string& sid, bool make) {
  Opened out;
  uid_t hiveUid = 0;
  if (!sid.empty()) {
    bool ok;
    hiveUid = UidOfSid(sid, &ok);
    if (!ok) {
      out.error = make ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
      return out;
    }
    if (DWORD e = HiveFolder(FolderOf(path), hiveUid, make)) {
      out.error = e;
      return out;
    }
  }
  struct stat st;
  mode_t mode = 0600;
  if (sid.empty()) {
    gid_t admins = 0;
    const bool shared = geteuid() == 0 && QxvAdministratorGroup(&admins);
    if (stat(path.c_str(), &st) == 0) {
      mode = st.st_mode & 0777;
    } else {
      mode = shared ? 0664 : 0644;
      if (shared && make) ShareRootWithAdministrators(FolderOf(path), admins);
    }
  }
  OpenLock lock(path, mode, sid.empty() ? geteuid() : hiveUid);
  for (int attempt = 0; attempt < 2; attempt++) {
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT || !make) {
        out.error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
        return out;
      }
      std::string why;
      bool made = sid.empty() ? MakeMachineFile(path, &mode, &why) : MakeHiveFile(path, hiveUid, &why);
      if (!made) {
        SayOnce(Printf("qxv store: cannot make %s: %s\n", path.c_str(), why.c_str()));
        out.error = ERROR_ACCESS_DENIED;
        return out;
      }
    }
    sqlite3* db = OpenFile(path);
    if (!db) {
      SayOnce(Printf("qxv store: cannot open %s: %s\n", path.c_str(), strerror(errno)));
      out.error = access(path.c_str(), R_OK) == 0 ? ERROR_REGISTRY_IO_FAILED : ERROR_ACCESS_DENIED;
      return out;
    }
    const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
    std::string reason;
    Verdict verdict = CheckStore(db, &reason);
    if (verdict == Verdict::Empty) {
      if (!readOnly && CreateStore(db, sid)) {
        fprintf(stderr, "qxv store: created a new store at %s\n", path.c_str());
        out.db = db;
        out.created = true;
        break;
      }
      SayOnce(Printf("qxv store: %s is empty and cannot be set up by this user: %s\n", path.c_str(),
                     readOnly ? "it is read-only" : sqlite3_errmsg(db)));
      sqlite3_close(db);
      out.error = readOnly ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
      return out;
    }
    if (verdict == Verdict::Ok) {
      out.db = db;
      out.readOnly = readOnly;
      break;
    }
    sqlite3_close(db);
    switch (verdict) {
      case Verdict::Busy:
        fprintf(stderr, "qxv store: %s is locked by another process; gave up after %d ms\n", path.c_str(), BusyMs());
        out.error = ERROR_BUSY;
        return out;
      case Verdict::Denied:
        SayOnce(Printf("qxv store: cannot read %s as this user (%s); its -wal and -shm files must exist and be "
                       "readable, which an administrator's next use of the store ensures\n",
                       path.c_str(), reason.c_str()));
        out.error = ERROR_ACCESS_DENIED;
        return out;
      case Verdict::Foreign:
        SayOnce(Printf("qxv store: %s is not a store this system knows (%s); left as it is\n", path.c_str(),
                       reason.c_str()));
        out.error = ERROR_REGISTRY_CORRUPT;
        return out;
      case Verdict::Failed:
        SayOnce(Printf("qxv store: cannot read %s: %s\n", path.c_str(), reason.c_str()));
        out.error = ERROR_REGISTRY_IO_FAILED;
        return out;
      default:
        break;
    }
    // Damaged.
    if (readOnly) {
      SayOnce(Printf("qxv store: %s is damaged (%s); this user may not set it aside, so it is left as it is\n",
                     path.c_str(), reason.c_str()));
      out.error = ERROR_REGISTRY_CORRUPT;
      return out;
    }
    std::string why;
    std::string aside = SetAside(path, &why);
    if (aside.empty()) {
      SayOnce(Printf("qxv store: %s is damaged (%s) and could not be set aside (%s); left as it is\n", path.c_str(),
                     reason.c_str(), why.c_str()));
      out.error = ERROR_REGISTRY_CORRUPT;
      return out;
    }
    fprintf(stderr, "qxv store: %s is damaged (%s); kept it as %s and made a new, empty store\n", path.c_str(),
            reason.c_str(), aside.c_str());
    make = true;
  }
  if (!out.db) {
    out.error = ERROR_REGISTRY_IO_FAILED;
    return out;
  }
  if (!out.readOnly) {
    // The write-ahead files stay when the last writer closes: a process that may only read the
    // store cannot make them, and cannot read the store without them.
    int persist = 1;
    sqlite3_file_control(out.db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    if (!Exec(out.db, "PRAGMA journal_mode=WAL") || !Exec(out.db, "PRAGMA synchronous=FULL")) {
      fprintf(stderr, "qxv store: cannot set up %s: %s\n", path.c_str(), sqlite3_errmsg(out.db));
      sqlite3_close(out.db);
      out.db = nullptr;
      out.error = ERROR_REGISTRY_IO_FAILED;
    }
  }
  return out;
}

std::string HiveSid(const std::string& sid, bool* ok) {
  uid_t uid = UidOfSid(sid, ok);
  return *ok ? QxvUserSidText(uid) : std::string();
}

std::string HivePathOf(const std::string& root, const std::string& canonicalSid) {
  return root + "/users/" + canonicalSid + "/" + kHiveFile;
}

// The connection of a store, open; null with *err set when the store cannot be had. `make`: a
// missing store is made.
Conn* Connect(const std::string& sid, bool make, DWORD* err) {
  Conn& c = g_conns[sid];
  c.sid = sid;
  std::string path = sid.empty() ? QxvStorePath() : HivePathOf(QxvRootDir(), sid);
  if (c.db && (!Own(c) || c.path != path)) CloseConnection(c);
  if (!c.db) {
    QxvProcessFileIdentityScope asProcess;
    Opened o = OpenStore(path, sid, make);
    if (!o.db) {
      *err = o.error;
      return nullptr;
    }
    c.db = o.db;
    c.readOnly = o.readOnly;
    c.forkGeneration = g_forkGeneration.load(std::memory_order_relaxed);
    c.path = path;
    c.legacyPending = false;
    if (!sid.empty() && !o.readOnly) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(c.db, "SELECT 1 FROM meta WHERE name = 'legacy'", -1, &st, nullptr) == SQLITE_OK)
        c.legacyPending = sqlite3_step(st) == SQLITE_ROW;
      sqlite3_finalize(st);
    }
    NewGeneration(c);
    c.dataVersion = -1;
  }
  return &c;
}

// Runs one of the transaction statements through the kept statements; the SQLite result.
int Control(sqlite3* db, const char* sql) {
  int rc = SQLITE_OK;
  sqlite3_stmt* st = QxvStorePrepare(db, sql, &rc);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_OK;
  }
  QxvStoreRelease(db, sql, st);
  return rc;
}

// Inside a transaction just begun: reads the store's data version (which also takes the
// transaction's snapshot) and starts a new generation when another connection changed the store.
void NoteDataVersion(Conn& c) {
  const char* sql = "PRAGMA data_version";
  int rc = SQLITE_OK;
  sqlite3_stmt* st = QxvStorePrepare(c.db, sql, &rc);
  int64_t version = -1;
  if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) version = sqlite3_column_int64(st, 0);
  QxvStoreRelease(c.db, sql, st);
  if (version < 0 || version != c.dataVersion) NewGeneration(c);
  c.dataVersion = version;
}

DWORD Run(const std::string& sid, bool write, bool make, const std::function<DWORD(sqlite3*)>& fn);

// Inside the first write transaction of a new hive: copies what an older store kept for the user
// below its HKEY_USERS\<SID> into the hive (the key itself becomes the hive's root), so that no
// setting is lost when the user's keys move to a file of his own. The older copy stays.
DWORD TakeOverLegacyKeys(Conn& hive) {
  struct KeyRow {
    int64_t id, parent, written;
    std::string name, fold, keyClass;
  };
  struct ValRow {
    int64_t id, key, type;
    std::string name, fold;
    std::vector<unsigned char> data;
  };
  // Another process of the user may have taken them over since this one opened the hive.
  sqlite3_stmt* pending = nullptr;
  bool still = sqlite3_prepare_v2(hive.db, "SELECT 1 FROM meta WHERE name = 'legacy'", -1, &pending, nullptr) ==
                   SQLITE_OK &&
               sqlite3_step(pending) == SQLITE_ROW;
  sqlite3_finalize(pending);
  if (!still) return ERROR_SUCCESS;
  std::vector<KeyRow> keys;
  std::vector<ValRow> vals;
  int64_t top = 0;
  struct stat st;
  if (stat(QxvStorePath().c_str(), &st) == 0) {
    std::string fold = hive.sid;
    for (char& c : fold) c = (char)toupper((unsigned char)c);
    static const char* kTree =
        "WITH RECURSIVE sub(id) AS (SELECT id FROM keys WHERE parent = ?1 AND fold = ?2"
        " UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id) ";
    const std::string keySql = std::string(kTree) +
                               "SELECT k.id, k.parent, k.written, k.name, k.fold, k.class FROM keys k"
                               " JOIN sub ON k.id = sub.id ORDER BY k.id";
    const std::string valSql = std::string(kTree) +
                               "SELECT v.id, v.key, v.type, v.name, v.fold, v.data FROM vals v"
                               " JOIN sub ON v.key = sub.id ORDER BY v.id";
    auto text = [](sqlite3_stmt* s, int c) {
      const unsigned char* t = sqlite3_column_text(s, c);
      return t ? std::string((const char*)t) : std::string();
    };
    DWORD e = Run("", false, false, [&](sqlite3* db) -> DWORD {
      for (const std::string* sql : {&keySql, &valSql}) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql->c_str(), -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 1, kLegacyUsersKey);
        if (rc == SQLITE_OK) rc = sqlite3_bind_text(s, 2, fold.c_str(), -1, SQLITE_TRANSIENT);
        while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
          rc = SQLITE_OK;
          if (sql == &keySql) {
            keys.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2),
                            text(s, 3), text(s, 4), text(s, 5)});
          } else {
            const unsigned char* p = (const unsigned char*)sqlite3_column_blob(s, 5);
            ValRow v{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2),
                     text(s, 3), text(s, 4), {}};
            if (p) v.data.assign(p, p + sqlite3_column_bytes(s, 5));
            vals.push_back(std::move(v));
          }
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return QxvStoreError(rc);
      }
      return ERROR_SUCCESS;
    });
    if (e == ERROR_FILE_NOT_FOUND) e = ERROR_SUCCESS;  // no machine store to take anything from
    if (e) return e;
    if (!keys.empty()) top = keys.front().id;
  }
  auto step = [&](sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? ERROR_SUCCESS : QxvStoreError(rc);
  };
  for (const KeyRow& k : keys) {
    if (k.id == top) continue;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(hive.db, "INSERT INTO keys(id, parent, name, fold, class, written) VALUES(?, ?, ?, ?, ?, ?)", -1,
                       &s, nullptr);
    sqlite3_bind_int64(s, 1, k.id);
    sqlite3_bind_int64(s, 2, k.parent == top ? 1 : k.parent);
    sqlite3_bind_text(s, 3, k.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 4, k.fold.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 5, k.keyClass.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 6, k.written);
    if (DWORD e = step(s)) return e;
  }
  for (const ValRow& v : vals) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(hive.db, "INSERT INTO vals(id, key, name, fold, type, data) VALUES(?, ?, ?, ?, ?, ?)", -1, &s,
                       nullptr);
    sqlite3_bind_int64(s, 1, v.id);
    sqlite3_bind_int64(s, 2, v.key == top ? 1 : v.key);
    sqlite3_bind_text(s, 3, v.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 4, v.fold.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 5, v.type);
    sqlite3_bind_blob64(s, 6, v.data.empty() ? "" : (const void*)v.data.data(), v.data.size(), SQLITE_TRANSIENT);
    if (DWORD e = step(s)) return e;
  }
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(hive.db, "DELETE FROM meta WHERE name = 'legacy'", -1, &s, nullptr);
  return step(s);
}

// At exit, moves what this process committed from each store's write-ahead log into the store
// file and empties the log. A process that opens a store no other process has open rebuilds the
// log's index by reading the whole log; an emptied log leaves nothing to read. Only this
// process's own connections that wrote are checkpointed, without waiting: a store another
// process is using keeps its log as it is, and so does a store whose lock another thread of
// this process holds while it exits.
void CheckpointWrittenStores() {
  std::unique_lock<std::recursive_mutex> lock(g_lock, std::try_to_lock);
  if (!lock.owns_lock()) return;
  QxvProcessFileIdentityScope asProcess;  // the files are touched as every store call touches them
  for (auto& entry : g_conns) {
    Conn& c = entry.second;
    if (!c.wrote || !Own(c) || c.depth > 0 || c.readOnly) continue;
    c.wrote = false;
    sqlite3_busy_timeout(c.db, 0);
    sqlite3_wal_checkpoint_v2(c.db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(c.db, BusyMs());
  }
}

void NoteWrite(Conn& c) {
  c.wrote = true;
  static const bool registered = atexit(CheckpointWrittenStores) == 0;
  (void)registered;
}

DWORD Run(const std::string& sid, bool write, bool make, const std::function<DWORD(sqlite3*)>& fn) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  auto known = g_conns.find(sid);
  if (known != g_conns.end() && known->second.depth > 0 && Own(known->second)) {
    if (write && known->second.readOnly) return ERROR_ACCESS_DENIED;
    return fn(known->second.db);  // joins the outer transaction
  }
  DWORD err = ERROR_SUCCESS;
  QxvProcessFileIdentityScope asProcess;
  Conn* c = Connect(sid, make, &err);
  if (!c) return err;
  if (write && c->readOnly) {
    SayOnce(Printf("qxv store: %s is read-only for this user; its changes are refused\n", c->path.c_str()));
    return ERROR_ACCESS_DENIED;
  }
  Conn* outer = g_running;
  g_running = c;
  struct Restore {
    Conn* outer;
    ~Restore() { g_running = outer; }
  } restore{outer};
  sqlite3* db = c->db;
  int rc = Control(db, write ? "BEGIN IMMEDIATE" : "BEGIN");
  if (rc != SQLITE_OK) {
    DWORD e = QxvStoreError(rc);
    if (c->broken) CloseConnection(*c);
    return e;
  }
  NoteDataVersion(*c);
  c->depth++;
  DWORD result;
  try {
    result = ERROR_SUCCESS;
    if (write && c->legacyPending) result = TakeOverLegacyKeys(*c);
    if (result == ERROR_SUCCESS) result = fn(db);
  } catch (...) {
    result = ERROR_NOT_ENOUGH_MEMORY;
  }
  c->depth--;
  // What was looked up after a change that is rolled back is no longer true: a rollback starts a
  // new generation (the connection's change count, which the generation follows, stays where
  // the undone changes left it).
  if (result == ERROR_SUCCESS || !write) {
    rc = Control(db, "COMMIT");
    if (rc != SQLITE_OK) {
      Control(db, "ROLLBACK");
      NewGeneration(*c);
      if (result == ERROR_SUCCESS) result = QxvStoreError(rc);
    } else if (write) {
      c->legacyPending = false;
      NoteWrite(*c);
    }
  } else {
    Control(db, "ROLLBACK");
    NewGeneration(*c);
  }
  if (c->broken) CloseConnection(*c);
  return result;
}

}  // namespace

std::string QxvStorePath() { return QxvRootDir() + "/qxvstore.db"; }

std::string QxvHivePath(const std::string& sid) {
  bool ok;
  std::string canonical = HiveSid(sid, &ok);
  return ok ? HivePathOf(QxvRootDir(), canonical) : std::string();
}

DWORD QxvStoreError(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      fprintf(stderr, "qxv store: %s is locked by another process; gave up after %d ms\n",
              g_running ? g_running->path.c_str() : QxvStorePath().c_str(), BusyMs());
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      if (g_running) g_running->broken = true;
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_TOOBIG:
      return ERROR_INVALID_PARAMETER;
    case SQLITE_CONSTRAINT:
      return ERROR_ALREADY_EXISTS;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

uint64_t QxvStoreGeneration(sqlite3* db) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Conn* c = ConnOf(db);
  if (!c || c->depth == 0) return 0;
  const int64_t changes = sqlite3_total_changes64(db);
  if (changes != c->seenChanges) {
    c->seenChanges = changes;
    NewGeneration(*c);
  }
  return c->generation;
}

DWORD QxvStoreRead(const std::function<DWORD(sqlite3*)>& fn) { return Run("", false, true, fn); }
DWORD QxvStoreWrite(const std::function<DWORD(sqlite3*)>& fn) { return Run("", true, true, fn); }

namespace {
// Whether the machine store still holds keys an older store kept for the user, which his hive
// takes over when it is made. Asked once per process and root.
bool HasLegacyKeys(const std::string& sid) {
  static std::set<std::string> asked;
  const std::string path = QxvStorePath();
  if (!asked.insert(path + "|" + sid).second) return false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  std::string fold = sid;
  for (char& c : fold) c = (char)toupper((unsigned char)c);
  bool found = false;
  Run("", false, false, [&](sqlite3* db) -> DWORD {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM keys WHERE parent = ? AND fold = ?", -1, &s, nullptr) == SQLITE_OK) {
      sqlite3_bind_int64(s, 1, kLegacyUsersKey);
      sqlite3_bind_text(s, 2, fold.c_str(), -1, SQLITE_TRANSIENT);
      found = sqlite3_step(s) == SQLITE_ROW;
    }
    sqlite3_finalize(s);
    return ERROR_SUCCESS;
  });
  return found;
}
}  // namespace

DWORD QxvHiveRead(const std::string& sid, const std::function<DWORD(sqlite3*)>& fn) {
  bool ok;
  std::string canonical = HiveSid(sid, &ok);
  if (!ok) return ERROR_FILE_NOT_FOUND;
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  bool reached = false;
  DWORD e = Run(canonical, false, false, [&](sqlite3* db) {
    reached = true;
    return fn(db);
  });
  if (reached || e != ERROR_FILE_NOT_FOUND) return e;
  // No hive yet, but an older store kept the user's keys: they are read from the hive made now.
  if (!HasLegacyKeys(canonical) || Run(canonical, true, true, [](sqlite3*) { return (DWORD)ERROR_SUCCESS; }))
    return ERROR_FILE_NOT_FOUND;
  return Run(canonical, false, false, fn);
}

DWORD QxvHiveWrite(const std::string& sid, const std::function<DWORD(sqlite3*)>& fn) {
  bool ok;
  std::string canonical = HiveSid(sid, &ok);
  if (!ok) return ERROR_ACCESS_DENIED;
  return Run(canonical, true, true, fn);
}

std::vector<std::string> QxvReadableHives() {
  std::vector<std::string> sids;
  QxvProcessFileIdentityScope asProcess;
  const std::string users = QxvRootDir() + "/users";
  DIR* d = opendir(users.c_str());
  if (!d) return sids;
  while (dirent* e = readdir(d)) {
    uid_t uid;
    if (!QxvUidOfSidText(e->d_name, &uid) || QxvUserSidText(uid) != e->d_name) continue;
    const std::string dir = users + "/" + e->d_name;
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & (S_IWGRP | S_IWOTH)))
      continue;
    if (faccessat(AT_FDCWD, (dir + "/" + kHiveFile).c_str(), R_OK, AT_EACCESS) == 0) sids.push_back(e->d_name);
  }
  closedir(d);
  std::sort(sids.begin(), sids.end());
  return sids;
}

void QxvStoreClose() {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  for (auto& entry : g_conns) CloseConnection(entry.second);
}

sqlite3_stmt* QxvStorePrepare(sqlite3* db, std::string_view sql, int* rc) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (Conn* c = ConnOf(db)) {
    auto it = c->statements.find(sql);
    if (it != c->statements.end() && !it->second.empty()) {
      sqlite3_stmt* st = it->second.back();
      it->second.pop_back();
      *rc = SQLITE_OK;
      return st;
    }
  }
  sqlite3_stmt* st = nullptr;
  *rc = sqlite3_prepare_v3(db, sql.data(), (int)sql.size(), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  return st;
}

void QxvStoreRelease(sqlite3* db, std::string_view sql, sqlite3_stmt* st) {
  if (!st) return;
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (Conn* c = ConnOf(db)) {
    auto it = c->statements.find(sql);
    if (it == c->statements.end()) it = c->statements.emplace(std::string(sql), std::vector<sqlite3_stmt*>()).first;
    std::vector<sqlite3_stmt*>& idle = it->second;
    if (idle.size() < 4) {
      idle.push_back(st);
      return;
    }
  }
  sqlite3_finalize(st);
}
