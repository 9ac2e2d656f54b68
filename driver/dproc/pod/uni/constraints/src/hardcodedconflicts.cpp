/*
 * Checks the combinations of settings that are written in code rather than in tables, and collects
 * message lines and forced changes for them. Most checks depend on which control was just changed,
 * and as a rule the new setting stays while the other one gives way. CollectHardCodedConflicts
 * gathers its rows in a local list and passes them to the caller at the end, while ConflictLines
 * tracks how many conflicts were found and whether any text was written. The staple and punch
 * helpers supply replacement positions for the binding edge.
 */
#include <vector>

#include "constraintchecks.h"
#include "ddprocchecks.h"
#include "environmentchecks.h"
#include "messagetables.h"
#include "outpaper.h"
#include "profilefinishing.h"
#include "qxvlibws_ids.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"

namespace {

// The finishing positions of an option of the "Staple" or "HolePunch" list for an edge:
// {enabled flag, -, replacement, message entry}.
const LONG* EdgeGroup(const OptionRowS288* list, LONG code, LONG edge) {
  if (edge < 15 || edge > 17) return nullptr;
  // The whole value is compared, not just its low byte. The result points into the list itself, at
  // the four values of the edge: edge 17 starts at index 8.
  for (const OptionRowS288* r = list; r && r->head.key[0]; ++r)
    if (r->head.value == code) return &r->finishingPositions[(edge - 15) * 4];
  return nullptr;
}

// Each edge accepts four punch numbers. Edge 16 takes 5, 8, 11 and 14, so 8 is valid there while 7
// belongs to edge 15.
bool ValidPunchPair(LONG edge, LONG number) {
  static constexpr LONG kValid[3][4] = {{4, 7, 10, 13}, {5, 8, 11, 14}, {6, 9, 12, 15}};
  if (edge < 15 || edge > 17) return false;
  for (LONG n : kValid[edge - 15])
    if (n == number) return true;
  return false;
}

// Gives the page context passed to the device checks, or null when the run has no sheet.
void* Context() {
  WalkSheet* sheet = CurrentRun().sheet;
  return sheet ? sheet->PageContext() : nullptr;
}

// The lines of one collection with the trimmed heading in front of the first.
struct ConflictLines {
  // counted and collected are separate because a conflict can exist without text: with no buffer,
  // or with an empty message, counted rises while collected stays false. The final result depends
  // on both.
  CollectedText& text;
  LONG counted = 0;
  bool collected = false;
  // One counted line after the trimmed heading.
  void Line(LONG entry) {
    text.AddTrimmedHeading();
    ++counted;
    Append(entry);
  }
  // An entry added to the text without counting a line of its own (an empty entry adds none).
  void Append(LONG entry) {
    if (entry > 0 && text.HasBuffer()) {
      WCHAR check[MESSAGE_TABLE_STRIDE];
      // The entry is read into a scratch buffer first, so that an empty message neither adds text
      // nor sets collected.
      CollectedText::ReadEntry(GetChgMessageStrTable(), entry, check);
      if (!check[0]) return;
      text.AddEntry(entry);
      collected = true;
    }
  }
};

}  // namespace

// The fourth value of the group is the message, and it counts only when the first value, the flag,
// is nonzero.
LONG FinishingEdgeMessage(const OptionRowS288* list, LONG code, LONG edge) {
  const LONG* group = EdgeGroup(list, code, edge);
  return group && group[0] ? group[3] : 0;
}

