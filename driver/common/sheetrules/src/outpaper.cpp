/*
 * Finds the paper a job comes out on and its size. An output code is first resolved against the
 * input paper and the paper profile; the result is then looked up in the feature record's paper
 * table or, for user-defined and custom codes, sized from fields of the document block.
 * Separately, SetDefaultPaperGlobals picks a starting paper by the user's country, then by the
 * data file's default, and writes it with the units into a defaults image and g_defaultPaperCode.
 * Table rows run until one with an empty key.
 */
#include "outpaper.h"

#include <cstring>

#include "bindingrules.h"
#include "duplexrules.h"
#include "featureswitches.h"
#include "sectionaccess.h"
#include "winnls.h"
#include "units.h"

namespace {

// Stays 0 until SetDefaultPaperGlobals first runs with a record.
SHORT g_defaultPaperCode = 0;

bool IsUserOrCustom(LONG code) { return code == PAPER_USER || IsCustomPaperCode(code); }

const PaperSizeRow* FindRowByPaperKey(const FeatureRecord* record, LPCSTR key, bool exactCase) {
  // An empty key must match nothing: SetDefaultPaperGlobals passes one when no default paper was
  // found.
  if (!record->PaperSizeList || !key || !*key) return nullptr;
  for (const PaperSizeRow* row = record->PaperSizeList; row->head.key[0]; ++row) {
    bool same = exactCase ? feature::KeyEquals(row->head.key, key) : feature::KeyEqualsNoCase(row->head.key, key);
    if (same) return row;
  }
  return nullptr;
}

// The 37 page metrics that follow a row's margins, in row order.
void CopyRowMetrics(const PaperSizeRow* row, LayoutPaperRecord* paper) {
  paper->margins[0] = row->marginLeft;
  paper->margins[1] = row->marginTop;
  paper->margins[2] = row->marginRight;
  paper->margins[3] = row->marginBottom;
  static_assert(offsetof(PaperSizeRow, metrics2) + sizeof(PaperSizeRow::metrics2) + 3 * sizeof(LONG) ==
                offsetof(PaperSizeRow, extra));
  // One copy fills both arrays, 30 + 7 LONGs or 148 bytes, so metrics2 must directly follow
  // metrics in the row as well as in the packed record.
  std::memcpy(paper->metrics, row->metrics, sizeof(paper->metrics) + sizeof(paper->metrics2));
}

}  // namespace

BOOL IsCustomPaperCode(LONG code) {
  // A form with index 0 has the code 0x1001. The relative output codes, 2359 included, lie below
  // 0x1000 and outside 512 to 1021, so they are not taken for custom papers.
  return (code & PAPER_FORM_FLAG) != 0 || (code >= PAPER_CUSTOM_FIRST && code <= PAPER_CUSTOM_LAST);
}

const PaperSizeRow* FindPaperSizeEntry(const FeatureRecord* record, LONG code) {
  if (!record || !record->PaperSizeList) return nullptr;
  for (const PaperSizeRow* row = record->PaperSizeList; row->head.key[0]; ++row) {
    if (row->head.value == code) return row;
  }
  return nullptr;
}

LONG GetDoubleSizePaperCode(LONG code, const FeatureRecord* record) {
  // These papers have no double in the table; the code is kept and GetEffectiveOutPaperSize
  // doubles the size itself.
  if (IsUserOrCustom(code)) return code;
  const PaperSizeRow* paper = FindPaperSizeEntry(record, code);
  if (!paper) return 0;
  for (const PaperSizeRow* row = record->PaperSizeList; row->head.key[0]; ++row) {
    // The search runs backwards: the double is the row that names this paper as its half.
    if (row->halfSizeValid && feature::KeyEqualsNoCase(row->halfSizeKey, paper->head.key)) return row->head.value;
  }
  return 0;
}

LONG ResolveOutPaperCode(const FeatureRecord* record, LONG inputCode, LONG outputCode,
                         LONG profileIndex, LONG profilePaper) {
  switch (outputCode) {
    case OUT_PAPER_SAME:
    case OUT_PAPER_USE_PAPER_SIZE:
      return inputCode;
    case OUT_PAPER_DOUBLE: {
      LONG doubled = GetDoubleSizePaperCode(inputCode, record);
      // A paper without a double in the table is printed at its own size.
      return doubled ? doubled : inputCode;
    }
    case OUT_PAPER_PROFILE:
      if (profileIndex == 0) return inputCode;
      // The profile's user-defined paper becomes a custom code, so that GetEffectiveOutPaperSize
      // takes sizServerPaper and not the document's own user-defined size.
      return profilePaper == PAPER_USER ? PAPER_CUSTOM_FIRST : profilePaper;
    default:
      return outputCode;
  }
}

