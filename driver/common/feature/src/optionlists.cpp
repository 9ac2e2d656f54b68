// The generic option-list reader, the range readers and the special list readers.
#include <cstring>

#include "featureswitches.h"
#include "inputtrays.h"
#include "mediatypes.h"
#include "privatedevmode.h"
#include "sectionaccess.h"
#include "recordlayout.h"
#include "sectionreaders.h"

using feature::KeyEquals;
using feature::KeyEqualsNoCase;

// The output is cleared before anything else, so an offset of 0 leaves a record with zero key and
// name offsets. ReadListOfSection ignores the result and relies on that.
bool ReadEntryRecord(DriverDataFile* file, EntryRecord kind, DWORD at, EntryRecordData* out) {
  std::memset(out, 0, sizeof(*out));
  if (at == 0) return false;
  switch (kind) {
    case EntryRecord::Option: return ReadOptionRecord(file, at, &out->option);
    case EntryRecord::ExtOption: return ReadExtOptionRecord(file, at, &out->ext);
    case EntryRecord::OutPaper: return ReadOutPaperSizeRecord(file, at, &out->outPaper);
    case EntryRecord::Resolution: return ReadResolutionRecord(file, at, &out->resolution);
    case EntryRecord::TabPaper: return ReadTabPaperSizeRecord(file, at, &out->tab);
  }
  return false;
}

// The value lies at a different offset in an output paper record than in the other kinds, so it is
// copied from the raw bytes at the offset that fits the kind.
LONG EntryRecordValue(EntryRecord kind, const EntryRecordData& rec) {
  LONG v;
  const size_t at = kind == EntryRecord::OutPaper ? offsetof(OutPaperSizeRecordLayout, head.value)
                                                  : offsetof(DriverDataOptionRecord, value);
  std::memcpy(&v, rec.bytes + at, sizeof(v));
  return v;
}

// Only the two option kinds carry text. The others give null and a length of 0, which makes the
// caller skip the copy.
const CHAR* EntryRecordText(EntryRecord kind, const EntryRecordData& rec, DWORD* bytes) {
  if (kind == EntryRecord::Option) return *bytes = 128, rec.option.text;
  if (kind == EntryRecord::ExtOption) return *bytes = 128, rec.ext.text;
  return *bytes = 0, nullptr;
}

namespace {

// Nothing checks T against the real member. The offset in a reader row and the kind or shape
// beside it must describe the same field, or other fields of the record are overwritten.
template <class T>
T* MemberAt(FeatureRecord* record, DWORD offset) {
  return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(record) + offset);
}

// `value` is set in both cases: by the first row that matches, or by the table's fallback. The
// return value tells only whether the key was known.
bool LookupFixed(const FixedValueTable& table, LPCSTR key, LONG* value) {
  for (DWORD i = 0; i < table.count; ++i) {
    bool equal = table.noCase ? KeyEqualsNoCase(key, table.rows[i].key)
                              : KeyEquals(key, table.rows[i].key);
    if (equal) return *value = table.rows[i].value, true;
  }
  *value = table.otherwise;
  return false;
}

// The number read from the key's last digit character onward; 0 without a digit.
LONG LastDigitValue(LPCSTR key) {
  // Only the last digit counts, not the whole number: for "Bin12" the pointer ends on the 2 and
  // the result is 2.
  LPCSTR last = nullptr;
  for (LPCSTR p = key; *p; ++p)
    if (*p >= '0' && *p <= '9') last = p;
  return last ? ParseSignedDecimal(last) : 0;
}

// The value a rule gives a key; false when the key is one the rule does not know (its name
// is then left empty in the lists marked READ_NAME_IF_MATCHED).
bool RuleValue(const SectionReaderRow& row, LPCSTR section, LPCSTR key, EntryRecord kind,
               const EntryRecordData& rec, DWORD position, LONG* value) {
  // Every branch writes `value`, even when the key is unknown, so the row never keeps an undefined
  // number.
  switch (row.rule) {
    case ValueRule::Record: *value = EntryRecordValue(kind, rec); return true;
    case ValueRule::Position: *value = static_cast<LONG>(position); return true;
    case ValueRule::Fixed: return LookupFixed(FixedValuesOf(row), key, value);
    case ValueRule::LastDigit: *value = LastDigitValue(key); return true;
    case ValueRule::WeightUnit: {
      LONG unit = FindWeightUnitIndex(key);
      *value = unit < 0 ? 0 : unit;
      return unit >= 0;
    }
    case ValueRule::TrayKey:
      *value = 0;
      // The value is preset to 0 and the lookup's result is not used, so an unknown tray gets 0
      // and still counts as known, which keeps its name. The same key is looked up per section, so
      // the section actually read must be passed in.
      FindTrayIdByListKey(section, key, value);
      return true;
  }
  return true;
}

