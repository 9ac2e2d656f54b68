// The user's locale, the ANSI and OEM code pages, and the OS version answers: settings with
// defaults, read at every call.
#include "winbase.h"
#include "winnls.h"
#include "winversion.h"
#include "wstr.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace qxv {
UINT AcpOverride();
}

namespace {

struct LocaleRow {
  LCID lcid;
  const char* name;       // LOCALE_SNAME
  const char* language;   // LOCALE_SENGLANGUAGE
  const char* country;    // LOCALE_SENGCOUNTRY
  const char* abbrevLang; // LOCALE_SABBREVLANGNAME
  const char* abbrevCtry; // LOCALE_SABBREVCTRYNAME
  int countryCode;        // LOCALE_ICOUNTRY
  int measure;            // LOCALE_IMEASURE: 0 metric, 1 U.S.
  int paper;              // LOCALE_IPAPERSIZE: 1 letter, 9 A4
  const char16_t* decimal;
  const char16_t* thousand;
  const char16_t* list;
  UINT ansi, oem;
  const char* shortDate;
};

// The 0x0409 row must stay: SettingLocale falls back to it, and Row maps the invariant locale to
// it. Names need a two-letter language, a hyphen and the country, because GetLocaleInfoW cuts them
// at fixed positions.
const LocaleRow kLocales[] = {
    {0x0409, "en-US", "English", "United States", "ENU", "USA", 1, 1, 1, u".", u",", u",", 1252, 437, "M/d/yyyy"},
    {0x0809, "en-GB", "English", "United Kingdom", "ENG", "GBR", 44, 0, 9, u".", u",", u",", 1252, 850, "dd/MM/yyyy"},
    {0x1009, "en-CA", "English", "Canada", "ENC", "CAN", 2, 0, 1, u".", u",", u",", 1252, 850, "dd/MM/yyyy"},
    {0x0C09, "en-AU", "English", "Australia", "ENA", "AUS", 61, 0, 9, u".", u",", u",", 1252, 850, "d/MM/yyyy"},
    {0x0411, "ja-JP", "Japanese", "Japan", "JPN", "JPN", 81, 0, 9, u".", u",", u",", 932, 932, "yyyy/MM/dd"},
    {0x0407, "de-DE", "German", "Germany", "DEU", "DEU", 49, 0, 9, u",", u".", u";", 1252, 850, "dd.MM.yyyy"},
    {0x040C, "fr-FR", "French", "France", "FRA", "FRA", 33, 0, 9, u",", u"\u00a0", u";", 1252, 850, "dd/MM/yyyy"},
    {0x0C0C, "fr-CA", "French", "Canada", "FRC", "CAN", 2, 0, 1, u",", u"\u00a0", u";", 1252, 850, "yyyy-MM-dd"},
    {0x0410, "it-IT", "Italian", "Italy", "ITA", "ITA", 39, 0, 9, u",", u".", u";", 1252, 850, "dd/MM/yyyy"},
    {0x0C0A, "es-ES", "Spanish", "Spain", "ESN", "ESP", 34, 0, 9, u",", u".", u";", 1252, 850, "dd/MM/yyyy"},
    {0x0413, "nl-NL", "Dutch", "Netherlands", "NLD", "NLD", 31, 0, 9, u",", u".", u";", 1252, 850, "d-M-yyyy"},
    {0x0416, "pt-BR", "Portuguese", "Brazil", "PTB", "BRA", 55, 0, 9, u",", u".", u";", 1252, 850, "dd/MM/yyyy"},
    {0x041D, "sv-SE", "Swedish", "Sweden", "SVE", "SWE", 46, 0, 9, u",", u"\u00a0", u";", 1252, 850, "yyyy-MM-dd"},
    {0x0419, "ru-RU", "Russian", "Russia", "RUS", "RUS", 7, 0, 9, u",", u"\u00a0", u";", 1251, 866, "dd.MM.yyyy"},
    {0x0415, "pl-PL", "Polish", "Poland", "PLK", "POL", 48, 0, 9, u",", u"\u00a0", u";", 1250, 852, "dd.MM.yyyy"},
    {0x0804, "zh-CN", "Chinese", "China", "CHS", "CHN", 86, 0, 9, u".", u",", u",", 936, 936, "yyyy/M/d"},
    {0x0404, "zh-TW", "Chinese", "Taiwan", "CHT", "TWN", 886, 0, 9, u".", u",", u",", 950, 950, "yyyy/M/d"},
    {0x0412, "ko-KR", "Korean", "Korea", "KOR", "KOR", 82, 0, 9, u".", u",", u",", 949, 949, "yyyy-MM-dd"},
};

// Only the low 16 bits, the language identifier, are compared, so an LCID carrying a sort order
// still finds its row: 0x00010407 matches 0x0407. Null means the table has no such locale.
const LocaleRow* RowFor(LCID lcid) {
  for (const auto& r : kLocales)
    if (r.lcid == (lcid & 0xFFFF)) return &r;
  return nullptr;
}

LCID g_lcidOverride;
// Guards g_versionSet and g_version together, so a reader never pairs the flag with a half-copied
// structure.
std::mutex g_versionLock;
bool g_versionSet;
OSVERSIONINFOEXW g_version;

// Picks the locale in order: a nonzero override, then QXV_LOCALE as a name in either case
// ("de-de") or as a number, then 0x0409. The override is returned without a table lookup, so
// callers must allow for Row answering null.
LCID SettingLocale() {
  if (g_lcidOverride) return g_lcidOverride;
  const char* v = getenv("QXV_LOCALE");
  if (v && *v) {
    for (const auto& r : kLocales)
      if (strcasecmp(r.name, v) == 0) return r.lcid;
    char* end = nullptr;
    // Base 0 takes "0x0407" and "1031" alike, but a leading zero means octal: "0407" reads as 263,
    // which has no row, and the default is used. Trailing text also rejects the number.
    unsigned long n = strtoul(v, &end, 0);
    if (end && !*end && RowFor((LCID)n)) return (LCID)n;
  }
  return 0x0409;
}

// Turns the placeholder LCIDs into a real one before the lookup. An explicit LCID that is not in
// the table gives null instead of the user's locale.
const LocaleRow* Row(LCID lcid) {
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL) lcid = SettingLocale();
  if (lcid == LOCALE_INVARIANT) lcid = 0x0409;  // the invariant locale answers as English (US) here
  return RowFor(lcid);
}

