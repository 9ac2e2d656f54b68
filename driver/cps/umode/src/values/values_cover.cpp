// Value formatters of the covers: the front and back cover composites, the cover papers with
// their sizes and the perfect-binding cover tray with its media.
#include <cstdio>
#include <cstring>
#include <string>

#include "bindingrules.h"
#include "inputtrays.h"
#include "joblookups.h"
#include "outpaper.h"
#include "paperlookups.h"
#include "valueformatters.h"
#include "valuewords.h"

namespace {

// Builds the comma-separated texts that describe a job's covers: a 13-field record for the front
// or back cover, the paper name and size of either, and the tray and media of the perfect-binding
// cover. CoverFormatters pairs each value name with its function; front and back share Cover,
// where a c.extra of 1 means the back. The functions start from tray or document settings, let a
// selected paper profile override them, and write through c.DataText. With c.api set or without a
// document they return 0.
int Cover(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const DocDMode* d = c.Doc();
  const FeatureRecord& m = c.Model();
  bool back = c.extra == 1;
  const PPFValue& profile = back ? d->BCoverPPFValue : d->FCoverPPFValue;
  LONG mode = back ? d->nBackCoverMode : d->nFrontCoverMode;
  LONG tray = back ? d->nBackCoverTray : d->nFrontCoverTray;
  // Must come before the inserter test and the media lookups, which need the actual tray and not
  // the "same as document" code.
  if (tray == TRAY_OF_DOCUMENT) tray = d->nDefaultSource;
  std::string type = "NOSET", weight = "NOSET", colour = "NOSET", punch = "OFF";
  // Paper from a post inserter keeps the preset words: NOSET for type, weight and colour, and OFF
  // for punch.
  if (!IsPostInserterTray(tray)) {
    const FeatureRecord* record = c.HasModel() ? &m : nullptr;
    LONG t = GetTrayMediaType(record, tray, d), w = GetTrayPaperWeight(record, tray, d),
         k = GetTrayPaperColor(record, tray, d), h = GetTrayPrePunched(record, tray, d);
    // A selected profile replaces all four tray values together, but only on models whose
    // EntryPaperType is 2.
    if (m.EntryPaperType == 2 && profile.nPPFIndex) {
      t = profile.nPPFType;
      w = profile.nPPFWeight;
      k = profile.nPPFColor;
      h = profile.nPPFHole;
    }
    type = ListWord(m.MediaTypeList, t, "NOSET");
    weight = ListWord(m.MediaWeightList, w, "NOSET");
    colour = ListWord(m.MediaColorList, k, "NOSET");
    punch = h ? "ON" : "OFF";
  }
  LONG edge = GetEffectiveBindingEdge(c.HasModel() ? &m : nullptr, d->nOrientation, d);
  char text[1024];
  // The order of the fields is fixed by this format. Modes 5 and 6 give PRINT and every other mode
  // gives BLANK.
  std::snprintf(text, sizeof text, "%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s", mode == 5 || mode == 6 ? "PRINT" : "BLANK",
                EdgeWord(edge), d->nDuplex == DUPLEX_ONE_SIDED ? "OFF" : "ON", TrayText(tray).c_str(), type.c_str(),
                weight.c_str(), colour.c_str(), punch.c_str(), "NONE", DocStapleWord(d), DocPunchWord(d), "CONT", back ? "B" : "F");
  return c.DataText(text);
}

// Finds the paper in steps: the cover's own profile, then the output size. If the output size
// refers to a profile, the input tray's profile is used, and the document's paper size is the last
// resort.
int CoverPaperSize(ValueCall& c, const PPFValue& cover) {
  if (c.api || !c.Doc()) return 0;
  const DocDMode* d = c.Doc();
  LONG code, w, l;
  if (cover.nPPFIndex) {
    code = cover.nPPFPaper;
    w = cover.szPPFPaperSize_cx;
    l = cover.szPPFPaperSize_cy;
  } else {
    code = d->nOutPaperSize;
    // Document sizes are multiplied by 100 to match the profile sizes, which are used as stored:
    // 2100 becomes 210000.
    w = d->sizOutPaper_cx * 100;
    l = d->sizOutPaper_cy * 100;
    bool input = code == OUT_PAPER_USE_PAPER_SIZE;
    if (code == OUT_PAPER_PROFILE) {
      if (d->InTrayPPFValue.nPPFIndex) {
        code = d->InTrayPPFValue.nPPFPaper;
        w = d->InTrayPPFValue.szPPFPaperSize_cx;
        l = d->InTrayPPFValue.szPPFPaperSize_cy;
      } else {
        // The output refers to a profile but none is selected for the input tray, so the
        // document's paper is used as if the output followed it.
        input = true;
      }
    }
    if (input) {
      code = d->nPaperSize;
      w = d->sizPaper_cx * 100;
      l = d->sizPaper_cy * 100;
    }
  }
  // Codes with the form flag are user papers and get their name from another lookup than the
  // model's paper rows.
  std::string name = (code & PAPER_FORM_FLAG)
                         ? UserPaperName(code)
                         : StripCommandText(PaperCommandText(FindPaperRow(c.HasModel() ? &c.Model() : nullptr, code)));
  char text[256];
  std::snprintf(text, sizeof text, "%s,%ld,%ld", name.c_str(), (long)w, (long)l);
  return c.DataText(text);
}

int FrontCoverPaperSize(ValueCall& c) { return c.Doc() ? CoverPaperSize(c, c.Doc()->FCoverPPFValue) : 0; }
int BackCoverPaperSize(ValueCall& c) { return c.Doc() ? CoverPaperSize(c, c.Doc()->BCoverPPFValue) : 0; }

int PbTray(ValueCall& c) {
  if (c.api || !c.Doc()) return 0;
  const DocDMode* d = c.Doc();
  const FeatureRecord& m = c.Model();
  std::string tray;
  if (!OptionTextById(m.PBCoverTrayList, d->nCoverTray, &tray)) tray = "NOSET";
  else tray = StripCommandText(tray);
  std::string type = "Plain", weight = "NOSET", colour = "WHITE";
  // Passes the current word as the default of each lookup, so a code without a word of its own
  // keeps what an earlier step chose.
  auto apply = [&](LONG t, LONG w, LONG k) {
    type = ListWord(m.MediaTypeList, t, type.c_str());
    weight = ListWord(m.MediaWeightList, w, weight.c_str());
    colour = ListWord(m.MediaColorList, k, colour.c_str());
  };
  for (const OptionRowS256* row = m.InTrayList; row && row->head.key[0]; ++row) {
    std::string text(row->text, strnlen(row->text, sizeof row->text));
    // An empty tray text has to be skipped, because find would report it at position 0 of every
    // row and pick the first tray.
    if (tray.empty() || text.find(tray) == std::string::npos) continue;
    for (const PTInfo& t : d->PTInfoEach)
      if (t.nValue == row->head.value) {
        apply(t.nPaperType2, t.nPaperWeight, t.nPaperColor);
        break;
      }
    // Only the first row that contains the tray text is used. If no PTInfoEach entry has its
    // value, the words stay Plain, NOSET and WHITE.
    break;
  }
  // Runs after the tray search so that a profile wins over the tray's media. The "none" and "user
  // paper" indexes leave the tray's words in place.
  SHORT index = d->PBCoverPPFValue.nPPFIndex;
  if (m.EntryPaperType == 2 && index != PPF_INDEX_NONE && index != PPF_INDEX_PB_COVER_USER_PAPER)
    apply(d->PBCoverPPFValue.nPPFType, d->PBCoverPPFValue.nPPFWeight, d->PBCoverPPFValue.nPPFColor);
  char text[640];
  std::snprintf(text, sizeof text, "%s,%s,%s,%s", tray.c_str(), type.c_str(), weight.c_str(), colour.c_str());
  return c.DataText(text);
}

}  // namespace

// Both cover names lead to the same function, so the caller's c.extra is what tells them apart.
// The null entry ends the table and must stay last.
const FormatterEntry* CoverFormatters() {
  static const FormatterEntry table[] = {
      {"FrontCover", Cover},
      {"BackCover", Cover},
      {"FrontCoverPaperSize", FrontCoverPaperSize},
      {"BackCoverPaperSize", BackCoverPaperSize},
      {"PBTray", PbTray},
      {nullptr, nullptr},
  };
  return table;
}
