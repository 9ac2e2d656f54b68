// The embedded stores behind the registry, printer data and the spooler, shared by every process
// of the system:
// - the machine store "qxvstore.db" in the system root folder: HKEY_LOCAL_MACHINE (printers,
//   drivers, ports, forms, printer data) and the jobs;
// - one hive per user, "users/<SID>/ntuser.db" below the system root folder: that user's
//   HKEY_USERS\<SID> (his HKEY_CURRENT_USER).
//
// Rights are what the file system grants. A store this process cannot write is opened read-only
// and every write to it answers ERROR_ACCESS_DENIED. A new machine store made by root is owned by
// root and the administrators' group (mode 0664, the root folder setgid to that group), so only
// administrators write it and everybody reads it; "users/" is open to all (sticky), and a user's
// hive folder is his own (mode 0700; a folder of a hive that is not owned by the user it names,
// or that others may write, is refused). Root may read and make any user's hive.
//
// - WAL mode, so readers never wait for a writer; a writer waits for another writer at most the
//   busy time-out (environment QXV_STORE_BUSY_MS, default 5000 ms), then the call fails with
//   ERROR_BUSY and a message on stderr. The write-ahead files are kept when a writer closes, so
//   that processes that may only read can still open the store.
// - Every write runs in one transaction (BEGIN IMMEDIATE ... COMMIT): it is seen whole by other
//   processes or not at all.
// - A store that is missing is made by a process that may make it. Only a store that SQLite reports
//   as damaged (not a database, or failing its integrity check) is set aside, renamed with its
//   write-ahead files to "<name>.damaged-<time>-<pid>" and made anew, with a message naming the
//   copy; when it cannot be renamed it is left as it is and every call answers
//   ERROR_REGISTRY_CORRUPT. A store of an unknown format is left alone (ERROR_REGISTRY_CORRUPT).
//   A store is never used half.
// Statements take their values through bound parameters only.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Host path of the machine store file.
std::string QxvStorePath();
// Host path of a user's hive (the SID as QxvUserSidText writes it); "" when the text names no
// user of this machine.
std::string QxvHivePath(const std::string& sid);

// Runs fn inside a read transaction (fn's result is the result) or a write transaction that is
// committed when fn returns ERROR_SUCCESS and rolled back otherwise. Calls made inside fn join the
// outer transaction of the same store. Store failures answer ERROR_BUSY (locked past the
// time-out), ERROR_ACCESS_DENIED (the file system refuses), ERROR_REGISTRY_CORRUPT or
// ERROR_REGISTRY_IO_FAILED.
DWORD QxvStoreRead(const std::function<DWORD(sqlite3*)>& fn);
DWORD QxvStoreWrite(const std::function<DWORD(sqlite3*)>& fn);

// The same on a user's hive, whose root key is qxvreg::kHiveRoot. A read of a hive that does not
// exist answers ERROR_FILE_NOT_FOUND without calling fn; a write makes the hive first (the user
// himself, or root for any user), taking over what an older store kept for that user.
DWORD QxvHiveRead(const std::string& sid, const std::function<DWORD(sqlite3*)>& fn);
DWORD QxvHiveWrite(const std::string& sid, const std::function<DWORD(sqlite3*)>& fn);
// The SIDs of the hives below the system root that this process may read, sorted.
std::vector<std::string> QxvReadableHives();

// Inside a call of QxvStoreRead or QxvStoreWrite: a number that stays the same for as long as
// what this connection reads from the store stays the same (no commit by another process since
// the transaction began, no change made through this connection, the same connection). What a
// lookup found under one generation may be answered again while the generation holds. No two
// connections share a generation. 0 outside a transaction: nothing may be kept.
uint64_t QxvStoreGeneration(sqlite3* db);

// Maps an SQLite result code to the Win32 error the callers expect.
DWORD QxvStoreError(int sqliteCode);

// Closes this process's connections (the next call opens them again, checking the files anew).
void QxvStoreClose();

// A prepared statement of the connection for sql, reused from an earlier call when one is idle;
// *rc is the SQLite result of preparing. Give it back with QxvStoreRelease (which resets it and
// clears its bindings) instead of finalising it.
sqlite3_stmt* QxvStorePrepare(sqlite3* db, std::string_view sql, int* rc);
void QxvStoreRelease(sqlite3* db, std::string_view sql, sqlite3_stmt* st);
