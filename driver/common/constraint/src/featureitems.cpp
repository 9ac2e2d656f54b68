// Building the feature-item table from the control table and the device options, the option
// list of each item, the lookups by control, feature and option, and reading and writing a bound
// field by its width code.
#include "featureitems.h"

#include <cstring>
#include <new>
#include <string>

#include "builtin_option_lists.h"
#include "privatedevmode.h"
#include "qxvlibws_ids.h"
#include "ruleevaluation.h"
#include "wstr.h"

namespace {

// The comparison respects case and stops after FEATURE_KEYWORD_CHARS characters. Option keys, in
// contrast, are compared without regard to case.
bool SameWide(LPCWSTR a, LPCWSTR b) { return wcsncmp(a, b, FEATURE_KEYWORD_CHARS) == 0; }

// The keywords are ASCII; a wide copy of at most 31 characters.
void WidenKeyword(LPCSTR from, WCHAR (&to)[FEATURE_KEYWORD_CHARS]) {
  size_t i = 0;
  // The bound keeps one place for the ending zero, so a longer keyword is cut. The cast stops a
  // char above 0x7F from being widened as a negative number.
  for (; i + 1 < FEATURE_KEYWORD_CHARS && from[i]; ++i) to[i] = static_cast<unsigned char>(from[i]);
  to[i] = 0;
}

// The record lists an item takes by feature keyword.
struct RecordListEntry {
  LPCSTR feature;
  size_t length;  // of the keyword: only a keyword of the same length can match
  // Called only when there is a record, as it takes a reference. The list it returns may still be
  // null.
  OptionEntry* (*list)(const FeatureRecord&);
};

// The record's lists have different row types, each with an OptionEntry named head. A null list
// must stay null here, because the address of a member may not be formed from a null row.
template <typename Row>
OptionEntry* Head(Row* row) {
  return row ? &row->head : nullptr;
}

// The lambda captures nothing, so it converts to the plain function pointer of the entry. The
// length is taken from the same literal as the keyword, so the two cannot drift apart.
#define RECORD_LIST(feature, member) \
  { feature, std::char_traits<char>::length(feature), [](const FeatureRecord& r) { return Head(r.member); } }

// Several keywords may share one list, as the tray variants of MediaType do. A keyword listed here
// is answered from the record alone: if its member is null, the built-in lists are not tried.
const RecordListEntry kRecordLists[] = {
    RECORD_LIST("PaperSize", PaperSizeList),
    RECORD_LIST("OutPaperSize", OutPaperSizeList),
    RECORD_LIST("InTray", InTrayList),
    RECORD_LIST("FCoverTray", FCoverTrayList),
    RECORD_LIST("BCoverTray", BCoverTrayList),
    RECORD_LIST("SeparatePageTray", SeparatePageTrayList),
    RECORD_LIST("OHPIntTray", OHPIntTrayList),
    RECORD_LIST("PIFrontCover_op", PIFrontCoverList),
    RECORD_LIST("PIBackCover_op", PIBackCoverList),
    RECORD_LIST("MediaType", MediaTypeList),
    RECORD_LIST("MediaType_Tray1", MediaTypeList),
    RECORD_LIST("MediaType_Tray2", MediaTypeList),
    RECORD_LIST("MediaType_Tray3", MediaTypeList),
    RECORD_LIST("MediaType_Tray4", MediaTypeList),
    RECORD_LIST("MediaType_LCT", MediaTypeList),
    RECORD_LIST("MediaType_Manual", MediaTypeList),
    RECORD_LIST("PerPageListMediaType", MediaTypeList),
    RECORD_LIST("MediaType_WeightUnitDev", WeightUnitDevList),
    RECORD_LIST("MediaType_WeightUnitDoc", WeightUnitDocList),
    RECORD_LIST("MediaWeight", MediaWeightList),
    RECORD_LIST("PerPageListMediaWeight", MediaWeightList),
    RECORD_LIST("MediaPrePunched", MediaPrePunchedList),
    RECORD_LIST("PerPageListMediaPrePunched", MediaPrePunchedList),
    RECORD_LIST("MediaColor", MediaColorList),
    RECORD_LIST("Resolution", ResolutionList),
    RECORD_LIST("Combination_op", CombinationList),
    RECORD_LIST("Staple_op", StapleList),
    RECORD_LIST("PerPageStaple", StapleList),
    RECORD_LIST("HolePunch_op", HolePunchList),
    RECORD_LIST("PerPagePunch", HolePunchList),
    RECORD_LIST("Folding_op", FoldingList),
    RECORD_LIST("OutputTray", OutputTrayList),
    RECORD_LIST("OutputOrder", OutputOrderList),
    RECORD_LIST("Collate", CollateList),
    RECORD_LIST("OHP_Interleave_op", OHP_InterleaveList),
    RECORD_LIST("PaperArrangement", PaperArrangementList),
    RECORD_LIST("OutputMethod", OutputMethodList),
    RECORD_LIST("PerPageListPrintType", PerPageListPrintTypeList),
    RECORD_LIST("PerPageListPaperSrc", PerPageListPaperSrcList),
    RECORD_LIST("PerPageListStaple", PerPageListStapleList),
    RECORD_LIST("PerPageListOutPaperSize", PerPageListOutPaperSizeList),
    RECORD_LIST("MediaTypeList_Tray", MediaTypeTrayList),
    RECORD_LIST("NME_Density", NME_DensityList),
    RECORD_LIST("Smoothing_op", Smoothing_opList),
    RECORD_LIST("Thinning_op", Thinning_opList),
    RECORD_LIST("SelectColor", SelectColorList),
    RECORD_LIST("PBCoverTray", PBCoverTrayList),
    RECORD_LIST("FeedDirection", FeedDirectionList),
    RECORD_LIST("PerPageListFeedDirection", PerPageListFeedDirectionList),
    RECORD_LIST("PerPageListGlossyMode", PerPageListGlossyModeList),
    RECORD_LIST("Zoom", ZoomAutoList),
    RECORD_LIST("ColAdj_ScrImage", ColAdj_ScrImageList),
    RECORD_LIST("ColAdj_ScrTextGraph", ColAdj_ScrTextGraphList),
    RECORD_LIST("ColAdj_ColConf", ColAdj_ColConfList),
    RECORD_LIST("CCD_RGBConv", RGBConversionList),
    RECORD_LIST("CCD_RGBRender_Img", RGBRender_ImageList),
    RECORD_LIST("CCD_RGBRender_Graph", RGBRender_GraphList),
    RECORD_LIST("CCD_RGBRender_Text", RGBRender_TextList),
};

#undef RECORD_LIST

// Features whose info icon follows a feature switch.
struct IconSwitch {
  LPCSTR feature;
  LONG FeatureRecord::*feature_switch;
};
// A feature missing from this table keeps the icon of its control row unconditionally.
const IconSwitch kIconSwitches[] = {
    {"PaperOption1", &FeatureRecord::PaperOption1},
    {"PaperOption2", &FeatureRecord::PaperOption2},
    {"OHP_Interleave", &FeatureRecord::OHP_Interleave},
    {"OHP_Interleave_op", &FeatureRecord::OHP_Interleave},
    {"OHPIntTray", &FeatureRecord::OHP_Interleave},
    {"TonerSave", &FeatureRecord::TonerSave},
    {"ColorSeparation", &FeatureRecord::ColorSeparation},
};

// Rows that give no item under the model's switches; a null switch skips the row always.
struct SkippedRow {
  LPCSTR feature;
  LONG FeatureRecord::*feature_switch;
};
// The switch keeps the row when it is nonzero. With HeaderFooterNumber_Number at 0, for example,
// the four rows that depend on it give no items.
const SkippedRow kSkippedRows[] = {
    {"NME_Color", nullptr},
    {"NME_Type", &FeatureRecord::HeaderFooterNumber_Number},
    {"NME_PagetoPrint", &FeatureRecord::HeaderFooterNumber_Number},
    {"NME_StartNumber", &FeatureRecord::HeaderFooterNumber_Number},
    {"NME_Density", &FeatureRecord::HeaderFooterNumber_Number},
    {"DPE_DateTimeColor", &FeatureRecord::DateTimePageColor},
    {"DPE_PageNumColor", &FeatureRecord::DateTimePageColor},
};

// Whether a control row's feature is the keyword of a switch table; the first characters are
// compared before the whole keywords, as most rows differ from every keyword in the first.
bool IsFeature(LPCSTR feature, LPCSTR keyword) { return feature[0] == keyword[0] && strcmp(feature, keyword) == 0; }

// A control row with this keyword is a placeholder: it expands to one item for each device option,
// and to none if there are no options.
const char kOptionSetting[] = "OptionSetting";

bool IsOptionSettingRow(const FeatureControlRow& row) { return IsFeature(row.feature, kOptionSetting); }

// Items on either of these two pages start with their recheck flag set. The page list ends at its
// first zero.
bool OnRecheckPage(const LONG (&pages)[FEATURE_PAGE_IDS]) {
  for (LONG page : pages) {
    if (!page) break;
    if (page == PAGE_PER_PAGE_SETTINGS || page == PAGE_PER_PAGE_LIST_EDIT) return true;
  }
  return false;
}

// The table has no stored length; an empty key ends it, so the array must contain one.
LONG CountDeviceOptions(const DeviceOptionTable* options) {
  LONG n = 0;
  if (options)
    while (options[n].key[0]) ++n;
  return n;
}

// Fills what placeholder and ordinary rows have in common. The keywords, option list and recheck
// flag are left to the caller, and the icon goes through the model's switches instead of being
// copied as it stands.
void CopyRowPlace(const FeatureControlRow& row, const FeatureRecord* record, FeatureItem* item) {
  item->controlId = row.controlId;
  memcpy(item->partners, row.partners, sizeof(item->partners));
  memcpy(item->pageIds, row.pageIds, sizeof(item->pageIds));
  item->controlType = row.controlType;
  item->infoIconControl = EffectiveInfoIconControl(record, row);
  item->deviceFeatureId = row.deviceFeatureId;
  // Zero can be a real value, so -1 is the starting mark.
  item->pendingValue = -1;
}

// Needs the item's feature and control id to be filled in already. It stores indexes, which remain
// valid because items are only appended during the build.
void Remember(FeatureItemTable* table, LONG index) {
  struct Name {
    LPCWSTR feature;
    LONG RememberedItems::*slot;
  };
  static const Name kNames[] = {
      {u"PaperSize", &RememberedItems::paperSize},
      {u"OutPaperSize", &RememberedItems::outPaperSize},
      {u"Resolution", &RememberedItems::resolution},
      {u"Staple_op", &RememberedItems::stapleOp},
      {u"HolePunch_op", &RememberedItems::holePunchOp},
      {u"UserPaper_Width", &RememberedItems::userPaperWidth},
      {u"UserPaper_Length", &RememberedItems::userPaperLength},
      {u"OutUserPaper_Width", &RememberedItems::outUserPaperWidth},
      {u"OutUserPaper_Length", &RememberedItems::outUserPaperLength},
      {u"PerPageListStaple", &RememberedItems::perPageListStaple},
      {u"PerPageListHolePunch", &RememberedItems::perPageListHolePunch},
      {u"ColAdj_Smoothing", &RememberedItems::colAdjSmoothing},
      {u"HeaderFooter", &RememberedItems::headerFooter},
  };
  const FeatureItem& item = table->items[index];
  // The loop and the later calls overwrite without a test, so if a feature occurs twice the slot
  // holds the last item, whereas FindItemByFeature returns the first.
  for (const Name& n : kNames)
    if (item.feature[0] == n.feature[0] && SameWide(item.feature, n.feature)) table->remembered.*n.slot = index;
  // This slot is matched by control id and not by keyword, so it works whatever feature the row
  // carries.
  if (item.controlId == IDC_BindingEdge) table->remembered.bindingEdge = index;
}

// Every option list has the row layout of the built-in ones, so their row walk serves all.
LONG ListRowCount(const OptionEntry* list) {
  // The stride is tested before counting, so a null list or one without a known row size counts as
  // empty and the loops over it do nothing.
  return list && BuiltinOptionRowStride(list) > 0 ? CountBuiltinOptionRows(list) : 0;
}
OptionEntry* ListRow(OptionEntry* list, LONG position) { return BuiltinOptionRow(list, position); }

bool ListHoldsKey(OptionEntry* list, LPCSTR key) {
  const LONG n = ListRowCount(list);
  for (LONG i = 0; i < n; ++i)
    if (_stricmp(ListRow(list, i)->key, key) == 0) return true;
  return false;
}

}  // namespace

