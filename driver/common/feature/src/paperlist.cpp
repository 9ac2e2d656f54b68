// The paper-size list ("PaperSize") and the custom-paper limits of its "UserPaper" entry.
#include <cstring>

#include "recordlayout.h"
#include "sectionaccess.h"
#include "sectionreaders.h"

namespace {

// Splits "first,second" at the first comma; without a comma both parts get the whole text.
void SplitAtComma(const CHAR* text, DWORD textBytes, LPSTR first, DWORD firstCap, LPSTR second,
                  DWORD secondCap) {
  // The field may fill its bytes without a terminator, so it is first copied into a terminated
  // buffer that strchr can search. 129 leaves room for 128 characters and the terminator; longer
  // text is cut.
  CHAR whole[129];
  feature::CopyText(whole, sizeof(whole), text, textBytes);
  const CHAR* comma = std::strchr(whole, ',');
  if (!comma) {
    feature::CopyText(first, firstCap, whole, sizeof(whole));
    feature::CopyText(second, secondCap, whole, sizeof(whole));
    return;
  }
  // "A,B,C" gives "A" here and "B,C" below, since later commas are kept. A leading comma gives an
  // empty first part. Each part is also cut to its own destination's capacity.
  feature::CopyText(first, firstCap, whole, static_cast<DWORD>(comma - whole));
  // The count is only an upper limit here; the terminator that CopyText put into `whole` ends the
  // copy.
  feature::CopyText(second, secondCap, comma + 1, sizeof(whole));
}

// Translates one packed record into a list row. It counts on a zeroed row, as AllocRows gives: a
// group whose flag is off is not written, so its zeros are what remains.
void BuildPaperRow(DriverDataFile* file, const PaperSizeRecordLayout& rec, PaperSizeRow* row) {
  const PaperRecordHead& h = rec.head;
  row->head.rowSize = sizeof(PaperSizeRow);
  feature::ReadKeyText(file, h.key, row->head.key, sizeof(row->head.key));
  // The capacity is in characters and includes the terminator, so up to 47 are kept. A missing
  // name leaves the text empty, which is then duplicated into the second field.
  feature::ReadNameText(file, h.displayName, row->name, 48);
  std::memcpy(row->nameAgain, row->name, sizeof(row->name));
  feature::ReadNameText(file, rec.secondName, row->text2, 48);
  std::memcpy(row->text2Again, row->text2, sizeof(row->text2));
  row->head.value = h.value;
  row->head.iconId = OPTION_ICON_WARNING;
  SplitAtComma(rec.command, sizeof(rec.command), row->commandName, sizeof(row->commandName),
               row->commandName2, sizeof(row->commandName2));
  row->width = h.width;
  row->length = h.length;
  row->group1Flag = h.dotSizesFlag;
  // The groups are copied as raw bytes by the destination's size, so a change to either side's
  // size must stop the build instead of reading past the source or filling only part of the group.
  static_assert(sizeof(row->group1) == sizeof(h.dotSizes));
  if (row->group1Flag) std::memcpy(row->group1, &h.dotSizes, sizeof(row->group1));
  row->group2Flag = h.group2Flag;
  if (row->group2Flag) row->group2[0] = h.group2[0], row->group2[1] = h.group2[1];
  row->marginFlag = h.marginsFlag;
  row->metricsFlag = h.dotMarginsFlag;
  row->metrics2Flag = h.pointMarginsFlag;
  if (row->marginFlag) {
    row->marginLeft = h.margins[0];
    row->marginTop = h.margins[1];
    row->marginRight = h.margins[2];
    row->marginBottom = h.margins[3];
  }
  static_assert(sizeof(row->metrics) == sizeof(h.dotMargins));
  static_assert(sizeof(row->metrics2) == sizeof(h.pointMargins));
  if (row->metricsFlag) std::memcpy(row->metrics, &h.dotMargins, sizeof(row->metrics));
  if (row->metrics2Flag) std::memcpy(row->metrics2, &h.pointMargins, sizeof(row->metrics2));
  for (int i = 0; i < 3; ++i) row->extra[i] = rec.extra[i];
  feature::CopyText(row->halfSizeKey, sizeof(row->halfSizeKey), rec.halfKey, sizeof(rec.halfKey));
  row->halfSizeCode = rec.halfCode;
  row->halfSizeWidth = rec.halfWidth;
  row->halfSizeLength = rec.halfLength;
  feature::CopyText(row->halfSizeCommandName, sizeof(row->halfSizeCommandName), rec.halfCommand,
                    sizeof(rec.halfCommand));
  SplitAtComma(rec.halfCommand, sizeof(rec.halfCommand), row->halfSizeCommandName1,
               sizeof(row->halfSizeCommandName1), row->halfSizeCommandName2,
               sizeof(row->halfSizeCommandName2));
  // The half size counts as valid only with a key, a nonzero code and a command. The fields above
  // are filled either way, so test this flag before using them.
  row->halfSizeValid = row->halfSizeKey[0] && row->halfSizeCode != 0 && row->halfSizeCommandName[0];
  row->group5Flag = rec.halfDotSizesFlag;
  static_assert(sizeof(row->group5) == sizeof(rec.halfDotSizes));
  if (row->group5Flag) std::memcpy(row->group5, &rec.halfDotSizes, sizeof(row->group5));
  static_assert(sizeof(row->countryCodes) == sizeof(rec.countryCodes));
  // Country codes have no flag in the record and are copied unconditionally.
  std::memcpy(row->countryCodes, &rec.countryCodes, sizeof(row->countryCodes));
  feature::CopyText(row->link2Key, sizeof(row->link2Key), rec.quarterKey, sizeof(rec.quarterKey));
  feature::CopyText(row->link2Text, sizeof(row->link2Text), rec.quarterCommand, sizeof(rec.quarterCommand));
  row->link2Value1 = rec.quarterCode;
  row->link2Value2 = rec.quarterWidth;
  row->link2Value3 = rec.quarterLength;
  row->group6Flag = rec.quarterDotSizesFlag;
  static_assert(sizeof(row->group6) == sizeof(rec.quarterDotSizes));
  if (row->group6Flag) std::memcpy(row->group6, &rec.quarterDotSizes, sizeof(row->group6));
  // The link2 fields come from the record's quarter-size part and follow the same three-part test
  // as the half size.
  row->link2Valid = row->link2Key[0] && row->link2Value1 != 0 && row->link2Text[0];
}

// For this entry the ordinary width and length are the minimums, and the record's extra maximum
// fields complete the ranges. Margins and metrics whose flag is off keep what the feature record
// already held.
void CopyUserPaperLimits(const PaperRecordHead& h, FeatureRecord* record) {
  record->UserPaperMinWidth = h.width;
  record->UserPaperMaxWidth = h.maxWidth;
  record->UserPaperMinLength = h.length;
  record->UserPaperMaxLength = h.maxLength;
  if (h.marginsFlag) {
    record->UserPaperMarginLeft = h.margins[0];
    record->UserPaperMarginTop = h.margins[1];
    record->UserPaperMarginRight = h.margins[2];
    record->UserPaperMarginBottom = h.margins[3];
  }
  static_assert(sizeof(record->UserPaperMetrics) == sizeof(h.dotMargins));
  static_assert(sizeof(record->UserPaperMetrics2) == sizeof(h.pointMargins));
  if (h.dotMarginsFlag) std::memcpy(record->UserPaperMetrics, &h.dotMargins, sizeof(record->UserPaperMetrics));
  if (h.pointMarginsFlag)
    std::memcpy(record->UserPaperMetrics2, &h.pointMargins, sizeof(record->UserPaperMetrics2));
}

}  // namespace