// Fills the fields that only some shapes carry.
void FillShapeExtras(RowShape shape, BYTE* row, DriverDataFile* file, const EntryRecordData& rec) {
  // Must run after the name has been read into the row, because the output paper case copies that
  // name.
  switch (shape) {
    case RowShape::OutPaper: {
      auto* r = reinterpret_cast<OutPaperSizeRow*>(row);
      std::memcpy(r->nameAgain, r->name, sizeof(r->name));
      OutPaperSizeRecordLayout out;
      feature::OutPaperSizeRecordFrom(rec.bytes, &out);
      feature::ReadNameText(file, out.secondName, r->text2, 48);
      std::memcpy(r->text2Again, r->text2, sizeof(r->text2));
      for (int i = 0; i < 3; ++i) r->values[i] = out.values[i];
      break;
    }
    case RowShape::Resolution: {
      auto* r = reinterpret_cast<ResolutionRow*>(row);
      r->horizontal = static_cast<SHORT>(rec.resolution.horizontal);
      r->vertical = static_cast<SHORT>(rec.resolution.vertical);
      r->third = static_cast<SHORT>(rec.resolution.third);
      // Only the depths 1 and 24 are taken over; a record with 8, or with 0, gets 24.
      r->colorDepth = (rec.resolution.depth == 1 || rec.resolution.depth == 24)
                          ? static_cast<SHORT>(rec.resolution.depth)
                          : 24;
      break;
    }
    case RowShape::TabPaper: {
      auto* r = reinterpret_cast<TabPaperRow*>(row);
      for (int i = 0; i < 3; ++i) r->values[i] = rec.tab.values[i];
      break;
    }
    case RowShape::Collate: {
      auto* r = reinterpret_cast<CollateRow*>(row);
      r->extra = rec.ext.extra;
      // The 128 bytes of record text hold two texts of 64 bytes each, and they are copied to
      // separate fields.
      feature::CopyText(r->text, sizeof(r->text), rec.ext.text, 64);
      feature::CopyText(r->text2, sizeof(r->text2), rec.ext.text + 64, 64);
      break;
    }
    default: break;
  }
}

// Allocates (count + 1) rows of the shape and stores the list in the member; null on failure.
BYTE* AllocList(FeatureRecord* record, const SectionReaderRow& row, DWORD count) {
  // The one extra row is the end row that stops the walks over the list. On failure the member is
  // set to null, which the counting and finding functions below treat as an empty list.
  const RowShapeLayout& layout = GetRowShapeLayout(row.shape);
  auto* rows = static_cast<BYTE*>(feature::AllocRows(count + 1, layout.rowSize));
  *MemberAt<void*>(record, row.member) = rows;
  return rows;
}

// The row size is known only at run time, so the address is computed in bytes. This works because
// each row shape begins with the OptionEntry head.
OptionEntry* RowAt(BYTE* rows, const RowShapeLayout& layout, DWORD index) {
  return reinterpret_cast<OptionEntry*>(rows + static_cast<size_t>(layout.rowSize) * index);
}