// Rows that kSkippedRows does not name are kept. For a named row with a switch, a missing record
// counts as switched off, so the row is skipped.
BOOL SkipControlRow(const FeatureRecord* record, const FeatureControlRow& row) {
  for (const SkippedRow& s : kSkippedRows) {
    if (!IsFeature(row.feature, s.feature)) continue;
    if (!s.feature_switch) return TRUE;
    return !record || record->*s.feature_switch == 0;
  }
  return FALSE;
}

// For a feature named in kIconSwitches the icon becomes 0 when its switch is off or there is no
// record. CopyRowPlace stores the result in the item.
LONG EffectiveInfoIconControl(const FeatureRecord* record, const FeatureControlRow& row) {
  for (const IconSwitch& s : kIconSwitches)
    if (IsFeature(row.feature, s.feature)) return record && record->*s.feature_switch ? row.infoIconControl : 0;
  return row.infoIconControl;
}

// The record's keywords are tried first and the built-in lists only when none matches. Without a
// record, a keyword of the record table gives null and does not fall through. The feature must not
// be null.
OptionEntry* FeatureOptionList(const FeatureRecord* record, LPCSTR feature) {
  const size_t length = strlen(feature);
  // The stored length rules out most entries before the slower comparison, which ignores case.
  for (const RecordListEntry& e : kRecordLists)
    if (e.length == length && _stricmp(feature, e.feature) == 0) return record ? e.list(*record) : nullptr;
  return FindBuiltinOptionList(feature);
}

