// Resources: the .res data a module carries under the export "QxvResourceData" (with its size
// under "QxvResourceSize"), found and loaded as FindResourceW and its companions do, and the
// string tables read by LoadStringW.
#include "managerlock.h"
#include "qxvui.h"
#include "resfile.h"
#include "winbase.h"
#include "winmodule.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>


namespace qxvu {

// Turns a module's .res data into a list of entries and answers resource lookups from it.
// ResourcesOf parses a module's data on first use and caches it in the registry, FindEntry picks
// the best entry by type, name and language, and the public calls hand that entry out as an HRSRC.
// Entries point into the module's data without copying it, so handles and loaded data depend on
// the module staying loaded. Dialogs found by id are also remembered for a while, so that
// IdentifyDialogTemplate can recognize a copy of one.
bool ParseResourceData(const void* data, size_t size, std::vector<ResEntry>* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const BYTE* p = static_cast<const BYTE*>(data);
  std::vector<ResEntry> entries;
  size_t off = 0;
  auto word = [&](size_t at, WORD* v) {
    if (at + 2 > size) return false;
    std::memcpy(v, p + at, 2);
    return true;
  };
  auto nameOrId = [&](size_t* at, size_t end, NameOrId* v) {
    WORD first;
    if (*at + 2 > end || !word(*at, &first)) return false;
    // 0xFFFF marks an ordinal in the next word; any other first word is the start of a
    // zero-terminated name.
    if (first == 0xFFFF) {
      v->isId = true;
      *at += 2;
      if (*at + 2 > end) return false;
      word(*at, &v->id);
      *at += 2;
      return true;
    }
    for (;;) {
      WORD c;
      if (*at + 2 > end || !word(*at, &c)) return false;
      *at += 2;
      if (!c) return true;
      v->name.push_back((char16_t)c);
    }
  };
  while (off < size) {
    if (size - off < 8) return fail("record header truncated");
    DWORD dataSize, headerSize;
    std::memcpy(&dataSize, p + off, 4);
    std::memcpy(&headerSize, p + off + 4, 4);
    if (headerSize < 16 || headerSize > size - off) return fail("record header size out of range");
    // The header size was checked just before, so this subtraction cannot wrap; adding the two
    // sizes instead could overflow.
    if (dataSize > size - off - headerSize) return fail("record data runs past the end");
    size_t at = off + 8, hend = off + headerSize;
    ResEntry e;
    if (!nameOrId(&at, hend, &e.type) || !nameOrId(&at, hend, &e.name)) return fail("record name damaged");
    // The fixed fields start on a 4-byte boundary. An ordinal type (4 bytes) and the name "AB" (6
    // bytes) end at 18 in the first record, so they start at 20.
    at = (at + 3) & ~size_t(3);
    if (at + 16 > hend) return fail("record header truncated");
    std::memcpy(&e.version, p + at, 4);  // DataVersion
    std::memcpy(&e.language, p + at + 6, 2);
    e.data = p + off + headerSize;
    e.size = dataSize;
    bool empty = e.type.isId && e.type.id == 0 && dataSize == 0;
    if (!empty) entries.push_back(std::move(e));
    // Data is padded to 4 bytes, so 5 bytes take up 8. If the last record lacks its padding, off
    // passes size and the loop simply ends.
    off += headerSize + ((dataSize + 3) & ~DWORD(3));
  }
  *out = std::move(entries);
  return true;
}

// An ordinal argument, given as an integer or as "#5", matches only an ordinal field, and a text
// argument only a named one. A null argument counts as ordinal 0 nowhere: it matches nothing.
bool NameMatches(const NameOrId& field, LPCWSTR arg) {
  if (!arg) return false;
  if (IS_INTRESOURCE(arg)) return field.isId && field.id == (WORD)(uintptr_t)arg;
  if (arg[0] == u'#') {
    long v = wcstol(arg + 1, nullptr, 10);
    return field.isId && field.id == (WORD)v;
  }
  return !field.isId && _wcsicmp(field.name.c_str(), arg) == 0;
}

namespace {

struct ModuleResources {
  // Set once the module has been looked up or registered, even if it had no usable data; present
  // tells whether there are entries.
  bool known = false;
  bool present = false;
  bool exported = false;       // found through the module's export, not registered by a program
  const void* data = nullptr;  // where the export pointed when it was read
  std::vector<ResEntry> entries;
};

struct Registry {
  // Held by pointer so that entries keep their address when other modules are added; an HRSRC is
  // the address of an entry.
  std::map<HMODULE, std::unique_ptr<ModuleResources>> modules;
  std::deque<std::pair<WORD, const ResEntry*>> recentDialogs;
};

Registry& R() {
  static Registry r;
  return r;
}

// Returns the cached record of a module, never null; callers check present. Registered data is
// returned as it is, while data found through the export is checked against the export on each
// call.
ModuleResources* ResourcesOf(HMODULE m) {
  auto& slot = R().modules[m];
  if (!slot) slot = std::make_unique<ModuleResources>();
  ModuleResources* mr = slot.get();
  if (mr->known && !mr->exported) return mr;
  if (mr->known) {
    // A module handle is a load address: after an unload another module may stand there, so
    // the export is looked up again and the parse kept only while it still points at the same
    // data.
    if (reinterpret_cast<const void*>(GetProcAddress(m, "QxvResourceData")) == mr->data) return mr;
    *mr = ModuleResources{};
  }
  // Marked before the lookup so that a module without resources, or with rejected ones, is not
  // parsed again on each call.
  mr->known = true;
  mr->exported = true;
  const void* data = reinterpret_cast<const void*>(GetProcAddress(m, "QxvResourceData"));
  auto* size = reinterpret_cast<const unsigned long long*>(GetProcAddress(m, "QxvResourceSize"));
  mr->data = data;
  if (!data || !size) return mr;
  std::string why;
  if (!ParseResourceData(data, (size_t)*size, &mr->entries, &why)) {
    NoteProblem("resource data of a module rejected: " + why);
    mr->entries.clear();
    return mr;
  }
  mr->present = true;
  return mr;
}

// Ranks the matching entries by language and returns the lowest rank, the first one on a tie.
// Asked for 0x0809 with 0x0409 and neutral present, it picks 0x0409, which shares the primary
// language. A negative language skips the first two ranks.
const ResEntry* FindEntry(HMODULE m, LPCWSTR name, LPCWSTR type, int language) {
  ModuleResources* mr = ResourcesOf(m);
  if (!mr->present) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  bool typeSeen = false;
  const ResEntry* best = nullptr;
  int bestRank = 99;
  for (const ResEntry& e : mr->entries) {
    if (!NameMatches(e.type, type)) continue;
    typeSeen = true;
    if (!NameMatches(e.name, name)) continue;
    // Language preference: the one asked for, its primary language, neutral, US English, any.
    int rank;
    if (language >= 0 && e.language == language) rank = 0;
    else if (language >= 0 && PRIMARYLANGID(e.language) == PRIMARYLANGID(language)) rank = 1;
    else if (e.language == 0) rank = 2;
    else if (e.language == 0x0409) rank = 3;
    else rank = 4;
    if (rank < bestRank) {
      best = &e;
      bestRank = rank;
    }
  }
  // The error tells a missing type apart from a type that exists without this name.
  if (!best) SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return best;
}

}  // namespace

// Finds the resource a template came from, first by its address and then by its content. It
// returns the ordinal, or 0 for a named or unknown one; sizeOut is 0 only when nothing matched.
// limit is the number of bytes readable at tmpl.
WORD IdentifyDialogTemplate(const void* tmpl, size_t* sizeOut, size_t limit) {
  const BYTE* p = static_cast<const BYTE*>(tmpl);
  *sizeOut = 0;
  for (auto& [m, mr] : R().modules) {
    if (!mr->present) continue;
    for (const ResEntry& e : mr->entries) {
      if (!(e.type.isId && e.type.id == 5)) continue;
      if (p >= e.data && p < e.data + e.size) {
        *sizeOut = (size_t)(e.data + e.size - p);
        return e.name.isId ? e.name.id : 0;
      }
    }
  }
  // A copy of a template found a moment ago (the style may have been adjusted in the copy).
  for (auto it = R().recentDialogs.rbegin(); it != R().recentDialogs.rend(); ++it) {
    const ResEntry* e = it->second;
    // Only as many bytes as the caller's template holds are compared.
    if (e->size < 24 || e->size > limit) continue;
    // The four style bytes are left out of the comparison: for an extended template of 200 bytes,
    // bytes 0 to 11 and 16 to 199 must be equal.
    bool ext = e->data[2] == 0xFF && e->data[3] == 0xFF;
    size_t styleAt = ext ? 12 : 0;
    if (std::memcmp(p, e->data, styleAt) != 0) continue;
    if (std::memcmp(p + styleAt + 4, e->data + styleAt + 4, e->size - styleAt - 4) != 0) continue;
    *sizeOut = e->size;
    return it->first;
  }
  return 0;
}

}  // namespace qxvu

