// The store connection: opening, checking, recreating, transactions.
#include "qxvstore.h"

#include "qxvidentity.h"
#include "qxvroot.h"
#include "winerror.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <atomic>
#include <mutex>
#include <pthread.h>
#include <string_view>
#include <sys/file.h>
#include <unordered_map>
#include <vector>
#include <unistd.h>

namespace {

constexpr const char* kFormat = "1";

const char* kSchema =
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, class TEXT, written INTEGER NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB, UNIQUE(key, fold));"
    "CREATE TABLE jobs(id INTEGER PRIMARY KEY AUTOINCREMENT, printer TEXT NOT NULL, printer_name TEXT NOT NULL,"
    " user TEXT NOT NULL, sid TEXT NOT NULL, machine TEXT NOT NULL, document TEXT NOT NULL,"
    " datatype TEXT NOT NULL, output TEXT NOT NULL, status INTEGER NOT NULL, priority INTEGER NOT NULL,"
    " pages INTEGER NOT NULL, pages_printed INTEGER NOT NULL, size INTEGER NOT NULL,"
    " bytes_printed INTEGER NOT NULL, submitted INTEGER NOT NULL, spool TEXT NOT NULL,"
    " spool_done INTEGER NOT NULL, devmode BLOB);"
    "INSERT INTO keys(id, parent, name, fold, written) VALUES(1, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', 0);"
    "INSERT INTO keys(id, parent, name, fold, written) VALUES(2, 0, 'HKEY_USERS', 'HKEY_USERS', 0);";

std::recursive_mutex g_lock;
sqlite3* g_db = nullptr;
std::string g_path;
int g_depth = 0;
bool g_broken = false;  // the file went bad during a call: reopen (and check) next time

// Which process a connection belongs to, without asking the kernel on every statement: the
// generation counts the forks this process came out of, and a connection remembers the
// generation it was opened in.
std::atomic<unsigned> g_forkGeneration{0};
unsigned g_connectionGeneration = 0;

void OnForkChild() { g_forkGeneration.fetch_add(1, std::memory_order_relaxed); }

[[maybe_unused]] const int g_forkWatch = pthread_atfork(nullptr, nullptr, OnForkChild);

bool OwnConnection() { return g_db && g_connectionGeneration == g_forkGeneration.load(std::memory_order_relaxed); }

// What this connection may have seen change: bumped when a transaction begins after another
// connection committed (the store's data version moved), when this connection changed rows, and
// when the connection itself is replaced. Lookups kept under one generation are still true.
uint64_t g_generation = 1;
int64_t g_dataVersion = -1;
int64_t g_seenChanges = -1;

// Statement texts compared by content, looked up by view without copying the text.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Prepared statements of g_db kept for reuse, by SQL text: preparing costs far more than the
// lookups most calls make. Several of one text exist when a statement is in use while its text is
// prepared again (nested lookups).
std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> g_statements;

// Drops this process's connection and its kept statements. A connection inherited over fork
// belongs to the parent: it and its statements are left alone.
void CloseConnection() {
  ++g_generation;
  g_dataVersion = -1;
  if (OwnConnection()) {
    for (auto& entry : g_statements) {
      for (sqlite3_stmt* st : entry.second) sqlite3_finalize(st);
    }
    sqlite3_close(g_db);
  }
  g_statements.clear();
  g_db = nullptr;
}

int BusyMs() {
  const char* e = getenv("QXV_STORE_BUSY_MS");
  int v = e ? atoi(e) : 0;
  return v > 0 ? v : 5000;
}

// Serialises the check-and-recreate step between processes.
struct OpenLock {
  int fd;
  explicit OpenLock(const std::string& path) {
    fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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

// "ok" when the file is a store of our format; otherwise the reason.
std::string CheckStore(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  std::string verdict;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
  if (sqlite3_step(st) == SQLITE_ROW) verdict = (const char*)sqlite3_column_text(st, 0);
  else verdict = sqlite3_errmsg(db);
  sqlite3_finalize(st);
  if (verdict != "ok") return "integrity check: " + verdict;
  if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name = 'format'", -1, &st, nullptr) != SQLITE_OK)
    return "no format record";
  std::string format;
  if (sqlite3_step(st) == SQLITE_ROW) format = (const char*)sqlite3_column_text(st, 0);
  sqlite3_finalize(st);
  if (format != kFormat) return "unknown format '" + format + "'";
  return "ok";
}

bool CreateStore(sqlite3* db) {
  if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "BEGIN IMMEDIATE")) return false;
  sqlite3_stmt* st = nullptr;
  bool ok = Exec(db, kSchema) &&
            sqlite3_prepare_v2(db, "INSERT INTO meta(name, value) VALUES('format', ?)", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_bind_text(st, 1, kFormat, -1, SQLITE_STATIC) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  if (ok) return Exec(db, "COMMIT");
  Exec(db, "ROLLBACK");
  return false;
}

bool TableCount(sqlite3* db, int* n) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) != SQLITE_OK) return false;
  bool ok = sqlite3_step(st) == SQLITE_ROW;
  if (ok) *n = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return ok;
}

sqlite3* OpenFile(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, BusyMs());
  sqlite3_extended_result_codes(db, 0);
  return db;
}

void MoveAside(const std::string& path, const std::string& reason) {
  char stamp[32];
  time_t now = time(nullptr);
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", localtime(&now));
  std::string aside = path + ".damaged-" + stamp + "-" + std::to_string(getpid());
  rename(path.c_str(), aside.c_str());
  unlink((path + "-wal").c_str());
  unlink((path + "-shm").c_str());
  fprintf(stderr, "qxv store: %s is damaged (%s); moved it to %s and created a new, empty store\n", path.c_str(),
          reason.c_str(), aside.c_str());
}

