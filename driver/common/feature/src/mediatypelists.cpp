// The six lists behind the media-type list view and the text of one of its lines.
#include <cstring>

#include "mediatypes.h"
#include "sectionaccess.h"

namespace {

// Appends a closing entry for unlisted values when the section has a text for it.
MediaTypeListEntry* AddClosingEntry(DriverDataFile* file, MediaTypeListEntry* at, LPCSTR key,
                                    LPCSTR section, LONG value) {
  // Returns `at` unchanged when the section has no text for the key, so the caller's next entry
  // takes this place and no gap appears. Otherwise it returns the place after the new entry.
  WCHAR text[48];
  if (!ReadMediaTypeListText(key, section, file, text, 48)) return at;
  InitMediaTypeEntry(at);
  feature::CopyText(at->head.key, sizeof(at->head.key), key, 32);
  at->head.value = value;
  feature::CopyWText(at->name, 48, text);
  return at + 1;
}

// Copies every row of an option list (its key, value and display name) into the entries.
template <class Row>
MediaTypeListEntry* CopyRows(const Row* rows, MediaTypeListEntry* at) {
  // A null list copies nothing, and the row with an empty key ends the walk. The returned pointer
  // is the first unused entry, which is where the callers put the closing entry.
  for (const Row* row = rows; row && row->head.key[0]; ++row) FillMediaTypeEntry(at++, &row->head, row->name);
  return at;
}

// This count sizes the target block, so it has to cover the rows that CopyRows will walk, which
// end at the first empty key.
template <class Row>
DWORD SourceRows(const Row* rows) {
  return CountRows(rows);
}

}  // namespace

// Clearing the whole entry leaves its key and name empty, and an empty key is what ends these
// lists. An entry that has only been initialised therefore still reads as the end of its list.
void InitMediaTypeEntry(MediaTypeListEntry* entry) {
  std::memset(entry, 0, sizeof(*entry));
  entry->head.rowSize = sizeof(MediaTypeListEntry);
  entry->head.iconId = OPTION_ICON_WARNING;
}

// The entry is initialised first, so with a null `name` the display name stays empty instead of
// keeping older text.
void FillMediaTypeEntry(MediaTypeListEntry* entry, const OptionEntry* row, LPCWSTR name) {
  InitMediaTypeEntry(entry);
  feature::CopyText(entry->head.key, sizeof(entry->head.key), row->key, sizeof(row->key));
  entry->head.value = row->value;
  if (name) feature::CopyWText(entry->name, 48, name);
}

// Gives the text of the first node that matches the key and can be read. On FALSE the caller's
// `text` is left untouched.
BOOL ReadMediaTypeListText(LPCSTR key, LPCSTR section, DriverDataFile* file, LPWSTR text,
                           DWORD capacity) {
  BOOL found = FALSE;
  feature::ForEachNode(file, section, [&](LPCSTR nodeKey, DWORD textOffset) {
    // The callback returns nothing that could stop the walk, so `found` makes it ignore the nodes
    // after the first hit. A matching node whose text cannot be read leaves `found` FALSE, and a
    // later node with the same key can still supply the text.
    if (found || !feature::KeyEqualsNoCase(nodeKey, key)) return;
    WCHAR buffer[48];
    if (!feature::ReadNameText(file, textOffset, buffer, 48)) return;
    feature::CopyWText(text, capacity, buffer);
    found = TRUE;
  });
  return found;
}

// The four skipped keys get no line in this list. Source rows A, UsePaperSize, B give the entries
// A and B and then the closing entry. The block is sized with skipped rows included, so skipping
// only leaves spare entries at the end.
void AddMediaTypeSizeEntries(DriverDataFile* file, const FeatureRecord* record,
                             MediaTypeListEntry* list) {
  static const LPCSTR kSkipped[] = {"UsePaperSize", "PaperSizeTwice", "UsePaperProfile",
                                    "OutPaperAuto"};
  MediaTypeListEntry* at = list;
  for (const OutPaperSizeRow* row = record->OutPaperSizeList; row && row->head.key[0]; ++row) {
    bool skip = false;
    for (LPCSTR s : kSkipped) skip = skip || feature::KeyEquals(row->head.key, s);
    if (!skip) FillMediaTypeEntry(at++, &row->head, row->name);
  }
  AddClosingEntry(file, at, "MediaTypeList_Size_Unknown", "MediaTypeList_Size", -1);
}

// The source here is the data file alone, not the record. At most three entries are written, which
// with the end entry makes the fixed room of 4 in BuildMediaTypeLists; a further entry needs that
// number raised. If the portrait text is missing, landscape moves up to the first place but keeps
// its value 2.
void AddMediaTypeOrientEntries(DriverDataFile* file, const FeatureRecord*,
                               MediaTypeListEntry* list) {
  MediaTypeListEntry* at = list;
  at = AddClosingEntry(file, at, "MediaTypeList_Portrait", "MediaTypeList_Orient", 1);
  at = AddClosingEntry(file, at, "MediaTypeList_Landscape", "MediaTypeList_Orient", 2);
  AddClosingEntry(file, at, "MediaTypeList_Orient_Unknown", "MediaTypeList_Orient", -1);
}

void AddMediaTypeTypeEntries(DriverDataFile* file, const FeatureRecord* record,
                             MediaTypeListEntry* list) {
  AddClosingEntry(file, CopyRows(record->MediaTypeList, list), "MediaTypeList_Type_Unknown",
                  "MediaTypeList_Type", -1);
}

void AddMediaTypeWeightEntries(DriverDataFile* file, const FeatureRecord* record,
                               MediaTypeListEntry* list) {
  AddClosingEntry(file, CopyRows(record->MediaWeightList, list), "MediaTypeList_Weight_Unknown",
                  "MediaTypeList_Weight", -1);
}

