/*
 * Copies a printer's stored settings, and the option rows of the loaded model, into packed entries
 * in the caller's array. Both entry points dispatch on the function code; a list function opens
 * the Frame and store it needs, takes entries from an EntryWriter, turns stored numbers into the
 * answer's through the tables, and ends with Finish. The work objects belong to one call, while
 * the feature record, option table and media lists come from the shared Plugin(). The writer must
 * be built before Finish, which replaces the caller's capacity by the count written. Standard
 * exceptions end at the entry points as a result code or a count of 0.
 */
#include "queryexports.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "devicemodel.h"
#include "devmodemerge.h"
#include "deviceoptions.h"
#include "drivercontext.h"
#include "featurerecord.h"
#include "formfileheader.h"
#include "inputtrays.h"
#include "mediatypes.h"
#include "optionrows.h"
#include "paperrow.h"
#include "perpage.h"
#include "pluginmodule.h"
#include "qxvinvariant.h"
#include "settingsrecord.h"
#include "settingstore.h"
#include "userpaper.h"
#include "winfile.h"
#include "winnls.h"
#include "wstr.h"

namespace {

constexpr LONG kListsOfInterSheets = LONG(kInterSheetLists);  // the settings' ten lists
// The part of a form file's header the list shows: everything before its UTF-16 name.
constexpr DWORD kFormHeaderListedBytes = offsetof(FormFileHeader, unicodeName);
// The row PaperOfSize falls back to when no row has the form's exact size.
constexpr LONG kUserPaperValue = 256;
// A page's paper source of this value is answered as tray 0, with no look at the tray rows.
constexpr WORD kSameAsBody = 0x7FFF;

// The device option of each code from 515 on.
const char* const kDeviceOptionNames[] = {
    "OpDuplex",      "OpInTrayUnit",     "OpOutTrayUnit", "OpMailBinKit",    "OpPunchKit",
    "OpSaddleKit",   "OpMultiFoldUnit",  "OpStacker",     "OpStaplerUnit",   "OpCoverSheetUnit",
    "OpTrimmerUnit", "OpZFoldUnit",      "OpPerfectBinder", "OpStreamPunch",
};
// DeviceOptionValue indexes the names by code minus 515, so their order is part of the interface:
// code 517 is "OpOutTrayUnit". The check keeps the 14 names in step with codes 515 to 528; with
// one too few, the last code would read past the table.
static_assert(std::size(kDeviceOptionNames) == QUERY_LAST_DEVICE_OPTION - QUERY_FIRST_DEVICE_OPTION + 1);

struct Translation {
  LONG from, to;
};
// Stored numbers translated into the answer's; a number not listed leaves the caller's field.
void Translate(const Translation* table, size_t n, LONG stored, int32_t* field) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].from == stored) {
      *field = table[i].to;
      return;
    }
}
// Takes the length from the table's type, so a row added to a table needs no other change.
template <size_t N>
void Translate(const Translation (&table)[N], LONG stored, int32_t* field) {
  Translate(table, N, stored, field);
}