void ReadRangeInto(DriverDataFile* file, FeatureRecord* record, const SectionReaderRow& row) {
  RangeLimits limits;
  LPCSTR section = row.section;
  switch (row.kind) {
    case ReaderKind::NmeStartNumber:
      // The dialog type picks the section, so DateTimePage_DlgType must be in the record before
      // this reader runs. The row's own section name is not used for this kind; storing is shared
      // with the next case.
      section = record->DateTimePage_DlgType == 3 ? "NME2_StartNumber" : "NME_StartNumber";
      [[fallthrough]];
    case ReaderKind::Range16MaxMin: {
      // ReadRangeSection clears the limits itself, so a missing section stores 0 for both ends.
      // Maximum comes first in this member type and minimum first in the next one; the kind must
      // fit the type of the member.
      ReadRangeSection(section, &limits, file);
      *MemberAt<RangeMaxMin16>(record, row.member) =
          RangeMaxMin16{static_cast<SHORT>(limits.maximum), static_cast<SHORT>(limits.minimum)};
      break;
    }
    case ReaderKind::Range16MinMax:
      ReadRangeSection(section, &limits, file);
      *MemberAt<RangeMinMax16>(record, row.member) =
          RangeMinMax16{static_cast<WORD>(limits.minimum), static_cast<WORD>(limits.maximum)};
      break;
    case ReaderKind::Pair16MinMax: {
      LimitSectionBody pair;
      // This kind reads its section through ReadLimitSection instead of ReadRangeSection, but
      // stores the same member type as the kind above.
      feature::ReadLimitSection(file, section, &pair);
      *MemberAt<RangeMinMax16>(record, row.member) =
          RangeMinMax16{static_cast<WORD>(pair.minimum), static_cast<WORD>(pair.maximum)};
      break;
    }
    case ReaderKind::Range32:
    case ReaderKind::Range32NotNegative:
    case ReaderKind::Range32Zoom: {
      ReadRangeSection(section, &limits, file);
      RangePair pair{limits.maximum, limits.minimum};
      if (row.kind == ReaderKind::Range32NotNegative) {
        // Each end is checked alone, and 0 is kept: a maximum of -1 with a minimum of 0 becomes 1
        // and 0.
        if (pair.maximum < 0) pair.maximum = 1;
        if (pair.minimum < 0) pair.minimum = 1;
      } else if (row.kind == ReaderKind::Range32Zoom) {
        // Here 0 is replaced too. A missing section, which reads as 0 and 0, therefore gives the
        // range 25 to 400.
        if (pair.maximum <= 0) pair.maximum = 400;
        if (pair.minimum <= 0) pair.minimum = 25;
      }
      *MemberAt<RangePair>(record, row.member) = pair;
      break;
    }
    case ReaderKind::Range32MaxOnly:
      ReadRangeSection(section, &limits, file);
      *MemberAt<LONG>(record, row.member) = limits.maximum;
      break;
    default: break;
  }
}

void ReadCountry(DriverDataFile* file, FeatureRecord* record) {
  feature::SectionInfo section;
  // Only the first entry of the section is used. If the section, the entry or its number cannot be
  // read, the record keeps its country.
  if (!feature::OpenSection(file, "Country", &section)) return;
  DWORD at = feature::EntryOffset(file, section, 0);
  LONG value = 0;
  if (at != 0 && ReadDriverDataInt(file, at, &value)) record->Country = value;
}

// "PerPageListOutPaperSize": the no-setting and user-paper rows keep their entry's name; every
// other size must name a row of the output paper-size list with a non-zero value, whose value
// and name it takes. Other entries are dropped.
void ReadPerPageOutPaperSizes(DriverDataFile* file, FeatureRecord* record,
                              const SectionReaderRow& row) {
  feature::SectionInfo section;
  if (!feature::OpenSection(file, row.section, &section)) return;
  DWORD count = feature::EntryCount(file, section);
  // The entry count is only an upper bound, since entries can be dropped. Kept rows are packed by
  // `filled`: four entries with one dropped fill rows 0 to 2, and row 3 ends the list.
  auto* rows = reinterpret_cast<OptionRowS240*>(AllocList(record, row, count));
  if (!rows) return;
  DWORD filled = 0;
  for (DWORD i = 0; i < count; ++i) {
    DriverDataListNode node{};
    DWORD at = feature::EntryOffset(file, section, i);
    if (at == 0 || !ReadEntryNode(file, at, &node)) continue;
    // The row is claimed only by the increment at the end of the loop, so an entry dropped in
    // between leaves its place to the next one.
    OptionRowS240& out = rows[filled];
    CHAR key[32];
    feature::ReadKeyText(file, node.key, key, sizeof(key));
    if (KeyEqualsNoCase(key, "PPSOutPaperSizeNoSet") ||
        KeyEqualsNoCase(key, "PPSOutPaperSizeUserPaper")) {
      out.head.value = KeyEqualsNoCase(key, "PPSOutPaperSizeNoSet") ? 0 : 256;
      feature::ReadNameText(file, node.value, out.name, 32);
    } else {
      // The output paper-size list must have been read before this section, or the ordinary sizes
      // find no row and are dropped.
      const OutPaperSizeRow* size = FindRowByKey(record->OutPaperSizeList, key);
      if (!size || size->head.value == 0) continue;
      out.head.value = size->head.value;
      feature::CopyWText(out.name, 32, size->name);
    }
    out.head.rowSize = sizeof(OptionRowS240);
    feature::CopyText(out.head.key, sizeof(out.head.key), key, sizeof(key));
    out.head.iconId = OPTION_ICON_WARNING;
    ++filled;
  }
}

