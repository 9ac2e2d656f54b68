// The read-only settings stores of the ticket side: the lists that the user-interface library
// keeps per printer and per user under HKEY_CURRENT_USER\Software\<vendor>\<driver>\<printer>
// (and a few in printer data), read one value at a time. Every read opens the key, reads and
// closes it again (inside a key scope the key stays open for the scope); the stores never write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "windows.h"
#include "winreg.h"

constexpr size_t kPaperProfileRows = 501;
constexpr size_t kPaperProfileRowSize = 200;
constexpr size_t kPaperProfileRecordOffset = 48;  // the 151-byte profile selection record
constexpr size_t kPaperProfileRecordSize = 151;
constexpr size_t kPaperProfileIdOffset = 176;
constexpr size_t kPaperProfileListSize = 100204;  // rows and a checksum

constexpr size_t kEntryPaperNameRows = 257;
constexpr size_t kEntryPaperNameRowSize = 368;
constexpr size_t kEntryPaperNameTextOffset = 48;
constexpr size_t kEntryPaperNameIdOffset = 304;
constexpr size_t kEntryPaperNameListSize = 94580;

constexpr size_t kInterSheetPageSize = 1232;
constexpr size_t kTabSettingSize = 36;
// One of a per-page list's tab settings as stored: the tab paper, its size in 0.1 mm, the
// horizontal tab offset, the number of tab positions, the spaces above and below the tabs, the
// gap between them and the text position.
#pragma pack(push, 1)
struct StoredTabSetting {
  int32_t nPaperSize;
  int32_t sizPaper_cx;
  int32_t sizPaper_cy;
  int32_t ofsHorzTab;
  int32_t nNumberOfTab;
  int32_t nSpaceAbove;
  int32_t nSpaceBelow;
  int32_t nGap;
  int32_t nTextPosition;
};
#pragma pack(pop)
static_assert(sizeof(StoredTabSetting) == kTabSettingSize);
constexpr size_t kFormPathBytes = 520;
constexpr size_t kResidentProfileSize = 172;
constexpr size_t kWatermarkRecordSize = 449;
constexpr size_t kWatermarkOrderEntrySize = 100;
constexpr LONG kWatermarkCountWithoutPrinter = 11;

// While a scope lives on this thread, the stores open each user key once: a later open of the
// same key shares the handle the scope keeps (or its knowledge that the key is missing) instead
// of going to the registry again. Values are still read afresh, but for the large counted row
// lists: the first load of a list in the scope reads it, and every later load of it in the scope
// gets what that load got (rows, count and result). The provider holds one for the length of a
// conversion, which reads the same few keys once per keyword and may look several paper
// profiles up in one list. A store loaded inside a scope shares the scope's rows, which stay
// while either holds them.
class CPTSettingKeyScope {
 public:
  // What one load of a row list gave: its rows stay where they are for the scope.
  struct LoadedRows {
    HRESULT result = S_OK;
    SHORT count = 0;
    size_t size = 0;
    std::shared_ptr<BYTE[]> rows;
  };
  // A list is named by its key's path and the names of its count and list values.
  using ListName = std::tuple<std::u16string, std::u16string, std::u16string>;

  CPTSettingKeyScope();
  ~CPTSettingKeyScope();
  CPTSettingKeyScope(const CPTSettingKeyScope&) = delete;
  CPTSettingKeyScope& operator=(const CPTSettingKeyScope&) = delete;
  static CPTSettingKeyScope* Current();
  // True when the path was opened in the scope; *key is its handle, null for a missing key.
  bool Find(const std::u16string& path, HKEY* key) const;
  // The scope keeps the handle (null: the key is missing) and closes it when it ends.
  void Keep(const std::u16string& path, HKEY key);
  // The load of the list made earlier in the scope, or null.
  const LoadedRows* FindRows(const ListName& list) const;
  const LoadedRows& KeepRows(ListName list, LoadedRows rows);

 private:
  std::map<std::u16string, HKEY> keys_;
  std::map<ListName, LoadedRows> lists_;
  CPTSettingKeyScope* previous_;
};

