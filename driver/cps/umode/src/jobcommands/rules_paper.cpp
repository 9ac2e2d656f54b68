// Group rules of orientation, paper sizes, trays and media, full bleed and print position, N-up,
// binding edge, duplex, layout, rotation, chapters, image shift, collation and offset, tray
// chaining and the paper profiles.
#include <cstring>

#include "bindingrules.h"
#include "duplexrules.h"
#include "grouprules.h"
#include "joblookups.h"
#include "outpaper.h"
#include "userpaper.h"

namespace {

using rules::Pick;
using rules::ValueKey;

// Chooses the command keys for paper, trays, page layout, duplex, shift and collation. Rules
// combine the document's settings with the model's switches, and some first resolve a value
// through helpers for paper rows, trays or binding edges. Keys go to Key in call order, and a
// group whose switch is missing may pass none. OutPaperSize and Chapter also store the per-page
// list in the per-job values before passing their key. This test, shared by the two paper size
// rules, accepts PAPER_USER and the whole custom range, both ends included.
bool IsUserSized(LONG s) { return s == PAPER_USER || (s >= PAPER_CUSTOM_FIRST && s <= PAPER_CUSTOM_LAST); }
// Layout and ImageShift both ask through here, so they agree on which duplex kinds are booklets.
bool IsBookletDuplex(const DocDMode* d) { return IsDuplexBookletKind(d->nDuplex); }

void Orientation(JobCommandCall& c) { c.Key(c.doc->nOrientation == SHEET_LANDSCAPE ? "Landscape" : "Portrait"); }
const char* const kOrientationKeys[] = {"Landscape", "Portrait", nullptr};

void OutPaperSize(JobCommandCall& c) {
  SHORT code = 0;
  // The size comes from the resolved input row and not from the document field. When the lookup
  // fails, whatever it left in code is ignored and 0 is used.
  LONG s = ResolveInputPaperRow(c.record, c.doc, &code, nullptr, c.publicDM) ? code : 0;
  if (IsUserSized(s)) {
    c.Key("OutPaperCustomM");
    return;
  }
  // Stored before the key is passed, so that it is in place while Key runs. Sizes with the form
  // flag, like custom sizes, leave the earlier list untouched.
  if (!(s & PAPER_FORM_FLAG)) PerJob().currentPerPageList = c.pdev->perPageList;
  c.Key("OutPaperSize");
}
const char* const kOutPaperSizeKeys[] = {"OutPaperCustomM", "OutPaperSize", nullptr};

// Settles on one size in steps: the output size, the tray profile's paper, then the document's
// paper size. It ends in the automatic key when nothing is scaled or no definite size is found.
void PageOutPaper(JobCommandCall& c) {
  const DocDMode* d = c.doc;
  LONG s = d->nOutPaperSize;
  bool scaleStep = false;
  if (s == OUT_PAPER_PROFILE) {
    // The document wants the profile's paper but has no profile, so it joins the path for printing
    // on its own paper size.
    if (d->InTrayPPFValue.nPPFIndex == PPF_INDEX_NONE) scaleStep = true;
    else s = d->InTrayPPFValue.nPPFPaper;
  }
  if (scaleStep || s == OUT_PAPER_USE_PAPER_SIZE) {
    // Output on the document's own paper size at 100 percent is automatic. At 70 percent the paper
    // size is looked at instead, and an ordinary one gives PageOutPaperSize.
    if (d->nScale == 100) {
      c.Key("PageOutPaperAuto");
      return;
    }
    s = d->nPaperSize;
    // The paper size field can hold the same marker, which names no size, so this too ends as
    // automatic.
    if (s == OUT_PAPER_USE_PAPER_SIZE) {
      c.Key("PageOutPaperAuto");
      return;
    }
  }
  // Form sizes count as custom here, while OutPaperSize passes its ordinary key for a form outside
  // the custom range.
  c.Key(IsUserSized(s) || (s & PAPER_FORM_FLAG) ? "PageOutPaperCustomM" : "PageOutPaperSize");
}
const char* const kPageOutPaperKeys[] = {"PageOutPaperAuto", "PageOutPaperCustomM", "PageOutPaperSize", nullptr};

void FullBleed(JobCommandCall& c) {
  // Both switches are needed, and they are tested before the paper table is built.
  if (!c.Switches().FullBleed || !c.Switches().FullBleedDepend) return;
  // The table lives for this rule only and is gone also when an exception passes.
  std::u16string keyText = PrinterUserKeyPath(c.printer);
  // Kept in a named variable because the table is given a pointer into it. Locals are destroyed in
  // reverse order, so the table goes before both strings.
  std::string vendor = WideToAnsi(Render().vendorName);
  PaperSizeTable table(c.printer, keyText.c_str(), vendor.c_str(), c.record);
  // Only the lowest bit of nFullBleed counts: 3 is on, 2 is off. Output smaller than the page
  // turns it off as well, and that check runs only when the bit is set.
  bool on = (c.doc->nFullBleed & 1) && !table.IsOutputSmallerThanPage(c.doc);
  c.Key(on ? "FullBleedON" : "FullBleedOFF");
}
const char* const kFullBleedKeys[] = {"FullBleedON", "FullBleedOFF", nullptr};

void PostCard(JobCommandCall& c) {
  if (!c.Switches().FullBleed_PostCard) return;
  c.Key(c.doc->bFullBleed_PostCard ? "FullBleed_PostcardON" : "FullBleed_PostcardOFF");
}
const char* const kPostCardKeys[] = {"FullBleed_PostcardON", "FullBleed_PostcardOFF", nullptr};

const ValueKey kPrintPosition[] = {{1, "PrnPos_Center"}, {2, "PrnPos_BackEdge"}, {0, nullptr}};
void PrintPosition(JobCommandCall& c) {
  if (!c.Switches().PrintPosition) return;
  // An active postcard bleed fixes the position at the top edge and ignores nPrintPosition. Both
  // the switch and the setting are needed, so a leftover setting has no effect on a model without
  // the feature.
  if (c.Switches().FullBleed_PostCard && c.doc->bFullBleed_PostCard) {
    c.Key("PrnPos_TopEdge");
    return;
  }
  c.Key(Pick(kPrintPosition, c.doc->nPrintPosition, "PrnPos_TopEdge"));
}
const char* const kPrintPositionKeys[] = {"PrnPos_TopEdge", "PrnPos_Center", "PrnPos_BackEdge", nullptr};

void InTray(JobCommandCall& c) { c.Key("InTray"); }
const char* const kInTrayKeys[] = {"InTray", nullptr};
void MediaType(JobCommandCall& c) { c.Key("MediaType"); }
const char* const kMediaTypeKeys[] = {"MediaType", nullptr};
void MediaTypeCb(JobCommandCall& c) { c.Key("MediaType_XPS"); }
const char* const kMediaTypeCbKeys[] = {"MediaType_XPS", nullptr};
void MediaWeight(JobCommandCall& c) { c.Key("MediaWeight"); }
const char* const kMediaWeightKeys[] = {"MediaWeight", nullptr};
void MediaColor(JobCommandCall& c) { c.Key("MediaColor"); }
const char* const kMediaColorKeys[] = {"MediaColor", nullptr};

void MediaPrepunched(JobCommandCall& c) {
  if (!c.Switches().MediaTypeDetail) return;
  const DocDMode* d = c.doc;
  LONG punched;
  // The hole setting of a chosen profile outranks the tray's. It is used only with entry type 2;
  // in every other case the tray of the document is asked.
  if (c.Switches().EntryPaperType == 2 && d->InTrayPPFValue.nPPFIndex != PPF_INDEX_NONE)
    punched = d->InTrayPPFValue.nPPFHole;
  else punched = GetTrayPrePunched(c.record, TRAY_OF_DOCUMENT, d);
  c.Key(punched ? "Punch_ON" : "Punch_OFF");
}
const char* const kMediaPrepunchedKeys[] = {"Punch_ON", "Punch_OFF", nullptr};

const ValueKey kNup[] = {{1, "2up"}, {2, "4up"}, {3, "6up"}, {4, "9up"}, {5, "16up"}, {0, nullptr}};
// The setting is an index and not a page count: 2 gives 4up and 5 gives 16up.
void Nup(JobCommandCall& c) {
  LONG n = c.doc->nNup;
  // Zero has no row in kNup, so these modes, like N-up turned off, hand an empty string to Key.
  if (!c.doc->bNup || n == 7 || n == 8 || n == 9) n = 0;
  c.Key(Pick(kNup, n, ""));
}
const char* const kNupKeys[] = {"2up", "4up", "6up", "9up", "16up", nullptr};

const ValueKey kBindingEdge[] = {{1, "RightBinding"},  {5, "RightBinding"}, {16, "RightBinding"},
                                 {2, "TopBinding"},    {6, "TopBinding"},   {17, "TopBinding"},
                                 {3, "BottomBinding"}, {7, "BottomBinding"}, {0, nullptr}};
// Uses the effective edge worked out from the switches, orientation and document, so automatic
// choices are settled before the lookup. Edges 1, 5 and 16 all give RightBinding, and an edge
// without a row gives LeftBinding.
void BindingEdge(JobCommandCall& c) {
  LONG e = GetEffectiveBindingEdge(&c.Switches(), c.doc->nOrientation, c.doc);
  c.Key(Pick(kBindingEdge, e, "LeftBinding"));
}
const char* const kBindingEdgeKeys[] = {"RightBinding", "TopBinding", "BottomBinding", "LeftBinding", nullptr};

// Kinds 3 and 4 count as duplex only on a model with BookletPrint. Any value other than 1, 3 and 4
// gives DuplexON.
void Duplex(JobCommandCall& c) {
  LONG duplex = c.doc->nDuplex;
  if (duplex == 1) c.Key("DuplexOFF");
  else if (duplex == 3 || duplex == 4) c.Key(c.Switches().BookletPrint ? "DuplexON" : "DuplexOFF");
  else c.Key("DuplexON");
}
const char* const kDuplexKeys[] = {"DuplexON", "DuplexOFF", nullptr};

const ValueKey kLayoutModes[] = {{LAYOUT_REPEAT_2_IN_1, "LayoutRpt2in1"},   {LAYOUT_TWO_REPEAT_R_L, "TwoRepeatR_L"},
                                 {LAYOUT_TWO_REPEAT_R_R, "TwoRepeatR_R"},  {LAYOUT_TWO_REPEAT_R_U, "TwoRepeatR_U"},
                                 {LAYOUT_TWO_REPEAT_R_D, "TwoRepeatR_D"},  {LAYOUT_ADHESIVE, "LayoutAdhesive"},
                                 {LAYOUT_REPEAT_4_IN_1, "LayoutRpt4in1"}, {0, nullptr}};
// An explicit layout comes first, with LayoutNormal2in1 for a mode without a row. Next comes a
// booklet on a model without BookletPrint, and bMusenToji decides only when neither applies.
void Layout(JobCommandCall& c) {
  const DocDMode* d = c.doc;
  if (d->bLayout) c.Key(Pick(kLayoutModes, d->nLayoutMode, "LayoutNormal2in1"));
  else if (IsBookletDuplex(d) && !c.Switches().BookletPrint) c.Key("LayoutBooklet4in1");
  else c.Key(d->bMusenToji ? "LayoutAdhesive" : "LayoutNormal");
}
const char* const kLayoutKeys[] = {"LayoutRpt2in1", "TwoRepeatR_L",     "TwoRepeatR_R",      "TwoRepeatR_U",
                                   "TwoRepeatR_D",  "LayoutAdhesive",   "LayoutRpt4in1",     "LayoutNormal2in1",
                                   "LayoutBooklet4in1", "LayoutNormal", nullptr};

void Rotate180(JobCommandCall& c) {
  // The switch has more than two states in effect: only 2 passes a key, and 1 is treated like 0.
  if (c.Switches().Rotate180 != 2) return;
  c.Key(c.doc->bRotate180 ? "Rotate180_ON" : "Rotate180_OFF");
}
const char* const kRotate180Keys[] = {"Rotate180_ON", "Rotate180_OFF", nullptr};

void Chapter(JobCommandCall& c) {
  // Chapter mode with an empty page list counts as off. The per-page list is stored only on this
  // branch, ahead of the key.
  if (c.doc->bChapterMode && c.doc->szChapterPage[0]) {
    PerJob().currentPerPageList = c.pdev->perPageList;
    c.Key("ChapterON");
  } else {
    c.Key("ChapterOFF");
  }
}
const char* const kChapterKeys[] = {"ChapterON", "ChapterOFF", nullptr};

void ImageShift(JobCommandCall& c) {
  const DocDMode* d = c.doc;
  // With this switch the group passes nothing, not even ImageShiftOFF.
  if (c.Switches().ImageShiftPrint) return;
  if (!d->bImgShift) {
    c.Key("ImageShiftOFF");
    return;
  }
  // Models with this switch choose between printer and driver and stop here, so the precision keys
  // cannot follow.
  if (c.Switches().ImageShift_SwitchSetup) {
    c.Key(d->nImgShiftSetting == IMAGE_SHIFT_BY_PRINTER ? "ImgShiftMFP_Printer" : "ImgShiftMFP_Driver");
    return;
  }
  c.Key("ImgShiftMFP_Driver");
  // Precision keys need shift type 2 together with a booklet or bMusenToji. The state is read from
  // the front side's settings only.
  if (c.Switches().ImageShiftType == 2 && (IsBookletDuplex(d) || d->bMusenToji)) {
    if (d->ImgShiftFronSide.bImgShiftPOD_Precision) {
      c.Key("ImgShiftPOD_Precision");
      c.Key("ImgShiftPOD_Precision_ON");
    } else {
      c.Key("ImgShiftPOD_Precision_OFF");
    }
  }
}
const char* const kImageShiftKeys[] = {"ImageShiftOFF",         "ImgShiftMFP_Printer",      "ImgShiftMFP_Driver",
                                       "ImgShiftPOD_Precision", "ImgShiftPOD_Precision_ON", "ImgShiftPOD_Precision_OFF",
                                       nullptr};

void Collate(JobCommandCall& c) {
  // Either source is enough: collation in the public DEVMODE turns it on even if the driver's own
  // field is off. The public structure may be null, and then the driver's field decides alone.
  bool on = c.doc->bCollate || (c.publicDM && c.publicDM->dmCollate != 0);
  c.Key(on ? "CollateON" : "CollateOFF");
}
const char* const kCollateKeys[] = {"CollateON", "CollateOFF", nullptr};

void JobOffset(JobCommandCall& c) {
  const DocDMode* d = c.doc;
  if (!d->bJobOffset) {
    c.Key("JobOffsetOFF");
    return;
  }
  c.Key("JobOffsetON");
  // Without collation the result is always SheetsOffset. With it, bOffset_SortOn is tested first,
  // so if both sort flags are 1 only CopiesOffset is passed.
  if (d->bCollate && d->bOffset_SortOn == 1) {
    c.Key("CopiesOffset");
  } else if (d->bCollate && d->bOffset_SortOnSheetsCopies == 1) {
    c.Key("CopiesOffset");
    c.Key("SheetsOffset");
  } else {
    c.Key("SheetsOffset");
  }
}
const char* const kJobOffsetKeys[] = {"JobOffsetOFF", "JobOffsetON", "CopiesOffset", "SheetsOffset", nullptr};

void TrayChain(JobCommandCall& c) {
  // Chaining is on only when the document's source is the record's automatic tray; a tray picked
  // by hand gives TrayChainNO.
  c.Key(c.doc->nDefaultSource == GetAutoTraySource(c.record) ? "TrayChainYES" : "TrayChainNO");
}
const char* const kTrayChainKeys[] = {"TrayChainYES", "TrayChainNO", nullptr};

void TrayMapping(JobCommandCall& c) { c.Key("TrayMappingOFF"); }
const char* const kTrayMappingKeys[] = {"TrayMappingOFF", nullptr};

void WithHeaderPage(JobCommandCall& c) {
  // Only a value other than "Disable" and "Driver" leaves the separator sheet to the device.
  if (c.Switches().SeparatePagePrint && !c.Switches().SeparatePagePrint_Driver) c.Key("WithHeaderPageOFF");
}
const char* const kWithHeaderPageKeys[] = {"WithHeaderPageOFF", nullptr};

void PaperOption1(JobCommandCall& c) {
  if (!c.Switches().PaperOption1) return;
  c.Key(c.doc->bPaperOption1 ? "PaperOption1ON" : "PaperOption1OFF");
}
const char* const kPaperOption1Keys[] = {"PaperOption1ON", "PaperOption1OFF", nullptr};

void UserMediaName(JobCommandCall& c) { c.Key("UserMediaName"); }
const char* const kUserMediaNameKeys[] = {"UserMediaName", nullptr};

// Passes UserMediaName only under its conditions, while the group of that name passes it every
// time. A type 2 entry without a profile passes nothing and does not fall back to the name.
void PaperProfile(JobCommandCall& c) {
  if (c.Switches().EntryPaperType == 2) {
    if (c.doc->InTrayPPFValue.nPPFIndex != PPF_INDEX_NONE) c.Key("PaperProfile");
  } else if (c.Switches().EntryPaperName) {
    c.Key("UserMediaName");
  }
}
const char* const kPaperProfileKeys[] = {"PaperProfile", "UserMediaName", nullptr};

// The group name in the first column can differ from the function's name, as with
// ES_FullBleed_PostCard and MediaType_cb. All groups here have fixed key lists.
const GroupRule kRules[] = {
    {"Orientation", Orientation, kOrientationKeys, nullptr},
    {"OutPaperSize", OutPaperSize, kOutPaperSizeKeys, nullptr},
    {"PageOutPaper", PageOutPaper, kPageOutPaperKeys, nullptr},
    {"FullBleed", FullBleed, kFullBleedKeys, nullptr},
    {"ES_FullBleed_PostCard", PostCard, kPostCardKeys, nullptr},
    {"PrintPositionSetting", PrintPosition, kPrintPositionKeys, nullptr},
    {"InTray", InTray, kInTrayKeys, nullptr},
    {"MediaType", MediaType, kMediaTypeKeys, nullptr},
    {"MediaType_cb", MediaTypeCb, kMediaTypeCbKeys, nullptr},
    {"MediaWeight", MediaWeight, kMediaWeightKeys, nullptr},
    {"MediaColor", MediaColor, kMediaColorKeys, nullptr},
    {"MediaPrepunched", MediaPrepunched, kMediaPrepunchedKeys, nullptr},
    {"Nup", Nup, kNupKeys, nullptr},
    {"BindingEdge", BindingEdge, kBindingEdgeKeys, nullptr},
    {"Duplex", Duplex, kDuplexKeys, nullptr},
    {"Layout", Layout, kLayoutKeys, nullptr},
    {"Rotate180", Rotate180, kRotate180Keys, nullptr},
    {"Chapter", Chapter, kChapterKeys, nullptr},
    {"ImageShift", ImageShift, kImageShiftKeys, nullptr},
    {"Collate", Collate, kCollateKeys, nullptr},
    {"JobOffset", JobOffset, kJobOffsetKeys, nullptr},
    {"TrayChain", TrayChain, kTrayChainKeys, nullptr},
    {"TrayMapping", TrayMapping, kTrayMappingKeys, nullptr},
    {"WithHeaderPage", WithHeaderPage, kWithHeaderPageKeys, nullptr},
    {"PaperOption1", PaperOption1, kPaperOption1Keys, nullptr},
    {"UserMediaName", UserMediaName, kUserMediaNameKeys, nullptr},
    {"PaperProfile", PaperProfile, kPaperProfileKeys, nullptr},
};

}  // namespace

// Takes the row count from the array, so it follows any added group.
GroupRuleTable PaperGroupRules() { return {kRules, sizeof(kRules) / sizeof(kRules[0])}; }