// Without a "PaperSize" section the list pointer is left unchanged; if the allocation fails it
// becomes null. Otherwise the record holds a GlobalAlloc block that must be released with FreeRows
// or GlobalFree.
void ReadPaperSizeList(DriverDataFile* file, FeatureRecord* record) {
  if (!record) return;
  feature::SectionInfo section;
  if (!feature::OpenSection(file, "PaperSize", &section)) return;
  DWORD count = feature::EntryCount(file, section);
  // One row more than the entries is allocated; zeroed memory gives that last row an empty key,
  // which marks the end.
  auto* rows = static_cast<PaperSizeRow*>(feature::AllocRows(count + 1, sizeof(PaperSizeRow)));
  record->PaperSizeList = rows;
  if (!rows) return;
  for (DWORD i = 0; i < count; ++i) {
    DriverDataPaperSizeRecord rec{};
    DWORD at = feature::EntryOffset(file, section, i);
    // An entry with offset 0 keeps the zeroed record. Its row is still built, with empty key and
    // name, so row i stays matched to entry i.
    if (at != 0) ReadPaperSizeRecord(file, at, &rec);
    PaperSizeRecordLayout layout;
    feature::PaperSizeRecordFrom(rec.bytes, &layout);
    BuildPaperRow(file, layout, &rows[i]);
    // The limits are taken from the layout because BuildPaperRow does not carry the maximum width
    // and length into the row.
    if (feature::KeyEqualsNoCase(rows[i].head.key, "UserPaper")) CopyUserPaperLimits(layout.head, record);
  }
  rows[count].head.rowSize = sizeof(PaperSizeRow);
}