// Zero stands for "not set", which lets callers fall through to their next source. Digits are read
// up to the first other character, so "1252x" gives 1252 while "cp1252" gives 0, as does a code
// page IsValidCodePage refuses.
UINT CodePageSetting(const char* name) {
  const char* v = getenv(name);
  if (v && *v) {
    unsigned long n = strtoul(v, nullptr, 10);
    if (n && IsValidCodePage((UINT)n)) return (UINT)n;
  }
  return 0;
}

// A version stored by QxvSetOsVersion wins outright; otherwise the answer is built from
// QXV_OSVERSION over the defaults 6.1.7601 with service pack 1. The lock covers only the stored
// copy, since the rest works on locals.
OSVERSIONINFOEXW VersionSetting() {
  {
    std::lock_guard<std::mutex> lock(g_versionLock);
    if (g_versionSet) return g_version;
  }
  OSVERSIONINFOEXW v = {};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwPlatformId = VER_PLATFORM_WIN32_NT;
  unsigned major = 6, minor = 1, build = 7601, sp = 1;
  char server[16] = {};
  const char* s = getenv("QXV_OSVERSION");
  if (s && *s) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    int got = sscanf(s, "%u.%u.%u.%u", &a, &b, &c, &d);
    // At least major and minor are needed to replace the defaults, and then all four are replaced:
    // "10.0.19045" gives service pack 0, and "6.1" gives build 0, not 7601.
    if (got >= 2) {
      major = a, minor = b, build = got >= 3 ? c : 0, sp = got >= 4 ? d : 0;
    }
    // The product type is looked for separately from the numbers, so ":server" alone keeps the
    // default version but answers as a server.
    const char* colon = strchr(s, ':');
    if (colon) snprintf(server, sizeof server, "%s", colon + 1);
  }
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.dwBuildNumber = build;
  v.wServicePackMajor = (WORD)sp;
  v.wProductType = strcasecmp(server, "server") == 0 ? VER_NT_SERVER : VER_NT_WORKSTATION;
  if (sp) {
    std::u16string text = u"Service Pack " + Utf8ToUtf16(std::to_string(sp));
    // No terminator is copied: v was zeroed above, so the text is already followed by one. Without
    // a service pack the string stays empty.
    std::copy(text.begin(), text.end(), v.szCSDVersion);
  }
  return v;
}

// The ANSI code page as the settings give it now.
UINT WorkOutAnsiCodePage() {
  if (UINT o = qxv::AcpOverride()) return o;
  if (UINT s = CodePageSetting("QXV_ACP")) return s;
  const LocaleRow* r = Row(LOCALE_USER_DEFAULT);
  return r ? r->ansi : 1252;
}

