// Printer connections: the user's list of printers on print servers, kept in his hive.
#include "spoolimpl.h"

#include "winbase.h"
#include "wstr.h"

namespace qxvspl {
namespace {

// Adds, finds, lists and deletes the calling user's connections to shared printers. A
// \\host\printer text is split into its two parts, matched against the machine's store to get the
// printer's own name, and kept as one key in the user's hive. Listing rebuilds the two parts from
// the key name alone, so that name must convert both ways without loss. Adding and deleting both
// search the list first, then write to the hive.
const char16_t kConnectionsKey[] = u"Printers\\Connections";

// The key a connection is kept under: its name with the backslashes as commas.
std::u16string ConnectionKeyName(const ConnectionName& c) { return u",," + c.host + u"," + c.printer; }

bool SameConnection(const ConnectionName& a, const std::u16string& host, const std::u16string& printer) {
  return _wcsicmp(a.host.c_str(), host.c_str()) == 0 && _wcsicmp(a.printer.c_str(), printer.c_str()) == 0;
}

std::string CallerSid() { return QxvUserSidText(QxvThreadUid()); }

}  // namespace

bool SplitConnectionName(const std::u16string& text, ConnectionName* out) {
  // Five characters is the shortest possible form, as in \\a\b.
  if (text.size() < 5 || text[0] != u'\\' || text[1] != u'\\') return false;
  // In \\srv\Laser the search finds the backslash at 5, giving the host from 2 to 4 and the
  // printer from 6. A result of 2 means an empty host.
  const size_t slash = text.find(u'\\', 2);
  if (slash == std::u16string::npos || slash == 2 || slash + 1 >= text.size()) return false;
  ConnectionName c{text.substr(2, slash - 2), text.substr(slash + 1)};
  for (const std::u16string* part : {&c.host, &c.printer}) {
    for (WCHAR ch : *part) {
      // Commas stand for backslashes in the key name, so a part holding one could not be read
      // back: \\a\b,c would return as \\a\b\c.
      if (ch < 0x20 || ch == u'\\' || ch == u',') return false;
    }
  }
  // The key is three characters longer than host and printer together, so the limit is tested on
  // the finished key name.
  if (ConnectionKeyName(c).size() > qxvreg::kMaxKeyNameChars) return false;
  *out = c;
  return true;
}

DWORD ResolveConnection(sqlite3* db, const ConnectionName& c, std::u16string* printer) {
  if (!IsThisMachine(c.host)) return ERROR_INVALID_PRINTER_NAME;
  int64_t printers;
  std::vector<qxvreg::SubKey> keys;
  if (qxvreg::FindKey(db, qxvreg::kMachineRoot, kPrintersKey, &printers)) return ERROR_INVALID_PRINTER_NAME;
  if (DWORD e = qxvreg::ListSubKeys(db, printers, &keys)) return e;
  // The printer's own name first, then the share names.
  for (bool byShare : {false, true}) {
    // The whole list is searched by name before any share name is tried. If one printer is shared
    // as Laser and another is named Laser, a request for Laser gets the second, whatever their
    // order. Printers that are not shared are skipped in both passes.
    for (const auto& k : keys) {
      if (!(qxvreg::GetDword(db, k.id, u"Attributes", 0) & PRINTER_ATTRIBUTE_SHARED)) continue;
      const std::u16string name = qxvreg::GetString(db, k.id, u"Name");
      const std::u16string match = byShare ? qxvreg::GetString(db, k.id, u"Share Name") : name;
      if (!match.empty() && _wcsicmp(match.c_str(), c.printer.c_str()) == 0) {
        *printer = name;
        return ERROR_SUCCESS;
      }
    }
  }
  return ERROR_INVALID_PRINTER_NAME;
}

DWORD UserConnections(std::vector<ConnectionName>* out) {
  out->clear();
  DWORD e = QxvHiveRead(CallerSid(), [&](sqlite3* db) -> DWORD {
    int64_t key;
    std::vector<qxvreg::SubKey> keys;
    // A user who has never connected a printer has no such key; that is an empty list, not an
    // error.
    if (qxvreg::FindKey(db, qxvreg::kHiveRoot, kConnectionsKey, &key)) return ERROR_SUCCESS;
    if (DWORD f = qxvreg::ListSubKeys(db, key, &keys)) return f;
    for (const auto& k : keys) {
      // ",,host,printer"; keys of another form are not connections of this layer.
      ConnectionName c;
      std::u16string text = k.name;
      // Undoes ConnectionKeyName: ,,srv,Laser becomes \\srv\Laser, which the same parser then
      // checks as if a caller had typed it.
      for (auto& ch : text) {
        if (ch == u',') ch = u'\\';
      }
      if (SplitConnectionName(text, &c)) out->push_back(c);
    }
    return ERROR_SUCCESS;
  });
  // A hive that is not found likewise counts as having no connections.
  return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
}

bool FindUserConnection(const std::u16string& host, const std::u16string& printer, ConnectionName* stored) {
  std::vector<ConnectionName> all;
  // A failed read gives the same answer as a connection that is not there.
  if (UserConnections(&all)) return false;
  for (const auto& c : all) {
    if (SameConnection(c, host, printer)) {
      *stored = c;
      return true;
    }
  }
  return false;
}

}  // namespace qxvspl