// The base: the per-printer per-user key of a printer, opened for one read at a time.
class CPTSettingStore {
 public:
  // `keyText` is the driver context's printer key ("<driver>\<printer>"); `vendor` a narrow
  // text or null ("TERVANE" is used then). Neither is copied.
  CPTSettingStore(HANDLE printer, const WCHAR* keyText, const char* vendor);
  virtual ~CPTSettingStore();
  CPTSettingStore(const CPTSettingStore&) = delete;
  CPTSettingStore& operator=(const CPTSettingStore&) = delete;

  // Kind 1: HKEY_CURRENT_USER\Software\<vendor>\<key text>[\<sub-key>], read only. A missing key
  // is S_OK with no key open.
  HRESULT Open(int kind, const WCHAR* keyText, const WCHAR* subKey);
  HRESULT QueryValue(const WCHAR* name, void* buffer, DWORD* size, DWORD* type);
  HRESULT Close();
  bool IsOpen() const { return key_ != nullptr; }

 protected:
  // Open(1, key text, sub-key), QueryValue, Close.
  HRESULT ReadUserValue(const WCHAR* subKey, const WCHAR* name, void* buffer, DWORD* size, DWORD* type);
  // A 32-bit user value; *value untouched when the value is missing.
  HRESULT ReadUserDword(const WCHAR* subKey, const WCHAR* name, DWORD* value);
  // Loads a counted row list: the 32-bit count value (low 16 bits kept) and the list value of
  // at most `listSize` bytes, of which the first `rowBytes` are the rows.
  HRESULT LoadRows(const WCHAR* countName, const WCHAR* listName, size_t listSize, BYTE* rows, size_t rowBytes,
                   SHORT* count);
  // LoadRows into rows that *rows then points at and *own holds: inside a key scope the scope's,
  // loaded at the first load of the list in the scope; else rows made for the store.
  HRESULT LoadRowsOnce(const WCHAR* countName, const WCHAR* listName, size_t listSize, size_t rowBytes,
                       std::shared_ptr<const BYTE[]>* own, const BYTE** rows, SHORT* count);
  // Software\<vendor>\<key text>[\<sub-key>] into `path`.
  HRESULT UserKeyPath(const WCHAR* keyText, const WCHAR* subKey, WCHAR* path, size_t chars) const;

  // Zeroed rows of at least `bytes` (the larger of the row lists), for a store not loaded yet.
  static const BYTE* NoRows(size_t bytes);

  HKEY key_ = nullptr;
  bool sharedKey_ = false;  // key_ belongs to the thread's key scope
  const char* vendor_;
  HANDLE printer_;
  const WCHAR* keyText_;
};

class CPaperProfileStore : public CPTSettingStore {
 public:
  using CPTSettingStore::CPTSettingStore;
  HRESULT Load();
  HRESULT GetCount(SHORT* count) const;
  // The 151-byte selection record of the first profile (rows 0 to the count) with that id.
  HRESULT FindById(SHORT id, BYTE* record) const;
  HRESULT GetId(LONG row, SHORT* id) const;
  HRESULT GetRow(LONG row, const BYTE** record) const;

 private:
  static constexpr size_t kRowBytes = kPaperProfileRows * kPaperProfileRowSize;
  SHORT count_ = 0;
  const BYTE* rows_ = NoRows(kRowBytes);  // zeros until a load
  std::shared_ptr<const BYTE[]> own_;  // the rows rows_ shows, when they are not the zeros
};

// Results are S_OK (0) or S_FALSE (1).
class CEntryPaperNameStore : public CPTSettingStore {
 public:
  using CPTSettingStore::CPTSettingStore;
  HRESULT Load();
  HRESULT GetCount(SHORT* count) const;
  // A pointer to the entry's wide text (row byte 48).
  HRESULT GetEntry(LONG index, const WCHAR** text) const;
  HRESULT GetEntryId(LONG index, SHORT* id) const;

