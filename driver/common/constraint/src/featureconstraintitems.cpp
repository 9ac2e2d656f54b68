// The rule engine's view of the bound feature items of one run.
#include "featureconstraintitems.h"

#include "builtin_option_lists.h"
#include "custompaperlimits.h"
#include "ruleevaluation.h"
#include "wstr.h"

namespace {

// For this code the size is read from the user-defined width and length fields of the document. It
// lies outside the range of IsCustomListPaper, so such a paper is never reported as a list paper.
#define USER_PAPER_CODE 256

// The range is inclusive at both ends, and a code with bit 0x1000 set counts whatever its other
// bits are: 512, 1021 and 0x1005 match, while 256 and 1022 do not.
bool IsCustomListPaper(LONG code) { return (code >= 512 && code <= 1021) || (code & 0x1000); }

bool SameKeyword(LPCWSTR a, LPCWSTR b) { return wcsncmp(a, b, FEATURE_KEYWORD_CHARS) == 0; }

}  // namespace

// The base answers serve a run that has no sheet to ask: the yes/no queries say FALSE, and the
// queries with output pointers leave them unwritten.
BOOL SheetConstraintQueries::IsFixedSettingKey(LPCWSTR) const { return FALSE; }
BOOL SheetConstraintQueries::TrayMediaFlag() const { return FALSE; }
BOOL SheetConstraintQueries::TrayDiffersFromMediaDialog() const { return FALSE; }
BOOL SheetConstraintQueries::ListPaperSize(LPCWSTR, LONG, LONG*, LONG*) const { return FALSE; }
BOOL SheetConstraintQueries::PerPageProfileValue(LPCWSTR, LONG*) const { return FALSE; }
// Without a sheet the mask is empty and the source is reported as having no paper. The flag
// pointer may be null.
DWORD SheetConstraintQueries::MediaSourceMask(LPCWSTR, LONG, LONG, LONG, BOOL* sourceWithoutPaper) const {
  if (sourceWithoutPaper) *sourceWithoutPaper = TRUE;
  return 0;
}

// The three data pointers are kept, not copied, so what they point to must outlive this object. A
// null queries argument is replaced by the default answers, which is why the forwarding methods
// below call through queries_ without a test.
FeatureItemConstraints::FeatureItemConstraints(FeatureItemTable* table, const FeatureRecord* record, const DocDMode* doc,
                                               const SheetConstraintQueries* queries)
    : table_(table), record_(record), doc_(doc), queries_(queries ? queries : &defaults_) {}

LONG FeatureItemConstraints::ItemCount() const { return table_ ? table_->count : 0; }
// An invalid item gives an empty text rather than null, so callers can compare the result
// directly.
LPCWSTR FeatureItemConstraints::ItemFeature(LONG item) const { return Valid(item) ? table_->items[item].feature : u""; }
LPCWSTR FeatureItemConstraints::ItemOption(LONG item) const { return Valid(item) ? table_->items[item].option : u""; }
BOOL FeatureItemConstraints::IsPrinterSideItem(LONG item) const { return Valid(item) && table_->items[item].printerSide; }

void FeatureItemConstraints::MarkForRecheck(LONG item) {
  if (Valid(item)) table_->items[item].recheck = 1;
}

// The result is -1 when the record's switch is off, and also when the table build found no item
// with the binding-edge control.
LONG FeatureItemConstraints::BindingEdgeItem() const {
  if (!table_ || !record_ || !record_->BindingEdge) return -1;
  return table_->remembered.bindingEdge;
}

LONG FeatureItemConstraints::NumberingType() const { return record_ ? record_->DateTimePage_DlgType : 0; }

// This overwrites the numbers copied from the control row, so later lookups by control id find the
// item under its new number.
void FeatureItemConstraints::SetItemControls(LONG item, LONG controlId, LONG infoIconControlId) {
  if (!Valid(item)) return;
  table_->items[item].controlId = controlId;
  table_->items[item].infoIconControl = infoIconControlId;
}

LONG FeatureItemConstraints::ControlId(LONG item) const { return Valid(item) ? table_->items[item].controlId : 0; }

// The page list ends at its first zero or at the end of the array, so a pageId of 0 never matches.
BOOL FeatureItemConstraints::IsOnPage(LONG item, LONG pageId) const {
  if (!Valid(item)) return FALSE;
  for (LONG page : table_->items[item].pageIds) {
    if (!page) break;
    if (page == pageId) return TRUE;
  }
  return FALSE;
}