using namespace qxvspl;

BOOL AddPrinterConnectionW(LPWSTR pName) {
  ConnectionName c;
  if (!pName || !SplitConnectionName(pName, &c)) return Fail(ERROR_INVALID_PRINTER_NAME);
  std::u16string target;
  // Resolving comes before any write, so an unknown or unshared printer leaves the hive as it was.
  if (DWORD e = QxvStoreRead([&](sqlite3* db) { return ResolveConnection(db, c, &target); })) return Fail(e);
  // Kept under the printer's own name, however the caller named it (by its share name, say).
  c.printer = target;
  ConnectionName existing;
  // Connecting again to the same printer succeeds without writing.
  if (FindUserConnection(c.host, c.printer, &existing)) return TRUE;
  DWORD e = QxvHiveWrite(CallerSid(), [&](sqlite3* db) -> DWORD {
    int64_t list, key;
    if (DWORD f = qxvreg::EnsureKey(db, qxvreg::kHiveRoot, kConnectionsKey, &list)) return f;
    if (DWORD f = qxvreg::EnsureKey(db, list, std::vector<std::u16string>{ConnectionKeyName(c)}, &key)) return f;
    return qxvreg::SetString(db, key, u"Server", c.Server());
  });
  return e ? Fail(e) : TRUE;
}

BOOL DeletePrinterConnectionW(LPWSTR pName) {
  ConnectionName c;
  if (!pName || !SplitConnectionName(pName, &c)) return Fail(ERROR_INVALID_PRINTER_NAME);
  ConnectionName stored;
  // The list is searched with the given name first, without asking the store, so a connection can
  // still be removed after its printer is gone or no longer shared.
  if (!FindUserConnection(c.host, c.printer, &stored)) {
    // Named by the printer's share name: the connection is kept under the printer's own name.
    std::u16string target;
    if (QxvStoreRead([&](sqlite3* db) { return ResolveConnection(db, c, &target); }) ||
        !FindUserConnection(c.host, target, &stored))
      return Fail(ERROR_INVALID_PRINTER_NAME);
  }
  // The key is built from the stored parts, not the caller's text, which may differ in case or be
  // a share name.
  DWORD e = QxvHiveWrite(CallerSid(), [&](sqlite3* db) -> DWORD {
    int64_t list, key;
    if (qxvreg::FindKey(db, qxvreg::kHiveRoot, kConnectionsKey, &list) ||
        qxvreg::FindKey(db, list, std::vector<std::u16string>{ConnectionKeyName(stored)}, &key))
      return ERROR_INVALID_PRINTER_NAME;
    return qxvreg::DeleteTree(db, key);
  });
  return e ? Fail(e) : TRUE;
}