// Whether the settings the ANSI code page is worked out from may differ from those seen at the
// last call on this thread, without walking the whole environment at each call. setenv, putenv
// and unsetenv either move the table of entries, append an entry after the last one, shift the
// entries after a removed one down (the last entry seen is then no longer last) or point a
// replaced variable's entry at a new text; each of these is caught by comparing the table, the
// entries at the end and the entries of the variables the answer reads.
class EnvironmentWatch {
 public:
  // Has a side effect: when it answers true it has already recorded the new state, so the caller
  // must refresh its answer then or the change is lost. The table pointer is compared before
  // Unmoved runs, because the saved indexes only fit the array they were taken from.
  bool Changed() {
    char** now = environ;
    if (scanned_ && now == table_ && Unmoved(now)) return false;
    Scan(now);
    return true;
  }

 private:
  // The "=" keeps a longer variable name with the same beginning from matching. A variable that
  // WorkOutAnsiCodePage comes to depend on must be added here, or GetACP would keep an old answer
  // after it is replaced.
  static constexpr const char* kRead[] = {"QXV_ACP=", "QXV_LOCALE="};
  static constexpr size_t kReadCount = sizeof kRead / sizeof kRead[0];

  bool Unmoved(char** now) const {
    if (!now) return true;
    // The slot that held the closing null must still hold it, which catches an appended entry; the
    // entry before it must be the same pointer, which catches a removal.
    if (now[count_] != nullptr || (count_ && now[count_ - 1] != last_)) return false;
    for (size_t i = 0; i < kReadCount; ++i)
      if (where_[i] != kAbsent && now[where_[i]] != seen_[i]) return false;
    return true;
  }

  void Scan(char** now) {
    scanned_ = true;
    table_ = now;
    count_ = 0;
    last_ = nullptr;
    for (size_t i = 0; i < kReadCount; ++i) where_[i] = kAbsent, seen_[i] = nullptr;
    for (; now && now[count_]; ++count_) {
      last_ = now[count_];
      // Only the first entry for a variable is kept, the one getenv would find.
      for (size_t i = 0; i < kReadCount; ++i)
        if (where_[i] == kAbsent && strncmp(last_, kRead[i], strlen(kRead[i])) == 0) where_[i] = count_, seen_[i] = last_;
    }
  }

  static constexpr size_t kAbsent = ~size_t{0};
  bool scanned_ = false;
  char** table_ = nullptr;
  size_t count_ = 0;
  char* last_ = nullptr;
  size_t where_[kReadCount] = {};
  char* seen_[kReadCount] = {};
};

}  // namespace

// GetACP is asked for by every ANSI conversion: the answer is kept per thread and worked out
// again when an override or the environment changed since it was.
UINT GetACP(void) {
  thread_local EnvironmentWatch environment;
  thread_local bool known = false;
  thread_local UINT answer = 0, acpOverride = 0;
  thread_local LCID lcidOverride = 0;
  // Called outside the condition below so that the first call records the environment too; behind
  // !known it would be skipped, and the second call would work the answer out again.
  const bool changed = environment.Changed();
  if (!known || changed || acpOverride != qxv::AcpOverride() || lcidOverride != g_lcidOverride) {
    // The overrides are noted before the answer is worked out, so one that changes in between
    // differs from the note at the next call and forces a new answer.
    acpOverride = qxv::AcpOverride();
    lcidOverride = g_lcidOverride;
    answer = WorkOutAnsiCodePage();
    known = true;
  }
  return answer;
}

UINT GetOEMCP(void) {
  if (UINT s = CodePageSetting("QXV_OEMCP")) return s;
  const LocaleRow* r = Row(LOCALE_USER_DEFAULT);
  return r ? r->oem : 437;
}

LCID GetUserDefaultLCID(void) { return SettingLocale(); }
LCID GetSystemDefaultLCID(void) { return SettingLocale(); }
LCID GetThreadLocale(void) { return SettingLocale(); }
LANGID GetUserDefaultLangID(void) { return LOWORD(SettingLocale()); }
LANGID GetSystemDefaultLangID(void) { return LOWORD(SettingLocale()); }
LANGID GetUserDefaultUILanguage(void) { return LOWORD(SettingLocale()); }
LANGID GetSystemDefaultUILanguage(void) { return LOWORD(SettingLocale()); }
// Zero removes the override and brings QXV_LOCALE back. GetACP compares this value at each call,
// so cached code pages follow the change.
void QxvSetUserLocale(LCID lcid) { g_lcidOverride = lcid; }