LONG FeatureItemConstraints::ControlType(LONG item) const { return Valid(item) ? table_->items[item].controlType : 0; }

// The caller steps through the rows by the returned size. When no stride is known, the result is
// null and rowSize stays untouched.
const void* FeatureItemConstraints::OptionList(LONG item, DWORD* rowSize) const {
  const OptionEntry* list = Valid(item) ? table_->items[item].optionList : nullptr;
  const int stride = BuiltinOptionRowStride(list);
  if (stride <= 0) return nullptr;
  if (rowSize) *rowSize = static_cast<DWORD>(stride);
  return list;
}

LONG FeatureItemConstraints::OptionCode(LONG item, LONG optionNumber) const {
  return GetOptionCode(table_, item, optionNumber);
}

// TRUE means that a field is bound. A width code that ReadItemValue does not know still gives
// TRUE, with the value 0.
BOOL FeatureItemConstraints::ReadCurrentValue(LONG item, LONG* value) const {
  if (!Valid(item) || !table_->items[item].boundField) return FALSE;
  if (value) *value = ReadItemValue(table_->items[item].boundField, table_->items[item]);
  return TRUE;
}

// Only the two paper keywords are answered. The code pointer must not be null, and it is written
// only when the result is TRUE.
BOOL FeatureItemConstraints::SelectedPaper(LPCWSTR paperFeature, LONG* code) const {
  if (!doc_ || !paperFeature) return FALSE;
  if (SameKeyword(paperFeature, u"PaperSize"))
    *code = doc_->nPaperSize;
  else if (SameKeyword(paperFeature, u"OutPaperSize"))
    *code = doc_->nOutPaperSize;
  else
    return FALSE;
  return TRUE;
}

LONG FeatureItemConstraints::SelectedPaperClass(LPCWSTR paperFeature, BOOL* customListPaper) const {
  if (customListPaper) *customListPaper = FALSE;
  LONG code = 0;
  if (!record_ || !SelectedPaper(paperFeature, &code)) return CUSTOM_PAPER_OUTSIDE;
  // The user-defined size must be handled before the list test, which would turn this code away as
  // outside.
  if (code == USER_PAPER_CODE) {
    const bool in = SameKeyword(paperFeature, u"PaperSize");
    return ClassifyCustomPaperSize(record_, in ? doc_->sizInUserDefPaperMM_cx : doc_->sizOutUserDefPaperMM_cx,
                                   in ? doc_->sizInUserDefPaperMM_cy : doc_->sizOutUserDefPaperMM_cy);
  }
  if (!IsCustomListPaper(code)) return CUSTOM_PAPER_OUTSIDE;
  // Set before the size is asked for, so code 600 is reported as a list paper even when its size
  // cannot be found and the class is CUSTOM_PAPER_OUTSIDE.
  if (customListPaper) *customListPaper = TRUE;
  LONG width = 0, length = 0;
  if (!queries_->ListPaperSize(paperFeature, code, &width, &length)) return CUSTOM_PAPER_OUTSIDE;
  return ClassifyCustomPaperSize(record_, width, length);
}

// Unlike SelectedPaperClass, this gives FALSE for the user-defined paper, since its size does not
// come from the list.
BOOL FeatureItemConstraints::SelectedListPaperSize(LPCWSTR paperFeature, LONG* width, LONG* length) const {
  LONG code = 0;
  if (!SelectedPaper(paperFeature, &code) || !IsCustomListPaper(code)) return FALSE;
  return queries_->ListPaperSize(paperFeature, code, width, length);
}

BOOL FeatureItemConstraints::IsFixedSettingKey(LPCWSTR feature) const { return queries_->IsFixedSettingKey(feature); }
BOOL FeatureItemConstraints::EntryPaperNameSwitch() const { return record_ && record_->EntryPaperName; }
BOOL FeatureItemConstraints::TrayMediaFlag() const { return queries_->TrayMediaFlag(); }
BOOL FeatureItemConstraints::TrayDiffersFromMediaDialog() const { return queries_->TrayDiffersFromMediaDialog(); }
BOOL FeatureItemConstraints::PerPageProfileValue(LPCWSTR feature, LONG* value) const {
  return queries_->PerPageProfileValue(feature, value);
}
DWORD FeatureItemConstraints::MediaSourceMask(LPCWSTR feature, LONG op, LONG item, LONG optionCode,
                                              BOOL* sourceWithoutPaper) const {
  return queries_->MediaSourceMask(feature, op, item, optionCode, sourceWithoutPaper);
}
