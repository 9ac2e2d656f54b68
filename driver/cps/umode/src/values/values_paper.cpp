// Value formatters of the copy count, the input and output papers with their sizes, the custom
// size in metric and inch units, the cover paper sizes, the offset-stacking counts and the feed
// direction.
#include <cstdio>
#include <cstring>
#include <string>

#include "custompaperlimits.h"
#include "joblookups.h"
#include "outpaper.h"
#include "paperlookups.h"
#include "valueformatters.h"

namespace {

// Both ends of the custom range count as custom, as does the separate code PAPER_USER.
bool IsCustomCode(LONG code) { return code == PAPER_USER || (code >= PAPER_CUSTOM_FIRST && code <= PAPER_CUSTOM_LAST); }
bool IsFormCode(LONG code) { return (code & PAPER_FORM_FLAG) != 0; }

int Pair(ValueCall& c, LONG a, LONG b) {
  char text[48];
  std::snprintf(text, sizeof text, "%ld,%ld", (long)a, (long)b);
  return c.Text(text);
}

int Unsigned(ValueCall& c, unsigned long v) {
  char text[24];
  std::snprintf(text, sizeof text, "%lu", v);
  return c.Text(text);
}

int Copies(ValueCall& c) {
  if (c.api) return 0;
  return c.Doc() ? c.Number(c.Doc()->nCopies) : 1;
}

// The effective output paper: its code (357 and 2359 resolved) and size; false when unresolved.
LONG EffectiveOutCode(const DocDMode* d) {
  // Reads d without a test, so callers must have checked that the private block exists.
  LONG code = d->nOutPaperSize;
  if (code == OUT_PAPER_USE_PAPER_SIZE) code = d->nPaperSize;
  else if (code == OUT_PAPER_PROFILE) code = d->InTrayPPFValue.nPPFIndex ? d->InTrayPPFValue.nPPFPaper : d->nPaperSize;
  return code;
}

bool GetOutputPaperSize(const ValueCall& c, LONG* width, LONG* length) {
  const DocDMode* d = c.Doc();
  *width = *length = 0;
  LONG code = EffectiveOutCode(d);
  // Both codes are needed: the resolved one tells what kind of paper it is, the stored one tells
  // which of the three size pairs belongs to it.
  LONG stored = d->nOutPaperSize;
  // Sizes from the private block are multiplied by 100 to reach the output unit, while those of a
  // profile are already in it and are taken as they are.
  if (IsCustomCode(code)) {
    if (IsCustomCode(stored)) {
      *width = d->sizOutPaper_cx * 100;
      *length = d->sizOutPaper_cy * 100;
    } else if (stored == OUT_PAPER_PROFILE && d->InTrayPPFValue.nPPFIndex) {
      *width = d->InTrayPPFValue.szPPFPaperSize_cx;
      *length = d->InTrayPPFValue.szPPFPaperSize_cy;
    } else {
      *width = d->sizPaper_cx * 100;
      *length = d->sizPaper_cy * 100;
    }
    return true;
  }
  // A form's size is looked up through the printer and needs no scaling.
  if (IsFormCode(code)) {
    *width = UserPaperDisplayValue1(c.Printer(), code);
    *length = UserPaperDisplayValue2(c.Printer(), code);
    return true;
  }
  const PaperSizeRow* row = FindPaperRow(c.HasModel() ? &c.Model() : nullptr, code);
  // Both results are already 0 here, so a caller that ignores the return value writes 0.
  if (!row) return false;
  *width = row->width * 100;
  *length = row->length * 100;
  return true;
}

int PageOutPaperSize(ValueCall& c) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  if (!d) return c.Text("AUTO");
  LONG code = EffectiveOutCode(d);
  // The paper table comes first, so a code with a row gets that row's command text; a form without
  // a row gets its own name, and everything else "AUTO".
  if (const PaperSizeRow* row = FindPaperRow(c.HasModel() ? &c.Model() : nullptr, code))
    return c.DataText(PaperCommandText(row));
  if (IsFormCode(code)) return c.Text(UserPaperName(code));
  return c.Text("AUTO");
}

int PageOutPaperWidthM(ValueCall& c) {
  if (c.api) return 0;
  LONG w = 0, l = 0;
  // The private block must be tested first because GetOutputPaperSize reads it unchecked. Without
  // it the width stays 0.
  if (c.Doc()) GetOutputPaperSize(c, &w, &l);
  return c.Number(w);
}

int PageOutPaperHeightM(ValueCall& c) {
  if (c.api) return 0;
  LONG w = 0, l = 0;
  if (c.Doc()) GetOutputPaperSize(c, &w, &l);
  return c.Number(l);
}

const PaperSizeRow* InputRow(const ValueCall& c) {
  const PaperSizeRow* row = nullptr;
  // Without a private block the row stays null, which callers treat the same as a paper not found.
  if (c.Doc()) ResolveInputPaperRow(c.HasModel() ? &c.Model() : nullptr, c.Doc(), nullptr, &row, c.PublicDM());
  return row;
}