// Returns the message for a staple position that has to change at this edge, or 0 if none is
// needed. *newPosition is written only where a replacement is known, so callers should initialise
// it.
LONG GetStapleChangeMessage(const FeatureRecord* record, LONG position, LONG edge, LONG* newPosition, HWND dialog,
                            UINT changedControl) {
  (void)dialog;
  const WalkRun& run = CurrentRun();
  DocDMode* doc = run.sheet ? run.sheet->Doc() : nullptr;
  if (!record) return 0;
  if (doc && !IsProfileStapleAllowed(record, *doc)) {
    // Under a profile that does not allow the staple, edge 16 leads to position 4 and the other
    // edges to 3. Positions 3 and 4 give no message even though *newPosition has been set.
    if (newPosition) *newPosition = edge == 16 ? 4 : 3;
    return (position == 3 || position == 4) ? 0 : 410;
  }
  // The device has to report stapling as available before the list is consulted.
  if (!DDChkAvailableStaple(Context(), static_cast<LONG>(changedControl), 0, 0)) return 0;
  const LONG* group = EdgeGroup(record->StapleList, position, edge);
  if (!group || !group[0]) return 0;
  if (newPosition) *newPosition = group[2];
  return group[3];
}

// Works like the staple version, except that a profile which forbids punching always returns 411.
LONG GetPunchChangeMessage(const FeatureRecord* record, LONG number, LONG edge, LONG* newNumber, HWND dialog,
                           UINT changedControl) {
  (void)dialog;
  const WalkRun& run = CurrentRun();
  DocDMode* doc = run.sheet ? run.sheet->Doc() : nullptr;
  if (!record) return 0;
  if (doc && !IsProfilePunchAllowed(record, *doc)) {
    // A number that suits the edge is kept and any other becomes 0, which the caller takes as "no
    // new position". At edge 15, 7 stays 7 and 8 becomes 0.
    if (newNumber) *newNumber = ValidPunchPair(edge, number) ? number : 0;
    return 411;
  }
  if (!DDChkAvailablePunch(Context(), edge, 0, 0, static_cast<LONG>(changedControl), run.deviceOptions)) return 0;
  const LONG* group = EdgeGroup(record->HolePunchList, number, edge);
  if (!group || !group[0]) return 0;
  if (newNumber) *newNumber = group[2];
  return group[3];
}

// Returns TRUE only if the replacement really differs from the current mode. Without a group or
// with its flag at 0, *position receives the current mode unchanged.
BOOL ConvertStaplePositionForSheet(const FeatureRecord* record, const DocDMode& doc, LONG edge, LONG* position) {
  const LONG* group = record ? EdgeGroup(record->StapleList, doc.nStapleMode, edge) : nullptr;
  LONG result = group && group[0] ? group[2] : doc.nStapleMode;
  if (position) *position = result;
  return result != doc.nStapleMode;
}

BOOL ConvertPunchPositionForSheet(const FeatureRecord* record, const DocDMode& doc, LONG edge, LONG* number) {
  const LONG* group = record ? EdgeGroup(record->HolePunchList, doc.nPunchNum, edge) : nullptr;
  LONG result = group && group[0] ? group[2] : doc.nPunchNum;
  if (number) *number = result;
  return result != doc.nPunchNum;
}