 private:
  static constexpr size_t kRowBytes = kEntryPaperNameRows * kEntryPaperNameRowSize;
  SHORT count_ = 0;
  const BYTE* rows_ = NoRows(kRowBytes);  // zeros until a load
  std::shared_ptr<const BYTE[]> own_;  // the rows rows_ shows, when they are not the zeros
};

// Inter-sheet (per-page setting) lists, overlay forms and printer-resident colour profiles.
class CPTListStore : public CPTSettingStore {
 public:
  enum Kind { INTER_SHEET_LISTS, FORMS, PROFILES };
  CPTListStore(HANDLE printer, const WCHAR* keyText, const char* vendor, Kind kind);

  HRESULT SetTabSettingNumber(LONG n);
  LONG TabSettingNumber() const { return tabSettingNumber_; }

  HRESULT GetListName(LONG list, WCHAR* buffer, DWORD* size);
  HRESULT GetPageCount(LONG list, DWORD* count, DWORD* size);
  HRESULT GetPage(LONG list, LONG page, BYTE* buffer, DWORD* size);
  HRESULT GetTabSetting(LONG list, BYTE* buffer, DWORD* size);
  // The six tab-setting readers; list 0 gives the defaults 9, 2, 34, 34, 10, 0.
  HRESULT GetTabPaperSize(LONG list, LONG* value);
  HRESULT GetTabCount(LONG list, LONG* value);
  HRESULT GetTabSpaceAbove(LONG list, LONG* value);
  HRESULT GetTabSpaceBelow(LONG list, LONG* value);
  HRESULT GetTabGap(LONG list, LONG* value);
  HRESULT GetTabTextPosition(LONG list, LONG* value);

  HRESULT GetFormCount(DWORD* count);
  HRESULT GetCreateFormPath(WCHAR* buffer, DWORD* size);
  HRESULT GetCreateFormName(WCHAR* buffer, DWORD* size);
  HRESULT GetForm(LONG index, WCHAR* buffer, DWORD* size);
  // "<file part> (<overlay name>)" or "<file part>", narrow, bounded by `bufferSize`.
  HRESULT GetFormDisplayName(LONG index, char* buffer, DWORD* bufferSize);

  HRESULT GetDestinationProfileCount(DWORD* count);
  HRESULT GetRgbSourceProfileCount(DWORD* count);
  HRESULT GetSimulationProfileCount(DWORD* count);
  HRESULT GetDestinationProfile(LONG index, BYTE* entry);
  HRESULT GetRgbSourceProfile(LONG index, BYTE* entry);
  HRESULT GetSimulationProfile(LONG index, BYTE* entry);

 private:
  HRESULT ReadTabValue(LONG list, int index, LONG fallback, LONG* value);
  HRESULT ReadFormValue(const WCHAR* name, WCHAR* buffer, DWORD* size);
  HRESULT ReadProfile(const WCHAR* subKey, const WCHAR* format, LONG index, BYTE* entry);

  LONG tabSettingNumber_;
};

class CWatermarkStore : public CPTSettingStore {
 public:
  using CPTSettingStore::CPTSettingStore;
  HRESULT GetTotalCount(LONG* count);
  HRESULT ReadOrderEntry(LONG position, BYTE* buffer);
  HRESULT CountOrderEntries(LONG* count);
  HRESULT IsSharedOrderEntry(LONG position, LONG* shared);
  // 1 ordered (the order entries describe every watermark), 0 unordered.
  HRESULT GetReadMode(LONG* mode);
  HRESULT ReadWatermarkUnordered(LONG index, BYTE* record);
  HRESULT ReadWatermarkOrdered(LONG index, BYTE* record);
  // 0 when the watermark at that index of the whole list is a printer (shared) one, 1 when it
  // is the user's own.
  HRESULT GetSharingState(LONG index, LONG* state);

 private:
  HRESULT ReadPrinterWatermark(LONG number, BYTE* record, DWORD* size);
  HRESULT ReadUserWatermark(LONG number, BYTE* record, DWORD* size);

  LONG printerRead_ = 0;
  LONG userRead_ = 0;
  LONG total_ = 0;
  LONG printerCountSeen_ = -1;  // unordered walk: the index where the user's list began
};