void AddMediaTypeColorEntries(DriverDataFile* file, const FeatureRecord* record,
                              MediaTypeListEntry* list) {
  AddClosingEntry(file, CopyRows(record->MediaColorList, list), "MediaTypeList_Color_Unknown",
                  "MediaTypeList_Color", -1);
}

// The closing value is 255 here, while the other lists use -1, so code that looks for the unlisted
// entry must not assume one value for all lists.
void AddMediaTypeHoleEntries(DriverDataFile* file, const FeatureRecord* record,
                             MediaTypeListEntry* list) {
  AddClosingEntry(file, CopyRows(record->MediaPrePunchedList, list), "MediaTypeList_Hole_Unknown",
                  "MediaTypeList_Hole", 255);
}

// Returns either a holder with all six lists or null, never a partly built one. The result has to
// be released with FreeMediaTypeLists.
MediaTypeLists* BuildMediaTypeLists(DriverDataFile* file, const FeatureRecord* record) {
  if (!file || !record) return nullptr;
  auto* holder = static_cast<MediaTypeLists*>(feature::AllocRows(1, sizeof(MediaTypeLists)));
  if (!holder) return nullptr;
  // Room: the source rows, the closing entry and the end entry.
  const DWORD room[MEDIA_LIST_COUNT] = {
      SourceRows(record->OutPaperSizeList) + 2, 4,
      SourceRows(record->MediaTypeList) + 2,    SourceRows(record->MediaWeightList) + 2,
      SourceRows(record->MediaColorList) + 2,   SourceRows(record->MediaPrePunchedList) + 2,
  };
  // All blocks are allocated before any list is filled, so a failure never has to undo filled
  // lists. GHND zeroes the memory, which provides the end entry with its empty key; none of the
  // Add functions writes one. Ten source rows give 12 entries: ten copies, the closing entry and
  // the end entry.
  for (int i = 0; i < MEDIA_LIST_COUNT; ++i) {
    HGLOBAL block = GlobalAlloc(GHND, static_cast<SIZE_T>(room[i]) * sizeof(MediaTypeListEntry));
    holder->lists[i] = block ? static_cast<MediaTypeListEntry*>(GlobalLock(block)) : nullptr;
    if (!holder->lists[i]) {
      // A block that could not be locked has no pointer in the holder, so FreeMediaTypeLists would
      // not find it and it is freed here. The lists after this index must still be null at this
      // point, because the cleanup frees each non-null one.
      if (block) GlobalFree(block);
      FreeMediaTypeLists(holder);
      return nullptr;
    }
  }
  AddMediaTypeSizeEntries(file, record, holder->lists[MEDIA_LIST_SIZE]);
  AddMediaTypeOrientEntries(file, record, holder->lists[MEDIA_LIST_ORIENTATION]);
  AddMediaTypeTypeEntries(file, record, holder->lists[MEDIA_LIST_TYPE]);
  AddMediaTypeWeightEntries(file, record, holder->lists[MEDIA_LIST_WEIGHT]);
  AddMediaTypeColorEntries(file, record, holder->lists[MEDIA_LIST_COLOR]);
  AddMediaTypeHoleEntries(file, record, holder->lists[MEDIA_LIST_HOLE]);
  return holder;
}

void FreeMediaTypeLists(MediaTypeLists* lists) {
  if (!lists) return;
  for (MediaTypeListEntry* list : lists->lists) {
    if (!list) continue;
    // The holder stores only the locked pointers, so the handle is recovered from the pointer
    // before the block is unlocked and freed.
    HGLOBAL block = GlobalHandle(list);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  // The holder goes last, since the loop reads the list pointers out of it.
  feature::FreeRows(lists);
}

BOOL IsMediaWeightShown(const FeatureRecord* record) {
  // Two dialog types hide the weight, but only type 3 hides the colour and the punched holes in
  // the two functions below. With type 2 those still follow their own flags in the record.
  if (record->Dlg_MediaType == 2 || record->Dlg_MediaType == 3) return FALSE;
  return record->MediaWeight;
}

BOOL IsMediaColorShown(const FeatureRecord* record) {
  return record->Dlg_MediaType == 3 ? FALSE : record->MediaColor;
}

BOOL IsMediaPrePunchedShown(const FeatureRecord* record) {
  return record->Dlg_MediaType == 3 ? FALSE : record->MediaPrePunched;
}

void FormatMediaTypeEntry(LPWSTR text, DWORD capacity, SHORT number, LPCWSTR name,
                          SHORT typeValue, const MediaTypeLists* lists, LPCWSTR paperProfileText) {
  // Without room for even the terminator nothing is written.
  if (!text || capacity == 0) return;
  // A number from 1 to 500 is shown with at least three digits: 7 with the name "Plain" gives
  // "007-Plain".
  if (number >= 1 && number <= 500) {
    StringCchPrintfW(text, capacity, u"%03d-%s", static_cast<int>(number), name ? name : u"");
    return;
  }
  // For -2 the name comes from the type list and replaces the text passed in. The closing entry
  // takes part in the search, so a type value of -1 finds it if the list has one.
  if (number == -2) {
    const MediaTypeListEntry* e = lists ? lists->lists[MEDIA_LIST_TYPE] : nullptr;
    while (e && e->head.key[0] && e->head.value != typeValue) ++e;
    // With no lists or no matching value the function returns without touching `text`, so the
    // caller should set it beforehand.
    if (!e || !e->head.key[0]) return;
    paperProfileText = e->name;
  }
  // Reached for -2 and for numbers outside 1 to 500; the text is indented and carries no number.
  StringCchPrintfW(text, capacity, u"      %s", paperProfileText ? paperProfileText : u"");
}
