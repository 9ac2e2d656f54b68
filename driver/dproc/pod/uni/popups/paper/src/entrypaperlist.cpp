// The sheet's entry-paper table: the import of the device's answer, the trays holding each
// paper, list comparison, the document's availability bits and choices.
#include <cstring>

#include "entrypapers.h"
#include "optionlookup.h"
#include "perpage.h"
#include "sheetdata.h"
#include "wstr.h"

namespace {

// The bits are stored eight to a byte, and the check below ties the field's size to the table's
// maximum: changing one without the other stops the build.
constexpr int kAvailabilityBytes = sizeof(DocDMode::EntryPaperAvailability);
static_assert(kAvailabilityBytes * 8 == kEntryPaperMax, "one availability bit per entry paper");
// The bypass tray's paper-source number: the tray request leaves it out.
constexpr LONG kBypassTraySource = 4;
// The document bytes from the first choice up to the availability bits.
constexpr size_t kSelectionBlockBytes =
    offsetof(DocDMode, EntryPaperAvailability) - offsetof(DocDMode, TrayEntryNameSetInfo_InTaryEntryName);
// DropStaleEntryPaperSelections reads saved choices by their offset from the first one, so a shift
// in this layout has to stop the build.
static_assert(kSelectionBlockBytes == 1608, "the four choices and what follows them");

// The four choices: their place, the document's tray for them, and their combo.
struct ChoiceRow {
  int control;
  // A pointer to member, so the same row finds the choice in whichever document is passed.
  TrayEntryName DocDMode::*selection;
};
const ChoiceRow kChoices[] = {
    {kEntryPaperComboInTray, &DocDMode::TrayEntryNameSetInfo_InTaryEntryName},
    {kEntryPaperComboPbCover, &DocDMode::TrayEntryNameSetInfo_PBTaryEntryName},
    {kEntryPaperComboFrontCover, &DocDMode::TrayEntryNameSetInfo_FCTaryEntryName},
    {kEntryPaperComboBackCover, &DocDMode::TrayEntryNameSetInfo_BCTaryEntryName},
};

// Names compared without regard to case, within their 128 characters.
bool SameNameIgnoringCase(const WCHAR* a, const WCHAR* b) {
  // Room for 128 characters and a terminator: a name that fills its field without a terminator is
  // still compared in full.
  WCHAR x[129], y[129];
  lstrcpynW(x, a, 129);
  lstrcpynW(y, b, 129);
  return lstrcmpiW(x, y) == 0;
}

// Compares two fixed-width names that need not be terminated, without reading past either field.
bool SameNameExactly(const WCHAR* a, size_t aRoom, const WCHAR* b, size_t bRoom) {
  size_t n = aRoom < bRoom ? aRoom : bRoom;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  // The shared width matched without a terminator, so the wider field must end right there. With
  // widths 4 and 6, "ABCD" equals "ABCD" but not "ABCDE".
  return (n == aRoom || a[n] == 0) && (n == bRoom || b[n] == 0);
}

}  // namespace

BOOL IsEntryPaperNameMode(const FeatureRecord* record) {
  return record && record->EntryPaperName && record->EntryPaperType == 1;
}

// Answers 1 for available, 0 for not available and -1 when it cannot tell. Callers use the
// difference: the combo offers a paper only on 1, while the pruning functions drop one only on 0.
// Id 0, "none", is available in every case.
int TestEntryPaperAvailable(const DocDMode* doc, int id) {
  if (id == 0) return 1;
  if (!doc || id < 0 || id > kEntryPaperMax) return -1;
  const int bit = id - 1;
  // The highest bit of a byte belongs to the lowest id. Id 10 is bit 9, which is byte 1 with mask
  // 0x80 >> 1 = 0x40.
  return (doc->EntryPaperAvailability[bit / 8] & (0x80 >> (bit % 8))) ? 1 : 0;
}