// Opens (and when needed creates or recreates) the store; null on failure.
sqlite3* OpenStore(const std::string& path) {
  OpenLock lock(path);
  bool existed = access(path.c_str(), F_OK) == 0;
  for (int attempt = 0; attempt < 2; attempt++) {
    sqlite3* db = OpenFile(path);
    if (!db) {
      fprintf(stderr, "qxv store: cannot open %s\n", path.c_str());
      return nullptr;
    }
    int tables = 0;
    bool readable = TableCount(db, &tables);
    if (readable && tables == 0) {
      if (CreateStore(db)) {
        if (!existed) fprintf(stderr, "qxv store: created a new store at %s\n", path.c_str());
        else fprintf(stderr, "qxv store: %s was empty; created a new store in it\n", path.c_str());
        return db;
      }
      fprintf(stderr, "qxv store: cannot create %s: %s\n", path.c_str(), sqlite3_errmsg(db));
      sqlite3_close(db);
      return nullptr;
    }
    std::string verdict = readable ? CheckStore(db) : std::string(sqlite3_errmsg(db));
    if (verdict == "ok" && Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=FULL")) return db;
    int code = sqlite3_errcode(db);
    sqlite3_close(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
      fprintf(stderr, "qxv store: %s is locked by another process; gave up after %d ms\n", path.c_str(), BusyMs());
      return nullptr;
    }
    MoveAside(path, verdict);
    existed = false;
  }
  return nullptr;
}

sqlite3* Connection(DWORD* err) {
  std::string path = QxvStorePath();
  if (g_db && (!OwnConnection() || g_path != path)) CloseConnection();
  if (!g_db) {
    QxvProcessFileIdentityScope asProcess;
    g_db = OpenStore(path);
    g_connectionGeneration = g_forkGeneration.load(std::memory_order_relaxed);
    g_path = path;
    ++g_generation;
    g_dataVersion = -1;
  }
  if (!g_db) *err = ERROR_REGISTRY_IO_FAILED;
  return g_db;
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
void NoteDataVersion(sqlite3* db) {
  const char* sql = "PRAGMA data_version";
  int rc = SQLITE_OK;
  sqlite3_stmt* st = QxvStorePrepare(db, sql, &rc);
  int64_t version = -1;
  if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) version = sqlite3_column_int64(st, 0);
  QxvStoreRelease(db, sql, st);
  if (version < 0 || version != g_dataVersion) ++g_generation;
  g_dataVersion = version;
}

DWORD Run(bool write, const std::function<DWORD(sqlite3*)>& fn) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (g_depth > 0 && g_db) return fn(g_db);  // joins the outer transaction
  DWORD err = ERROR_SUCCESS;
  QxvProcessFileIdentityScope asProcess;
  sqlite3* db = Connection(&err);
  if (!db) return err;
  int rc = Control(db, write ? "BEGIN IMMEDIATE" : "BEGIN");
  if (rc != SQLITE_OK) {
    DWORD e = QxvStoreError(rc);
    if (g_broken) {
      CloseConnection();
      g_broken = false;
    }
    return e;
  }
  NoteDataVersion(db);
  g_depth++;
  DWORD result;
  try {
    result = fn(db);
  } catch (...) {
    result = ERROR_NOT_ENOUGH_MEMORY;
  }
  g_depth--;
  if (result == ERROR_SUCCESS || !write) {
    rc = Control(db, "COMMIT");
    if (rc != SQLITE_OK) {
      Control(db, "ROLLBACK");
      if (result == ERROR_SUCCESS) result = QxvStoreError(rc);
    }
  } else {
    Control(db, "ROLLBACK");
  }
  if (g_broken) {
    CloseConnection();
    g_broken = false;
  }
  return result;
}

}  // namespace

std::string QxvStorePath() { return QxvRootDir() + "/qxvstore.db"; }

DWORD QxvStoreError(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      fprintf(stderr, "qxv store: %s is locked by another process; gave up after %d ms\n", QxvStorePath().c_str(),
              BusyMs());
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      g_broken = true;
      return ERROR_REGISTRY_CORRUPT;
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
  if (g_depth == 0 || db != g_db || !OwnConnection()) return 0;
  const int64_t changes = sqlite3_total_changes64(db);
  if (changes != g_seenChanges) {
    g_seenChanges = changes;
    ++g_generation;
  }
  return g_generation;
}

DWORD QxvStoreRead(const std::function<DWORD(sqlite3*)>& fn) { return Run(false, fn); }
DWORD QxvStoreWrite(const std::function<DWORD(sqlite3*)>& fn) { return Run(true, fn); }

void QxvStoreClose() {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  CloseConnection();
}

sqlite3_stmt* QxvStorePrepare(sqlite3* db, std::string_view sql, int* rc) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  if (db == g_db && OwnConnection()) {
    auto it = g_statements.find(sql);
    if (it != g_statements.end() && !it->second.empty()) {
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
  if (db == g_db && OwnConnection()) {
    auto it = g_statements.find(sql);
    if (it == g_statements.end()) it = g_statements.emplace(std::string(sql), std::vector<sqlite3_stmt*>()).first;
    std::vector<sqlite3_stmt*>& idle = it->second;
    if (idle.size() < 4) {
      idle.push_back(st);
      return;
    }
  }
  sqlite3_finalize(st);
}