int OutPaperSize(ValueCall& c) {
  if (c.api) return 0;
  // Despite the name, the value is that of the input paper; the output paper is written by
  // PageOutPaperSize.
  if (const PaperSizeRow* row = InputRow(c)) return c.DataText(PaperCommandText(row));
  if (c.Doc() && IsFormCode(c.Doc()->nPaperSize)) return c.Text(UserPaperName(c.Doc()->nPaperSize));
  return c.Text("");
}

LONG InputDimension(const ValueCall& c, bool width) {
  const PaperSizeRow* row = InputRow(c);
  LONG v = row ? (width ? row->width : row->length) : 0;
  // A row whose dimension is 0 is treated like no row, so a form can still supply its size. A row
  // width of 2100 gives 210000.
  if (v != 0) return v * 100;
  if (c.Doc() && IsFormCode(c.Doc()->nPaperSize))
    return width ? UserPaperDisplayValue1(c.Printer(), c.Doc()->nPaperSize)
                 : UserPaperDisplayValue2(c.Printer(), c.Doc()->nPaperSize);
  return 0;
}

int MediaSizeWidth(ValueCall& c) { return c.api ? 0 : c.Number(InputDimension(c, true)); }
int MediaSizeHeight(ValueCall& c) { return c.api ? 0 : c.Number(InputDimension(c, false)); }

// The custom-size limits of the job commands (0.1 mm).
void CustomLimits(const ValueCall& c, PaperExtent* lower, PaperExtent* upper) {
  const FeatureRecord* record = c.HasModel() ? &c.Model() : nullptr;
  GetUserPaperLimits(record, lower, upper);
  LONG widthMax = record ? record->UserPaper_Width.maximum : upper->width;
  // The printable width replaces the maximum only for type 2 and only from 1 up to that maximum:
  // with a maximum of 3300, a printable width of 3200 is used, but 0 or 3400 leaves 3300. Without
  // a record, the limit set by GetUserPaperLimits stands.
  if (record && record->CustomPaperType == 2 && record->PrintableWidth >= 1 && record->PrintableWidth <= widthMax)
    upper->width = record->PrintableWidth;
  else
    upper->width = widthMax;
}

LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

int CustomMetric(ValueCall& c, bool width) {
  if (c.api) return 0;
  const DEVMODEW* dm = c.PublicDM();
  // Without a public DEVMODE the value is 0, which the clamp below raises to the lower limit.
  LONG v = dm ? (width ? dm->dmPaperWidth : dm->dmPaperLength) : 0;
  PaperExtent lower{}, upper{};
  CustomLimits(c, &lower, &upper);
  v = width ? Clamp(v, lower.width, upper.width) : Clamp(v, lower.length, upper.length);
  // The DEVMODE counts in 0.1 mm, so the factor 100 gives thousandths of a millimetre: 2100 for
  // 210 mm becomes 210000.
  return Unsigned(c, (unsigned long)v * 100);
}

// Turns 0.1 mm into thousandths of an inch, 254 units being one inch. Adding 127, half the
// divisor, rounds to nearest for sizes that are not negative: 2100 gives 2100127 / 254 = 8268.
// Sizes above about 2.1 million would overflow the 32-bit product.
LONG ToInch(LONG v) { return (v * 1000 + 127) / 254; }

int CustomInch(ValueCall& c, bool width) {
  if (c.api) return 0;
  // The sizes stay 0 without a private block, and the lower limit is then written. The margins are
  // only there because the geometry call fills them.
  LONG size[2] = {0, 0}, margins[4] = {0, 0, 0, 0};
  if (c.Doc())
    GetOutputPaperGeometry(c.HasModel() ? &c.Model() : nullptr, c.Doc(), c.Printer(), Render().defaultPaper, size,
                           margins);
  PaperExtent lower{}, upper{};
  CustomLimits(c, &lower, &upper);
  LONG v = ToInch(width ? size[0] : size[1]);
  // The limits go through the same rounding as the size, so a paper exactly at a limit is not
  // shifted by the conversion.
  v = width ? Clamp(v, ToInch(lower.width), ToInch(upper.width)) : Clamp(v, ToInch(lower.length), ToInch(upper.length));
  return Unsigned(c, (unsigned long)v * 100);
}

int CustomPaperWidthM(ValueCall& c) { return CustomMetric(c, true); }
int CustomPaperHeightM(ValueCall& c) { return CustomMetric(c, false); }
int CustomPaperWidthI(ValueCall& c) { return CustomInch(c, true); }
int CustomPaperHeightI(ValueCall& c) { return CustomInch(c, false); }

int PaperArrangement(ValueCall& c) {
  if (c.api) return 0;
  const OptionRowS272* list = c.Model().PaperArrangementList;
  if (!list || !c.Doc()) return 0;
  // The list has no count; a row with an empty key ends it, so every model's list must have one.
  for (; list->head.key[0]; ++list)
    if (list->head.value == c.Doc()->bPaperArrangement) break;
  return c.DataText(std::string(list->text, strnlen(list->text, sizeof list->text)));
}