using namespace qxvu;

// Replaces whatever was known for the module. exported stays false, so the module's export is not
// consulted afterwards, even if this data is rejected. The data is not copied and must outlive its
// use.
void qxvui::RegisterModuleResources(HMODULE module, const void* data, size_t size) { QXVU_LOCKED;
  auto& slot = R().modules[module];
  slot = std::make_unique<ModuleResources>();
  slot->known = true;
  std::string why;
  slot->present = ParseResourceData(data, size, &slot->entries, &why);
  if (!slot->present) NoteProblem("resource data rejected: " + why);
}

static HRSRC FindWithLanguage(HMODULE m, LPCWSTR type, LPCWSTR name, int language) { QXVU_LOCKED;
  const ResEntry* e = FindEntry(m, name, type, language);
  if (e && e->type.isId && e->type.id == 5 && e->name.isId) {
    auto& recent = R().recentDialogs;
    recent.emplace_back(e->name.id, e);
    // Only the last 16 finds are kept, which bounds the content search.
    if (recent.size() > 16) recent.pop_front();
  }
  return reinterpret_cast<HRSRC>(const_cast<ResEntry*>(e));
}

HRSRC FindResourceExW(HMODULE m, LPCWSTR type, LPCWSTR name, WORD language) { QXVU_LOCKED;
  return FindWithLanguage(m, type, name, language);
}