// Runs all checks in a fixed order, which is also the order of the message lines. It returns
// whether text was collected, or 0 when showMessages is FALSE; the forced changes reach the list
// in either case.
LONG CollectHardCodedConflicts(HWND dialog, UINT changedControl, ForcedChangeList* list, LPWSTR text, int size,
                               BOOL showMessages, BOOL* listFlag) {
  const WalkRun& run = CurrentRun();
  const FeatureRecord* record = run.record;
  WalkSheet* sheet = run.sheet;
  DocDMode* doc = sheet ? sheet->Doc() : nullptr;
  DevOption* dev = sheet ? sheet->Dev() : nullptr;
  if (!record || !doc || !run.items) return 0;
  WalkItems& items = *run.items;
  CollectedText out(text, size, GetChgMessageStrTable());
  ConflictLines lines{out};
  ForcedChangeList rows;
  UINT changed = LOWORD(changedControl);
  const RunEnvironment& env = run.env;
  bool oldConnection = env.standalone && env.keyMissing && !env.newerPlatform;
  bool devEmf = dev && dev->nEMFSpool;
  bool emfSpool = record->EMFSpool && devEmf;
  // Gives the value the current run has already planned for a control on this page, or
  // ITEM_NO_PENDING when there is no item.
  auto pendingOf = [&](LONG control) {
    LONG item = FindItemOfControlOnPage(items, control, run.pageId);
    return item >= 0 ? items.PendingValue(item) : ITEM_NO_PENDING;
  };

  // Staple and punch positions against the binding edge.
  if (changed == IDC_BindingEdge || doc->nBinding == BINDING_AUTO) {
    LONG edge = sheet->EffectiveBindingEdge();
    // True when the output list offers the double size and the change or the document involves a
    // layout that could use it. The device's change-message check then has to agree as well before
    // a staple or punch change is reported.
    bool layoutTrigger = FindItemOptionEntry(items, u"OutPaperSize", "PaperSizeTwice") &&
                         (changed == IDC_AdhesiveBind || changed == IDC_DoubleSides || changed == IDC_Combination ||
                          doc->bLayout || doc->bMusenToji || doc->nDuplex == DUPLEX_BOOKLET_NO_REDUCTION);
    // Works on a copy, so the pending output paper can be tried out without altering the document.
    DocDMode sheetDoc = *doc;
    if (LONG p = pendingOf(IDC_OutPaperSize); p != ITEM_NO_PENDING) sheetDoc.nOutPaperSize = static_cast<int16_t>(p);
    LONG stapleMessage = 0, newStaple = 0, punchMessage = 0, newPunch = 0;
    // A position that is already pending is being changed elsewhere in the run and must not be
    // overridden here.
    if (pendingOf(IDC_Staple_op) == ITEM_NO_PENDING) {
      stapleMessage = GetStapleChangeMessage(record, doc->nStapleMode, edge, &newStaple, dialog, changedControl);
      LONG staple = 0;
      // The conflict is counted even if the conditions below suppress its text and rows.
      if (stapleMessage) ++lines.counted;
      if (stapleMessage && doc->bStaple &&
          !(layoutTrigger && !DDChkChangeMessageStaple(Context(), static_cast<LONG>(changedControl), 0, 0, -1))) {
        // With no staple change pending, the position must really convert, and a new position may
        // be forced. If stapling is just being switched on (pending value 1), the message appears
        // without a new position. In both branches message 410 switches stapling off.
        if (pendingOf(IDC_Staple) == ITEM_NO_PENDING &&
            ConvertStaplePositionForSheet(record, sheetDoc, edge, nullptr)) {
          out.AddPlainHeading();
          lines.Append(stapleMessage);
          staple = newStaple;
          if (stapleMessage == 410) rows.AddForItem(items, IDC_Staple, 0);
          if (staple) rows.AddForItem(items, IDC_Staple_op, staple);
        } else if (pendingOf(IDC_Staple) == 1) {
          out.AddPlainHeading();
          lines.Append(stapleMessage);
          if (stapleMessage == 410) rows.AddForItem(items, IDC_Staple, 0);
        }
      }
    }
    if (pendingOf(IDC_HolePunch_op) == ITEM_NO_PENDING) {
      punchMessage = GetPunchChangeMessage(record, doc->nPunchNum, edge, &newPunch, dialog, changedControl);
      if (punchMessage) ++lines.counted;
      // Per-page entries that punch are enough here, even when the document-wide punch setting is
      // off.
      if (punchMessage && IsPunchUsedAnywhere(*sheet, record) &&
          !(layoutTrigger && !DDChkChangeMessagePunch(Context(), static_cast<LONG>(changedControl), 0, 0))) {
        bool converted = pendingOf(IDC_HolePunch) == ITEM_NO_PENDING &&
                         ConvertPunchPositionForSheet(record, sheetDoc, edge, nullptr);
        if (converted || pendingOf(IDC_HolePunch) == 1) {
          out.AddPlainHeading();
          lines.Append(punchMessage);
          if (punchMessage == 411) rows.AddForItem(items, IDC_HolePunch, 0);
          // A new number of 0 means that no suitable position exists, so only the row that
          // switches punching off remains.
          if (newPunch) rows.AddForItem(items, IDC_HolePunch_op, newPunch);
        }
      }
    }
  }

  // Spooling, secure print and authentication on a standalone context.
  if (changed == IDC_EMFSpool && oldConnection && record->EMFSpool && record->CopyProtect == 2 && emfSpool &&
      doc->bCopyProtect && doc->nCSE_CopyProtectOp == COPY_PROTECT_PASSWORD_COPY)
    lines.Line(168);
  // The out.Empty() condition keeps message 149 from following text that has already been
  // collected; the next check uses the same message and the same guard.
  if (changed == IDC_FixSecurePrint && oldConnection && devEmf && dev->nFixSecurePrint && record->FixSecurePrint &&
      out.Empty())
    lines.Line(149);
  if (oldConnection && record->FixSecurePrint == 2 && devEmf && out.Empty() &&
      IsDeviceOptionSet(dev, run.deviceOptions, "OpFixSecurePrint", "EnaOpFixSecurePrint"))
    lines.Line(149);
  // emfSpool is true only when dev exists, which is what allows the dereference here. Unlike its
  // neighbours, this check does not depend on the changed control.
  if (env.standalone && emfSpool && dev->nPopupUserSettingDlg) {
    lines.Line(159);
    rows.AddForItem(items, IDC_PopupUserSettingDlg, 0);
  }
  if (changed == IDC_EMFSpool && env.standalone && record->VerifyAuthentic && dev && dev->nVerifyAuthentic &&
      emfSpool) {
    lines.Line(157);
    rows.AddForItem(items, IDC_VerifyAuthentic, 0);
  }
  if (changed == IDC_EMFSpool && env.standalone && dev && dev->nPopupAuthenticDlg && emfSpool) {
    lines.Line(158);
    rows.AddForItem(items, IDC_PopupAuthenticDlg, 0);
  }

  // The entry paper of the edited per-page entry that the device refuses for the entry's tray
  // (a new tray chosen for it, or a new entry paper chosen while perfect binding is on).
  auto perPageEntryPaper = [&](LONG kind, LONG listMode) {
    const PerPageDialogState& state = PerPageState();
    if (changed != IDC_PerPageListPrintType || !record->EntryPaperName || state.columnKind != kind) return;
    PerPageEntry& edited = PerPageState().editedEntry;
    SHORT weight = 0;
    // An index of 0, or one the sheet cannot find, leaves no paper weight to check.
    if (edited.nTabEntryPaperTray == 0 || !sheet->FindEntryPaper(edited.nTabEntryPaperTray, &weight)) return;
    // An entry set to the same tray as the document is checked against the document's default
    // source.
    SHORT tray = edited.nPaperSource == PERPAGE_SAME_TRAY ? doc->nDefaultSource : static_cast<SHORT>(edited.nPaperSource);
    LONG message = 0;
    // The device check is asked twice. The first call, in mode 2, decides whether there is a
    // conflict and supplies the message, with 640 standing in when it gives none. The second call,
    // in listMode, decides whether the entry paper must also be reset.
    if (!DDCheckStopEntryPaper(weight, tray, 1610, 2, &message, doc->bPerfectBinding, doc->byWeightUnitDoc)) return;
    lines.Line(message > 0 ? message : 640);
    if (DDCheckStopEntryPaper(weight, tray, 1610, listMode, nullptr, doc->bPerfectBinding, doc->byWeightUnitDoc))
      rows.AddDirect(IDC_PerPageListPrintType, &edited, 0, 0);
  };
  perPageEntryPaper(PERPAGE_COLUMN_PAPER_SOURCE, 2);

  // Entry papers of the trays that the device refuses.
  if (record->EntryPaperName) {
    struct Source {
      UINT changed;
      LONG control;
      TrayEntryName* record;
      SHORT tray;
      bool perfectBindingOnly;
    };
    // Each row links a changed control to the record and tray it affects. The last row checks the
    // input tray's record again, but only while perfect binding is on.
    const Source sources[] = {
        {1006, 3014, &doc->TrayEntryNameSetInfo_InTaryEntryName, doc->nDefaultSource, false},
        {1311, 3020, &doc->TrayEntryNameSetInfo_FCTaryEntryName, doc->nFrontCoverTray, false},
        {1316, 3023, &doc->TrayEntryNameSetInfo_BCTaryEntryName, doc->nBackCoverTray, false},
        {2313, 3017, &doc->TrayEntryNameSetInfo_PBTaryEntryName, doc->nCoverTray, false},
        {2304, 3014, &doc->TrayEntryNameSetInfo_InTaryEntryName, doc->nDefaultSource, true},
    };
    for (const Source& s : sources) {
      if (changed != s.changed || (s.perfectBindingOnly && doc->bPerfectBinding != 1)) continue;
      LONG message = 0;
      if (!DDCheckStopEntryPaper(s.record->nValueMediaWeight, s.tray, s.control, 2, &message, doc->bPerfectBinding,
                                 doc->byWeightUnitDoc))
        continue;
      lines.Line(message > 0 ? message : 640);
      // As with the per-page entries, the message is already settled, and this second call in mode
      // 5 only decides whether the record is cleared.
      if (DDCheckStopEntryPaper(s.record->nValueMediaWeight, s.tray, s.control, 5, nullptr, doc->bPerfectBinding,
                                doc->byWeightUnitDoc))
        rows.AddDirect(s.control, s.record, 0, 0);
    }
  }

  if (doc->bPerfectBinding == 1) perPageEntryPaper(PERPAGE_COLUMN_ENTRY_PAPER, 4);

  // The perfect-binding cover tray: the media of the default-media-type dialog, the perfect
  // binding itself and its cover mode.
  bool mediaChange =
      (changed == IDC_MediaWeight || changed == IDC_MediaPrePunched) && sheet->DefaultMediaTypeDialogOpen();
  if (record->PerfectBinding && (mediaChange || changed == IDC_PerfectBinding || changed == IDC_PBCoverMode)) {
    LONG maxCheck = DDGetMaxCheckValue(run.deviceOptions, dev ? dev->nDeviceOptionValue : nullptr);
    PerPageEntryList* perPage = sheet->PerPageList(doc->CoverMFP_nPerPageList);
    // A change of perfect binding itself is checked under IDC_MediaWeight, since it matches
    // neither of the first two cases.
    LONG control = changed == IDC_PBCoverMode       ? IDC_PBCoverMode
                   : changed == IDC_MediaPrePunched ? IDC_MediaPrePunched
                                                    : IDC_MediaWeight;
    LONG m[6] = {0, 0, 0, 0, 0, 0};
    LONG newTray = 0;
    if (DDCheckStopPBCoverTray(Context(), perPage, doc->nCoverTray, 2, control, &m[0], &m[1], &m[2], &m[3], &m[4],
                               &m[5], maxCheck, &newTray)) {
      if (changed == IDC_PBCoverMode) {
        lines.Line(m[0]);
      } else {
        out.AddTrimmedHeading();
        ++lines.counted;
        if (mediaChange) {
          lines.Append(m[0]);
          lines.Append(m[1]);
        } else {
          // One message is taken from each group of three, the first that is nonzero. With m = {0,
          // 12, 0, 34, 0, 0} the lines are 12 and 34; if a group is all zero, Append ignores the
          // 0.
          lines.Append(m[0] ? m[0] : m[1] ? m[1] : m[2]);
          lines.Append(m[3] ? m[3] : m[4] ? m[4] : m[5]);
        }
      }
      // Cleared so that the tray found by the first call cannot be mistaken for the answer of the
      // second.
      newTray = 0;
      if (DDCheckStopPBCoverTray(Context(), perPage, doc->nCoverTray, 5, control, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, maxCheck, &newTray)) {
        // Tray 14 also brings cover mode 1, unless the cover mode is the setting the user has just
        // changed.
        if (changed != IDC_PBCoverMode && newTray == 14) rows.AddDirect(IDC_PBCoverMode, &doc->nCoverMode, 0, 1);
        rows.AddDirect(IDC_PBCoverTray, &doc->nCoverTray, 0, newTray);
      }
    }
  }

  // Poster printing is N-up 7 to 9 without automatic scaling.
  bool poster = doc->bNup && doc->nNup >= NUP_POSTER_2X2 && doc->nNup <= NUP_POSTER_4X4 && record->Poster && !doc->bScaleAuto;
  // After a change of the scaling, N-up is switched off. After a change of N-up, it stays on and
  // only its option falls back to 1.
  if ((changed == IDC_ZoomAuto || changed == IDC_ZoomManual) && poster) {
    lines.Line(73);
    rows.AddForItem(items, IDC_Nup, 0);
  }
  if (changed == IDC_Nup && poster) {
    lines.Line(74);
    rows.AddForItem(items, IDC_Nup_op, 1);
  }
  if (changed == IDC_Ovl_OtherPages && record->SoftOverlay_DlgType == 2 && doc->bEnable2p && doc->nOverlay != 2) {
    lines.Line(165);
    rows.AddForItem(items, IDC_Ovl_Pages, 2);
  }

  // A large custom paper is printed on the default paper.
  if (changed == IDC_PaperSize && record->UseLargeCustomPaper && IsLargeCustomPaperSelected(record, *doc) &&
      (doc->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE || doc->nOutPaperSize == OUT_PAPER_DOUBLE)) {
    // Two message entries describe a single conflict, so it is counted once by hand instead of
    // calling Line for each entry.
    ++lines.counted;
    lines.Append(doc->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE ? 170 : 171);
    lines.Append(172);
    rows.AddForItem(items, IDC_OutPaperSize, DefaultDocDMode().nPaperSize);
  }
  if ((changed == IDC_FullColor || changed == IDC_Grayscale || changed == IDC_SelectColor) &&
      record->CopyProtect == 256 && doc->nColorMode == COLOR_MODE_GRAYSCALE && doc->nCPE_CP_Color != 1) {
    ++lines.counted;
    lines.Append(1);
    lines.Append(173);
    rows.AddForItem(items, IDC_CPE_CP_Color, 1);
  }

  // Paper profiles.
  if (changed == IDC_OutPaperSize && record->FeedDirection && doc->InTrayPPFValue.nPPFIndex != PPF_INDEX_NONE &&
      (doc->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE || sheet->PaperProfileConflictsWithOutputPaper())) {
    lines.Line(175);
    rows.AddDirect(IDC_IN_TRAY_PAPER_PROFILE, &doc->InTrayPPFValue, 0, 0);
  }
  if (changed == IDC_Portrait || changed == IDC_Landscape || changed == IDC_IN_TRAY_PAPER_PROFILE) {
    Paper2359Finishing f;
    if (CheckPaper2359Finishing(*doc, record, &f)) {
      // Each nonzero message becomes a line and a count of its own, in the order staple, punch,
      // fold, centre staple, second message.
      for (LONG m : {f.stapleMessage, f.punchMessage, f.foldMessage, f.centreStapleMessage, f.secondMessage})
        if (m) lines.Line(m);
      if (f.newStaplePosition) rows.AddForItem(items, IDC_Staple_op, f.newStaplePosition);
      if (f.newPunchNumber) rows.AddForItem(items, IDC_HolePunch_op, f.newPunchNumber);
      if (f.foldMessage) {
        rows.AddForItem(items, IDC_Folding, 0);
        rows.AddDirect(IDC_Folding_op, &doc->nFoldingMode, 0, f.newFoldingMode);
      }
      if (f.centreStapleMessage) rows.AddForItem(items, IDC_CenterStaple, 0);
      if (f.secondMessage) rows.AddDirect(IDC_BindingEdge, &doc->nBinding, 0, 14);
    }
  }

  // Full bleed needs the whole output paper and a scale of 100.
  if ((changed == IDC_PaperSize || changed == IDC_OutPaperSize || changed == IDC_IN_TRAY_PAPER_PROFILE) &&
      IsFullBleedAreaTooSmall(*sheet, record)) {
    // The paper was just chosen, so full bleed gives way here. In the next check full bleed itself
    // was just switched on, so the scaling is the one to change.
    lines.Line(178);
    rows.AddDirect(IDC_FullBleed, &doc->nFullBleed, 5, 0, FindItemOfControl(items, 2500));
  }
  if (changed == IDC_FullBleed && record->FullBleedDepend && doc->nFullBleed &&
      !(doc->bScaleAuto && doc->nScale == 100)) {
    lines.Line(177);
    rows.AddDirect(IDC_ZoomAuto, &doc->bScaleAuto, 4, 1, FindItemOfControl(items, 1227));
  }

  // The tab groups of the per-page list. Both checks share one heading and count only while
  // the edited entry lies in the current list.
  const PerPageDialogState& perPage = PerPageState();
  // Stays null for any other control, which also disables both tab group checks below through
  // editedInList.
  PerPageEntryList* current = changed == IDC_PerPageListPrintType ? sheet->PerPageList(perPage.currentList) : nullptr;
  const bool editedInList =
      current && perPage.entryIndex >= 0 && static_cast<DWORD>(perPage.entryIndex) < current->nCount;
  // A tab group is fed from one tray: the other entries of the edited entry's group take its tray.
  if (editedInList && IsPerPageKind2or6Mismatch(*sheet)) {
    const LONG source = perPage.editedEntry.nPaperSource;
    LPCWSTR tray = nullptr;
    // The search for the tray's display name stops at the first empty key. If no tray has this
    // value, the first tray's name is used, and an empty text if the list has none.
    for (LONG i = 0; record->InTrayList && record->InTrayList[i].head.key[0]; ++i)
      if (record->InTrayList[i].head.value == source) tray = record->InTrayList[i].name;
    if (!tray && record->InTrayList && record->InTrayList[0].head.key[0]) tray = record->InTrayList[0].name;
    out.AddTrimmedHeading();
    ++lines.counted;
    if (out.HasBuffer()) {
      // This entry takes the tray name as an argument, which Append cannot pass on, so the text is
      // added directly and collected is set by hand.
      out.AddFormattedEntry(180, tray ? tray : u"");
      lines.collected = true;
    }
    // The target is the whole list rather than one entry, because several rows of the group may
    // need the tray.
    rows.AddDirect(IDC_PerPageSettingList, current, 0, source);
  }
  // A tab group's tab paper fixes the output paper of its entries.
  if (editedInList && record->PPS_OutPaperSize && perPage.columnKind == PERPAGE_COLUMN_TAB_PAPER &&
      perPage.editedEntry.bEntrySet != 0) {
    PerPageEntry& edited = PerPageState().editedEntry;
    // Tab paper 9 requires output code 2500, tab paper 1 requires 2499, and any other tab paper
    // requires 0.
    const LONG code = TabGroupOutputPaper(TabGroupPaper(*current, edited.bEntrySet));
    if (edited.nTabOutPaperSize != code) {
      lines.Line(179);
      rows.AddDirect(3459, &edited, 0, code);
      // Control 3459 sets the output code; 3460 then stores 0 as the profile index and copies in
      // the sheet's current paper profile. Both rows need the edited entry as their target.
      rows.AddDirect(3460, &edited, 0, 0);
    }
  }

  BOOL collected = lines.collected;
  // With no conflict counted and no text written, the caller's list and flag stay untouched.
  if (lines.counted == 0 && !collected) return collected;
  if (list) {
    for (const ForcedChange& row : rows.Rows()) list->AddDirect(row.control, row.target, row.width, row.value, row.item);
    // The flag is only ever set here, never cleared, so the caller has to initialise it.
    if (!rows.Empty() && listFlag) *listFlag = TRUE;
  }
  return showMessages ? collected : 0;
}
