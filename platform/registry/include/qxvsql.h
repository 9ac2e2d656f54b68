// A prepared SQLite statement with bound parameters, kept for reuse when it goes out of scope; the
// one way the layer's families talk to the store.
#pragma once

#include "qxvstore.h"
#include "wintypes.h"
#include "wstr.h"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace qxvsql {

// A prepared statement with bound parameters, handed back to the store's statement cache on
// scope exit. The SQL text is not copied: it must outlive the object (a literal or a static).
class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql) : db_(db), sql_(sql) { st_ = QxvStorePrepare(db_, sql_, &rc_); }
  ~Stmt() { QxvStoreRelease(db_, sql_, st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  int rc() const { return rc_; }
  Stmt& Int(int i, int64_t v) {
    if (ok()) rc_ = sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Stmt& Text(int i, const std::string& v) {
    if (ok()) rc_ = sqlite3_bind_text(st_, i, v.data(), (int)v.size(), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Blob(int i, const void* p, size_t n) {
    if (ok()) rc_ = sqlite3_bind_blob64(st_, i, p ? p : "", n, SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() {
    if (!ok()) return rc_;
    int r = sqlite3_step(st_);
    if (r != SQLITE_ROW && r != SQLITE_DONE) rc_ = r;
    return r;
  }
  int64_t ColInt(int c) { return sqlite3_column_int64(st_, c); }
  std::string ColUtf8(int c) {
    const unsigned char* t = sqlite3_column_text(st_, c);
    return t ? std::string((const char*)t) : std::string();
  }
  std::u16string ColText(int c) {
    const unsigned char* t = sqlite3_column_text(st_, c);
    return t ? Utf8ToUtf16((const char*)t) : std::u16string();
  }
  // The column's bytes as the statement holds them, valid until the next step.
  const BYTE* ColBytes(int c, size_t* size) {
    const BYTE* p = (const BYTE*)sqlite3_column_blob(st_, c);
    *size = (size_t)sqlite3_column_bytes(st_, c);
    return p;
  }
  std::vector<BYTE> ColBlob(int c) {
    const BYTE* p = (const BYTE*)sqlite3_column_blob(st_, c);
    int n = sqlite3_column_bytes(st_, c);
    return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
  }

 private:
  sqlite3* db_;
  std::string_view sql_;
  sqlite3_stmt* st_ = nullptr;
  int rc_;
};

}  // namespace qxvsql
