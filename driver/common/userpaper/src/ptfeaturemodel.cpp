// The registered feature record, the country's default paper key and the effective binding
// edge of the printed sheet. The paper and binding rules are the shared ones of the sheet rules
// library; this file adapts them to the ticket side's calls.
#include "ptfeaturemodel.h"

#include <cstring>
#include <string>

#include "bindingrules.h"
#include "featurerecord.h"
#include "outpaper.h"
#include "privatedevmode.h"
#include "wstr.h"

namespace {

FeatureRecord* g_ticketFeatureRecord = nullptr;

}  // namespace

FeatureRecord* GetTicketFeatureRecord() { return g_ticketFeatureRecord; }
void SetTicketFeatureRecord(FeatureRecord* record) { g_ticketFeatureRecord = record; }

std::string FindDefaultPaperKeyByCountry(const FeatureRecord* record, DriverDataFile* file) {
  CHAR key[sizeof(OptionEntry::key) + 1] = {};
  ::FindDefaultPaperKeyByCountry(record, file, key, sizeof(key));
  return std::string(key);
}

BYTE GetEffectiveBindingEdge(const FeatureRecord* record, BYTE orientation, const DocDMode* block) {
  if (!block) return 0;
  // Without a registered record the switches count as off and no paper row is known.
  static const FeatureRecord kNoRecord{};
  if (!record) record = &kNoRecord;
  const LONG sheet = orientation ? orientation : block->nOrientation;
  return static_cast<BYTE>(::GetEffectiveBindingEdge(record, sheet, block));
}

HRESULT GetTicketModelPapers(const FeatureRecord* record, std::vector<TicketModelPaper>* papers) {
  if (!record || !record->PaperSizeList || !papers) return E_FAIL;
  papers->clear();
  for (const PaperSizeRow* row = record->PaperSizeList; row->head.key[0]; ++row) {
    TicketModelPaper p;
    p.id = row->head.value;
    p.name.assign(row->name, wcsnlen(row->name, 48));
    p.width = row->width;
    p.length = row->length;
    p.left = row->marginLeft;
    p.top = row->marginTop;
    p.right = row->marginRight;
    p.bottom = row->marginBottom;
    papers->push_back(std::move(p));
  }
  return S_OK;
}

HRESULT GetTicketPaperRanges(const FeatureRecord* record, TicketPaperRanges* r) {
  if (!record || !r) return E_FAIL;
  r->userMinWidth = record->UserPaper_Width.minimum;
  r->userMaxWidth = record->UserPaper_Width.maximum;
  r->userMinLength = record->UserPaper_Length.minimum;
  r->userMaxLength = record->UserPaper_Length.maximum;
  r->longLengthOn = record->UseLongLengthPaper != 0;
  r->longMinWidth = record->UserLongLengthPaper_Width.minimum;
  r->longMaxWidth = record->UserLongLengthPaper_Width.maximum;
  r->longMinLength = record->UserLongLengthPaper_Length.minimum;
  r->longMaxLength = record->UserLongLengthPaper_Length.maximum;
  r->largeOn = record->UseLargeCustomPaper != 0;
  r->largeMinWidth = record->UserLargePaper_Width.minimum;
  r->largeMaxWidth = record->UserLargePaper_Width.maximum;
  r->largeMinLength = record->UserLargePaper_Length.minimum;
  r->largeMaxLength = record->UserLargePaper_Length.maximum;
  r->marginLeft = record->UserPaperMarginLeft;
  r->marginTop = record->UserPaperMarginTop;
  r->marginRight = record->UserPaperMarginRight;
  r->marginBottom = record->UserPaperMarginBottom;
  return S_OK;
}