// Works in two passes over the control rows: the first sizes the array, the second fills it. The
// result is null without control rows or when memory runs out; otherwise the caller releases it
// with FreeFeatureItemTable.
FeatureItemTable* BuildFeatureItemTable(const FeatureItemSources& sources) {
  const FeatureControlRow* rows = sources.controls;
  if (!rows) return nullptr;
  const LONG options = CountDeviceOptions(sources.deviceOptions);
  LONG count = 0;
  // Skipped rows are counted too, so this is an upper bound. Ten rows, one of them the
  // placeholder, with four device options give 9 + 4 = 13; if two rows are then skipped, the table
  // ends with 11 items.
  for (const FeatureControlRow* r = rows; r->feature[0]; ++r) count += IsOptionSettingRow(*r) ? options : 1;

  auto* table = new (std::nothrow) FeatureItemTable{};
  if (!table) return nullptr;
  // The trailing parentheses zero every item, so fields that the second pass does not set, such as
  // the option text of a device option, are empty. The extra element stays a zeroed item past the
  // last one.
  table->items = new (std::nothrow) FeatureItem[count + 1]();
  if (!table->items) {
    delete table;
    return nullptr;
  }
  // Every index must start at -1, since 0 is a valid item. The values are given by position, so a
  // change to the fields of RememberedItems has to be matched here.
  RememberedItems none{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, FALSE};
  table->remembered = none;

  LONG n = 0;
  for (const FeatureControlRow* r = rows; r->feature[0]; ++r) {
    // Device options bypass the skip test, the recheck flag and Remember; their lists come
    // straight from the option table.
    if (IsOptionSettingRow(*r)) {
      for (LONG i = 0; i < options; ++i) {
        FeatureItem& item = table->items[n++];
        CopyRowPlace(*r, sources.record, &item);
        WidenKeyword(sources.deviceOptions[i].key, item.feature);
        item.deviceOption = 1;
        // An option without values gets a null list, which GetOptionCode answers with
        // OPTION_CODE_NO_LIST.
        item.optionList = sources.deviceOptions[i].values ? &sources.deviceOptions[i].values->head : nullptr;
      }
      continue;
    }
    // Tested before a place is taken, so skipped rows leave no gaps and item indexes can differ
    // from control row indexes.
    if (SkipControlRow(sources.record, *r)) continue;
    FeatureItem& item = table->items[n];
    CopyRowPlace(*r, sources.record, &item);
    WidenKeyword(r->feature, item.feature);
    WidenKeyword(r->option, item.option);
    item.recheck = OnRecheckPage(r->pageIds) ? 1 : 0;
    // A row with a device feature id asks the callback for its list, and a row without one uses
    // its keyword. A row with an id but no callback keeps the null list.
    if (r->deviceFeatureId && sources.deviceFeatureList)
      item.optionList = sources.deviceFeatureList(item.feature);
    else if (!r->deviceFeatureId)
      item.optionList = FeatureOptionList(sources.record, r->feature);
    Remember(table, n);
    ++n;
  }
  // Set to the number of items really filled, not to the bound of the first pass, because all
  // lookups stop at this count.
  table->count = n;
  // The index is -1 when no output paper item was built, so it is tested before the item is read.
  const LONG out = table->remembered.outPaperSize;
  table->remembered.outPaperSizeTwice = out >= 0 && ListHoldsKey(table->items[out].optionList, "PaperSizeTwice");
  return table;
}

