/*
 * Keeps two sets of texts read from data files: messages chosen by a result code and a detail key,
 * and six version strings. LoadModelMessageTexts copies the MessageStr entries that g_rows names
 * into blocks of their own; GetModelMessage then picks a row and hands out its text, which stays
 * valid until FreeModelMessageTexts. The version strings start with built-in values that the
 * reading functions overwrite one by one, and a file that cannot be opened changes nothing.
 * WalkSection walks ordinary data files, while ReadCommandVersion follows the compact layout
 * itself.
 */
#include "modelmessages.h"

#include <cstring>

namespace {

// The order matters, because GetModelMessage takes the first row whose conditions hold. Bit 1 of
// the first field asks for the result code, bit 2 for the detail key and 0 for neither, so the 422
// row catches whatever is left. The rows after it are reached by number alone.
ModelMessageRow g_rows[MODEL_MESSAGE_ROWS] = {
    {1, 0, nullptr, 420, nullptr, nullptr},
    {1, 1, nullptr, 424, nullptr, nullptr},
    {1, 6, nullptr, 424, nullptr, nullptr},
    {2, 0, "AuthIllegalAccount", 425, nullptr, nullptr},
    {2, 0, "AuthAccessDenied", 426, nullptr, nullptr},
    {2, 0, "AuthIllegalPassword", 427, nullptr, nullptr},
    {2, 0, "AuthServerSettingError", 428, nullptr, nullptr},
    {2, 0, "AuthDnsServerError", 429, nullptr, nullptr},
    {2, 0, "AuthServerNotFound", 430, nullptr, nullptr},
    {2, 0, "AuthServerAuthFailure", 431, nullptr, nullptr},
    {2, 0, "AuthServerBusy", 433, nullptr, nullptr},
    {2, 0, "AuthServerError", 431, nullptr, nullptr},
    {2, 0, "AuthNotAllowedAuthSetting", 434, nullptr, nullptr},
    {2, 0, "AuthNotFoundTrack", 435, nullptr, nullptr},
    {2, 0, "AuthAccessDeniedTrack", 436, nullptr, nullptr},
    {2, 0, "AuthIllegalPasswordTrack", 437, nullptr, nullptr},
    {2, 0, "AuthNotAllowedFunctionTrack", 424, nullptr, nullptr},
    {2, 0, "AuthServerErrorTrack", 424, nullptr, nullptr},
    {0, 0, nullptr, 422, nullptr, nullptr},
    {0, 0, nullptr, 8, nullptr, nullptr},
    {0, 0, nullptr, 442, nullptr, nullptr},
    {0, 0, nullptr, 350, nullptr, nullptr},
};

struct VersionSlot {
  const char16_t* builtIn;
  WCHAR text[VERSION_TEXT_CHARS];
};
// Indexed by VersionTextId, so the rows have to keep that enum's order.
VersionSlot g_versions[VERSION_TEXT_COUNT] = {
    {u"6", u"6"}, {u"6", u"6"}, {u"6", u"6"}, {u"6", u"6"}, {u"5", u"5"}, {u"1.2.6", u"1.2.6"},
};

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
    if (!x) return true;
  }
}

// Turns every backslash-n pair into a blank and a line feed, in place.
void UnfoldLineBreaks(WCHAR* text) {
  // text[0] is not the NUL inside the loop, so text[1] is at worst the NUL. Two characters replace
  // two, which keeps the length and needs no extra room.
  for (; text[0]; ++text)
    if (text[0] == u'\\' && text[1] == u'n') {
      text[0] = u' ';
      text[1] = u'\n';
      ++text;
    }
}

// Walks the nodes of a key/text section of an ordinary data file, calling `visit` with each
// node and its key (at most keyCapacity - 1 characters).
template <typename Visit>
bool WalkSection(DriverDataFile* file, LPCSTR section, DWORD keyCapacity, Visit visit) {
  // The result is false only when the header or descriptor cannot be read. A visitor that stops
  // early still gives true, so it has to record its own failure. keyCapacity may be at most 260,
  // the size of the key buffer below.
  DWORD at = FindDriverDataSection(file, section);
  DriverDataSectionHeader header = {};
  DriverDataSectionDescriptor desc = {};
  if (!ReadSectionHeader(file, at, &header) || !ReadSectionDescriptor(file, at + sizeof header, &desc)) return false;
  DWORD count = desc.count;
  // The file cannot hold more nodes than this, so the bound also ends a chain that loops.
  const DWORD fit = GetDriverDataFileSize(file) / sizeof(DriverDataListNode);
  if (count > fit) count = fit;
  DWORD node = header.firstNode;
  for (DWORD i = 0; i < count && node; ++i) {
    DriverDataListNode n = {};
    if (!ReadEntryNode(file, node, &n)) break;
    CHAR key[260];
    ReadNarrowTextAt(keyCapacity, key, file, n.key);
    if (!visit(n, key)) break;
    node = n.next;
  }
  return true;
}

