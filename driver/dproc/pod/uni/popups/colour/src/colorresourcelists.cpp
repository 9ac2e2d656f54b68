// The sheet's record of the printer's colour resources, its registry cache, the printer's answer
// and the fixed entries every list carries.
#include "colorresourcelists.h"

#include <cstring>
#include <iterator>

#include "busywindow.h"
#include "ddprocbind.h"
#include "dialogmodel.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "featurerecord.h"
#include "messageboxes.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "ownerdraw.h"
#include "printerconnection.h"
#include "sheetdata.h"
#include "userkey.h"
#include "userregistry.h"
#include "waitcursor.h"
#include "winreg.h"
#include "winuser.h"

namespace {

// Size of the path buffers in OpenCacheKey and CreateCacheKey. KeyPath passes it on as the
// capacity, so buffers and constant must change together.
constexpr DWORD kPathChars = 1024;
// Index of the last entry slot. An nLast can lie above it, so loops over the entries cut it to
// this first.
constexpr int kMaxLast = kColorListEntries - 1;
constexpr int kRefreshCaption = 7;

// ---- the registry cache ----

// A cached list: its key under "Printer Resident" and its two values.
struct CachedList {
  LPCWSTR key;
  LPCWSTR count;
  LPCWSTR entries;
  // Member pointer that lets ReadList and WriteList serve each list with the same code.
  ColorResourceList ColorResourceLists::*list;
};
const CachedList kColorConfigs = {u"Color Configurations", u"ColorConfigNum", u"ColorConfigList",
                                  &ColorResourceLists::colorConfigs};
const CachedList kRgbSources = {u"RGB Source Profiles", u"RGBSrcProfileNum", u"RGBSrcProfileList",
                                &ColorResourceLists::rgbSourceProfiles};
const CachedList kDestinations = {u"Destination Profiles", u"CMProfileNum", u"CMProfileList",
                                  &ColorResourceLists::destProfiles};
// Only the image list is cached for the device links. The graphics and text lists are rebuilt from
// it by AddFixedColorListEntries.
const CachedList kDevLinks = {u"RGB DeviceLink Profiles", u"CMYKProfileNum", u"CMYKProfileList",
                              &ColorResourceLists::devLinkImage};
const CachedList kToneCurves = {u"ToneCurves", u"ToneCurvesNum", u"ToneCurvesList", &ColorResourceLists::toneCurves};

// A value of "Printer Resident" or "Engine Screen": a name text or a 16-bit number.
struct CachedValue {
  // The value name inside the key that the caller of ReadValues or WriteValues selects.
  LPCWSTR name;
  // True moves a field of kColorListNameChars characters, false an int16_t. The member behind the
  // offset must have exactly that type, because it is copied as raw bytes.
  bool text;
  // Byte offset from the start of ColorResourceLists.
  size_t offset;
};
#define TEXT_VALUE(name, member) {name, true, offsetof(ColorResourceLists, member)}
#define NUMBER_VALUE(name, member) {name, false, offsetof(ColorResourceLists, member)}
// ReadValues needs every row to be present. A row added here makes a cache written without it fail
// to load until the lists are saved again.
const CachedValue kDefaults[] = {
    TEXT_VALUE(u"ColorConfigDefaultFileName", szDefaultColorConfig),
    NUMBER_VALUE(u"CPRGBDefaultProfileColorConv", nDefaultRgbConversion),
    TEXT_VALUE(u"CPRGBDefaultProfileName", szDefaultRgbSourceProfile),
    NUMBER_VALUE(u"CPRGBDefaultProfileImage", nDefaultRenderImage),
    NUMBER_VALUE(u"CPRGBDefaultProfileGraphics", nDefaultRenderGraphics),
    NUMBER_VALUE(u"CPRGBDefaultProfileText", nDefaultRenderText),
    NUMBER_VALUE(u"CPDefaultDestProfileMethod", nDefaultDestProfileMethod),
    TEXT_VALUE(u"CPDefaultDestProfileFileName", szDefaultDestProfile),
    TEXT_VALUE(u"CPDefaultDevLinkNameImage", szDefaultDevLinkImage),
    TEXT_VALUE(u"CPDefaultDevLinkNameGraphics", szDefaultDevLinkGraphics),
    TEXT_VALUE(u"CPDefaultDevLinkNameText", szDefaultDevLinkText),
    TEXT_VALUE(u"ToneCurvesDefaultFileName", szDefaultToneCurve),
    NUMBER_VALUE(u"CCDefaultReplaceColorMode", nDefaultReplaceColorMode),
};
// Read and written under the "Engine Screen" subkey. The index in screens ties each name to its
// slot, so the pairing must stay as it is for caches already stored.
const CachedValue kScreens[] = {
    NUMBER_VALUE(u"ESAvlImgDot2", screens[0]),      NUMBER_VALUE(u"ESAvlImgLine1", screens[1]),
    NUMBER_VALUE(u"ESAvlImgLine2", screens[2]),     NUMBER_VALUE(u"ESAvlImgStochastic", screens[3]),
    NUMBER_VALUE(u"ESAvlTxtGraphDot2", screens[4]), NUMBER_VALUE(u"ESAvlTxtGraphLine1", screens[5]),
    NUMBER_VALUE(u"ESAvlTxtGraphLine2", screens[6]), NUMBER_VALUE(u"ESAvlTxtGraphStochastic", screens[7]),
};
#undef TEXT_VALUE
#undef NUMBER_VALUE

// Builds the printer's own path below the user key. A null sub means "Printer Resident" itself,
// otherwise the subkey is appended, as in "Printer Resident\ToneCurves". The buffer must hold
// kPathChars characters.
bool KeyPath(const PageContext* context, LPCWSTR sub, LPWSTR path) {
  WCHAR whole[128] = u"Printer Resident";
  if (sub) {
    lstrcatW(whole, u"\\");
    lstrcatW(whole, sub);
  }
  return BuildPrinterUserKeyPath(GetSheetPrinterHandle(context), whole, path, kPathChars) != 0;
}

// Opens without creating, so a printer that was never cached yields null. The caller closes the
// key.
HKEY OpenCacheKey(const PageContext* context, LPCWSTR sub, REGSAM access) {
  WCHAR path[kPathChars];
  HKEY key = nullptr;
  if (!KeyPath(context, sub, path) || RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &key) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// Opens the key or creates it with its missing parents, and keeps it across sessions. The caller
// closes it.
HKEY CreateCacheKey(const PageContext* context, LPCWSTR sub) {
  WCHAR path[kPathChars];
  HKEY key = nullptr;
  if (!KeyPath(context, sub, path) ||
      RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// The stored last index is cut to the list: -1 (empty) to the last of its 51 entries.
int16_t ClampLast(DWORD stored) {
  // Only the low 16 bits count, read as signed: 0xFFFFFFFF, which WriteList stores for an empty
  // list, becomes -1 again. A stored 51 becomes 50, and 0x8000 reads as -32768 and becomes -1.
  const int16_t last = static_cast<int16_t>(stored & 0xFFFF);
  return last < -1 ? -1 : last > kMaxLast ? static_cast<int16_t>(kMaxLast) : last;
}

// Reads the count first, then the entries as one binary image. Every failure leaves nLast at 0,
// which AddFixedColorListEntries takes as the sign to count the data file's configurations
// instead. True means both values were read.
bool ReadList(const PageContext* context, ColorResourceLists* lists, const CachedList& row) {
  ColorResourceList& list = lists->*row.list;
  // Set before the key is opened, so that a missing key does not leave the count of an earlier
  // load.
  list.nLast = 0;
  HKEY key = OpenCacheKey(context, row.key, KEY_QUERY_VALUE);
  if (!key) return false;
  DWORD count = 0, size = sizeof count;
  if (RegQueryValueExW(key, row.count, nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return false;
  }
  list.nLast = ClampLast(count);
  BYTE image[kColorListImageBytes] = {};
  size = sizeof image;
  const LSTATUS read = RegQueryValueExW(key, row.entries, nullptr, nullptr, image, &size);
  // The key is closed before the result is judged; the cleanup below opens its own handle, as this
  // one may only query.
  RegCloseKey(key);
  if (read == ERROR_SUCCESS) {
    // A shorter image replaces only the front of the array; the entries behind it keep their
    // content.
    std::memcpy(list.entries, image, size < sizeof image ? size : sizeof image);
    return true;
  }
  // The count was already taken over above and must not stand without its entries.
  list.nLast = 0;
  if (read == ERROR_MORE_DATA) {
    // An image larger than a list: it is dropped, and so is its count.
    std::memset(list.entries, 0, sizeof list.entries);
    // With both values gone, the next load fails at the missing count and does not meet the
    // oversized image again.
    if (HKEY writable = OpenCacheKey(context, row.key, KEY_SET_VALUE)) {
      RegDeleteValueW(writable, row.count);
      RegDeleteValueW(writable, row.entries);
      RegCloseKey(writable);
    }
  }
  return false;
}

// Reads the rows in order and stops at the first that fails. Fields read before that keep their
// new values, so on false the record can be partly updated.
bool ReadValues(const PageContext* context, ColorResourceLists* lists, LPCWSTR sub, const CachedValue* rows,
                size_t count) {
  HKEY key = OpenCacheKey(context, sub, KEY_QUERY_VALUE);
  if (!key) return false;
  BYTE* base = reinterpret_cast<BYTE*>(lists);
  bool ok = true;
  for (size_t i = 0; ok && i < count; ++i) {
    const CachedValue& v = rows[i];
    if (v.text) {
      // Read into a zeroed local buffer first, so a failed read leaves the field in the record
      // alone. A text longer than the buffer fails with ERROR_MORE_DATA.
      WCHAR text[kColorListNameChars] = {};
      DWORD size = sizeof text;
      ok = RegQueryValueExW(key, v.name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
      text[kColorListNameChars - 1] = 0;  // a stored text without its end stays within the field
      if (ok) std::memcpy(base + v.offset, text, sizeof text);
    } else {
      DWORD number = 0, size = sizeof number;
      ok = RegQueryValueExW(key, v.name, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size) == ERROR_SUCCESS;
      if (ok) {
        // The DWORD was widened from a signed 16-bit number by WriteValues; its low half gives the
        // number back, 0xFFFFFFFF becoming -1.
        const int16_t low = static_cast<int16_t>(number & 0xFFFF);
        std::memcpy(base + v.offset, &low, sizeof low);
      }
    }
  }
  RegCloseKey(key);
  return ok;
}

// Counterpart of ReadList: the last index as a DWORD and the entry array as a raw binary image.
// The layout of ColorListEntry is thereby part of the stored format, and a changed layout would
// misread existing caches.
bool WriteList(const PageContext* context, const ColorResourceLists* lists, const CachedList& row) {
  HKEY key = CreateCacheKey(context, row.key);
  if (!key) return false;
  const ColorResourceList& list = lists->*row.list;
  // Widened with its sign, so -1 is stored as 0xFFFFFFFF and ClampLast finds -1 in the low 16
  // bits.
  const DWORD count = static_cast<DWORD>(static_cast<int32_t>(list.nLast));
  bool ok = RegSetValueExW(key, row.count, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) ==
            ERROR_SUCCESS;
  if (ok)
    ok = RegSetValueExW(key, row.entries, 0, REG_BINARY, reinterpret_cast<const BYTE*>(list.entries),
                        kColorListImageBytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Writes the rows that ReadValues reads back, from the same tables, and stops at the first
// failure.
bool WriteValues(const PageContext* context, const ColorResourceLists* lists, LPCWSTR sub, const CachedValue* rows,
                 size_t count) {
  HKEY key = CreateCacheKey(context, sub);
  if (!key) return false;
  const BYTE* base = reinterpret_cast<const BYTE*>(lists);
  bool ok = true;
  for (size_t i = 0; ok && i < count; ++i) {
    const CachedValue& v = rows[i];
    if (v.text) {
      WCHAR text[kColorListNameChars];
      std::memcpy(text, base + v.offset, sizeof text);
      // Ends the local copy, so that lstrlenW cannot run past the buffer when the field is full.
      text[kColorListNameChars - 1] = 0;
      // Size in bytes with the terminator: a name of 5 characters is stored as 12 bytes.
      const DWORD bytes = static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR));
      ok = RegSetValueExW(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
    } else {
      int16_t number = 0;
      std::memcpy(&number, base + v.offset, sizeof number);
      const DWORD wide = static_cast<DWORD>(static_cast<int32_t>(number));
      ok = RegSetValueExW(key, v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wide), sizeof wide) ==
           ERROR_SUCCESS;
    }
  }
  RegCloseKey(key);
  return ok;
}

// ---- entries ----

void CopyName(WCHAR* to, const WCHAR* from, int chars) {
  // Clears the whole target field, which must hold kColorListNameChars characters. The entries are
  // cached as raw bytes, so old name remains would otherwise reach the registry.
  std::memset(to, 0, kColorListNameChars * sizeof(WCHAR));
  // Stops at the source's end, after chars characters or one short of the field, whichever comes
  // first. The source therefore needs no terminator within its first chars characters.
  for (int i = 0; i < chars && i < kColorListNameChars - 1 && from[i]; ++i) to[i] = from[i];
}

// Sets number, name and icon but leaves bMarked alone. The number is cut to 16 bits.
void SetEntry(ColorListEntry* entry, int32_t number, const WCHAR* name, int chars) {
  entry->nNumber = static_cast<int16_t>(number);
  CopyName(entry->szName, name, chars);
  entry->nIcon = static_cast<int16_t>(kColorListIcon);
}

// Brings a count from the printer into 0 to capacity before it is used as a loop bound: with a
// capacity of 50, -3 gives 0 and 70 gives 50.
LONG CountIn(LONG count, LONG capacity) { return count < 0 ? 0 : count > capacity ? capacity : count; }

const WCHAR* RowName(const OptionEntry* row) {
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(row) + 48);
}

// Counts the data file's rows up to the one with an empty key and hands out the first. Without a
// record or list, first is null and the count 0. The count is not cut to the list size; callers
// must do that.
int DataFileColorConfigs(const OptionEntry** first) {
  const FeatureRecord* record = DialogRecord();
  *first = record && record->ColAdj_ColConfList ? &record->ColAdj_ColConfList->head : nullptr;
  int count = 0;
  for (const OptionEntry* row = *first; row && row->key[0]; row = NextOptionRow(row)) ++count;
  return count;
}

// Entry 0 of a list: the fixed entry of that key, named as the option table of its data-file
// section names it (the names are loaded into the tables at attach).
void SetFixedEntry(ColorResourceList* list, LPCSTR section, LPCSTR key) {
  ColorListEntry& entry = list->entries[0];
  // Stays empty if the table or the row is not found; the entry still gets its fixed number.
  WCHAR name[kColorListNameChars] = {};
  const OptionDisplayTable* table = FindOptionDisplayTable(section);
  if (const OptionEntry* row = table ? FindOptionTableRow(*table, key) : nullptr)
    CopyOptionRowName(row, name, kColorListNameChars);
  SetEntry(&entry, kColorListFixedNumber, name, kColorListNameChars - 1);
}

// Copies the count and all entries, then gives entry 0 the name from its own section. The source
// must be complete before the call, as later changes to it do not reach the copy.
void CopyList(ColorResourceList* to, const ColorResourceList& from, LPCSTR section, LPCSTR key) {
  *to = from;
  SetFixedEntry(to, section, key);
}

// The printer's profile names of one block: entry 1 + j is the j-th, numbered j.
void ConvertNames(ColorResourceList* list, const WCHAR (*names)[64], int32_t count, bool copy) {
  // The count comes from the printer and is cut to the size of the answer's name block.
  const LONG n = CountIn(count, kStatusProfiles);
  // This is the last index, not the count. Entry 0 belongs to the fixed entry, so 3 names fill
  // entries 1 to 3 and nLast is 3.
  list->nLast = static_cast<int16_t>(n);
  if (!copy) return;
  for (LONG j = 0; j < n; ++j) SetEntry(&list->entries[1 + j], j, names[j], 31);
}

// Exact, case-sensitive comparison up to the terminator; what lies behind it is ignored.
bool SameName(const WCHAR* a, const WCHAR* b) {
  for (int i = 0; i < kColorListNameChars; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

// Number and name must both match. Printer profiles are numbered by position, so after a change in
// the printer the same number can stand for another profile.
bool Listed(const ColorResourceList& list, const NamedIndex& selection) {
  const int last = list.nLast > kMaxLast ? kMaxLast : list.nLast;
  for (int i = 0; i <= last; ++i)
    if (list.entries[i].nNumber == selection.nIndex && SameName(list.entries[i].szName, selection.szName)) return true;
  return false;
}

}  // namespace

// The lists live in the sheet's UI state, so every caller with the same context shares one record.
// Null when there is no such state.
ColorResourceLists* GetColorResourceLists(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  return ui ? &ui->colorLists : nullptr;
}

// Reads the cache into the sheet's record and stops at the first part that fails. Parts already
// read stay in the record, but bListsPresent is set only after all of them succeeded. Entry 0 of
// the lists and the three copied lists still need AddFixedColorListEntries afterwards.
int LoadPrinterResidentLists(const PageContext* context) {
  ColorResourceLists* lists = GetColorResourceLists(context);
  if (!lists) return 0;
  const bool read = ReadList(context, lists, kColorConfigs) && ReadList(context, lists, kRgbSources) &&
                    ReadList(context, lists, kDestinations) && ReadList(context, lists, kDevLinks) &&
                    ReadList(context, lists, kToneCurves) &&
                    ReadValues(context, lists, nullptr, kDefaults, std::size(kDefaults)) &&
                    ReadValues(context, lists, u"Engine Screen", kScreens, std::size(kScreens));
  if (!read) return 0;
  lists->bListsPresent = 1;
  return 1;
}

int SavePrinterResidentLists(const PageContext* context) {
  const ColorResourceLists* lists = GetColorResourceLists(context);
  if (!lists) return 0;
  // The array makes every part run even if an earlier one failed, which a chain of && would not.
  // The result is 1 only if all of them were written.
  const bool parts[] = {
      WriteList(context, lists, kColorConfigs),
      WriteList(context, lists, kRgbSources),
      WriteList(context, lists, kDestinations),
      WriteList(context, lists, kDevLinks),
      WriteList(context, lists, kToneCurves),
      WriteValues(context, lists, nullptr, kDefaults, std::size(kDefaults)),
      WriteValues(context, lists, u"Engine Screen", kScreens, std::size(kScreens)),
  };
  for (bool ok : parts)
    if (!ok) return 0;
  return 1;
}

// Translates the printer's answer into the sheet's record, cutting each count to its block and
// each name to its field. It leaves free the places of the fixed entries: the first k
// configurations and entry 0 of the other lists. AddFixedColorListEntries must fill those
// afterwards, and it also builds the lists copied from these.
void ConvertColorConfigStatus(const ColorConfigStatusRecord* answer, ColorResourceLists* lists) {
  if (!answer || !lists) return;
  const FeatureRecord* record = DialogRecord();
  lists->bListsPresent = 1;
  for (int i = 0; i < kColorScreenCount; ++i) lists->screens[i] = static_cast<int16_t>(answer->screens[i]);

  const OptionEntry* first = nullptr;
  // The number of leading places reserved for the data file's own configurations.
  // AddFixedColorListEntries walks the same rows, so both agree on where the printer's entries
  // start.
  const int k = DataFileColorConfigs(&first);
  // The printer's configurations follow the data file's, as many as the list has room for.
  LONG configs = CountIn(answer->nColorConfigs, kStatusColorConfigs);
  // With 51 places, 49 data file rows and 5 from the printer, 2 are kept. When the data file alone
  // fills the list, none are kept.
  if (k + configs > kColorListEntries) configs = kColorListEntries - k < 0 ? 0 : kColorListEntries - k;
  // Here k is part of the sum and no further fixed entry is added, hence the -1: 4 rows and 3
  // printer configurations give a last index of 6. Both counts at 0 give -1, the empty list.
  lists->colorConfigs.nLast = static_cast<int16_t>(configs + k - 1);
  if (record && record->EntryColorConf)
    for (LONG j = 0; j < configs; ++j)
      SetEntry(&lists->colorConfigs.entries[k + j], answer->colorConfigs[j].nNumber, answer->colorConfigs[j].szName,
               30);
  CopyName(lists->szDefaultColorConfig, answer->szDefaultColorConfig, 30);

  const LONG curves = CountIn(answer->nToneCurves, kStatusProfiles);
  // As with the profiles, entry 0 is the fixed one, so the last index equals the number of curves.
  lists->toneCurves.nLast = static_cast<int16_t>(curves);
  for (LONG j = 0; j < curves; ++j)
    SetEntry(&lists->toneCurves.entries[1 + j], answer->toneCurves[j].nNumber, answer->toneCurves[j].szName, 31);
  CopyName(lists->szDefaultToneCurve, answer->szDefaultToneCurve, 31);

  lists->nDefaultRgbConversion = static_cast<int16_t>(answer->nDefaultRgbConversion);
  CopyName(lists->szDefaultRgbSourceProfile, answer->szDefaultRgbSourceProfile, 31);
  lists->nDefaultRenderImage = static_cast<int16_t>(answer->nDefaultRenderImage);
  lists->nDefaultRenderGraphics = static_cast<int16_t>(answer->nDefaultRenderGraphics);
  lists->nDefaultRenderText = static_cast<int16_t>(answer->nDefaultRenderText);
  lists->nDefaultDestProfileMethod = static_cast<int16_t>(answer->nDefaultDestProfileMethod);

  ConvertNames(&lists->rgbSourceProfiles, answer->rgbSourceProfiles, answer->nRgbSourceProfiles, true);
  ConvertNames(&lists->destProfiles, answer->destProfiles, answer->nDestProfiles, true);
  CopyName(lists->szDefaultDestProfile, answer->szDefaultDestProfile, 31);

  ConvertNames(&lists->devLinkImage, answer->devLinkProfiles, answer->nDevLinkProfiles,
               record && record->CCD_RGBDevLink);
  CopyName(lists->szDefaultDevLinkImage, answer->szDefaultDevLinkImage, 31);
  CopyName(lists->szDefaultDevLinkGraphics, answer->szDefaultDevLinkGraphics, 31);
  CopyName(lists->szDefaultDevLinkText, answer->szDefaultDevLinkText, 31);

  lists->nDefaultReplaceColorMode = static_cast<int16_t>(answer->nDefaultReplaceColorMode);
}

// Completes the record after a load from the cache or an answer from the printer. It writes the
// data file's entries at the front and then derives the graphics, text and detail lists. It has to
// run again after each refresh, because a refresh clears the whole record.
void AddFixedColorListEntries(const PageContext* context) {
  ColorResourceLists* lists = GetColorResourceLists(context);
  if (!lists) return;
  const OptionEntry* first = nullptr;
  const int rows = DataFileColorConfigs(&first);
  int a = 0;
  // Stops at the end of the rows or of the list. These are the places ConvertColorConfigStatus
  // skipped, so printer entries from k onward are not overwritten.
  for (const OptionEntry* row = first; row && row->key[0] && a < kColorListEntries; row = NextOptionRow(row), ++a)
    SetEntry(&lists->colorConfigs.entries[a], row->value, RowName(row), kColorListNameChars - 1);
  // A count of 0 is what a failed ReadList leaves. The list then shows the data file's rows alone:
  // 4 rows give a last index of 3.
  if (lists->colorConfigs.nLast == 0)
    lists->colorConfigs.nLast = static_cast<int16_t>((rows > kColorListEntries ? kColorListEntries : rows) - 1);

  SetFixedEntry(&lists->toneCurves, "ColAdj_ToneCrv", "ColAdj_ToneCrv_NoSet");
  SetFixedEntry(&lists->rgbSourceProfiles, "CCD_RGBSrcProf", "CCD_RGBSrcProf_Dev");
  SetFixedEntry(&lists->destProfiles, "CCD_SelectDestProf", "CCD_SelectDestProf_Dev");
  SetFixedEntry(&lists->devLinkImage, "CCD_RGBDevLink_Img", "CCD_RGBDevLink_Img_Dev");
  // The three device link lists offer the same printer profiles and differ only in the name of
  // entry 0, which comes from their own sections.
  CopyList(&lists->devLinkGraphics, lists->devLinkImage, "CCD_RGBDevLink_Graph", "CCD_RGBDevLink_Graph_Dev");
  CopyList(&lists->devLinkText, lists->devLinkImage, "CCD_RGBDevLink_Text", "CCD_RGBDevLink_Text_Dev");
  // The detail dialog has its own list with the same curves, so toneCurves must hold its final
  // content here.
  CopyList(&lists->detailToneCurves, lists->toneCurves, "CCD_ToneCrv", "CCD_ToneCrv_NoSet");
}

// Replaces each stored selection that its list no longer offers with the one from the sheet's
// defaults. Call it after AddFixedColorListEntries, otherwise selections of fixed entries and
// those checked against the copied lists would not be found and would be reset.
void ValidateColorListSelections(const PageContext* context) {
  ColorResourceLists* lists = GetColorResourceLists(context);
  DocDMode* doc = GetDocDMode(context);
  if (!lists || !doc) return;
  struct Pair {
    NamedIndex DocDMode::*selection;
    ColorResourceList ColorResourceLists::*list;
  };
  // Ties each selection in the DEVMODE to the list it must appear in. A new list-backed selection
  // needs a row here to be checked.
  static const Pair kPairs[] = {
      {&DocDMode::ColAdj_ColConfInfo, &ColorResourceLists::colorConfigs},
      {&DocDMode::ColAdj_ToneCrvInfo, &ColorResourceLists::toneCurves},
      {&DocDMode::CCD_RGBSrcProfInfo, &ColorResourceLists::rgbSourceProfiles},
      {&DocDMode::CCD_SelectDestProfInfo, &ColorResourceLists::destProfiles},
      {&DocDMode::CCD_RGBDevLink_Img, &ColorResourceLists::devLinkImage},
      {&DocDMode::CCD_RGBDevLink_Graph, &ColorResourceLists::devLinkGraphics},
      {&DocDMode::CCD_RGBDevLink_Text, &ColorResourceLists::devLinkText},
      {&DocDMode::CCD_ToneCrvInfo, &ColorResourceLists::detailToneCurves},
  };
  const DocDMode* defaults = nullptr;
  for (const Pair& p : kPairs) {
    NamedIndex& selection = doc->*p.selection;
    // An index above 100 is kept as it is, without a look at the list.
    if (selection.nIndex > 100 || Listed(lists->*p.list, selection)) continue;
    // The defaults are loaded only when the first selection fails, so a sheet whose selections are
    // all listed does without the reload.
    if (!defaults) defaults = ReloadSheetDefaultDMode(context);
    // Index and name are replaced together. If no defaults could be loaded, the selection stays as
    // it was.
    if (defaults) selection = defaults->*p.selection;
  }
}

// Finds the printer's address, asks whether the printer can be reached and then fetches its colour
// status. The record is replaced only after a complete answer, so each failure leaves the lists as
// they were and returns 0. With report set, a failure is also shown to the user. It neither saves
// the cache nor adds the fixed entries.
int RefreshColorListsFromDevice(HWND dialog, const PageContext* context, BOOL report) {
  using PrinterInfoFn = BOOL (*)(LPCSTR address, DWORD* found, LONG optionCount, void* options, LONG trayCount,
                                 void* trays);
  using ColorStatusFn = BOOL (*)(LPCSTR address, ColorConfigStatusRecord* record);
  SheetUiState* ui = GetSheetUiState(context);
  ColorResourceLists* lists = GetColorResourceLists(context);
  if (!ui || !lists) return 0;
  // The message for a failure is the general one unless the printer query below succeeds but
  // reports the printer as not reachable.
  int answer = 0, pending = kColorListsCannotAsk;
  LoadPrinterAddressA(nullptr, context);
  WCHAR name[260] = {};
  int usb = 0;
  // The steps depend on each other: without a printer name the connection is not queried, and
  // without a connection the printer is not asked.
  const bool found = GetPrinterNameOfHandle(GetSheetPrinterHandle(context), name, 260) &&
                     QueryPrinterConnection(FALSE, GetDDProcInst(), name, GetDevOption(context), &usb,
                                            ui->szPrinterAddress, sizeof ui->szPrinterAddress) == kConnectionFound;
  ui->szPrinterAddress[sizeof ui->szPrinterAddress - 1] = 0;
  auto info = reinterpret_cast<PrinterInfoFn>(DDProc().DDProc_GetPrinterInfo_MIB);
  auto status = reinterpret_cast<ColorStatusFn>(DDProc().DDProc_ColorConfigStatus);
  // While the printer is asked the busy window moves in its own thread: owned by the dialog
  // when the dialog opens, by no window when the user asked for the refresh.
  BusyWindow busy(GetSheetPrinterHandle(context), kBusyWindowMessage, kBusyWindowAnimation);
  if (found) busy.Start(report ? nullptr : dialog);
  if (found && info && status) {
    DWORD reachable = 0;
    // A failed call keeps the general message; a successful one with reachable still 0 selects the
    // message for a silent printer.
    if (info(ui->szPrinterAddress, &reachable, 0, nullptr, 0, nullptr)) {
      if (!reachable) {
        pending = kColorListsPrinterSilent;
      } else {
        // Allocated zeroed on the heap and freed below whether or not the status call succeeds. If
        // the allocation fails, the refresh counts as failed.
        auto* record = static_cast<ColorConfigStatusRecord*>(LocalAlloc(LPTR, sizeof(ColorConfigStatusRecord)));
        if (record) {
          BOOL ok = FALSE;
          {
            // The inner block limits the wait cursor to the status call; its destructor runs
            // before the answer is converted.
            WaitCursor wait;
            wait.Add(1);
            ok = status(ui->szPrinterAddress, record);
          }
          if (ok) {
            // Clears the record only now that an answer is in hand. Entries from an earlier,
            // longer list would otherwise remain behind the new ones.
            std::memset(lists, 0, sizeof *lists);
            ConvertColorConfigStatus(record, lists);
            answer = 1;
          }
          LocalFree(record);
        }
      }
    }
  }
  // Stopped before the message box, so that the busy window is gone when the user has to answer.
  busy.Stop();
  if (report && !answer) ShowTableMessageBox(dialog, kRefreshCaption, pending, 0, MB_OK | MB_ICONWARNING, 0, 0);
  return answer;
}

// Draws one entry of an owner-drawn combo whose item data is the entry pointer set by
// FillColorListCombo.
void DrawColorListComboItem(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  // An itemID of -1 means an empty combo: there is no entry to paint, only the focus frame. A pure
  // focus change skips the repaint too.
  if (item->itemID != static_cast<UINT>(-1) && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    FillItemBackground(item, 0);
    if (const auto* entry = reinterpret_cast<const ColorListEntry*>(item->itemData))
      DrawItemIconAndText(item, entry->bMarked ? entry->nIcon : 0, entry->szName);
  }
  const bool focused = (item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem;
  // The repaint above covers the frame, so it is drawn again while the control has the focus, not
  // only on ODA_FOCUS.
  if (item->itemID == static_cast<UINT>(-1) || (item->itemAction & ODA_FOCUS) || focused) DrawItemFocusFrame(item, 0);
}

// Supplies the default configuration's name as tip text for index 1 only. Returns 0 and leaves the
// text untouched for other indexes or while the lists are not present.
int GetColorComboTipText(HWND page, int, int index, LPWSTR text, int count) {
  const auto* context = reinterpret_cast<const PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
  const ColorResourceLists* lists = GetColorResourceLists(context);
  if (!lists || !lists->bListsPresent || index != 1 || !text || count <= 0) return 0;
  // The limit includes the terminator, so the name is cut to the smaller of the caller's buffer
  // and the field.
  lstrcpynW(text, lists->szDefaultColorConfig, count < kColorListNameChars ? count : kColorListNameChars);
  return 1;
}