// Deletes the items before the table that points to them. The option lists are only referenced by
// the items, so they are not released here. Null is accepted.
void FreeFeatureItemTable(FeatureItemTable* table) {
  if (!table) return;
  delete[] table->items;
  delete table;
}

// Turns an option number, normally a position in the item's list, into the code stored in that
// row. The checks run in a fixed order: invalid item, edit control, special numbers, then the
// list.
LONG GetOptionCode(const FeatureItemTable* table, LONG item, LONG optionNumber) {
  if (!table || item < 0 || item >= table->count) return OPTION_CODE_NO_LIST;
  const FeatureItem& it = table->items[item];
  // An edit control has no rows to choose from, so the number is itself the value: 25 gives 25.
  if (it.controlType == CONTROL_TYPE_EDIT) return optionNumber;
  // The special numbers are answered before the list is looked at, so they work for an item
  // without one and are not mistaken for positions past its end.
  switch (optionNumber) {
    case OPTION_NUMBER_USER_LARGE:
    case OPTION_NUMBER_USER_LONG:
    case OPTION_NUMBER_USER:
    case OPTION_NUMBER_EMPTY:
      return OPTION_CODE_USER_OR_EMPTY;
    case OPTION_NUMBER_DEFAULT_PAPER:
      return DefaultDocDMode().nPaperSize;
    default:
      break;
  }
  if (!it.optionList) return OPTION_CODE_NO_LIST;
  // A number past the list's end (a stale rule or a damaged list) is answered like a missing
  // list rather than read beyond it.
  if (optionNumber < 0 || optionNumber >= ListRowCount(it.optionList)) return OPTION_CODE_NO_LIST;
  return ListRow(it.optionList, optionNumber)->value;
}