// "PBCoverSize": only the no-setting size (0) and the user paper size (510) make rows.
void ReadPbCoverSizes(DriverDataFile* file, FeatureRecord* record, const SectionReaderRow& row) {
  feature::SectionInfo section;
  if (!feature::OpenSection(file, row.section, &section)) return;
  DWORD count = feature::EntryCount(file, section);
  auto* rows = reinterpret_cast<PBCoverSizeRow*>(AllocList(record, row, count));
  if (!rows) return;
  DWORD filled = 0;
  for (DWORD i = 0; i < count; ++i) {
    DriverDataListNode node{};
    DWORD at = feature::EntryOffset(file, section, i);
    if (at == 0 || !ReadEntryNode(file, at, &node)) continue;
    CHAR key[32];
    feature::ReadKeyText(file, node.key, key, sizeof(key));
    LONG value;
    if (KeyEqualsNoCase(key, "PBCoverSizeNoSet")) value = PPF_INDEX_NONE;
    else if (KeyEqualsNoCase(key, "PBCoverSizeUserPaper")) value = PPF_INDEX_PB_COVER_USER_PAPER;
    else continue;
    // The row is taken only after the key was accepted, so entries with other keys leave no empty
    // row that would end the list early.
    PBCoverSizeRow& out = rows[filled++];
    out.head.rowSize = sizeof(PBCoverSizeRow);
    feature::CopyText(out.head.key, sizeof(out.head.key), key, sizeof(key));
    out.head.value = value;
    out.head.iconId = OPTION_ICON_WARNING;
    out.valueCopy = static_cast<SHORT>(value);
    feature::ReadNameText(file, node.value, out.name, 72);
    // The second name field holds 64 characters against 72 in the first, so a long name is cut in
    // this copy.
    feature::CopyWText(out.nameAgain, 64, out.name);
  }
}

}  // namespace

const RowShapeLayout& GetRowShapeLayout(RowShape shape) {
// A shape without text passes `name` as its text field only because offsetof needs a real member;
// a text size of 0 makes the stored offset 0.
#define SHAPE(s, type, nameField, nameChars, textField, textBytes)                     \
  {RowShape::s, sizeof(type), offsetof(type, nameField), nameChars,                    \
   static_cast<DWORD>(textBytes ? offsetof(type, textField) : 0), textBytes}
  static const RowShapeLayout kLayouts[] = {
      SHAPE(S144, OptionRowS144, name, 48, name, 0),
      SHAPE(S240, OptionRowS240, name, 32, text, 128),
      SHAPE(S256, OptionRowS256, name, 32, text, 128),
      SHAPE(S272, OptionRowS272, name, 48, text, 128),
      SHAPE(S288, OptionRowS288, name, 32, text, 128),
      SHAPE(S304, OptionRowS304, name, 64, text, 128),
      SHAPE(S112, OptionRowS112, name, 32, name, 0),
      SHAPE(OutPaper, OutPaperSizeRow, name, 48, name, 0),
      SHAPE(Resolution, ResolutionRow, name, 32, name, 0),
      SHAPE(TabPaper, TabPaperRow, name, 48, name, 0),
      {RowShape::Collate, sizeof(CollateRow), 0, 0, 0, 0},
      SHAPE(PBCover, PBCoverSizeRow, name, 72, name, 0),
      SHAPE(MediaWeight, MediaWeightRow, name, 32, text, 128),
      SHAPE(Paper, PaperSizeRow, name, 48, name, 0),
  };
#undef SHAPE
  // The enum value is the index, so the rows of the table must stay in the order of RowShape. A
  // new shape needs its row at the matching place. Collate has no name and no text here because
  // FillShapeExtras fills its two texts.
  return kLayouts[static_cast<int>(shape)];
}