// The path of `name` in the folder of `module`; false when it does not fit.
bool PathBesideModule(HMODULE module, const char16_t* name, WCHAR* path) {
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // A result of MAX_PATH means that the path was cut short.
  if (n == 0 || n >= MAX_PATH) return false;
  DWORD dir = 0;
  for (DWORD i = 0; i < n; ++i)
    if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':') dir = i + 1;
  size_t len = 0;
  while (name[len]) ++len;
  // The 1 stands for the NUL, which is copied too: with MAX_PATH at 260, a 12-character name fits
  // behind a folder part of up to 247 characters.
  if (dir + len + 1 > MAX_PATH) return false;
  std::memcpy(path + dir, name, (len + 1) * sizeof(WCHAR));
  return true;
}

void StoreVersion(VersionTextId id, DriverDataFile* file, DWORD offset) {
  // The slot is cleared before reading, so an unreadable text leaves it empty and not with its
  // former value.
  ReadWideTextAt(VERSION_TEXT_CHARS, g_versions[id].text, file, offset);
}

}  // namespace

void ReadNarrowTextAt(DWORD capacity, LPSTR dest, DriverDataFile* file, DWORD offset) {
  if (!dest || capacity == 0) return;
  // The loop never writes the last byte, so this clearing supplies the NUL on every way out. Text
  // cut off by the end of the file is kept as far as it was read.
  std::memset(dest, 0, capacity);
  for (DWORD i = 0; i + 1 < capacity; ++i) {
    CHAR c = 0;
    if (ReadDriverDataBytes(file, &c, 1, offset + i) <= 0 || c == 0) return;
    dest[i] = c;
  }
}

void ReadWideTextAt(DWORD capacity, LPWSTR dest, DriverDataFile* file, DWORD offset) {
  if (!dest || capacity == 0) return;
  std::memset(dest, 0, capacity * sizeof(WCHAR));
  for (DWORD i = 0; i + 1 < capacity; ++i) {
    WCHAR c = 0;
    // Half a character at the end of the file counts as the end of the text.
    if (ReadDriverDataBytes(file, &c, sizeof c, offset + i * sizeof(WCHAR)) < static_cast<LONG>(sizeof c) || c == 0)
      return;
    dest[i] = c;
  }
}

void FreeModelMessageTexts() {
  for (auto& r : g_rows) {
    if (r.block) {
      // Pairs with the lock that LoadModelMessageTexts leaves in place. Pointers handed out
      // earlier end here, and the nulls below turn a second call into a no-op.
      GlobalUnlock(r.block);
      GlobalFree(r.block);
    }
    r.block = nullptr;
    r.text = nullptr;
  }
}

// Returns 1 once the section was walked, even if it held none of the numbers. Without the section,
// or when memory runs out, all rows are emptied and the result is 0.
int LoadModelMessageTexts(DriverDataFile* file) {
  bool outOfMemory = false;
  bool found = WalkSection(file, "MessageStr", 128, [&](const DriverDataListNode& node, const CHAR* key) {
    LONG number = ParseFirstNumber(key);
    for (auto& r : g_rows) {
      // The search goes on after a hit, because 424 stands in four rows and 431 in two, and each
      // row holds its own copy.
      if (r.messageNumber != number) continue;
      if (!r.block) {
        r.block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DRIVERDATA_MAX_WSTRING * sizeof(WCHAR));
        // The block stays locked so that r.text remains valid between calls.
        r.text = r.block ? static_cast<WCHAR*>(GlobalLock(r.block)) : nullptr;
        if (!r.text) {
          // WalkSection reports true after an early stop, so the failure travels in this flag.
          outOfMemory = true;
          return false;
        }
      }
      // A later node with the same number replaces the earlier text.
      if (ReadDriverDataWString(file, node.value, r.text, DRIVERDATA_MAX_WSTRING)) UnfoldLineBreaks(r.text);
    }
    return true;
  });
  if (!found || outOfMemory) {
    FreeModelMessageTexts();
    return 0;
  }
  return 1;
}

LPCWSTR GetModelMessageById(LONG messageNumber) {
  // The first row with the number decides; loading gives rows of equal number the same text.
  for (const auto& r : g_rows)
    if (r.messageNumber == messageNumber) return (r.text && r.text[0]) ? r.text : nullptr;
  return nullptr;
}

LPCWSTR GetModelMessage(LONG resultCode, LPCSTR detailKey) {
  for (const auto& r : g_rows) {
    bool codeOk = !(r.flags & 1) || r.resultCode == resultCode;
    bool keyOk = !(r.flags & 2) || (detailKey && r.detailKey && EqualNoCase(detailKey, r.detailKey));
    if (!codeOk || !keyOk) continue;
    if (r.text && r.text[0]) return r.text;
    // A matching row without text ends the search, so the 422 row is not tried: for
    // "AuthAccessDenied" without message 426 the answer is the text of 424.
    break;
  }
  return GetModelMessageById(424);
}