// The first item with the control wins; -1 means that there is none.
LONG FindFeatureItemByControl(const FeatureItemTable* table, LONG controlId) {
  if (!table) return -1;
  for (LONG i = 0; i < table->count; ++i)
    if (table->items[i].controlId == controlId) return i;
  return -1;
}

// A missing control gives 0, which is also the index of the first item. A caller that must tell
// the two apart needs FindFeatureItemByControl.
LONG FindItemIndexOfControl(const FeatureItemTable* table, LONG controlId) {
  const LONG i = FindFeatureItemByControl(table, controlId);
  return i < 0 ? 0 : i;
}

// A miss is 0xFFFF here, not -1, so a test for a negative index does not catch it.
LONG FindItemByFeature(const FeatureItemTable* table, LPCWSTR feature) {
  if (table && feature)
    for (LONG i = 0; i < table->count; ++i)
      if (SameWide(table->items[i].feature, feature)) return i;
  return 0xFFFF;
}

// The feature is matched with case and the option key without. The result points into the item's
// own list, so a change made through it is seen by everything that shares that list.
OptionEntry* FindOptionEntry(const FeatureItemTable* table, LPCWSTR feature, LPCSTR option) {
  const LONG i = FindItemByFeature(table, feature);
  if (i == 0xFFFF || !option) return nullptr;
  OptionEntry* list = table->items[i].optionList;
  const LONG n = ListRowCount(list);
  for (LONG p = 0; p < n; ++p)
    if (_stricmp(ListRow(list, p)->key, option) == 0) return ListRow(list, p);
  return nullptr;
}

