// The embedded store behind the registry, printer data and the spooler: one SQLite database,
// "qxvstore.db" in the system root folder, shared by every process of the system.
//
// - WAL mode, so readers never wait for a writer; a writer waits for another writer at most the
//   busy time-out (environment QXV_STORE_BUSY_MS, default 5000 ms), then the call fails with
//   ERROR_BUSY and a message on stderr.
// - Every write runs in one transaction (BEGIN IMMEDIATE ... COMMIT): it is seen whole by other
//   processes or not at all.
// - A store that is missing is created; one that is damaged (not a database, failing its
//   integrity check, or of an unknown format) is moved aside as "qxvstore.db.damaged-<time>" and
//   created anew, with a message on stderr. It is never used half.
// Statements take their values through bound parameters only.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// Host path of the store file.
std::string QxvStorePath();

// Runs fn inside a read transaction (fn's result is the result) or a write transaction that is
// committed when fn returns ERROR_SUCCESS and rolled back otherwise. Calls made inside fn join the
// outer transaction. Store failures answer ERROR_BUSY (locked past the time-out),
// ERROR_REGISTRY_CORRUPT or ERROR_REGISTRY_IO_FAILED.
DWORD QxvStoreRead(const std::function<DWORD(sqlite3*)>& fn);
DWORD QxvStoreWrite(const std::function<DWORD(sqlite3*)>& fn);

// Inside a call of QxvStoreRead or QxvStoreWrite: a number that stays the same for as long as
// what this connection reads from the store stays the same (no commit by another process since
// the transaction began, no change made through this connection, the same connection). What a
// lookup found under one generation may be answered again while the generation holds. 0 outside
// a transaction: nothing may be kept.
uint64_t QxvStoreGeneration(sqlite3* db);

// Maps an SQLite result code to the Win32 error the callers expect.
DWORD QxvStoreError(int sqliteCode);

// Closes this process's connection (the next call opens it again, checking the file anew).
void QxvStoreClose();

// A prepared statement of the connection for sql, reused from an earlier call when one is idle;
// *rc is the SQLite result of preparing. Give it back with QxvStoreRelease (which resets it and
// clears its bindings) instead of finalising it.
sqlite3_stmt* QxvStorePrepare(sqlite3* db, std::string_view sql, int* rc);
void QxvStoreRelease(sqlite3* db, std::string_view sql, sqlite3_stmt* st);