LPCWSTR GetVersionText(VersionTextId id) {
  return (id >= 0 && id < VERSION_TEXT_COUNT) ? g_versions[id].text : nullptr;
}

void ResetVersionTexts() {
  for (auto& v : g_versions) {
    std::memset(v.text, 0, sizeof v.text);
    for (int i = 0; v.builtIn[i]; ++i) v.text[i] = v.builtIn[i];
  }
}

void ReadDeviceDataVersions(DriverDataFile* file) {
  static const struct {
    const char* key;
    VersionTextId id;
  } kKeys[] = {{"Ver_Basic", VERSION_BASIC}, {"Ver_UISetup", VERSION_UISETUP}, {"Ver_Localize", VERSION_LOCALIZE}};
  // A key the section lacks leaves its slot alone, and of two equal keys the later one wins.
  WalkSection(file, "Version", 260, [&](const DriverDataListNode& node, const CHAR* key) {
    for (const auto& k : kKeys)
      if (EqualNoCase(key, k.key)) StoreVersion(k.id, file, node.value);
    return true;
  });
}

void ReadDriverVersion(HMODULE module) {
  WCHAR path[MAX_PATH] = {};
  // A null module stands for the running program, so its folder is searched.
  if (!PathBesideModule(module, u"QXVDRVR_.QDT", path)) return;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return;
  WalkSection(file, "Version", 260, [&](const DriverDataListNode& node, const CHAR* key) {
    if (EqualNoCase(key, "Ver_driver")) StoreVersion(VERSION_DRIVER, file, node.value);
    return true;
  });
  CloseDriverDataFile(file);
}

void ReadCommandVersion(HMODULE module) {
  WCHAR path[MAX_PATH] = {};
  if (!PathBesideModule(module, u"QXVPJLMC.QDT", path)) return;
  DriverDataFile* file = OpenDriverDataFileW(path);
  if (!file) return;
  // The compact variant: 40-byte headers, an 8-byte descriptor behind each.
  DriverDataFileHead head = {};
  if (ReadDriverDataBytes(file, &head, sizeof head, 0) == static_cast<LONG>(sizeof head)) {
    DWORD at = sizeof head;
    while (at < head.end) {
      DriverDataCompactHeader header = {};
      if (ReadDriverDataBytes(file, &header, sizeof header, at) < static_cast<LONG>(sizeof header)) break;
      CHAR name[33] = {};
      std::memcpy(name, header.name, sizeof header.name);
      if (EqualNoCase(name, "Version")) {
        DriverDataCompactDescriptor desc = {};
        // If nothing can be read, count stays 0 and no node is visited.
        ReadDriverDataBytes(file, &desc, sizeof desc, at + sizeof header);
        DWORD count = desc.count;
        const DWORD fit = GetDriverDataFileSize(file) / sizeof(DriverDataListNode);
        if (count > fit) count = fit;
        DWORD node = header.firstNode;
        for (DWORD i = 0; i < count && node; ++i) {
          DriverDataListNode n = {};
          if (!ReadEntryNode(file, node, &n)) break;
          CHAR key[260];
          ReadNarrowTextAt(sizeof key, key, file, n.key);
          if (EqualNoCase(key, "Ver_Command")) {
            StoreVersion(VERSION_COMMAND, file, n.value);
            // The first matching key wins here, unlike in the WalkSection readers, which go on to
            // the end.
            break;
          }
          node = n.next;
        }
        break;
      }
      if (header.next <= at) break;  // a chain that does not advance ends the search
      at = header.next;
    }
  }
  CloseDriverDataFile(file);
}

void ReadConstraintVersion(const BYTE* header) {
  if (!header) return;
  CHAR key[65] = {};
  CHAR text[129] = {};
  // The caller's header must have at least 240 bytes, 112 + 128. Both buffers are one byte longer
  // than their field and zeroed, so a field without a NUL still ends in one.
  std::memcpy(key, header + 48, 64);
  std::memcpy(text, header + 112, 128);
  if (!EqualNoCase(key, "Ver_Cst")) return;
  // Cut before converting, since MultiByteToWideChar fails when the result does not fit and does
  // not shorten it.
  text[VERSION_TEXT_CHARS - 1] = 0;  // at most 31 characters are kept
  WCHAR wide[VERSION_TEXT_CHARS] = {};
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, VERSION_TEXT_CHARS);
  if (n <= 0) return;
  wide[VERSION_TEXT_CHARS - 1] = 0;
  // Copying the whole zeroed array also wipes the tail of a longer former text.
  std::memcpy(g_versions[VERSION_CONSTRAINT].text, wide, sizeof wide);
}
