// Value formatters of the per-page entries: the entry being written by the per-page writer, its
// index, paper, tray, tab sheets and finishing, and the composites "PPSParam" and
// "PerPageZVIndexInfo". All serve the UI form only.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "bindingrules.h"
#include "joblookups.h"
#include "outpaper.h"
#include "perpagewriter.h"
#include "valueformatters.h"
#include "valuewords.h"

namespace {

// Turns the per-page entry selected in the shared current state into the text of single ticket
// values. The writer sets the list, index and pass before it expands a key; a formatter found
// through the name table then reads them back through EntryOf and CurrentPerPage. No formatter
// changes that state, so several can serve one entry in turn. Without an entry they answer 0 and
// write nothing.
constexpr SHORT kUserOutPaper = 256;
constexpr LONG kSameAsDocument = 255;
constexpr size_t kTabRecordBytes = 36;
constexpr size_t kNumberOfTabAt = 16;

// A LONG product that saturates instead of wrapping.
LONG Times100(LONG v) {
  // The product is formed in long long so the range test sees the true value: with a 32-bit LONG,
  // 30,000,000 comes back as 2,147,483,647.
  long long p = (long long)v * 100;
  if (p > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (p < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return (LONG)p;
}

// The entry of a UI-form call, or null (API form, or outside the per-page writer).
const PerPageEntry* EntryOf(const ValueCall& c) { return c.api ? nullptr : CurrentPerPageEntry(); }

// nNumberOfTab of the list header's tab-paper record n (1 or 2); 0 for any other n.
LONG NumberOfTabs(LONG n) {
  const PerPageEntryList* list = CurrentPerPage().list;
  if (!list || n < 1 || n > 2) return 0;
  LONG k;
  static_assert(sizeof list->byTabSetting[0] == kTabRecordBytes);
  // The record is raw bytes, so the count is copied out instead of read through a possibly
  // misaligned pointer. Record 2 starts at byte 36, which puts its count at byte 52.
  std::memcpy(&k, list->byTabSetting[n - 1] + kNumberOfTabAt, sizeof k);
  return k;
}

// The word in beyond stands for a count outside 0 to 15. Tab paper 2 whose record holds 5 tabs
// gives "TAB5", while a count of 20 gives beyond, which the two callers choose differently.
std::string TabWord(LONG tabPaper, const char* beyond) {
  if (tabPaper <= 0) return "NONE";
  LONG k = NumberOfTabs(tabPaper);
  if (k == 1) return "TAB";
  if (k >= 2 && k <= 15) return "TAB" + std::to_string((long)k);
  return k == 0 ? "NONE" : beyond;
}

LONG EntryTray(const PerPageEntry& e, const DocDMode* d) {
  return e.nPaperSource == TRAY_OF_DOCUMENT && d ? d->nDefaultSource : e.nPaperSource;
}

std::string PaperName(const ValueCall& c, LONG code) {
  if (code & PAPER_FORM_FLAG) return UserPaperName(code);
  return StripCommandText(PaperCommandText(FindPaperRow(c.HasModel() ? &c.Model() : nullptr, code)));
}

int Index(ValueCall& c) { return EntryOf(c) ? c.Number(CurrentPerPageIndex() + 1) : 0; }

// "PPSIndex" followed by N: the dispatch passes N - 1.
int IndexOffset(ValueCall& c) {
  if (!EntryOf(c)) return 0;
  // An entry at index 4 with an extra of 2 gives 7; the wide sum lets a large extra be capped
  // instead of wrapping.
  long long v = (long long)CurrentPerPageIndex() + 1 + c.extra;
  return c.Number(v > std::numeric_limits<LONG>::max() ? std::numeric_limits<LONG>::max() : (LONG)v);
}

int TabIndex(ValueCall& c) { return EntryOf(c) ? c.Number(CurrentPerPage().pass) : 0; }

int InsertPages(ValueCall& c) {
  const PerPageEntry* e = EntryOf(c);
  if (!e || e->nInsertPageNumber <= 1) return 0;
  return c.Number(e->nInsertPageNumber);
}

int OutPaperSizeUserPaper(ValueCall& c) {
  const PerPageEntry* e = EntryOf(c);
  if (!e) return 0;
  // This must be the value the writer tests when it picks the key; any other size returns 1
  // without setting text.
  if (e->nTabOutPaperSize != kUserOutPaper) return 1;
  char text[32];
  std::snprintf(text, sizeof text, "%ld,%ld", (long)Times100(e->nTabUserPaperWidthMM),
                (long)Times100(e->nTabUserPaperHeightMM));
  return c.Text(text);
}

int PaperProfileIndex(ValueCall& c) {
  const PerPageEntry* e = EntryOf(c);
  if (!e) return 0;
  return e->nTabPaperProfile ? c.Number(e->nTabPaperProfile) : 1;
}

int GlossyMode(ValueCall& c) {
  const PerPageEntry* e = EntryOf(c);
  if (!e || !c.Doc()) return 0;
  if (!c.Model().PPS_GlossyMode) return 1;
  LONG v = e->nGlossyMode;
  // A value other than 0 or 1 masks the document's setting, and only a result of exactly 1 means
  // ON: with a document value of 1, 255 gives ON and 2 gives OFF.
  bool on = v == 1 || (v != 0 && ((LONG)c.Doc()->bGlossyMode & v) == 1);
  return c.Text(on ? "ON" : "OFF");
}

int OutPaperSize(ValueCall& c) {
  const PerPageEntry* e = EntryOf(c);
  if (!e) return 0;
  LONG code = e->nTabOutPaperSize ? e->nTabOutPaperSize : e->nPPFPaper;
  if (code == 0) return c.Text("AUTO");
  LONG width = 0, length = 0;
  std::string name;
  // Form sizes are written as the helpers return them, while table sizes are scaled, so a row of
  // 210 by 297 becomes 21000,29700. A code without a row gives an empty name and ",0,0".
  if (code & PAPER_FORM_FLAG) {
    name = UserPaperName(code);
    width = UserPaperDisplayValue1(c.Printer(), code);
    length = UserPaperDisplayValue2(c.Printer(), code);
  } else if (const PaperSizeRow* row = FindPaperRow(c.HasModel() ? &c.Model() : nullptr, code)) {
    name = StripCommandText(PaperCommandText(row));
    width = Times100(row->width);
    length = Times100(row->length);
  }
  return c.Text(name + "," + std::to_string((long)width) + "," + std::to_string((long)length));
}

int ZvIndexInfo(ValueCall& c) {
  const PerPageEntry* e = EntryOf(c);
  if (!e) return 0;
  // Unlike OutPaperSize, this does not fall back to nPPFPaper.
  std::string paper = e->nTabOutPaperSize == 0 ? std::string("AUTO") : PaperName(c, e->nTabOutPaperSize);
  return c.DataText(TrayText(EntryTray(*e, c.Doc())) + "," + paper + "," + TabWord(e->bEntrySet, "OTHER"));
}

// Case 1 reads d untested, so the caller must have a document; Param returns early without one.
const char* EntryStapleWord(const PerPageEntry& e, const DocDMode* d) {
  switch (e.nStaple) {
    case kSameAsDocument: return DocStapleWord(d);
    case 1: return StapleModeWord(d->nStapleMode);
    case 261: return "LEFT1POINT";
    case 262: return "RIGHT1POINT";
    case 263:
    case 264:
    case 265: return "ANY2POINT";
    case 266: return "CENTER";
    default: return "OFF";
  }
}

const char* EntryPunchWord(const ValueCall& c, const PerPageEntry& e, const DocDMode* d) {
  if (!c.Model().PPS_HolePunch) return "OFF";
  if (e.nHolePunch == kSameAsDocument) return DocPunchWord(d);
  if (e.nHolePunch == 1) return PunchNumberWord(d->nPunchNum);
  return "OFF";
}

int Param(ValueCall& c) {
  const PerPageEntry* e = EntryOf(c);
  const DocDMode* d = c.Doc();
  if (!e || !d) return 0;
  const FeatureRecord& m = c.Model();
  const FeatureRecord* record = c.HasModel() ? &m : nullptr;
  LONG kind = CurrentPerPage().Mode();
  LONG tray = EntryTray(*e, d);
  std::string type = "Plain", weight = "NOSET", colour = "WHITE", punch = "OFF";
  // Inserter trays keep the four defaults, even when the entry names a paper profile.
  if (!IsPostInserterTray(tray)) {
    const PTInfo* media = FindTrayMediaRecord(record, tray, d);
    bool found = media != nullptr;
    LONG t = 0, w = 0, k = 0, h = 0;
    if (media) {
      t = media->nPaperType2;
      w = media->nPaperWeight;
      k = media->nPaperColor;
      h = media->nPaperPrePunched;
    }
    // This runs after the tray lookup so that the profile's values replace the tray's, and it
    // counts as found even if the tray has no record.
    if (m.EntryPaperType == 2 && e->nTabPaperProfile != 0) {
      t = e->nPPFType;
      w = e->nPPFWeight;
      k = e->nPPFColor;
      h = e->nPPFHole;
      found = true;
    }
    if (found) {
      type = ListWord(m.MediaTypeList, t, type.c_str());
      weight = ListWord(m.MediaWeightList, w, weight.c_str());
      colour = ListWord(m.MediaColorList, k, colour.c_str());
      punch = h ? "ON" : "OFF";
    }
  }
  const char* print = kind >= 1 && kind <= 3 ? "PRINT" : "BLANK";
  // Mode 2 gives ON, mode 3 follows the document's duplex setting, and the rest give OFF.
  const char* duplex = kind == 2 ? "ON" : kind == 3 ? (d->nDuplex == DUPLEX_ONE_SIDED ? "OFF" : "ON") : "OFF";
  LONG edge = GetEffectiveBindingEdge(record, d->nOrientation, d);
  // The thirteen fields are told apart by position alone, so each default word above keeps the
  // later fields in place.
  std::string text = std::string(print) + "," + EdgeWord(edge) + "," + duplex + "," + TrayText(tray) + "," + type +
                     "," + weight + "," + colour + "," + punch + "," + TabWord(e->bEntrySet, "NONE") + "," +
                     EntryStapleWord(*e, d) + "," + EntryPunchWord(c, *e, d) + "," +
                     (e->nStapleStop == 1 ? "END" : "CONT") + "," + CurrentPerPage().Text();
  return c.DataText(text);
}

}  // namespace

int InsertPageCountFormatter(ValueCall& c) {
  const PerPageEntry* e = EntryOf(c);
  if (!e) return 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d", (int)e->nInsertPageNumber);
  return c.Text(text);
}

const FormatterEntry* PerPageFormatters() {
  static const FormatterEntry table[] = {
      {"PPSIndex", Index},
      {"PPSIndexOffset", IndexOffset},
      {"PPSParam", Param},
      {"PPSGlossyMode", GlossyMode},
      {"PPSInsertPages", InsertPages},
      {"PerPageListOutPaperSize", OutPaperSize},
      {"PPSOutPaperSizeUserPaper", OutPaperSizeUserPaper},
      {"PerPageListPaperProFile", PaperProfileIndex},
      {"PerPageZVIndexInfo", ZvIndexInfo},
      {"PPSTABIndex", TabIndex},
      {nullptr, nullptr},
  };
  return table;
}