// The index refers to the control rows, not to the items of a built table. As in
// FindItemIndexOfControl, 0 stands both for the first row and for a miss.
LONG FindControlRowIndex(const FeatureControlRow* controls, LONG controlId) {
  if (!controls) return 0;
  for (LONG i = 0; controls[i].feature[0]; ++i)
    if (controls[i].controlId == controlId) return i;
  return 0;
}

// The width code decides both the size and the sign of the read. A null field or an unknown code
// gives 0, which cannot be told from a stored 0. The wider fields are copied with memcpy because
// the address need not be aligned.
LONG ReadItemValue(const void* field, const FeatureItem& item) {
  if (!field) return 0;
  switch (item.widthCode) {
    case FIELD_WIDTH_U8: return *static_cast<const BYTE*>(field);
    // The byte 0xFF reads as -1 here and as 255 under FIELD_WIDTH_U8.
    case FIELD_WIDTH_S8: return static_cast<signed char>(*static_cast<const BYTE*>(field));
    case FIELD_WIDTH_S16: {
      SHORT v;
      memcpy(&v, field, sizeof v);
      return v;
    }
    // The bytes 0xFFFF read as 65535 here, but as -1 under FIELD_WIDTH_S16.
    case FIELD_WIDTH_U16: {
      WORD v;
      memcpy(&v, field, sizeof v);
      return v;
    }
    case FIELD_WIDTH_32_A:
    case FIELD_WIDTH_32_B:
    case FIELD_WIDTH_32_C:
    case FIELD_WIDTH_32_D:
    case FIELD_WIDTH_32:
    case FIELD_WIDTH_32_READ_ONLY: {
      LONG v;
      memcpy(&v, field, sizeof v);
      return v;
    }
    default: return 0;
  }
}

// The counterpart of ReadItemValue, without a range check: a value too wide for the field loses
// its upper bits, so 300 written to a byte is stored as 44. A null field is ignored.
void WriteItemValue(FeatureItem& item, void* field, LONG value) {
  if (!field) return;
  switch (item.widthCode) {
    case FIELD_WIDTH_U8:
    // Signed and unsigned fields share one store, since the low bits are the same; -1 becomes
    // 0xFF, and only the read tells them apart.
    case FIELD_WIDTH_S8: *static_cast<BYTE*>(field) = static_cast<BYTE>(value); break;
    case FIELD_WIDTH_S16:
    case FIELD_WIDTH_U16: {
      const WORD v = static_cast<WORD>(value);
      memcpy(field, &v, sizeof v);
      break;
    }
    case FIELD_WIDTH_32_A:
    case FIELD_WIDTH_32_B:
    case FIELD_WIDTH_32_C:
    case FIELD_WIDTH_32_D:
    case FIELD_WIDTH_32: memcpy(field, &value, sizeof value); break;
    default: break;  // read-only and unknown codes are never written
  }
}
