// The Finishing and Cover tabs of the preset summary.
#include <cstring>

#include "presetsummary.h"
#include "summarylines.h"
#include "wstr.h"

using namespace summary;

namespace {

// Makes a row condition from the name of a FeatureRecord member. The lambda captures nothing, so
// it can be stored in the static table and gets its model through the argument.
#define ON(member) [](const Lines& x) { return x.model->member != 0; }

// A row's condition concerns the model, while the on/off field given to some options, such as
// bStaple, is the user's setting. ES_DivideFinish repeats the condition of ES_DivideOutput, so the
// count never appears without its switch.
const Row kFinishingRows[] = {
    {"ES_Staple", 0, Kind::Option, SF(nStapleMode), List("Staple"), SF(bStaple), ON(Staple)},
    {"ES_HolePunch", 0, Kind::Option, SF(nPunchNum), List("HolePunch"), SF(bPunch), ON(HolePunch)},
    {"ES_Folding", 0, Kind::Option, SF(nFoldingMode), List("Folding"), SF(bFolding), ON(Folding)},
    {"ES_CenterStaple", 0, Kind::Switch, SF(bCenterStapleFold), kNoSource, kNoField, ON(CenterStaple)},
    {"ES_CenterErase", 0, Kind::Switch, SF(bCenterErase), kNoSource, kNoField, ON(CenterErase)},
    {"ES_Trim", 0, Kind::Switch, SF(bTrim), kNoSource, kNoField, ON(Trim)},
    {"ES_DivideOutput", 0, Kind::Switch, SF(bPageLoop), kNoSource, kNoField, ON(DivideOutput)},
    {"ES_DivideFinish", 1, Kind::Number, SF(nPageLoopNum), kNoSource, kNoField, ON(DivideOutput)},
    {"ES_OutputTray", 0, Kind::Option, SF(nOutBin), List("OutputTray"), kNoField, ON(OutputTray)},
    {"ES_OutputOrder", 0, Kind::Option, SF(nOutputMode), List("OutputOrder"), kNoField, ON(OutputOrder)},
    {"ES_PaperArrangement", 0, Kind::Option, SF(bPaperArrangement), List("PaperArrangement"), kNoField,
     ON(PaperArrangement)},
    {"ES_TabPaperEjection", 0, Kind::Switch, SF(nTabPaperEjection), kNoSource, kNoField, ON(TabPaperEjection)},
    {"ES_PileMode", 0, Kind::Switch, SF(bPileMode), kNoSource, kNoField, ON(PileMode)},
    {"ES_Tandem", 0, Kind::Switch, SF(bTandem), kNoSource, kNoField, ON(Tandem)},
    {"ES_PerfectBinding", 0, Kind::Switch, SF(bPerfectBinding), kNoSource, kNoField, ON(PerfectBinding)},
};

// Chooses between three texts by the profile index: the list's first name for no profile, a name
// with its size for the user paper, and the stored profile name for the rest.
void CoverSizeLine(Lines& l) {
  const DocDMode* d = l.doc;
  const Rows rows = RowsOf(l.model, List("PBCoverSize"));
  WCHAR text[kTextChars] = {};
  if (d->PBCoverPPFValue.nPPFIndex == PPF_INDEX_NONE) {
    RowName(rows, RowAt(rows, 0), text, kTextChars);
  } else if (d->PBCoverPPFValue.nPPFIndex == PPF_INDEX_PB_COVER_USER_PAPER) {
    WCHAR name[kTextChars] = {}, a[32], b[32], composed[kTextChars * 2];
    // The list is read by position: row 0 names the missing profile and row 1 the user paper. A
    // change in the order of PBCoverSize would show wrong names here.
    RowName(rows, RowAt(rows, 1), name, kTextChars);
    if (d->byPB_UserPaperUnit) {
      const bool mfp = ModelFigureIsMfp(l.model);
      FormatInchFigure(d->sizPB_UserPaperIN_cx, mfp, a, 32);
      FormatInchFigure(d->sizPB_UserPaperIN_cy, mfp, b, 32);
      wsprintfW(composed, u"%s (%sx%s%s)", name, a, b, u"\"");
    } else {
      // These sizes are already in tenths of a millimetre, so no division is needed as it is for
      // the paper sizes of the Basic tab; 2100 stands for 210 mm.
      FormatMmTenths(d->sizPB_UserPaperMM_cx, a, 32);
      FormatMmTenths(d->sizPB_UserPaperMM_cy, b, 32);
      wsprintfW(composed, u"%s (%sx%smm)", name, a, b);
    }
    // The composed text can be longer than one value allows, so it is cut to kTextChars here.
    lstrcpynW(text, composed, kTextChars);
  } else {
    ReadTextField(d, SF(PBCoverPPFValue.szPPFName), text, kTextChars);
  }
  l.Value(l.Add("ES_PBCoverSize", 1), 1, text);
}

// The size line needs EntryPaperType 2 and the entry name line needs type 1, so at most one of
// them is shown.
void PerfectBindingLines(Lines& l) {
  const FeatureRecord* m = l.model;
  AddRow(l, Row{"ES_PBCoverMode", 1, Kind::Option, SF(nCoverMode), Table("PBCoverMode")});
  AddRow(l, Row{"ES_PBCoverTray", 1, Kind::Option, SF(nCoverTray), List("PBCoverTray")});
  if (m->PBCoverSize && m->EntryPaperType == 2) CoverSizeLine(l);
  if (m->EntryPaperName && m->EntryPaperType == 1) {
    WCHAR text[kTextChars];
    EntryPaperText(l.doc, offsetof(DocDMode, TrayEntryNameSetInfo_PBTaryEntryName), text, kTextChars);
    l.Value(l.Add("ES_EntryNameSetting_PBTray", 1), 1, text);
  }
  if (m->PBCoverGlossyMode) AddRow(l, Row{"ES_PBCoverGlossyMode", 1, Kind::Switch, SF(bCoverGlossyMode)});
  static const Row kRows[] = {
      {"ES_PBCoverDuplex", 1, Kind::Switch, SF(bCoverDuplex)},
      {"ES_PBCoverTriming", 1, Kind::Switch, SF(bCoverTrim)},
      {"ES_PBSpinWidth", 1, Kind::Tenths, SF(nSpinWidth_mm)},
  };
  AddRows(l, kRows);
}

void AddFinishing(Lines& l) {
  AddRows(l, kFinishingRows);
  // This depends on the model and not on bPerfectBinding, so the details are listed even when
  // perfect binding is switched off.
  if (l.model->PerfectBinding) PerfectBindingLines(l);
}

// ---- Cover ----

// A cover's paper-profile line: the stored profile name, or the table's first row when none.
void ProfileLine(Lines& l, LPCSTR key, Field index, Field name, LPCSTR table) {
  WCHAR text[kTextChars] = {};
  // The index alone decides. A stored name is ignored while the index says that no profile is set.
  if (l.Get(index) != PPF_INDEX_NONE) {
    ReadTextField(l.doc, name, text, kTextChars);
  } else {
    const Rows rows = RowsOf(l.model, Table(table));
    RowName(rows, RowAt(rows, 0), text, kTextChars);
  }
  l.Value(l.Add(key, 1), 1, text);
}

// The offset is that of an entry name record inside DocDMode and must come from offsetof on that
// type.
void EntryLine(Lines& l, LPCSTR key, size_t offset) {
  WCHAR text[kTextChars];
  EntryPaperText(l.doc, offset, text, kTextChars);
  l.Value(l.Add(key, 1), 1, text);
}

// The record's inter-sheet list of that position when it has a name.
const PerPageEntryList* NamedList(const Lines& l, DWORD position, WCHAR* name, int size) {
  // The name is emptied before the checks, so callers can test name[0] even when null is returned.
  // A list without a name is still returned, so name and pointer have to be tested separately.
  name[0] = 0;
  if (position >= kInterSheetLists) return nullptr;
  const PerPageEntryList* list = l.record->interSheet[position];
  if (!list) return nullptr;
  // The stored name may fill its array without a terminator. The zeroed buffer supplies one,
  // provided szListName has at most 17 characters; a longer array would need a larger buffer.
  WCHAR stored[18] = {};
  std::memcpy(stored, list->szListName, sizeof list->szListName);
  lstrcpynW(name, stored, size);
  // The list still belongs to the settings record and must not be freed by the caller.
  return list;
}

// Works in two passes over the same table: the first puts the name of the selected list on the
// setting line, the second adds one line for each list.
void PerPageLines(Lines& l) {
  const Rows rows = RowsOf(l.model, Table("PerPageSetting"));
  const int setting = l.Add("ES_PerPageSetting", 0, 1, l.doc->CoverMFP_bUsePerPageSet ? 1 : 0);
  for (DWORD n = 0;; ++n) {
    const OptionEntry* row = RowAt(rows, n);
    if (!row) break;
    if (row->value != l.doc->CoverMFP_nPerPageList) continue;
    WCHAR name[kTextChars];
    // The row number doubles as the index into interSheet, so the table and the record's lists
    // must keep the same order. Rows past the end of interSheet just get their table name.
    NamedList(l, n, name, kTextChars);
    if (!name[0]) RowName(rows, row, name, kTextChars);
    l.Value(setting, 1, name);
    break;
  }
  for (DWORD n = 0;; ++n) {
    const OptionEntry* row = RowAt(rows, n);
    if (!row) break;
    WCHAR name[kTextChars];
    const PerPageEntryList* list = NamedList(l, n, name, kTextChars);
    if (!name[0]) RowName(rows, row, name, kTextChars);
    const int line = l.AddNamed(name, 1);
    // A list that exists but has no entries reads as "no data", while a row without any list gets
    // no value at all.
    if (list) l.Word(line, 1, list->nCount ? "ES_PerPage_WidthData" : "ES_PerPage_NoData");
  }
}

// Each cover comes first with its mode, then its tray, then the entry name or profile line. As
// these need EntryPaperType 1 and 2, a cover shows only one of them.
void AddCover(Lines& l) {
  const FeatureRecord* m = l.model;
  const bool entryNames = m->EntryPaperName && m->EntryPaperType == 1;
  // Models with FCoverPrint take the mode names from a fixed table and the others from their own
  // list. This depends on the model, so the row is built on each call.
  AddRow(l, Row{"ES_FrontCover", 0, Kind::Option, SF(nFrontCoverMode), m->FCoverPrint ? Table("FrontCover") : List("FCover"),
                SF(bFrontCover)});
  AddRow(l, Row{"ES_FCoverTray", 1, Kind::Option, SF(nFrontCoverTray), List("FCoverTray")});
  if (entryNames) EntryLine(l, "ES_EntryNameSetting_FCTray", offsetof(DocDMode, TrayEntryNameSetInfo_FCTaryEntryName));
  if (m->FCover_PaperProfile && m->EntryPaperType == 2)
    ProfileLine(l, "ES_FCover_PaperProfile", SF(FCoverPPFValue.nPPFIndex), SF(FCoverPPFValue.szPPFName),
                "FCover_PaperProfile");
  AddRow(l, Row{"ES_BackCover", 0, Kind::Option, SF(nBackCoverMode), m->BCoverPrint ? Table("BackCover") : List("BCover"),
                SF(bBackCover)});
  AddRow(l, Row{"ES_BCoverTray", 1, Kind::Option, SF(nBackCoverTray), List("BCoverTray")});
  if (entryNames) EntryLine(l, "ES_EntryNameSetting_BCTray", offsetof(DocDMode, TrayEntryNameSetInfo_BCTaryEntryName));
  if (m->BCover_PaperProfile && m->EntryPaperType == 2)
    ProfileLine(l, "ES_BCover_PaperProfile", SF(BCoverPPFValue.nPPFIndex), SF(BCoverPPFValue.szPPFName),
                "BCover_PaperProfile");
  if (m->PICover) {
    AddRow(l, Row{"ES_PIFrontCover", 0, Kind::Option, SF(CoverMFP_nPIFCoverTray), List("PIFrontCover"),
                  SF(CoverMFP_bPIFCover)});
    // The page count is a separate feature, so a model can offer inserted covers without this
    // line.
    if (m->PICover_InsertPage) AddRow(l, Row{"ES_PIFInsertPage", 1, Kind::Number, SF(CoverMFP_nPIFCoverNum)});
    AddRow(l, Row{"ES_PIBackCover", 0, Kind::Option, SF(CoverMFP_nPIBCoverTray), List("PIBackCover"),
                  SF(CoverMFP_bPIBCover)});
    if (m->PICover_InsertPage) AddRow(l, Row{"ES_PIBInsertPage", 1, Kind::Number, SF(CoverMFP_nPIBCoverNum)});
  }
  if (m->PerPageSetting) PerPageLines(l);
  if (m->OHP_Interleave) {
    AddRow(l, Row{"ES_OHP_Interleave", 0, Kind::Option, SF(nOHPMode), List("OHP_Interleave"), SF(bOHP)});
    AddRow(l, Row{"ES_OHPIntTray", 1, Kind::Option, SF(nOHPTray), List("OHPIntTray")});
  }
}

}  // namespace

// BuildTab runs the tab for the given list and record; AddFinishing supplies only the lines.
void ShowFinishingSummary(const PageContext* context, HWND list, const SettingsRecord* record) {
  BuildTab(context, list, record, false, AddFinishing);
}

void ShowCoverSummary(const PageContext* context, HWND list, const SettingsRecord* record) {
  BuildTab(context, list, record, false, AddCover);
}