LONG GetEffectiveOutPaperCode(const FeatureRecord* record, const DocDMode* doc) {
  return ResolveOutPaperCode(record, doc->nPaperSize, doc->nOutPaperSize, doc->InTrayPPFValue.nPPFIndex,
                             doc->InTrayPPFValue.nPPFPaper);
}

BOOL GetEffectiveOutPaperSize(const FeatureRecord* record, const DocDMode* doc, LONG* width,
                              LONG* length) {
  LONG code = GetEffectiveOutPaperCode(record, doc);
  LONG w, l;
  if (IsCustomPaperCode(code)) {
    // The code equals nOutPaperSize only when the output setting names the custom paper directly;
    // otherwise it came from the input paper or the profile.
    bool own = code == doc->nOutPaperSize;
    w = own ? doc->sizOutPaper_cx : doc->sizServerPaper_cx;
    l = own ? doc->sizOutPaper_cy : doc->sizServerPaper_cy;
  } else if (code == PAPER_USER) {
    bool own = doc->nOutPaperSize == PAPER_USER;
    w = own ? doc->sizOutUserDefPaperMM_cx : doc->sizInUserDefPaperMM_cx;
    l = own ? doc->sizOutUserDefPaperMM_cy : doc->sizInUserDefPaperMM_cy;
  } else {
    const PaperSizeRow* row = FindPaperSizeEntry(record, code);
    // Width and length are left unwritten here, so the caller must check the result.
    if (!row) return FALSE;
    *width = row->width;
    *length = row->length;
    // A doubled table paper needs no more work, since its code already led to the larger paper's
    // row.
    return TRUE;
  }
  // Doubles the short side and turns the sheet: 1000 x 1500 becomes 1500 x 2000.
  if (doc->nOutPaperSize == OUT_PAPER_DOUBLE) {
    *width = l;
    *length = 2 * w;
  } else {
    *width = w;
    *length = l;
  }
  return TRUE;
}

BOOL GetLayoutOutPaperRecord(const FeatureRecord* record, const DocDMode* doc,
                             LayoutPaperRecord* paper) {
  // Cleared first, so the caller gets an all-zero record whenever the result is FALSE.
  std::memset(paper, 0, sizeof(*paper));
  bool needsPagePaper = (IsDuplexBookletKind(doc->nDuplex) && !record->BookletPrint) ||
                        (doc->bLayout && doc->nLayoutMode != LAYOUT_REPEAT_4_IN_1) || doc->bMusenToji;
  if (!needsPagePaper) return FALSE;
  LONG code = GetEffectiveOutPaperCode(record, doc);
  LONG out = doc->nOutPaperSize;
  // These output codes refer to the input paper, so the source size is the input's; other codes
  // use the output paper's size.
  bool inputPair = out == OUT_PAPER_SAME || out == OUT_PAPER_USE_PAPER_SIZE || out == OUT_PAPER_DOUBLE;
  LONG srcWidth = inputPair ? doc->sizPaper_cx : doc->sizOutPaper_cx;
  LONG srcLength = inputPair ? doc->sizPaper_cy : doc->sizOutPaper_cy;
  if (IsUserOrCustom(code)) {
    // The block carries only a size for these papers, so margins and metrics are borrowed from the
    // user-defined row, without which there is no record.
    const PaperSizeRow* user = FindPaperSizeEntry(record, PAPER_USER);
    if (!user) return FALSE;
    // Halves the length and turns the page: a 2100 x 2970 sheet gives a page of 1485 x 2100.
    paper->width = srcLength / 2;
    paper->length = srcWidth;
    CopyRowMetrics(user, paper);
    return TRUE;
  }
  const PaperSizeRow* row = FindPaperSizeEntry(record, code);
  if (!row || !row->halfSizeValid) return FALSE;
  paper->width = row->halfSizeWidth;
  paper->length = row->halfSizeLength;
  // Only the size is that of the half paper; margins and metrics are those of the full sheet's
  // row.
  CopyRowMetrics(row, paper);
  return TRUE;
}