const Translation kWatermarkStyle[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}};
const Translation kWatermarkFrame[] = {{1, 0}, {2, 1}, {3, 2}};
const Translation kFormOrientation[] = {{1, 0}, {2, 1}};
// Not a shift like the tables above: 1 stays 1 and 2 becomes 0.
const Translation kFormSides[] = {{1, 1}, {2, 0}};
// The numbers stay as they are, but the table still works as a filter: a stored 5 is not listed
// and so never reaches the answer.
const Translation kPageMode[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
// The stored 255 gives the answer's 0, which moves the stored 0 up to 1; the values from 261 close
// up behind them, so 262 gives 4.
const Translation kPageStaple[] = {{0, 1},   {1, 2},   {255, 0}, {261, 3}, {262, 4},
                                   {263, 5}, {264, 6}, {265, 7}, {266, 8}};
const Translation kPagePunch[] = {{0, 1}, {1, 2}, {255, 0}};
const Translation kPageStapleStop[] = {{0, 0}, {1, 1}};
// The answer has no 1 here: a stored 1 becomes 2 and a stored 2 becomes 3.
const Translation kPageTab[] = {{0, 0}, {1, 2}, {2, 3}};
const Translation kKeepZeroToTwo[] = {{0, 0}, {1, 1}, {2, 2}};
// The order is reversed: 0 and 2 change places and 1 stays.
const Translation kTabHorizontal[] = {{0, 2}, {1, 1}, {2, 0}};
const Translation kFontStyle[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
const Translation kTrayDirection[] = {{-1, -1}, {1, 0}, {2, 1}};

struct KeyCode {
  const char* key;
  LONG code;
};
// Keys of the tray rows' per-page list with the answer's codes. The codes skip 13: "PPSPITray4" is
// 12 and "PPSLCT" 14.
const KeyCode kPerPageTrays[] = {
    {"PPSTray1", 1},    {"PPSTray2", 2},    {"PPSTray3", 3},    {"PPSTray4", 4},  {"PPSTray5", 5},
    {"PPSTray6", 6},    {"PPSTray7", 7},    {"PPSTray8", 8},    {"PPSPITray1", 9}, {"PPSPITray2", 10},
    {"PPSPITray3", 11}, {"PPSPITray4", 12}, {"PPSLCT", 14},     {"PPSMANUAL", 15},
};
// The codes are not the positions in this table: 5 and 6 are left out, so "Weight92_130" in sixth
// place is 7.
const KeyCode kMediaWeights[] = {
    {"NoSettingW", 0},     {"Weight40_49", 1},    {"Weight50_61", 2},    {"Weight62_71", 3},
    {"Weight72_91", 4},    {"Weight92_130", 7},   {"Weight131_161", 8},  {"Weight162_209", 9},
    {"Weight210_244", 10}, {"Weight245_300", 11}, {"Weight301_350", 12},
};
const KeyCode kMediaColors[] = {{"ColorNoSet", 0}, {"White", 1}, {"Clear", 2}, {"Yellow", 3},
                                {"Pink", 4},       {"Blue", 5},  {"Green", 6}};
const KeyCode kPrePunched[] = {{"Punch_OFF", 0}, {"Punch_ON", 1}};
// 0x00BBGGRR colours of the tab text in palette order.
const uint32_t kTabColors[] = {0x000000, 0xC0C0C0, 0x808080, 0x000080, 0x0000FF, 0x800080, 0xFF00FF, 0x008000,
                               0x00FF00, 0x008080, 0x00FFFF, 0x800000, 0xFF0000, 0x808000, 0xFFFF00};

// Compares exactly, case included. Without a match *code is not written, so the caller may use it
// only after true.
template <size_t N>
bool CodeOfKey(const KeyCode (&table)[N], const char* key, LONG* code) {
  for (const KeyCode& k : table)
    if (std::strcmp(k.key, key) == 0) {
      *code = k.code;
      return true;
    }
  return false;
}

// Copies the bytes out instead of casting the pointer, so the offset needs no alignment. T has to
// be a type that can be copied bytewise.
template <typename T>
T At(const BYTE* record, size_t offset) {
  T v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}

// A UTF-16 text of a record into a field of `chars` characters, cut to fit and terminated.
void CopyWide(WCHAR* field, size_t chars, const BYTE* source, size_t sourceChars) {
  size_t n = 0;
  // One place is kept for the terminator: a field of 32 takes 31 characters at most. The source
  // ends at its own length or at its first zero, whichever comes first. The terminator is written
  // in every case, so `chars` must be at least 1; what lies behind it in the field is not cleared.
  for (; n + 1 < chars && n < sourceChars; ++n) {
    WCHAR c = At<WCHAR>(source, n * 2);
    if (!c) break;
    field[n] = c;
  }
  field[n] = 0;
}
// A text field of a stored record, by its declaration.
template <size_t N>
void CopyWideField(WCHAR* field, size_t chars, const WCHAR (&source)[N]) {
  // N bounds the read, so a stored text that fills its array without a terminator ends there and
  // does not run into the next field.
  CopyWide(field, chars, reinterpret_cast<const BYTE*>(source), N);
}
// For texts that are terminated. The source length passed on is larger than the text, so either
// the text's own zero or the end of the field stops the copy. The text must not be null, as wcslen
// reads it.
void CopyWide(WCHAR* field, size_t chars, const WCHAR* text) {
  CopyWide(field, chars, reinterpret_cast<const BYTE*>(text), chars + wcslen(text));
}
// A UTF-8 text (at most `sourceBytes`) converted into a field of `chars` characters.
void CopyUtf8(WCHAR* field, size_t chars, const char* text, size_t sourceBytes) {
  // strnlen keeps the read inside the source array when the text has no terminator. The cut to the
  // field's size comes after the conversion and counts UTF-16 units, not UTF-8 bytes.
  std::u16string wide = Utf8ToUtf16(std::string(text, strnlen(text, sourceBytes)));
  CopyWide(field, chars, wide.c_str());
}

// The block's array and how many entries the caller has room for (0: as many as listed).
class EntryWriter {
 public:
  // Reads the capacity from `count` now, so it has to be built before Finish stores the result
  // there.
  EntryWriter(FuncStatusBlock* block, uint32_t entrySize)
      : base_(static_cast<BYTE*>(block->entries)), capacity_(block->count), entrySize_(entrySize) {}
  // The next entry, or null when the caller's array is full.
  template <typename Entry>
  Entry* Next() {
    // With a capacity of 3 the fourth call gets null and Written stays 3. A capacity of 0 sets no
    // limit, so the array must then hold the whole list. Without an array nothing is written and
    // the answer's count is 0.
    if (!base_ || (capacity_ && written_ >= capacity_)) return nullptr;
    // The caller's array holds entries of the size the block is finished with; a larger entry
    // would be written over the next one and past the array's end.
    QXV_INVARIANT(sizeof(Entry) <= entrySize_, "a status entry fits the entry size of its block");
    return reinterpret_cast<Entry*>(base_ + size_t(written_++) * entrySize_);
  }
  uint32_t Written() const { return written_; }

 private:
  BYTE* base_;
  uint32_t capacity_;
  uint32_t entrySize_;
  uint32_t written_ = 0;
};

// Replaces the capacity in `count` by the number given. A caller using the block again has to set
// the capacity anew: a 0 left from an empty answer would mean no limit.
void Finish(FuncStatusBlock* block, uint32_t count, uint32_t entrySize) {
  block->size = kFuncStatusBlockSize;
  block->count = count;
  block->entrySize = entrySize;
}

// The device model and driver context of one call, the context bound to the printer.
struct Frame {
  // Declared before the context, which is built on a plain pointer to it. Members are destroyed in
  // reverse order, so the context goes first and never outlives its model.
  std::unique_ptr<CDeviceModel> model;
  std::unique_ptr<CDriverContext> context;
  bool Open(HANDLE printer) {
    try {
      model = NewDeviceModel();
      context = std::make_unique<CDriverContext>(model.get());
    } catch (const std::exception&) {
      return false;
    }
    // The binding runs outside the try block: an exception from it passes on to the entry point,
    // while a null printer or a failed result gives false.
    return printer && SUCCEEDED(context->BindPrinter(printer));
  }
  // This and Vendor go through the context pointer, so they may be called only after Open has
  // returned true.
  const WCHAR* Key() const { return context->PrinterKey(); }
  const char* Vendor() const { return context->VendorName(); }
};

// Can be null, so the callers test it and then treat the model's lists as empty.
const FeatureRecord* Record() { return Plugin().record; }

template <typename Row>
LONG ListRows(const Row* rows) {
  // The lists carry no length: a row with an empty key ends them. That row is not counted, and a
  // null list has 0 rows.
  LONG n = 0;
  if (rows)
    while (rows[n].head.key[0]) ++n;
  return n;
}

// The row of a list with that value, or null.
template <typename Row>
const Row* RowOfValue(const Row* rows, LONG value) {
  // The first row wins when several have the same value; a null list finds nothing.
  for (LONG i = 0; rows && rows[i].head.key[0]; ++i)
    if (rows[i].head.value == value) return &rows[i];
  return nullptr;
}

// The row of value -1 of the media-type size list: the "Unknown" paper.
const MediaTypeListEntry* UnknownPaperRow() {
  const MediaTypeLists* lists = Plugin().mediaTypes;
  const MediaTypeListEntry* sizes = lists ? lists->lists[MEDIA_LIST_SIZE] : nullptr;
  return RowOfValue(sizes, -1);
}

// The printer's DevOption block, zero past what the printer data holds.
std::unique_ptr<DevOption> DevOptionOf(HANDLE printer, bool* read) {
  std::vector<BYTE> block;
  *read = ReadDevOption(printer, &block);
  // Brings the data to exactly the size of the block, padding short data with zeroes and cutting
  // long data, so the copy below stays inside the vector. Since a failed read also gives a usable
  // block, `read` is what tells the two apart.
  block.resize(sizeof(DevOption), 0);
  auto option = std::make_unique<DevOption>();
  std::memcpy(option.get(), block.data(), sizeof *option);
  return option;
}

// The leading tray records that name a tray.
LONG TrayCount(const DevOption& option) {
  // Stops at the first record without a key, so a named record behind a gap is not counted. The
  // array's size is tested first, which keeps a full array from being read past its end.
  LONG n = 0;
  while (n < LONG(std::size(option.Tray)) && option.Tray[n].szTrayKey[0] != 0) ++n;
  return n;
}

DWORD InterSheetPageCount(CPTListStore& store, LONG list) {
  DWORD count = 0, size = 0;
  // A list whose count cannot be read counts as empty, so the other lists are still answered.
  if (FAILED(store.GetPageCount(list, &count, &size))) return 0;
  return count;
}

// ---- the lists ------------------------------------------------------------------------------

LONG Watermarks(HANDLE printer, FuncStatusBlock* block) {
  Frame frame;
  // On this return and the next one the block stays as the caller filled it, `count` still holding
  // the capacity; the result code alone says that nothing was listed.
  if (!frame.Open(printer)) return kQueryNoStore;
  CWatermarkStore store(printer, frame.Key(), frame.Vendor());
  LONG n = 0, mode = 0;
  if (FAILED(store.GetTotalCount(&n))) return kQueryNoStore;
  // The result is not tested. The mode starts as 0, and any value other than 1 selects the
  // unordered read.
  store.GetReadMode(&mode);
  EntryWriter out(block, sizeof(WatermarkStatusEntry));
  for (LONG i = 0; i < n; ++i) {
    WatermarkRecord w{};
    static_assert(sizeof w == kWatermarkRecordSize);
    BYTE* record = reinterpret_cast<BYTE*>(&w);
    HRESULT hr = mode == 1 ? store.ReadWatermarkOrdered(i, record) : store.ReadWatermarkUnordered(i, record);
    // An unreadable record is passed over before an entry is taken, so the array has no gap. The
    // entries written can therefore be fewer than QueryListCount gave.
    if (FAILED(hr)) continue;
    auto* e = out.Next<WatermarkStatusEntry>();
    if (!e) break;
    CopyWide(e->title, std::size(e->title), record + offsetof(WatermarkRecord, szWmkTitle), std::size(w.szWmkTitle));
    CopyWide(e->text, std::size(e->text), record + offsetof(WatermarkRecord, szWmkStr), std::size(w.szWmkStr));
    CopyWide(e->fontName, std::size(e->fontName), record + offsetof(WatermarkRecord, szFontName),
             std::size(w.szFontName));
    // A stored 3 becomes 2; a style outside 1 to 4 leaves what the caller's entry held. The frame
    // below works the same way.
    Translate(kWatermarkStyle, w.nStyle, &e->style);
    e->size = w.wSize;
    e->color = uint32_t(w.crColor);
    e->angle = w.nAngle;
    e->x = w.ptWmkPosX;
    e->y = w.ptWmkPosY;
    Translate(kWatermarkFrame, SHORT(w.wFrame), &e->frame);
    e->background = w.bBkGrnd ? 1 : 0;
    e->firstPageOnly = w.bFstPg ? 1 : 0;
    e->multiStamp = w.bMultiStamp ? 1 : 0;
    WatermarkOrderEntry order{};
    static_assert(sizeof order == kWatermarkOrderEntrySize);
    // 1 only when the order entry was read and its bPublic is not 0; a failed read gives 0 and
    // does not drop the watermark.
    e->printerWatermark =
        SUCCEEDED(store.ReadOrderEntry(i, reinterpret_cast<BYTE*>(&order))) && order.bPublic != 0 ? 1 : 0;
  }
  Finish(block, out.Written(), sizeof(WatermarkStatusEntry));
  return kQueryOk;
}

// The display name of the first paper row of that size, else of the user paper's row.
const PaperSizeRow* PaperOfSize(LONG width, LONG length) {
  const FeatureRecord* r = Record();
  const PaperSizeRow* rows = r ? r->PaperSizeList : nullptr;
  // Width and length must both match exactly, and the first such row wins. A form whose file could
  // not be read comes here as 0 by 0 and gets the user paper's row, unless a row has that size.
  for (LONG i = 0; rows && rows[i].head.key[0]; ++i)
    if (rows[i].width == width && rows[i].length == length) return &rows[i];
  return RowOfValue(rows, kUserPaperValue);
}

// The listed part of a form file's header; all zero when the file has less.
bool ReadFormHeader(const WCHAR* path, FormFileHeader* header) {
  std::memset(header, 0, sizeof *header);
  // Shares the file for reading only, so the open fails while another process has it open for
  // writing; the form is then listed with an empty header.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  BOOL ok = ReadFile(file, header, kFormHeaderListedBytes, &got, nullptr);
  CloseHandle(file);
  // ReadFile also succeeds when the file ends early, so the byte count has to be compared too. A
  // short header is cleared again below, so that no half-read values are listed.
  if (ok && got == kFormHeaderListedBytes) return true;
  std::memset(header, 0, sizeof *header);
  return false;
}

LONG OverlayForms(HANDLE printer, FuncStatusBlock* block) {
  Frame frame;
  if (!frame.Open(printer)) return kQueryNoStore;
  CPTListStore store(printer, frame.Key(), frame.Vendor(), CPTListStore::FORMS);
  DWORD n = 0;
  if (FAILED(store.GetFormCount(&n))) return kQueryNoStore;
  EntryWriter out(block, sizeof(FormStatusEntry));
  for (DWORD i = 0; i < n; ++i) {
    // The entry is taken before the form is read, so a form whose name or file cannot be read
    // still has its place, unlike an unreadable watermark.
    auto* e = out.Next<FormStatusEntry>();
    if (!e) break;
    char name[260] = {};
    DWORD nameSize = sizeof name;
    store.GetFormDisplayName(LONG(i), name, &nameSize);
    // One character longer than the size given to GetForm and zeroed, so the path is terminated
    // even when the store fills all the bytes it was offered.
    WCHAR path[kFormPathBytes / 2 + 1] = {};
    DWORD pathSize = kFormPathBytes;
    store.GetForm(LONG(i), path, &pathSize);
    FormFileHeader header;
    // The result can be ignored: a header that could not be read is all zero, which gives an empty
    // overlay name and leaves orientation and sides untouched.
    ReadFormHeader(path, &header);
    CopyUtf8(e->name, std::size(e->name), name, sizeof name);
    CopyUtf8(e->overlayName, std::size(e->overlayName), header.ansiName, sizeof header.ansiName);
    std::u16string full = path;
    // Splits at the last backslash, which goes to neither part: "C:\forms\a.frm" gives the file
    // name "a.frm" and the folder "C:\forms". A path without one is all file name, with an empty
    // folder.
    size_t cut = full.find_last_of(u'\\');
    CopyWide(e->fileName, std::size(e->fileName), (cut == std::u16string::npos ? full : full.substr(cut + 1)).c_str());
    CopyWide(e->folder, std::size(e->folder), (cut == std::u16string::npos ? std::u16string() : full.substr(0, cut)).c_str());
    if (const PaperSizeRow* paper = PaperOfSize(header.paperWidth, header.paperLength))
      CopyWide(e->paperName, std::size(e->paperName), paper->name);
    Translate(kFormOrientation, SHORT(header.orientation), &e->orientation);
    Translate(kFormSides, SHORT(header.formType), &e->sides);
    CopyWide(e->path, std::size(e->path), path);
  }
  Finish(block, out.Written(), sizeof(FormStatusEntry));
  return kQueryOk;
}

void PerPageTray(uint32_t tray, int32_t* field) {
  if (tray == kSameAsBody) {
    *field = 0;
    return;
  }
  // The range is tested before narrowing, since 0x10001 would otherwise be looked up as tray 1. A
  // negative source arrives here as a large unsigned number and is refused as well.
  const InputTrayRow* row = tray <= 0xFFFF ? FindTrayByPaperSource(WORD(tray)) : nullptr;
  LONG code;
  // Two steps: the paper source finds the tray row, then the row's per-page key finds the code. If
  // either finds nothing, the field keeps the caller's value.
  if (row && CodeOfKey(kPerPageTrays, row->listKeys[TRAY_LIST_PER_PAGE], &code)) *field = code;
}

// The answer is the position in the palette: 0x0000FF gives 4. A colour outside the palette gives
// 0, the same as black.
int32_t TabColor(uint32_t color) {
  for (size_t i = 0; i < std::size(kTabColors); ++i)
    if (kTabColors[i] == color) return int32_t(i);
  return 0;
}

LONG InterSheetPages(HANDLE printer, FuncStatusBlock* block) {
  Frame frame;
  // Unlike the watermark and form lists, a printer that cannot be opened still gets a finished
  // block, with 0 entries.
  if (!frame.Open(printer)) {
    Finish(block, 0, sizeof(PageStatusEntry));
    return kQueryNoStore;
  }
  CPTListStore store(printer, frame.Key(), frame.Vendor(), CPTListStore::INTER_SHEET_LISTS);
  EntryWriter out(block, sizeof(PageStatusEntry));
  for (LONG list = 1; list <= kListsOfInterSheets; ++list) {
    DWORD pages = InterSheetPageCount(store, list);
    // Lists and pages are both numbered from 1 in the store, and the entries follow list by list.
    for (DWORD page = 1; page <= pages; ++page) {
      auto* e = out.Next<PageStatusEntry>();
      // Leaves only the page loop. The remaining lists still have their pages counted, but Next
      // goes on returning null, so nothing more is written.
      if (!e) break;
      PerPageEntry p = {};
      DWORD size = sizeof p;
      // An unreadable page is listed with zeroed settings instead of being skipped. The record is
      // reset because the failed call may have filled part of it.
      if (FAILED(store.GetPage(list, LONG(page), reinterpret_cast<BYTE*>(&p), &size))) p = PerPageEntry{};
      e->list = list;
      CopyWideField(e->pageNumbers, std::size(e->pageNumbers), p.szPageRange);
      Translate(kPageMode, p.nPrintType, &e->mode);
      PerPageTray(uint32_t(p.nPaperSource), &e->tray);
      // Staple and punch are looked up by their low 16 bits as an unsigned number, which is how
      // the tables list 255 and above.
      Translate(kPageStaple, WORD(p.nStaple), &e->staple);
      Translate(kPagePunch, WORD(p.nHolePunch), &e->punch);
      Translate(kPageStapleStop, p.nStapleStop, &e->stapleStop);
      Translate(kPageTab, p.bEntrySet, &e->tab);
      e->insertPageNumber = p.nInsertPageNumber;
      e->tabPosition = p.nTabPosition;
      CopyWideField(e->tabText, std::size(e->tabText), p.szEntryText);
      Translate(kKeepZeroToTwo, p.nTabTextOrientation, &e->tabTextOrientation);
      Translate(kKeepZeroToTwo, p.nTabTextPositionV, &e->tabTextVertical);
      Translate(kTabHorizontal, p.nTabTextPositionH, &e->tabTextHorizontal);
      CopyWideField(e->tabFontName, std::size(e->tabFontName), p.szTabTextFontName);
      Translate(kFontStyle, p.nTabTextFontStyle, &e->tabFontStyle);
      e->tabFontSize = p.nTabTextFontSize;
      e->tabFontColor = TabColor(uint32_t(p.nTabTextFontColor));
      if (p.nTabEntryPaperTray == 0) e->tabEntryTray = 0;
    }
  }
  Finish(block, out.Written(), sizeof(PageStatusEntry));
  return kQueryOk;
}

LONG TabSettings(HANDLE printer, FuncStatusBlock* block) {
  Frame frame;
  if (!frame.Open(printer)) {
    Finish(block, kListsOfInterSheets, sizeof(TabStatusEntry));
    return kQueryNoStore;
  }
  CPTListStore store(printer, frame.Key(), frame.Vendor(), CPTListStore::INTER_SHEET_LISTS);
  // Set before the loop, so that every GetTabSetting below runs with the same number.
  store.SetTabSettingNumber(1);
  EntryWriter out(block, sizeof(TabStatusEntry));
  for (LONG list = 1; list <= kListsOfInterSheets; ++list) {
    auto* e = out.Next<TabStatusEntry>();
    if (!e) break;
    StoredTabSetting t{};
    DWORD size = sizeof t;
    // A list without readable settings still gets an entry, filled with zeroes, so list n stands
    // at index n - 1.
    if (FAILED(store.GetTabSetting(list, reinterpret_cast<BYTE*>(&t), &size))) std::memset(&t, 0, sizeof t);
    // The order is the layout of TabStatusEntry::values. The paper size is reduced to 1 or 0, and
    // the two measures are multiplied by 100: a stored 210 is answered as 21000.
    int32_t v[8] = {t.nPaperSize == 1 ? 1 : 0, t.sizPaper_cx * 100, t.sizPaper_cy * 100, t.nNumberOfTab,
                    t.nSpaceAbove, t.nSpaceBelow, t.nGap, t.nTextPosition};
    e->list = list;
    std::memcpy(e->values, v, sizeof v);
    std::memcpy(e->valuesAgain, v, sizeof v);
  }
  Finish(block, out.Written(), sizeof(TabStatusEntry));
  return kQueryOk;
}

LONG UserPapers(HANDLE printer, FuncStatusBlock* block) {
  Frame frame;
  EntryWriter out(block, sizeof(UserPaperStatusEntry));
  if (!frame.Open(printer)) {
    Finish(block, 0, sizeof(UserPaperStatusEntry));
    // A printer that cannot be opened is answered as an empty list with success, not with
    // kQueryNoStore.
    return kQueryOk;
  }
  // Kept for the return: the papers the context holds are listed whatever it says, and it is then
  // passed on as the result. A caller can thus get an HRESULT here that is none of the kQuery
  // codes.
  HRESULT hr = frame.context->EnsureUserPaperList();
  for (const UserPaperEntry& paper : frame.context->UserPapers()) {
    auto* e = out.Next<UserPaperStatusEntry>();
    if (!e) break;
    CopyUtf8(e->name, std::size(e->name), paper.displayName.c_str(), paper.displayName.size());
    e->paperId = paper.paperId;
    e->width = paper.width;
    e->length = paper.length;
  }
  Finish(block, out.Written(), sizeof(UserPaperStatusEntry));
  return LONG(hr);
}

// Goes from value to row, and from the row's key to the code: a weight whose row has the key
// "Weight92_130" gives 7. The answer is -1 for the value `none`, and 0 when the model has the
// feature switched off or when the row or its key is not found. The switch is tested first, so
// with it off even `none` gives 0.
template <typename Row>
LONG MediaCode(LONG switchOn, const Row* rows, LONG value, LONG none, const KeyCode* table, size_t n) {
  if (!switchOn) return 0;
  if (value == none) return -1;
  const Row* row = RowOfValue(rows, value);
  if (!row) return 0;
  for (size_t i = 0; i < n; ++i)
    if (std::strcmp(table[i].key, row->head.key) == 0) return table[i].code;
  return 0;
}

LONG InputTrays(HANDLE printer, FuncStatusBlock* block) {
  bool read = false;
  std::unique_ptr<DevOption> devOption = DevOptionOf(printer, &read);
  const FeatureRecord* r = Record();
  EntryWriter out(block, sizeof(TrayStatusEntry));
  // Unreadable printer data gives an empty list and kQueryOk, not an error.
  LONG trays = read ? TrayCount(*devOption) : 0;
  for (LONG i = 0; i < trays; ++i) {
    auto* e = out.Next<TrayStatusEntry>();
    if (!e) break;
    const TrayRecord& t = devOption->Tray[i];
    LONG value = t.nTrayValue;
    // Without a row of that value in the model's tray list, the name keeps what the caller's entry
    // held; the tray is listed all the same.
    if (const OptionRowS256* row = RowOfValue(r ? r->InTrayList : nullptr, value))
      CopyWide(e->name, std::size(e->name), row->name);
    e->value = value;
    e->paperSize = t.PaperSize;
    Translate(kTrayDirection, t.PaperDir, &e->direction);
    e->paperType = t.PaperType;
    e->weight = MediaCode(r ? r->MediaWeight : 0, r ? r->MediaWeightList : nullptr, t.PaperWeight, -1,
                          kMediaWeights, std::size(kMediaWeights));
    e->color = MediaCode(r ? r->MediaColor : 0, r ? r->MediaColorList : nullptr, t.PaperColor, -1, kMediaColors,
                         std::size(kMediaColors));
    // The pre-punched state is listed by its low byte, 255 meaning none.
    const LONG prePunched = LONG(BYTE(t.PaperPrePunched));
    // A stored -1 has the low byte 255 and so is answered as -1, provided the model has the
    // feature on.
    e->prePunched = MediaCode(r ? r->MediaPrePunched : 0, r ? r->MediaPrePunchedList : nullptr, prePunched, 255,
                              kPrePunched, std::size(kPrePunched));
  }
  Finish(block, out.Written(), sizeof(TrayStatusEntry));
  return kQueryOk;
}

LONG DeviceOptionValue(HANDLE printer, void* raw, LONG code) {
  // For these codes the caller's memory is this 44-byte block and not a FuncStatusBlock. It is
  // cleared whole, so nothing in it counts as input.
  auto* status = static_cast<DeviceOptionStatus*>(raw);
  bool read = false;
  std::unique_ptr<DevOption> devOption = DevOptionOf(printer, &read);
  std::memset(status, 0, sizeof *status);
  status->size = sizeof(DeviceOptionStatus);
  // The row's position in the model's table is also the index of its value in the printer data, so
  // the option has to be found by name first.
  LONG row = FindDeviceOptionRow(Plugin().deviceOptions, kDeviceOptionNames[code - QUERY_FIRST_DEVICE_OPTION]);
  // The row indexes a fixed array, hence the upper bound. The block is already cleared and sized
  // at this point, so its value is 0 along with the error.
  if (row < 0 || row >= LONG(DEVICE_OPTION_SLOTS)) return kQueryUnknownOption;
  status->value = read ? devOption->nDeviceOptionValue[row] : 0;
  return kQueryOk;
}

// Adds the closing entry of both size lists, so it has to run after their rows. A model without
// the row of value -1 gets no such entry, and a full array drops it.
void WriteUnknownPaper(EntryWriter& out) {
  const MediaTypeListEntry* unknown = UnknownPaperRow();
  if (!unknown) return;
  if (auto* e = out.Next<NameStatusEntry>()) {
    CopyWide(e->name, std::size(e->name), u"Unknown");
    CopyWide(e->displayName, std::size(e->displayName), unknown->name);
  }
}

LONG Names(LONG code, FuncStatusBlock* block) {
  const FeatureRecord* r = Record();
  EntryWriter out(block, sizeof(NameStatusEntry));
  if (code == QUERY_PAPER_SIZE_NAMES) {
    const PaperSizeRow* rows = r ? r->PaperSizeList : nullptr;
    for (LONG i = 0; rows && rows[i].head.key[0]; ++i) {
      auto* e = out.Next<NameStatusEntry>();
      if (!e) break;
      CopyUtf8(e->name, std::size(e->name), rows[i].commandName, sizeof rows[i].commandName);
      CopyWide(e->displayName, std::size(e->displayName), rows[i].nameAgain);
    }
    WriteUnknownPaper(out);
  } else if (code == QUERY_OUTPUT_SIZE_NAMES) {
    const OutPaperSizeRow* rows = r ? r->OutPaperSizeList : nullptr;
    for (LONG i = 0; rows && rows[i].head.key[0]; ++i) {
      auto* e = out.Next<NameStatusEntry>();
      if (!e) break;
      // `r` cannot be null here, because the rows came from it. An output size has its command
      // name only through the paper row of the same value; without one the name is left alone.
      if (const PaperSizeRow* paper = RowOfValue(r->PaperSizeList, rows[i].head.value))
        CopyUtf8(e->name, std::size(e->name), paper->commandName, sizeof paper->commandName);
      CopyWide(e->displayName, std::size(e->displayName), rows[i].name);
    }
    WriteUnknownPaper(out);
  } else {
    // The remaining case is the media types, since QueryFuncStatus passes only the three name
    // codes.
    const OptionRowS240* rows = r ? r->MediaTypeList : nullptr;
    for (LONG i = 0; rows && rows[i].head.key[0]; ++i) {
      auto* e = out.Next<NameStatusEntry>();
      if (!e) break;
      CopyUtf8(e->name, std::size(e->name), rows[i].text, sizeof rows[i].text);
      CopyWide(e->displayName, std::size(e->displayName), rows[i].name);
    }
  }
  Finish(block, out.Written(), sizeof(NameStatusEntry));
  return kQueryOk;
}

}  // namespace

// Gives the number of entries a caller should make room for. A failure gives 0 too, so it cannot
// be told from an empty list. The number can be higher than what QueryFuncStatus then writes, for
// example when a watermark cannot be read.
LONG QueryListCount(HANDLE printer, LONG code) {
  try {
    const FeatureRecord* r = Record();
    switch (code) {
      case QUERY_WATERMARKS:
      case QUERY_OVERLAY_FORMS:
      case QUERY_INTER_SHEET_PAGES:
      case QUERY_USER_PAPERS: {
        Frame frame;
        if (!frame.Open(printer)) return 0;
        if (code == QUERY_WATERMARKS) {
          CWatermarkStore store(printer, frame.Key(), frame.Vendor());
          LONG n = 0;
          return SUCCEEDED(store.GetTotalCount(&n)) ? n : 0;
        }
        if (code == QUERY_OVERLAY_FORMS) {
          CPTListStore store(printer, frame.Key(), frame.Vendor(), CPTListStore::FORMS);
          DWORD n = 0;
          return SUCCEEDED(store.GetFormCount(&n)) ? LONG(n) : 0;
        }
        if (code == QUERY_INTER_SHEET_PAGES) {
          CPTListStore store(printer, frame.Key(), frame.Vendor(), CPTListStore::INTER_SHEET_LISTS);
          LONG sum = 0;
          for (LONG list = 1; list <= kListsOfInterSheets; ++list) sum += LONG(InterSheetPageCount(store, list));
          return sum;
        }
        // A failure is not reported: the papers the context holds are counted, as UserPapers lists
        // them.
        frame.context->EnsureUserPaperList();
        return LONG(frame.context->UserPapers().size());
      }
      case QUERY_TAB_SETTINGS:
        // Fixed, without a look at the printer: TabSettings writes one entry for each list.
        return kListsOfInterSheets;
      case QUERY_INPUT_TRAYS: {
        bool read = false;
        std::unique_ptr<DevOption> devOption = DevOptionOf(printer, &read);
        return read ? TrayCount(*devOption) : 0;
      }
      case QUERY_PAPER_SIZE_NAMES:
        // The 1 is for the "Unknown" paper and is added without testing whether the model has that
        // row, so a list of 20 sizes gives 21 even if only 20 entries follow.
        return r ? ListRows(r->PaperSizeList) + 1 : 0;
      case QUERY_OUTPUT_SIZE_NAMES:
        return r ? ListRows(r->OutPaperSizeList) + 1 : 0;
      case QUERY_MEDIA_TYPE_NAMES:
        return r ? ListRows(r->MediaTypeList) : 0;
      default:
        // The device-option codes end here as well: they answer a single value, not a list.
        return 0;
    }
  } catch (const std::exception&) {
    return 0;
  }
}

LONG QueryFuncStatus(HANDLE printer, void* raw, LONG code) {
  if (!raw) return kQueryNoBlock;
  try {
    // Tested before the cast below, because these codes use a block of another layout.
    if (code >= QUERY_FIRST_DEVICE_OPTION && code <= QUERY_LAST_DEVICE_OPTION)
      return DeviceOptionValue(printer, raw, code);
    auto* block = static_cast<FuncStatusBlock*>(raw);
    switch (code) {
      case QUERY_WATERMARKS: return Watermarks(printer, block);
      case QUERY_OVERLAY_FORMS: return OverlayForms(printer, block);
      case QUERY_INTER_SHEET_PAGES: return InterSheetPages(printer, block);
      case QUERY_TAB_SETTINGS: return TabSettings(printer, block);
      case QUERY_USER_PAPERS: return UserPapers(printer, block);
      case QUERY_INPUT_TRAYS: return InputTrays(printer, block);
      case QUERY_PAPER_SIZE_NAMES:
      case QUERY_OUTPUT_SIZE_NAMES:
      case QUERY_MEDIA_TYPE_NAMES: return Names(code, block);
      // An unlisted code succeeds and leaves the block untouched.
      default: return kQueryOk;
    }
  } catch (const std::bad_alloc&) {
    // Has to stand before the handler below, since bad_alloc derives from std::exception. Lack of
    // memory thus gives the same code as a missing block.
    return kQueryNoBlock;
  } catch (const std::exception&) {
    return kQueryNoStore;
  }
}