// The list must end with a row whose key is empty, and `rowSize` must be the size it was built
// with, since the walk steps by it.
DWORD CountOptionRows(const void* list, DWORD rowSize) {
  if (!list) return 0;
  DWORD n = 0;
  while (OptionListRow(list, rowSize, n)->key[0]) ++n;
  return n;
}

// Case is ignored and the first match wins. The pointer leads into the list itself, so it is valid
// only as long as the list is.
const OptionEntry* FindOptionRowByKey(const void* list, DWORD rowSize, LPCSTR key) {
  if (!list || !key) return nullptr;
  for (DWORD i = 0;; ++i) {
    const OptionEntry* row = OptionListRow(list, rowSize, i);
    if (!row->key[0]) return nullptr;
    if (KeyEqualsNoCase(row->key, key)) return row;
  }
}

// TRUE means that the section exists, not that its range could be read. In both failing cases the
// limits are 0.
BOOL ReadRangeSection(LPCSTR section, RangeLimits* limits, DriverDataFile* file) {
  std::memset(limits, 0, sizeof(*limits));
  feature::SectionInfo info;
  if (!feature::OpenSection(file, section, &info)) return FALSE;
  // Reading into a local keeps the caller's limits at zero if the read fails partway.
  RangeLimits read{};
  if (ReadRangeRecord(file, info.offset + feature::kSectionBodyOffset, &read)) *limits = read;
  return TRUE;
}

namespace {

// The list of the row read from section `name`: the row's own section, or the one a caller
// names for a row built at run time.
void ReadListOfSection(DriverDataFile* file, FeatureRecord* record, const SectionReaderRow& row,
                       LPCSTR name) {
  if (!record) return;
  feature::SectionInfo section;
  // A missing section leaves the member as it was, while an existing but empty one stores a list
  // with just the end row.
  if (!feature::OpenSection(file, name, &section)) return;
  DWORD count = feature::EntryCount(file, section);
  BYTE* rows = AllocList(record, row, count);
  if (!rows) return;
  const RowShapeLayout& layout = GetRowShapeLayout(row.shape);
  DWORD filled = 0;
  for (DWORD i = 0; i < count; ++i) {
    EntryRecordData rec;
    ReadEntryRecord(file, row.record, feature::EntryOffset(file, section, i), &rec);
    // The key and name offsets are read through the option member for every record kind, so all
    // record layouts must keep these two fields at the same place.
    DWORD keyOffset = rec.option.key;
    // With this flag the first entry without a key ends the list. Without it the loop goes on and
    // writes a row for that entry too.
    if ((row.flags & READ_STOP_AT_NO_KEY) && keyOffset == 0) break;
    // The flag belongs only with extended option records, since `extra` is read through that
    // layout.
    if ((row.flags & READ_INSTALLED_ONLY) && rec.ext.extra == 0) continue;
    // Rows are packed by `filled`, while the position rule gets the entry index `i`. If the second
    // of three entries is not installed, rows 0 and 1 carry the positions 0 and 2.
    OptionEntry* head = RowAt(rows, layout, filled);
    BYTE* bytes = reinterpret_cast<BYTE*>(head);
    head->rowSize = static_cast<LONG>(layout.rowSize);
    // The key has to be in the row before RuleValue runs, because most rules derive the value from
    // it.
    feature::ReadKeyText(file, keyOffset, head->key, sizeof(head->key));
    bool known = RuleValue(row, name, head->key, row.record, rec, i, &head->value);
    // An unknown key leaves the name empty only in lists that carry the flag; elsewhere the name
    // is read regardless.
    if (layout.nameChars && (known || !(row.flags & READ_NAME_IF_MATCHED)))
      feature::ReadNameText(file, rec.option.name,
                            reinterpret_cast<WCHAR*>(bytes + layout.nameOffset), layout.nameChars);
    head->iconId = (row.flags & READ_NO_ICON) ? 0 : OPTION_ICON_WARNING;
    DWORD textBytes = 0;
    const CHAR* text = EntryRecordText(row.record, rec, &textBytes);
    if (layout.textBytes && text && !(row.flags & READ_NO_TEXT))
      feature::CopyText(reinterpret_cast<CHAR*>(bytes + layout.textOffset), layout.textBytes, text,
                        textBytes);
    FillShapeExtras(row.shape, bytes, file, rec);
    ++filled;
  }
  // The end row gets a size and an icon but keeps its empty key, so it still ends every walk. The
  // extra row from AllocList guarantees its place even when no entry was dropped.
  if (row.flags & READ_END_ROW_HEAD) {
    OptionEntry* end = RowAt(rows, layout, filled);
    end->rowSize = static_cast<LONG>(layout.rowSize);
    end->iconId = OPTION_ICON_WARNING;
  }
  // The list just built decides the flag in both directions, so an earlier 1 is reset when
  // "2Color" is absent.
  if (row.flags & READ_SET_TWO_COLOR)
    record->TwoColor = FindOptionRowByKey(rows, layout.rowSize, "2Color") ? 1 : 0;
}

}  // namespace