// Answers the length in characters with the terminator, and size 0 only asks for it. For de-DE,
// LOCALE_ICOUNTRY gives "49" and answers 3; with LOCALE_RETURN_NUMBER it stores a DWORD and
// answers 2.
int GetLocaleInfoW(LCID lcid, LCTYPE type, LPWSTR data, int size) {
  const LocaleRow* r = Row(lcid);
  if (!r || size < 0 || (size && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool asNumber = type & LOCALE_RETURN_NUMBER;
  LCTYPE t = type & ~(LOCALE_RETURN_NUMBER | LOCALE_NOUSEROVERRIDE);
  std::u16string text;
  // Stays -1 for types that have only text, which makes a numeric request for them fail. Zero
  // cannot mark this, as it is the metric value of LOCALE_IMEASURE.
  long number = -1;
  char hex[8];
  switch (t) {
    case LOCALE_ILANGUAGE:
      snprintf(hex, sizeof hex, "%04x", (unsigned)r->lcid);
      text = Utf8ToUtf16(hex);
      number = (long)r->lcid;
      break;
    case LOCALE_SLANGUAGE: text = Utf8ToUtf16(std::string(r->language) + " (" + r->country + ")"); break;
    case LOCALE_SENGLANGUAGE: text = Utf8ToUtf16(r->language); break;
    case LOCALE_SABBREVLANGNAME: text = Utf8ToUtf16(r->abbrevLang); break;
    case LOCALE_ICOUNTRY: number = r->countryCode; break;
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY: text = Utf8ToUtf16(r->country); break;
    case LOCALE_SABBREVCTRYNAME: text = Utf8ToUtf16(r->abbrevCtry); break;
    case LOCALE_IDEFAULTCODEPAGE: number = r->oem; break;
    case LOCALE_IDEFAULTANSICODEPAGE: number = r->ansi; break;
    case LOCALE_SLIST: text = r->list; break;
    case LOCALE_IMEASURE: number = r->measure; break;
    case LOCALE_IPAPERSIZE: number = r->paper; break;
    case LOCALE_SDECIMAL: text = r->decimal; break;
    case LOCALE_STHOUSAND: text = r->thousand; break;
    case LOCALE_SSHORTDATE: text = Utf8ToUtf16(r->shortDate); break;
    case LOCALE_SISO639LANGNAME: text = Utf8ToUtf16(std::string(r->name).substr(0, 2)); break;
    case LOCALE_SISO3166CTRYNAME: text = Utf8ToUtf16(std::string(r->name).substr(3)); break;
    case LOCALE_SNAME: text = Utf8ToUtf16(r->name); break;
    default: SetLastError(ERROR_INVALID_FLAGS); return 0;
  }
  if (asNumber) {
    if (number < 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // The number as a DWORD in the buffer: its size is counted in characters (2 of them).
    if (size == 0) return 2;
    if (size < 2) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    DWORD v = (DWORD)number;
    // Copied bytewise because a buffer of 16-bit characters need not be aligned for a DWORD.
    memcpy(data, &v, sizeof v);
    return 2;
  }
  // Text set by the switch wins, so LOCALE_ILANGUAGE keeps its hexadecimal form "0407" instead of
  // becoming "1031".
  if (text.empty() && number >= 0) text = Utf8ToUtf16(std::to_string(number));
  int needed = (int)text.size() + 1;
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), data);
  data[text.size()] = 0;
  return needed;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  // The size the caller fills in tells which of the two structures it passed; any other value is
  // refused before anything is written.
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  OSVERSIONINFOEXW v = VersionSetting();
  // The caller's size is put back first, since the copy overwrites that field. The shorter
  // structure is the beginning of the longer one, so copying fewer bytes just leaves out the
  // service pack numbers and product type.
  v.dwOSVersionInfoSize = info->dwOSVersionInfoSize;
  memcpy(info, &v, info->dwOSVersionInfoSize);
  return TRUE;
}

DWORD GetVersion(void) {
  OSVERSIONINFOEXW v = VersionSetting();
  // Packs major into the low byte, minor into the next and the build into the high word: 6.1.7601
  // gives 0x1DB10106. The mask keeps the top bit clear, which marks the NT family.
  return (v.dwMajorVersion & 0xFF) | ((v.dwMinorVersion & 0xFF) << 8) | ((v.dwBuildNumber & 0x7FFF) << 16);
}

// Keeps a copy, so the caller's structure may go away afterwards. Null drops the stored version
// and returns to QXV_OSVERSION and the defaults.
void QxvSetOsVersion(const OSVERSIONINFOEXW* version) {
  std::lock_guard<std::mutex> lock(g_versionLock);
  g_versionSet = version != nullptr;
  if (version) g_version = *version;
}