// Uses the same bit order as TestEntryPaperAvailable. Id 0 is rejected because "none" has no bit
// of its own.
BOOL SetEntryPaperAvailable(DocDMode* doc, int id) {
  if (!doc || id < 1 || id > kEntryPaperMax) return FALSE;
  doc->EntryPaperAvailability[(id - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((id - 1) % 8));
  return TRUE;
}

// Masks out one bit and keeps the other seven: for id 1 byte 0 is combined with 0x7F.
BOOL ClearEntryPaperAvailable(DocDMode* doc, int id) {
  if (!doc || id < 1 || id > kEntryPaperMax) return FALSE;
  doc->EntryPaperAvailability[(id - 1) / 8] &= static_cast<uint8_t>(~(0x80 >> ((id - 1) % 8)));
  return TRUE;
}

// Marks ids 1 to count. Without clearFirst the marks are only added, so papers beyond the count
// keep theirs; with it the bits match the list exactly.
void MarkEntryPapersAvailable(DocDMode* doc, int count, BOOL clearFirst) {
  if (!doc) return;
  if (clearFirst) std::memset(doc->EntryPaperAvailability, 0, kAvailabilityBytes);
  for (int id = 1; id <= count && id <= kEntryPaperMax; ++id) SetEntryPaperAvailable(doc, id);
}

// Replaces the text with the display name for "no paper" instead of leaving it empty. The target
// must have room for 128 characters, all of which are overwritten.
void ClearWideString(LPWSTR text) {
  if (!text) return;
  WCHAR none[48];
  CopyDisplayTableText("SelectEntryPaperName", none, 48);
  std::memset(text, 0, 128 * sizeof(WCHAR));
  lstrcpynW(text, none, 128);
}

// Looks at all 32 bytes, so a key that starts with a zero byte but has data later does not count
// as empty. A null key does.
BOOL IsEmptyKey32(const CHAR* key) {
  if (!key) return TRUE;
  for (int i = 0; i < 32; ++i)
    if (key[i]) return FALSE;
  return TRUE;
}

// Returns 1 only when a choice was really dropped, so a caller can tell whether anything changed.
// The tray stored with the choice is kept.
int ClearEntryPaperSelection(TrayEntryName* selection) {
  if (!selection || selection->nEntryNameIndex == 0) return 0;
  std::memset(selection->szValueEntryName, 0, sizeof selection->szValueEntryName);
  selection->nEntryNameIndex = 0;
  selection->nValueMediaType = 0;
  selection->nValueMediaWeight = 0;
  selection->nValueMediaColor = 0;
  selection->nValueMediaPunch = 0;
  return 1;
}

// Searches by id and returns a pointer into the table, which goes stale in meaning once the table
// is overwritten. When several rows share an id the first one is returned.
DeviceEntryPaper* FindEntryPaperEntry(EntryPaperTable* table, int id) {
  if (!table) return nullptr;
  for (DeviceEntryPaper& row : table->rows)
    if (row.nId == id) return &row;
  return nullptr;
}

const DeviceEntryPaper* FindEntryPaperEntry(const EntryPaperTable* table, int id) {
  // The cast only lets both overloads share the search: the other one writes nothing, and the
  // result is const again.
  return FindEntryPaperEntry(const_cast<EntryPaperTable*>(table), id);
}

// Puts the device's record i into row i + 1 with id i + 1, so ids equal row indices and row 0
// stays free for "none". The number of papers is returned and not stored: the caller has to set
// the table's count. Rows beyond that number are left as they were.
int ImportDeviceEntryPaperNames(const FeatureRecord* record, const EntryPaperNameRecord* records, int count,
                                EntryPaperTable* table) {
  if (!table) return 0;
  if (count < 0) count = 0;
  if (count > kEntryPaperMax) count = kEntryPaperMax;
  std::memset(&table->rows[0], 0, sizeof table->rows[0]);
  for (int i = 0; i < count && records; ++i) {
    const EntryPaperNameRecord& r = records[i];
    DeviceEntryPaper& row = table->rows[i + 1];
    std::memset(&row, 0, sizeof row);
    row.nId = static_cast<int16_t>(i + 1);
    // The device's texts have fixed widths and need not be terminated.
    std::memcpy(row.szName, r.name, sizeof row.szName);
    row.szName[127] = 0;
    CHAR number[sizeof r.number + 1];
    CopyFixedText(r.number, sizeof r.number, number, sizeof number);
    WCHAR wideNumber[sizeof number];
    // A number that cannot be converted becomes an empty text.
    if (MultiByteToWideChar(CP_ACP, 0, number, -1, wideNumber, sizeof number) <= 0) wideNumber[0] = 0;
    lstrcpynW(row.szEntryNumber, wideNumber, 16);
    // The device names its media by keyword. They are turned into the codes of this model's option
    // lists, which is the form the combos and the document use.
    row.nMediaType = OptionCodeOfKey(record, "MediaType", r.keywords[0], 32);
    row.nMediaWeight = OptionCodeOfKey(record, "MediaWeight", r.keywords[1], 32);
    row.nMediaColor = OptionCodeOfKey(record, "MediaColor", r.keywords[2], 32);
    row.nPrePunched = static_cast<uint8_t>(OptionCodeOfKey(record, "MediaPrePunched", r.keywords[3], 32));
  }
  return count;
}

// Writes the key of each input tray except the bypass tray into the request and returns how many
// were written. The buffer must hold kTrayRequestBytes, because all of it is cleared first.
int FillEntryPaperTrayRequest(const FeatureRecord* record, InputTrayRecord* request) {
  if (!request) return 0;
  std::memset(request, 0, kTrayRequestBytes);
  const OptionEntry* list = record ? reinterpret_cast<const OptionEntry*>(record->InTrayList) : nullptr;
  // The row size is the step of the walk; a size below one entry, such as 0, would never reach the
  // empty key that ends the list.
  if (!list || list->rowSize < static_cast<LONG>(sizeof(OptionEntry))) return 0;
  int written = 0;
  // The list index and the number written run apart, because a skipped bypass tray uses up an
  // index but no place in the request.
  for (DWORD i = 0; written < kTrayRequestRecords; ++i) {
    const OptionEntry* row = OptionListRow(list, list->rowSize, i);
    if (!row->key[0]) break;
    if (row->value == kBypassTraySource) continue;
    CopyFixedText(row->key, sizeof row->key, request[written].tray, sizeof request[written].tray);
    ++written;
  }
  return written;
}

// For each paper, finds the answered trays whose paper name is exactly the same and turns their
// keys into the model's tray codes. The codes form a list that ends with 0.
void AssignEntryPaperTrays(const FeatureRecord* record, const InputTrayRecord* answer, EntryPaperTable* table) {
  if (!table || !answer) return;
  const OptionEntry* list = record ? reinterpret_cast<const OptionEntry*>(record->InTrayList) : nullptr;
  const int count = table->nCount < 0 ? 0 : (table->nCount > kEntryPaperMax ? kEntryPaperMax : table->nCount);
  for (int n = 1; n <= count; ++n) {
    DeviceEntryPaper& row = table->rows[n];
    // Counts the trays a row already has, so new ones are added behind them up to the limit.
    int held = 0;
    while (held < kEntryPaperTrays && row.trays[held]) ++held;
    for (int t = 0; t < kTrayRequestRecords && held < kEntryPaperTrays; ++t) {
      const InputTrayRecord& tray = answer[t];
      if (!SameNameExactly(tray.trayName, 128, row.szName, 128) || !tray.tray[0]) continue;
      CHAR trayKey[33];
      CopyFixedText(tray.tray, sizeof tray.tray, trayKey, sizeof trayKey);
      if (!list || list->rowSize < static_cast<LONG>(sizeof(OptionEntry))) continue;
      for (DWORD i = 0; held < kEntryPaperTrays; ++i) {
        const OptionEntry* option = OptionListRow(list, list->rowSize, i);
        if (!option->key[0]) break;
        CHAR key[33];
        CopyFixedText(option->key, sizeof option->key, key, sizeof key);
        if (_stricmp(key, trayKey) == 0) row.trays[held++] = static_cast<int16_t>(option->value);
      }
    }
    // The slot after the last possible tray holds the end mark even when the list is full.
    row.trays[kEntryPaperTrays] = 0;
  }
}

// Compares the number of papers, their names without regard to case, and their four media codes.
// Entry numbers and trays are not compared, so a list that differs only in those counts as the
// same.
int EntryPaperListsDiffer(const EntryPaperTable* a, const EntryPaperTable* b) {
  if (!a || !b) return a != b;
  if (a->nCount != b->nCount) return 1;
  const int count = a->nCount > kEntryPaperMax ? kEntryPaperMax : a->nCount;
  for (int n = 1; n <= count; ++n) {
    const DeviceEntryPaper &x = a->rows[n], &y = b->rows[n];
    if (!SameNameIgnoringCase(x.szName, y.szName)) return 1;
    if (x.nMediaType != y.nMediaType || x.nMediaWeight != y.nMediaWeight || x.nMediaColor != y.nMediaColor ||
        x.nPrePunched != y.nPrePunched)
      return 1;
  }
  return 0;
}

// Returns the choice inside the document itself, so writing through it changes the document. An
// unknown control gives null.
TrayEntryName* EntryPaperSelectionOf(DocDMode* doc, int control) {
  if (!doc) return nullptr;
  for (const ChoiceRow& c : kChoices)
    if (c.control == control) return &(doc->*c.selection);
  return nullptr;
}

int EntryPaperTrayOf(const DocDMode* doc, int control) {
  if (!doc) return 0;
  switch (control) {
    case kEntryPaperComboInTray: return doc->nDefaultSource;
    case kEntryPaperComboPbCover: return doc->nCoverTray;
    case kEntryPaperComboFrontCover: return doc->nFrontCoverTray;
    case kEntryPaperComboBackCover: return doc->nBackCoverTray;
  }
  return 0;
}

void PrunePerPageEntryPapers(const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  const DocDMode* doc = GetDocDMode(context);
  if (!ui || !doc) return;
  for (PerPageEntryList* list : ui->pPerPageLists) {
    if (!list || !list->pEntries) continue;
    for (uint32_t i = 0; i < list->nCount; ++i) {
      PerPageEntry& e = list->pEntries[i];
      // Only a definite 0 drops the paper; an id outside the range answers -1 and is left alone.
      if (TestEntryPaperAvailable(doc, e.nTabEntryPaperTray) != 0) continue;
      e.nTabEntryPaperTray = 0;
      // The entry paper's name follows its id in the element.
      ClearWideString(reinterpret_cast<LPWSTR>(e.reserved796));
    }
  }
}

// Resets the id and puts the "none" text in as the name. This differs from
// ClearEntryPaperSelection, which empties the name and also clears the media codes. The
// availability bits must be up to date before the call.
void DropUnavailableEntryPaperSelections(const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  if (!doc) return;
  // Input tray, front cover, back cover, perfect-binding cover.
  const int order[] = {kEntryPaperComboInTray, kEntryPaperComboFrontCover, kEntryPaperComboBackCover,
                       kEntryPaperComboPbCover};
  for (int control : order) {
    TrayEntryName* s = EntryPaperSelectionOf(doc, control);
    if (TestEntryPaperAvailable(doc, s->nEntryNameIndex) != 0) continue;
    s->nEntryNameIndex = 0;
    ClearWideString(s->szValueEntryName);
  }
}

int IsEntryPaperSelectionCurrent(const EntryPaperTable* table, const TrayEntryName* selection) {
  if (!table || !selection) return 0;
  // Rows past the count may be left over from a longer list, so an id beyond it is not looked up.
  if (selection->nEntryNameIndex > table->nCount) return 0;
  const DeviceEntryPaper* row = FindEntryPaperEntry(table, selection->nEntryNameIndex);
  if (!row || row->szName[0] == 0) return 0;
  // An id alone does not prove that the paper is the same, since the device may have put another
  // one in its place; the four media codes must agree too.
  return row->nMediaType == selection->nValueMediaType && row->nMediaWeight == selection->nValueMediaWeight &&
         row->nMediaColor == selection->nValueMediaColor && row->nPrePunched == selection->nValueMediaPunch;
}

// The saved bytes begin at the document's first choice, not at the start of the document. Each
// saved choice is tested against the table, and where it is empty or outdated the live choice is
// cleared.
void DropStaleEntryPaperSelections(const BYTE* saved, const EntryPaperTable* table, DocDMode* doc) {
  if (!saved || !doc) return;
  const size_t base = offsetof(DocDMode, TrayEntryNameSetInfo_InTaryEntryName);
  for (const ChoiceRow& c : kChoices) {
    TrayEntryName* live = &(doc->*c.selection);
    const size_t at = reinterpret_cast<BYTE*>(live) - reinterpret_cast<BYTE*>(doc) - base;
    TrayEntryName was;
    // Copied into a local variable because the saved bytes need not be aligned for the structure.
    std::memcpy(&was, saved + at, sizeof was);
    if (was.nEntryNameIndex == 0 || !IsEntryPaperSelectionCurrent(table, &was)) ClearEntryPaperSelection(live);
  }
}