LONG GetDataFileDefaultPaperCode(DriverDataFile* file) {
  if (!file) return -1;
  feature::SectionInfo section;
  // An entry of 0 means the section names no default.
  if (!feature::OpenSection(file, "PaperSize", &section) || section.descriptor.defaultEntry == 0) return -1;
  DriverDataPaperSizeRecord rec{};
  if (!ReadPaperSizeRecord(file, section.descriptor.defaultEntry, &rec)) return -1;
  LONG code;
  // Copied bytewise because the record is a plain byte array with no promise of alignment for a
  // LONG.
  std::memcpy(&code, rec.bytes + 16, sizeof(code));
  // Zero and negative codes become -1 too, so callers need to test only for a negative value.
  return code > 0 ? code : -1;
}

void FindDefaultPaperKeyByCountry(const FeatureRecord* record, DriverDataFile* file, LPSTR key,
                                  DWORD capacity) {
  if (!key || capacity == 0) return;
  // Emptied before anything can fail, so each later return without a match leaves an empty key.
  key[0] = 0;
  if (!record || !record->PaperSizeList) return;
  LONG country = GetUserCountryCode();
  LONG code = -1;
  for (const PaperSizeRow* row = record->PaperSizeList; row->head.key[0] && code < 0; ++row) {
    for (LONG c : row->countryCodes) {
      // A 0 ends a row's country list early. The first row in table order that lists the country
      // wins.
      if (c == 0) break;
      if (c == country) {
        code = row->head.value;
        break;
      }
    }
  }
  if (code < 0) code = GetDataFileDefaultPaperCode(file);
  if (code < 0) return;
  // A data file default that this model's table does not hold also leaves the key empty.
  if (const PaperSizeRow* row = FindPaperSizeEntry(record, code))
    feature::CopyText(key, capacity, row->head.key, sizeof(row->head.key));
}

void SetDefaultPaperGlobals(const FeatureRecord* record, BOOL* inchFlag, DriverDataFile* file,
                            DocDMode* defaults) {
  if (!record) return;
  DocDMode& image = defaults ? *defaults : DefaultDocDMode();
  CHAR key[32];
  FindDefaultPaperKeyByCountry(record, file, key, sizeof(key));
  // An exact match is enough, as the key was copied from this same table. Without a row, the image
  // keeps the paper it had.
  if (const PaperSizeRow* row = FindRowByPaperKey(record, key, true)) {
    image.nPaperSize = static_cast<int16_t>(row->head.value);
    image.sizPaper_cx = static_cast<int16_t>(row->width);
    image.sizPaper_cy = static_cast<int16_t>(row->length);
    image.rcMargin_left = static_cast<int16_t>(row->marginLeft);
    image.rcMargin_top = static_cast<int16_t>(row->marginTop);
    image.rcMargin_right = static_cast<int16_t>(row->marginRight);
    image.rcMargin_bottom = static_cast<int16_t>(row->marginBottom);
  }
  // Read back from the image, so the user-defined sizes start from the default paper, or from the
  // earlier one when no row was found.
  LONG w = image.sizPaper_cx, l = image.sizPaper_cy;
  image.sizInUserDefPaperMM_cx = image.sizOutUserDefPaperMM_cx = static_cast<int16_t>(w);
  image.sizInUserDefPaperMM_cy = image.sizOutUserDefPaperMM_cy = static_cast<int16_t>(l);
  image.sizInUserDefPaperIN_cx = image.sizOutUserDefPaperIN_cx = PaperLengthInInches(record, w);
  image.sizInUserDefPaperIN_cy = image.sizOutUserDefPaperIN_cy = PaperLengthInInches(record, l);
  BOOL inches = IsUserMeasureInch();
  image.byUnitInUserDefPaper = image.byUnitOutUserDefPaper = static_cast<uint8_t>(inches);
  image.byBindingUnit = image.byImageShiftUnit = static_cast<uint8_t>(inches);
  if (inchFlag) *inchFlag = inches;
  // Process-wide even when the caller passed its own defaults image, and done last, once the paper
  // is settled.
  g_defaultPaperCode = image.nPaperSize;
}

LONG PaperLengthInInches(const FeatureRecord* record, LONG mm10) {
  // Adding 127, half of 254, rounds to the nearest hundredth: 2100 gives 210127 / 254 = 827, or
  // 8.27 inches.
  return record->MfpFigure ? ConvertMm10ToInch1000(mm10) : (mm10 * 100 + 127) / 254;
}

SHORT GetDefaultPaperCode() { return g_defaultPaperCode; }

BOOL IsUserMeasureInch() {
  WCHAR text[8] = {};
  // A failed query counts as metric. Windows reports "1" for the U.S. system and "0" for metric.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text, 8) <= 0) return FALSE;
  return text[0] == u'1' && text[1] == 0;
}