int CoverPaperSize(ValueCall& c, const PPFValue& cover) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  // The cover's own profile comes first, with its size unscaled. Otherwise the cover follows the
  // output paper, whose sizes are multiplied by 100 unless they too come from a profile. Both
  // callers check the private block, which is read here without a test.
  if (cover.nPPFIndex) return Pair(c, cover.szPPFPaperSize_cx, cover.szPPFPaperSize_cy);
  if (d->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE) return Pair(c, d->sizPaper_cx * 100, d->sizPaper_cy * 100);
  if (d->nOutPaperSize == OUT_PAPER_PROFILE) {
    if (d->InTrayPPFValue.nPPFIndex)
      return Pair(c, d->InTrayPPFValue.szPPFPaperSize_cx, d->InTrayPPFValue.szPPFPaperSize_cy);
    return Pair(c, d->sizPaper_cx * 100, d->sizPaper_cy * 100);
  }
  return Pair(c, d->sizOutPaper_cx * 100, d->sizOutPaper_cy * 100);
}

int FrontCoverCustomPaperSize(ValueCall& c) { return c.Doc() ? CoverPaperSize(c, c.Doc()->FCoverPPFValue) : !c.api; }
int BackCoverCustomPaperSize(ValueCall& c) { return c.Doc() ? CoverPaperSize(c, c.Doc()->BCoverPPFValue) : !c.api; }

int CopiesOffset(ValueCall& c) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  if (!d) return 1;
  // This combination of settings fixes the count at 1, whatever count is stored.
  if (d->bOffset_SortOn == 2 && d->bOffset_SortOnSheetsCopies == 1) return c.Text("1");
  return c.Number(d->Offset_SortOnCopies);
}

int SheetsOffset(ValueCall& c) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  if (!d) return 1;
  LONG v;
  // Collated jobs use the copies count if the sort-on mode is 1 and the sheets count otherwise.
  // Uncollated jobs use the job's copy count when the relay flag is set, so 5 copies give 5, and
  // else their own sheets count.
  if (d->bCollate) v = d->bOffset_SortOn == 1 ? d->Offset_SortOnCopies : d->Offset_SortOnSheets;
  else v = d->bOffset_SortOffCopiesRelay ? d->nCopies : d->Offset_SortOffSheets;
  return c.Number(v);
}

int FeedDirection(ValueCall& c) {
  if (c.api) return 0;
  const DocDMode* d = c.Doc();
  const FeatureRecord& m = c.Model();
  if (!m.FeedDirection || !d) return c.Text("AUTO");
  LONG dir = d->nFeedDirection;
  // For this entry type a chosen profile decides the direction, and the paper's row is not
  // consulted.
  if (m.EntryPaperType == 2 && d->InTrayPPFValue.nPPFIndex) {
    dir = d->InTrayPPFValue.nPPFFeedDirection;
  } else if (d->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE) {
    // The row is looked up only when the output paper follows the input paper; if the paper has no
    // row, the chosen direction stands.
    if (const PaperSizeRow* row = FindPaperRow(&m, d->nPaperSize)) {
      bool sefBlocked = row->group2Flag && row->group2[0];
      bool lefBlocked = row->group2Flag && row->group2[1];
      if ((dir == 2 && sefBlocked) || (dir == 1 && lefBlocked)) dir = 0;
    }
  }
  // Direction values other than 1 and 2 are written as "AUTO".
  return c.Text(dir == 1 ? "SEF" : dir == 2 ? "LEF" : "AUTO");
}

}  // namespace

// The PageOut entries describe the output paper, while OutPaperSize and the MediaSize pair
// describe the input paper. The null row ends the list and must stay last.
const FormatterEntry* PaperFormatters() {
  static const FormatterEntry table[] = {
      {"Copies", Copies},
      {"PageOutPaperSize", PageOutPaperSize},
      {"PageOutPaperWidthM", PageOutPaperWidthM},
      {"PageOutPaperHeightM", PageOutPaperHeightM},
      {"OutPaperSize", OutPaperSize},
      {"CustomPaperWidthM", CustomPaperWidthM},
      {"CustomPaperHeightM", CustomPaperHeightM},
      {"CustomPaperWidthI", CustomPaperWidthI},
      {"CustomPaperHeightI", CustomPaperHeightI},
      {"PaperArrangement", PaperArrangement},
      {"FrontCoverCustomPaperSize", FrontCoverCustomPaperSize},
      {"BackCoverCustomPaperSize", BackCoverCustomPaperSize},
      {"CopiesOffset", CopiesOffset},
      {"SheetsOffset", SheetsOffset},
      {"MediaSizeWidth", MediaSizeWidth},
      {"MediaSizeHeight", MediaSizeHeight},
      {"FeedDirection", FeedDirection},
      {nullptr, nullptr},
  };
  return table;
}