HRSRC FindResourceW(HMODULE m, LPCWSTR name, LPCWSTR type) { QXVU_LOCKED; return FindWithLanguage(m, type, name, -1); }

HGLOBAL LoadResource(HMODULE, HRSRC r) { QXVU_LOCKED;
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The handle is the data's own address, so LockResource can return it unchanged and FreeResource
  // has nothing to release.
  return (HGLOBAL) reinterpret_cast<const ResEntry*>(r)->data;
}

LPVOID LockResource(HGLOBAL g) { QXVU_LOCKED; return g; }

DWORD SizeofResource(HMODULE, HRSRC r) { QXVU_LOCKED;
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<const ResEntry*>(r)->size;
}

BOOL FreeResource(HGLOBAL) { QXVU_LOCKED; return FALSE; }

// Strings are stored in blocks of 16, and the block's resource id is the string id divided by 16,
// plus 1: string 37 is slot 5 of block 3. A missing block, an empty slot or damaged data gives 0.
int LoadStringW(HINSTANCE inst, UINT id, LPWSTR buf, int cch) { QXVU_LOCKED;
  if (!buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cch > 0) buf[0] = 0;
  HRSRC r = FindResourceW(inst, MAKEINTRESOURCEW((id >> 4) + 1), RT_STRING);
  if (!r) return 0;
  const ResEntry* e = reinterpret_cast<const ResEntry*>(r);
  const BYTE* p = e->data;
  size_t left = e->size;
  // Slots have no index, only a length word before each text, so all earlier slots must be stepped
  // over; empty ones still take up their length word.
  for (UINT i = 0; i < 16; ++i) {
    if (left < 2) return 0;
    WORD len;
    std::memcpy(&len, p, 2);
    p += 2;
    left -= 2;
    if ((size_t)len * 2 > left) return 0;
    if (i == (id & 15)) {
      if (!len) return 0;
      if (cch == 0) {
        // The read-only text itself, not terminated, as a caller asking for no copy gets it.
        *reinterpret_cast<const WCHAR**>(buf) = reinterpret_cast<const WCHAR*>(p);
        return len;
      }
      // Cuts the text to leave room for the terminator: "Hello" into a buffer of 4 gives "Hel" and
      // returns 3.
      int n = std::min<int>(len, cch - 1);
      std::memcpy(buf, p, (size_t)n * 2);
      buf[n] = 0;
      return n;
    }
    p += (size_t)len * 2;
    left -= (size_t)len * 2;
  }
  return 0;
}
