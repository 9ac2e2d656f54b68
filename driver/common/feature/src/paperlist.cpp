// The paper-size list ("PaperSize") and the custom-paper limits of its "UserPaper" entry.
#include <cstring>

#include "sectionaccess.h"
#include "sectionreaders.h"

namespace {

LONG At(const BYTE* rec, DWORD offset) {
  LONG v;
  std::memcpy(&v, rec + offset, sizeof(v));
  return v;
}

// Splits "first,second" at the first comma; without a comma both parts get the whole text.
void SplitAtComma(const CHAR* text, DWORD textBytes, LPSTR first, DWORD firstCap, LPSTR second,
                  DWORD secondCap) {
  CHAR whole[129];
  feature::CopyText(whole, sizeof(whole), text, textBytes);
  const CHAR* comma = std::strchr(whole, ',');
  if (!comma) {
    feature::CopyText(first, firstCap, whole, sizeof(whole));
    feature::CopyText(second, secondCap, whole, sizeof(whole));
    return;
  }
  feature::CopyText(first, firstCap, whole, static_cast<DWORD>(comma - whole));
  feature::CopyText(second, secondCap, comma + 1, sizeof(whole));
}

void BuildPaperRow(DriverDataFile* file, const BYTE* rec, PaperSizeRow* row) {
  row->head.rowSize = sizeof(PaperSizeRow);
  feature::ReadKeyText(file, static_cast<DWORD>(At(rec, 0)), row->head.key, sizeof(row->head.key));
  feature::ReadNameText(file, static_cast<DWORD>(At(rec, 8)), row->name, 48);
  std::memcpy(row->nameAgain, row->name, sizeof(row->name));
  feature::ReadNameText(file, static_cast<DWORD>(At(rec, 308)), row->text2, 48);
  std::memcpy(row->text2Again, row->text2, sizeof(row->text2));
  row->head.value = At(rec, 16);
  row->head.iconId = OPTION_ICON_WARNING;
  SplitAtComma(reinterpret_cast<const CHAR*>(rec + 312), 128, row->commandName,
               sizeof(row->commandName), row->commandName2, sizeof(row->commandName2));
  row->width = At(rec, 24);
  row->length = At(rec, 28);
  row->group1Flag = At(rec, 40);
  if (row->group1Flag) std::memcpy(row->group1, rec + 44, sizeof(row->group1));
  row->group2Flag = At(rec, 124);
  if (row->group2Flag) row->group2[0] = At(rec, 128), row->group2[1] = At(rec, 132);
  row->marginFlag = At(rec, 288);
  row->metricsFlag = At(rec, 292);
  row->metrics2Flag = At(rec, 296);
  if (row->marginFlag) {
    row->marginLeft = At(rec, 136);
    row->marginTop = At(rec, 140);
    row->marginRight = At(rec, 144);
    row->marginBottom = At(rec, 148);
  }
  if (row->metricsFlag) std::memcpy(row->metrics, rec + 152, sizeof(row->metrics));
  if (row->metrics2Flag) std::memcpy(row->metrics2, rec + 272, sizeof(row->metrics2));
  for (int i = 0; i < 3; ++i) row->extra[i] = At(rec, 440 + 4 * i);
  feature::CopyText(row->halfSizeKey, sizeof(row->halfSizeKey),
                    reinterpret_cast<const CHAR*>(rec + 452), 32);
  row->halfSizeCode = At(rec, 484);
  row->halfSizeWidth = At(rec, 488);
  row->halfSizeLength = At(rec, 492);
  feature::CopyText(row->halfSizeCommandName, sizeof(row->halfSizeCommandName),
                    reinterpret_cast<const CHAR*>(rec + 496), 128);
  SplitAtComma(reinterpret_cast<const CHAR*>(rec + 496), 128, row->halfSizeCommandName1,
               sizeof(row->halfSizeCommandName1), row->halfSizeCommandName2,
               sizeof(row->halfSizeCommandName2));
  row->halfSizeValid = row->halfSizeKey[0] && row->halfSizeCode != 0 && row->halfSizeCommandName[0];
  row->group5Flag = At(rec, 624);
  if (row->group5Flag) std::memcpy(row->group5, rec + 628, sizeof(row->group5));
  std::memcpy(row->countryCodes, rec + 700, sizeof(row->countryCodes));
  feature::CopyText(row->link2Key, sizeof(row->link2Key), reinterpret_cast<const CHAR*>(rec + 888), 32);
  feature::CopyText(row->link2Text, sizeof(row->link2Text),
                    reinterpret_cast<const CHAR*>(rec + 920), 128);
  row->link2Value1 = At(rec, 1048);
  row->link2Value2 = At(rec, 1052);
  row->link2Value3 = At(rec, 1056);
  row->group6Flag = At(rec, 1060);
  if (row->group6Flag) std::memcpy(row->group6, rec + 1064, sizeof(row->group6));
  row->link2Valid = row->link2Key[0] && row->link2Value1 != 0 && row->link2Text[0];
}

void CopyUserPaperLimits(const BYTE* rec, FeatureRecord* record) {
  record->UserPaperMinWidth = At(rec, 24);
  record->UserPaperMaxWidth = At(rec, 32);
  record->UserPaperMinLength = At(rec, 28);
  record->UserPaperMaxLength = At(rec, 36);
  if (At(rec, 288)) {
    record->UserPaperMarginLeft = At(rec, 136);
    record->UserPaperMarginTop = At(rec, 140);
    record->UserPaperMarginRight = At(rec, 144);
    record->UserPaperMarginBottom = At(rec, 148);
  }
  if (At(rec, 292)) std::memcpy(record->UserPaperMetrics, rec + 152, sizeof(record->UserPaperMetrics));
  if (At(rec, 296))
    std::memcpy(record->UserPaperMetrics2, rec + 272, sizeof(record->UserPaperMetrics2));
}

}  // namespace

void ReadPaperSizeList(DriverDataFile* file, FeatureRecord* record) {
  if (!record) return;
  feature::SectionInfo section;
  if (!feature::OpenSection(file, "PaperSize", &section)) return;
  DWORD count = feature::EntryCount(file, section);
  auto* rows = static_cast<PaperSizeRow*>(feature::AllocRows(count + 1, sizeof(PaperSizeRow)));
  record->PaperSizeList = rows;
  if (!rows) return;
  for (DWORD i = 0; i < count; ++i) {
    DriverDataPaperSizeRecord rec{};
    DWORD at = feature::EntryOffset(file, section, i);
    if (at != 0) ReadPaperSizeRecord(file, at, &rec);
    BuildPaperRow(file, rec.bytes, &rows[i]);
    if (feature::KeyEqualsNoCase(rows[i].head.key, "UserPaper")) CopyUserPaperLimits(rec.bytes, record);
  }
  rows[count].head.rowSize = sizeof(PaperSizeRow);
}