void ReadOptionListSection(DriverDataFile* file, FeatureRecord* record,
                           const SectionReaderRow& row) {
  ReadListOfSection(file, record, row, row.section);
}

// `bit` selects one list: 4 is 1 shifted by 2 and fills SeparatePageTrayList. A value with several
// bits set, or one above 64, matches nothing and reads nothing. The order of the member table
// fixes the meaning of the bits.
void ReadTrayListSection(DriverDataFile* file, LPCSTR section, FeatureRecord* record, DWORD bit) {
  static const DWORD kMembers[] = {
      offsetof(FeatureRecord, FCoverTrayList),       offsetof(FeatureRecord, BCoverTrayList),
      offsetof(FeatureRecord, SeparatePageTrayList), offsetof(FeatureRecord, OHPIntTrayList),
      offsetof(FeatureRecord, PIFrontCoverList),     offsetof(FeatureRecord, PIBackCoverList),
      offsetof(FeatureRecord, PerPageListPaperSrcList)};
  for (DWORD i = 0; i < 7; ++i) {
    if (bit != (1u << i)) continue;
    // The section is known only to the caller, so it is handed over beside the row, and the tray
    // rule uses it for its lookup.
    const SectionReaderRow row = {34, "", ReaderKind::List, RowShape::S144, EntryRecord::Option,
                                  ValueRule::TrayKey, 0, kMembers[i], 0};
    ReadListOfSection(file, record, row, section);
  }
}

void ReadMediaWeightList(DriverDataFile* file, FeatureRecord* record) {
  if (!record) return;
  SectionReaderRow row = {16, "MediaWeight", ReaderKind::List, RowShape::MediaWeight,
                          EntryRecord::Option, ValueRule::Record, 0,
                          offsetof(FeatureRecord, MediaWeightList), 0};
  ReadOptionListSection(file, record, row);
  // This second pass builds the unit keys from the row keys, so it can run only after the list has
  // been read. The loop also covers a null list.
  for (MediaWeightRow* w = record->MediaWeightList; w && w->head.key[0]; ++w)
    for (LONG k = 0; k < WEIGHT_UNIT_COUNT; ++k) {
      // Key and suffix are cut together to the 31 characters the field holds.
      CHAR unitKey[64];
      // The buffer of 64 takes a row key of 31 characters plus a suffix of up to 32 and the
      // terminator. A longer suffix needs a larger buffer, because neither call checks the length.
      std::strcpy(unitKey, w->head.key);
      std::strcat(unitKey, WeightUnitSuffix(k));
      feature::CopyText(w->units[k].unitKey, sizeof(w->units[k].unitKey), unitKey,
                        sizeof(unitKey));
    }
}

