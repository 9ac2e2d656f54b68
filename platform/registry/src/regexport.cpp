// REGEDIT4 text of the store's registry.
#include "qxvregexport.h"

#include "qxvidentity.h"
#include "qxvregtree.h"
#include "qxvstore.h"
#include "winreg.h"
#include "wstr.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Turns the machine store and the readable user hives into one REGEDIT4 text. QxvExportRegistry
// opens a read on each store and ExportKey walks its keys recursively, appending to one shared
// string. For each value AppendValue picks the text, dword or hex form, falling back to hex when
// the stored bytes do not fit the readable one.
std::string Quote(const std::u16string& s) {
  std::string out = "\"";
  // Escaping byte by byte is sound in UTF-8, where bytes of multi-byte characters are all 0x80 or
  // above.
  for (char c : Utf16ToUtf8(s)) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// The text of a REG_SZ when it is one terminated run of printable text; false otherwise.
bool PlainText(const std::vector<BYTE>& data, std::u16string* text) {
  // Empty or odd-sized data has no whole terminator, so it is exported as hex(1).
  if (data.size() < 2 || data.size() % 2) return false;
  size_t n = data.size() / 2;
  std::u16string t(n, u'\0');
  memcpy(t.data(), data.data(), data.size());
  if (t.back() != 0) return false;
  t.pop_back();
  for (size_t i = 0; i < t.size(); i++) {
    WCHAR c = t[i];
    // This also rejects an embedded NUL, tab or line break, which would break the one-line form.
    if (c < 0x20 || c == 0x7f) return false;
    // A surrogate must be followed by its partner; a lone one has no valid UTF-8 form.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= t.size() || t[i + 1] < 0xDC00 || t[i + 1] > 0xDFFF) return false;
      i++;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  *text = t;
  return true;
}

void AppendHex(std::string* out, const std::string& lead, const std::vector<BYTE>& data) {
  std::string line = lead;
  char b[4];
  for (size_t i = 0; i < data.size(); i++) {
    snprintf(b, sizeof b, "%02x", data[i]);
    line += b;
    if (i + 1 < data.size()) {
      line += ",";
      // Checked after the comma, so a break comes only between bytes: a continuation line of 2
      // spaces and 25 bytes reaches 77 characters and is ended.
      if (line.size() > 74) {
        *out += line + "\\\n";
        line = "  ";
      }
    }
  }
  *out += line + "\n";
}

void AppendValue(std::string* out, const qxvreg::Value& v) {
  std::string lead = (v.name.empty() ? std::string("@") : Quote(v.name)) + "=";
  std::u16string text;
  if (v.type == REG_SZ && PlainText(v.data, &text)) {
    *out += lead + Quote(text) + "\n";
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d;
    memcpy(&d, v.data.data(), 4);
    char b[16];
    snprintf(b, sizeof b, "%08x", d);
    *out += lead + "dword:" + b + "\n";
  } else if (v.type == REG_BINARY) {
    AppendHex(out, lead + "hex:", v.data);
  } else {
    char b[16];
    // The type number is in hexadecimal, so REG_QWORD (11) gives "hex(b):". A REG_DWORD that is
    // not 4 bytes long lands here too.
    snprintf(b, sizeof b, "hex(%x):", v.type);
    AppendHex(out, lead + b, v.data);
  }
}

DWORD ExportKey(sqlite3* db, int64_t id, const std::string& path, std::string* out) {
  *out += "[" + path + "]\n";
  std::vector<qxvreg::Value> values;
  if (DWORD e = qxvreg::ListValues(db, id, &values)) return e;
  for (const auto& v : values) AppendValue(out, v);
  *out += "\n";
  std::vector<qxvreg::SubKey> keys;
  if (DWORD e = qxvreg::ListSubKeys(db, id, &keys)) return e;
  for (const auto& k : keys) {
    // The first error ends the whole walk, leaving partial text in *out.
    if (DWORD e = ExportKey(db, k.id, path + "\\" + Utf16ToUtf8(k.name), out)) return e;
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD QxvExportRegistry(std::string* text) {
  QxvIdentity who = QxvThreadIdentity();
  std::string ownSid = QxvUserSidText(who.uid);
  // Built in a local string, so a failed export leaves *text untouched.
  std::string out = "REGEDIT4\n\n";
  DWORD e = QxvStoreRead([&](sqlite3* db) { return ExportKey(db, qxvreg::kMachineRoot, "HKEY_LOCAL_MACHINE", &out); });
  if (e) return e;
  out += "[HKEY_USERS]\n\n";
  // The hives this process may read, of which an ordinary user is shown only his own.
  for (const std::string& sid : QxvReadableHives()) {
    if (!who.administrator && strcasecmp(sid.c_str(), ownSid.c_str()) != 0) continue;
    // Each hive is read in its own transaction, so the export is consistent within a store but not
    // across stores.
    e = QxvHiveRead(sid, [&](sqlite3* db) { return ExportKey(db, qxvreg::kHiveRoot, "HKEY_USERS\\" + sid, &out); });
    if (e == ERROR_FILE_NOT_FOUND) continue;  // removed meanwhile
    if (e) return e;
  }
  *text = out;
  return ERROR_SUCCESS;
}