void BuildMediaTypeTrayList(DriverDataFile* file, FeatureRecord* record) {
  // The input tray list is the base of this one and must be read first. Without it, or without the
  // section, the member is left alone.
  if (!record || !record->InTrayList) return;
  feature::SectionInfo section;
  if (!feature::OpenSection(file, "MediaTypeList_Tray", &section)) return;
  DWORD n = CountRows(record->InTrayList);
  auto* rows = static_cast<OptionRowS112*>(feature::AllocRows(n + 1, sizeof(OptionRowS112)));
  record->MediaTypeTrayList = rows;
  if (!rows) return;
  for (DWORD i = 0; i < n; ++i) {
    // Each tray keeps its value and icon, but the size must be set again, since these rows have
    // another shape than the copied ones. A tray that no node matches stays in the list with its
    // own key and no name.
    rows[i].head = record->InTrayList[i].head;
    rows[i].head.rowSize = sizeof(OptionRowS112);
  }
  feature::ForEachNode(file, "MediaTypeList_Tray", [&](LPCSTR key, DWORD text) {
    size_t keyLength = std::strlen(key);
    if (keyLength == 0) return;
    for (DWORD i = 0; i < n; ++i) {
      LPCSTR rowKey = rows[i].head.key;
      size_t rowLength = std::strlen(rowKey);
      // A node belongs to a tray when its key ends in the tray's key and has something in front.
      // For the node "X_Tray1" and the row "Tray1" the lengths are 7 and 5, so the comparison
      // starts at character 2 and matches. Equal lengths are refused, and so are empty row keys,
      // which would match every node.
      if (rowLength == 0 || rowLength >= keyLength ||
          !KeyEqualsNoCase(key + keyLength - rowLength, rowKey))
        continue;
      // The row takes over the node's longer key, so later nodes are compared with that key and
      // not with the tray's. Only the first matching row is changed.
      feature::CopyText(rows[i].head.key, sizeof(rows[i].head.key), key, keyLength);
      feature::ReadNameText(file, text, rows[i].name, 32);
      return;
    }
  });
}

// Gives the address of the list pointer in the record, or null for kinds that store something
// other than one list. The tray and weight readers write to fixed members and ignore the row, so
// `member` in their rows must name those same members.
void** SectionReaderListMember(FeatureRecord* record, const SectionReaderRow& row) {
  switch (row.kind) {
    case ReaderKind::List:
    case ReaderKind::PaperSize:
    case ReaderKind::OutPaperPerPage:
    case ReaderKind::PBCoverSize:
    case ReaderKind::MediaTypeTray:
    case ReaderKind::MediaWeight:
      return MemberAt<void*>(record, row.member);
    default: return nullptr;
  }
}

void RunSectionReader(DriverDataFile* file, FeatureRecord* record, const SectionReaderRow& row) {
  if (!record) return;
  // Some readers need results of earlier ones: the per-page sizes use the output paper list, and
  // the media type trays use the input trays. The caller's order of rows must respect this.
  switch (row.kind) {
    case ReaderKind::List: ReadOptionListSection(file, record, row); break;
    case ReaderKind::Country: ReadCountry(file, record); break;
    case ReaderKind::PaperSize: ReadPaperSizeList(file, record); break;
    case ReaderKind::OutPaperPerPage: ReadPerPageOutPaperSizes(file, record, row); break;
    case ReaderKind::PBCoverSize: ReadPbCoverSizes(file, record, row); break;
    case ReaderKind::MediaTypeTray: BuildMediaTypeTrayList(file, record); break;
    case ReaderKind::MediaWeight: ReadMediaWeightList(file, record); break;
    case ReaderKind::DevInfo: ReadDevInfo(record, file); break;
    case ReaderKind::MachineInfo: ReadMachineInfo(file, record); break;
    case ReaderKind::PaperSizeFigure: ReadPaperSizeFigure(file, record); break;
    case ReaderKind::AllInTray: LoadAllInTrays(file); break;
    case ReaderKind::PbCoverTray: LoadPbCoverTrays(file, record); break;
    // All range kinds end up here. A new kind without its own case also does, and ReadRangeInto
    // then does nothing for it.
    default: ReadRangeInto(file, record, row); break;
  }
}
