/*
 * Answers whether the setting the user just changed can be used as chosen, and gathers the message
 * texts that say why not. One path walks the model's restriction rules that carry a warning; the
 * other runs hard-coded tests of the sheet's device mode, feature record and device state. Both
 * read the sheet, items and record from the current run, so that run must be set up first. Texts
 * go through a collector over the caller's buffer. The second path also flags rows of the option
 * lists, and does so even when no text is wanted.
 */
#include <vector>

#include "constraintchecks.h"
#include "custompaperlimits.h"
#include "ddprocchecks.h"
#include "environmentchecks.h"
#include "messagetables.h"
#include "outpaper.h"
#include "profilefinishing.h"
#include "qxvlibws_ids.h"
#include "ruleapply.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// True for 256, for 512 to 1021, and for a code with bit 0x1000 set: 600 and 4097 pass, 1022 does
// not.
bool IsCustomOrServerCode(LONG code) { return code == 256 || (code >= 512 && code <= 1021) || (code & 0x1000); }

// The item's current value counts as the rule's option.
bool TargetHasOption(LONG item, LONG option) {
  const WalkRun& run = CurrentRun();
  LONG current = ReadItem(*run.items, item);
  // Numbers in the user-paper range are compared as paper numbers, before OptionCode is asked for
  // the code of a list row.
  if (option >= OPTION_NUMBER_USER_LARGE && option <= OPTION_NUMBER_USER)
    return IsUserPaperNumberOfCode(run.dialog, item, option, current);
  LONG value = run.items->OptionCode(item, option);
  if (value == OPTION_CODE_NO_LIST || value == OPTION_CODE_USER_OR_EMPTY) return false;
  // Codes of the custom or server class count as equal to each other, so a current value of 600
  // satisfies a rule that names option code 256.
  return current == value || (IsCustomOrServerCode(current) && IsCustomOrServerCode(value));
}

// Only ever sets the mark and skips a missing row in silence. Unlike SetOptionRestricted it cannot
// free an option, so callers use it only where the restriction holds.
void MarkRestricted(LPCWSTR feature, LPCSTR option) {
  if (OptionEntry* e = FindItemOptionEntry(*CurrentRun().items, feature, option)) e->iconShown = 1;
}

}  // namespace

// Looks for restriction rules with a warning action whose target is the changed item and whose
// conditions hold. The return value tells that such a rule was found, not that a text was written.
LONG PrecheckMediaPaperChange(HWND dialog, UINT changedControl, BOOL printerSheet, LPWSTR text, int size) {
  (void)dialog;
  UINT changed = LOWORD(changedControl);
  if (changed == IDC_PerPageSettingList) return 0;
  const WalkRun& run = CurrentRun();
  LONG changedItem = RunChangedItem(changedControl);
  // Without an item behind the control no rule target could match, so the walk over the rules is
  // skipped.
  if (changedItem == ITEM_NONE) return 0;
  CollectedText out(text, size, GetCstMessageStrTable());
  std::vector<LONG> collected;
  LONG result = 0;
  LONG first = 0, count = 0;
  RunRuleGroup(RULE_KIND_RESTRICTION, &first, &count);
  for (LONG rule = first; rule < first + count; ++rule) {
    const ConstraintRule& r = RunRule(rule);
    for (LONG a = 0; a < r.actionCount; ++a) {
      if (r.actions[a].code != RULE_ACTION_WARNING) continue;
      LONG target = RunTargetItem(rule, printerSheet);
      if (target < 0 || target != changedItem) continue;
      // A list column has no fixed field of its own. It must point at the entry being edited
      // before the rule is evaluated and before TargetHasOption reads its value.
      if (run.items->ControlType(target) == ITEM_TYPE_PERPAGE_COLUMN) BindPerPageColumns(&PerPageState().editedEntry);
      LONG truth = 0, firstItem = -1;
      if (RunEvaluate(rule, r.conditionCount, FALSE, &firstItem, &truth) != RULE_EVAL_DONE || !truth) continue;
      // Set before the two filters below, so a rule that holds still counts when its text is a
      // repeat or its option is not the one selected.
      result = 1;
      LONG entry = r.actions[a].value;
      // Several rules can share one message; each entry number is written once.
      bool seen = false;
      for (LONG e : collected) seen |= e == entry;
      if (seen) continue;
      LONG option = RunOptionNumber(r.second.option, target);
      if (option == OPTION_NUMBER_UNKNOWN || !TargetHasOption(target, option)) continue;
      // The first text opens with the heading on its line, later ones follow as plain entries. The
      // entry is recorded only after passing the option test, so a rejected rule does not block a
      // later one with the same message.
      if (collected.empty()) out.AddInlineHeadingLine(entry);
      else out.AddEntry(entry);
      collected.push_back(entry);
    }
  }
  return result;
}

// Picks at most one message for the changed control and adds it. Returns 0 with the text untouched
// when the control has no case here or its selection raises no message.
LONG CollectSelectionAvailabilityTexts(HWND dialog, const DocDMode* doc, UINT changedControl, CollectedText& text,
                                       const DevOption* dev) {
  (void)dialog;
  const WalkRun& run = CurrentRun();
  if (!doc) return 0;
  UINT changed = LOWORD(changedControl);
  // The sheet resolves the automatic edge 14 to 15, 16 or 17. Without a sheet the raw setting is
  // used.
  LONG edge = run.sheet ? run.sheet->EffectiveBindingEdge() : doc->nBinding;
  LONG message = 0;
  switch (changed) {
    case IDC_Staple_op:
      message = run.record ? FinishingEdgeMessage(run.record->StapleList, doc->nStapleMode, edge) : 0;
      break;
    case IDC_HolePunch_op:
      message = run.record ? FinishingEdgeMessage(run.record->HolePunchList, doc->nPunchNum, edge) : 0;
      break;
    case IDC_PerPageListPrintType:
      if (PerPageState().listKind == 3 && run.record)
        message = FinishingEdgeMessage(run.record->StapleList, PerPageState().editedEntry.nStaple, edge);
      break;
    case IDC_Overlay_Switch:
      if (doc->nOverlay_Switch_op == OVERLAY_HOST_CREATE_SHARE) message = dev && dev->nOverlayShared ? 149 : 148;
      break;
    case IDC_ColAdj_ScrImage:
    case IDC_ColAdj_ScrTextGraph: {
      LONG selection = changed == IDC_ColAdj_ScrImage ? doc->nColAdj_ScrImage : doc->nColAdj_ScrTextGraph;
      LONG which = changed == IDC_ColAdj_ScrImage ? 0 : 1;
      // Only selections 1 to 4 stand for downloaded screens. Nothing is added behind texts already
      // collected.
      if (selection < 1 || selection > 4 || !text.Empty() || !run.sheet) return 0;
      bool read = run.sheet->DownloadedScreenState() == 1;
      // The selection passes only when the screen list was read and the slot is not -2; a list
      // that was not read counts as unavailable.
      if (read && run.sheet->ScreenSlotState(selection, which) != -2) return 0;
      const OptionRowS144* list = run.record ? (which ? run.record->ColAdj_ScrTextGraphList
                                                      : run.record->ColAdj_ScrImageList)
                                             : nullptr;
      // The selection is a row position, so selection 1 takes the second row. The loop stops at
      // the row with an empty key, leaving the name empty when the list is shorter.
      LPCWSTR name = u"";
      for (LONG i = 0; list && list[i].head.key[0]; ++i)
        if (i == selection) name = list[i].name;
      text.AddJoinedFormattedEntries(3, which ? 156 : 155, name);
      return 1;
    }
    default:
      return 0;
  }
  if (!message) return 0;
  // The leading entry is 2 for message 149 and 1 for the others, and is written only when nothing
  // precedes it.
  if (text.Empty()) text.AddEntry(message == 149 ? 2 : 1);
  text.AddEntry(message);
  return 1;
}

// Runs the numbered tests in order; several can add texts in one call. With collect off the
// collector gets no buffer, so the texts drop out while the option marks are still updated.
LONG CheckOptionAvailability(HWND dialog, UINT changedControl, LPWSTR text, int size, BOOL collect) {
  const WalkRun& run = CurrentRun();
  const FeatureRecord* record = run.record;
  DocDMode* doc = run.sheet ? run.sheet->Doc() : nullptr;
  DevOption* dev = run.sheet ? run.sheet->Dev() : nullptr;
  if (!run.sheet || !record) return 0;
  CollectedText out(collect ? text : nullptr, collect ? size : 0, GetCstMessageStrTable());
  UINT changed = LOWORD(changedControl);
  LONG result = 0;
  // Sets the result only together with a text, so a test that merely marks options leaves the
  // return value alone.
  auto add = [&](int entry) {
    if (!out.HasBuffer()) return;
    out.AddPlainHeading();
    out.AddEntry(entry);
    result = 1;
  };

  // 1. Texts of the selection itself.
  if (collect) {
    // These cases are tested whatever the state of the server-form folder; the rest need a folder
    // that is not writable. A shared overlay, for example, gets message 149 only in that second
    // case.
    bool own = ((changed == IDC_Staple_op || changed == IDC_HolePunch_op) && !record->BindingEdge) ||
               changed == IDC_PerPageListPrintType || changed == IDC_ColAdj_ScrImage ||
               changed == IDC_ColAdj_ScrTextGraph || (changed == IDC_Overlay_Switch && !(dev && dev->nOverlayShared));
    if (own || !run.sheet->ServerFormFolderWritable())
      result |= CollectSelectionAvailabilityTexts(dialog, doc, changedControl, out, dev);
  }

  // 3-6. Booklet and poster against raw-only spooling and automatic scaling.
  if (doc) {
    bool posterNup = doc->bNup && doc->nNup >= NUP_POSTER_2X2 && doc->nNup <= NUP_POSTER_4X4;
    bool bookletTrigger = changed == IDC_DoubleSides &&
                          (doc->nDuplex == DUPLEX_BOOKLET || doc->nDuplex == DUPLEX_BOOKLET_NO_REDUCTION) &&
                          record->BookletPrint == 1;
    bool nupTrigger = changed == IDC_Nup_op && posterNup;
    bool markLayouts = false;
    // Raw-only spooling is tested first and hides the other two branches. Each branch has its own
    // message: 71 for raw only, 72 for missing automatic scaling, 70 for the last.
    if (run.env.rawOnly) {
      if (!run.env.standalone) {
        if (nupTrigger || bookletTrigger) add(71);
        markLayouts = true;
      }
    } else if (run.sheet->CoreOptItem419NotOne()) {
      if (!doc->bScaleAuto && !run.env.standalone && bookletTrigger) {
        add(72);
        if (record->BookletPrint) MarkRestricted(u"DoubleSides", "Booklet");
      }
    } else if (!run.env.standalone) {
      if (nupTrigger || bookletTrigger) add(70);
      markLayouts = true;
    }
    if (markLayouts) {
      if (record->BookletPrint) MarkRestricted(u"DoubleSides", "Booklet");
      for (LPCSTR o : {"2x2", "3x3", "4x4"}) MarkRestricted(u"Nup_op", o);
    }
    // Independent of the branches above and of the standalone kind, so a 2x2 poster on a raw-only
    // printer without automatic scaling can get both 71 and 72.
    if (!doc->bScaleAuto && record->Poster) {
      if (nupTrigger) add(72);
      if (posterNup)
        for (LPCSTR o : {"2x2", "3x3", "4x4"}) MarkRestricted(u"Nup_op", o);
    }
  }

  // 7. The per-page entry being edited.
  if (changed == IDC_PerPageListPrintType && doc) {
    const PerPageDialogState& state = PerPageState();
    if (state.listKind == 4 && wcscmp(state.editedEntry.szPageRange, u"1") != 0) add(140);
    LONG message = 0;
    if (CheckPerPageEntryCode(record, state.selectedCode, state.editedEntry.nPrintType, &message)) {
      if (message == 161 && out.HasBuffer()) {
        LPCWSTR name = u"";
        const OptionRowS240* list = record->PerPageListOutPaperSizeList;
        // The first row's name is the default, so message 161 still has a name to insert when the
        // selected code is not in the list.
        if (list && list[0].head.key[0]) name = list[0].name;
        for (LONG i = 0; list && list[i].head.key[0]; ++i)
          if (list[i].head.value == state.selectedCode) name = list[i].name;
        out.AddPlainHeading();
        out.AddFormattedEntry(161, name);
        result = 1;
      } else {
        add(message);
      }
    }
  }

  // 8. Password copy cannot go through the metafile spooling of a connection on an older platform.
  if (doc && dev && run.env.standalone && run.env.keyMissing && !run.env.newerPlatform && record->EMFSpool &&
      dev->nEMFSpool && record->CopyProtect == 2) {
    // The option is marked whenever copy protection is on, but the message waits until the user
    // changes that very setting to password copy.
    if (doc->bCopyProtect) MarkRestricted(u"CopyProtect_op", "CP_PasswordCopy");
    if (changed == IDC_CopyProtect_op && doc->nCSE_CopyProtectOp == COPY_PROTECT_PASSWORD_COPY) add(141);
  }

  // 9. Downloaded screens the device does not have.
  if (record->Dlg_ColorAdjust && record->Dlg_ColorAdjust_Type == 3) {
    static constexpr LPCSTR kImage[] = {"ColAdj_ScrImage_Dot2", "ColAdj_ScrImage_Line1", "ColAdj_ScrImage_Line2",
                                        "ColAdj_ScrImage_Stochastic"};
    static constexpr LPCSTR kText[] = {"ColAdj_ScrTextGraph_Dot2", "ColAdj_ScrTextGraph_Line1",
                                       "ColAdj_ScrTextGraph_Line2", "ColAdj_ScrTextGraph_Stochastic"};
    bool read = run.sheet->DownloadedScreenState() == 1;
    for (LONG slot = 1; slot <= 4; ++slot) {
      // Until the screen list has been read all four slots are marked. Afterwards only slots at -2
      // are, and the others are freed unless a rule decided them: with slot 3 at -2, only the
      // Line2 option is marked.
      SetOptionRestricted(u"ColAdj_ScrImage", kImage[slot - 1], !read || run.sheet->ScreenSlotState(slot, 0) == -2);
      SetOptionRestricted(u"ColAdj_ScrTextGraph", kText[slot - 1],
                          !read || run.sheet->ScreenSlotState(slot, 1) == -2);
    }
  }

  // 10. Entry papers and cover trays the device refuses.
  if (doc && collect) {
    struct Source {
      UINT control;
      const TrayEntryName* record;
      SHORT tray;
      int fallback;
    };
    const Source sources[] = {
        {3014, &doc->TrayEntryNameSetInfo_InTaryEntryName, doc->nDefaultSource, 697},
        {3020, &doc->TrayEntryNameSetInfo_FCTaryEntryName, doc->nFrontCoverTray, 697},
        {3023, &doc->TrayEntryNameSetInfo_BCTaryEntryName, doc->nBackCoverTray, 697},
        {3017, &doc->TrayEntryNameSetInfo_PBTaryEntryName, doc->nCoverTray, 698},
    };
    if (record->EntryPaperName) {
      for (const Source& s : sources) {
        if (changed != s.control) continue;
        LONG message = 0;
        if (DDCheckStopEntryPaper(s.record->nValueMediaWeight, s.tray, s.control, 1, &message, doc->bPerfectBinding,
                                  doc->byWeightUnitDoc))
          add(message > 0 ? message : s.fallback);
        // Tested apart from the refusal above, so both texts can appear for one change.
        if (s.control == IDC_ENTRY_NAME_PB_COVER_TRAY && s.record->nEntryNameIndex != 0) add(737);
      }
    }
    if (record->PerfectBinding && (changed == IDC_PBCoverTray || changed == IDC_PBCoverMode)) {
      LONG maxCheck = DDGetMaxCheckValue(run.deviceOptions, dev ? dev->nDeviceOptionValue : nullptr);
      // A tray change is checked only for trays numbered below the limit; a change of the cover
      // mode is checked whatever the tray.
      if (changed == IDC_PBCoverMode || doc->nCoverTray < maxCheck) {
        LONG m[3] = {0, 0, 0};
        LONG newTray = 0;
        LONG control = changed == IDC_PBCoverTray ? 1086 : 2311;
        // Only the messages are used here: the suggested new tray is received but not written to
        // the document. Up to three are added, zeros skipped.
        if (DDCheckStopPBCoverTray(run.sheet->PageContext(), run.sheet->PerPageList(doc->CoverMFP_nPerPageList),
                                   doc->nCoverTray, 1, control, &m[0], &m[1], &m[2], nullptr, nullptr, nullptr,
                                   maxCheck, &newTray))
          for (LONG v : m)
            if (v) add(v);
      }
    }
    if (changed == IDC_IN_TRAY_PAPER_PROFILE && run.sheet->PaperProfileConflictsWithOutputPaper()) add(150);
  }

  // 11. Staple, punch and folding on output paper 2359.
  if (doc && (changed == IDC_Staple_op || changed == IDC_HolePunch_op || changed == IDC_Folding_op)) {
    Paper2359Finishing f;
    if (CheckPaper2359Finishing(*doc, record, &f)) {
      // A folding change reports only the folding message. A staple or punch change reports both
      // of those, since either setting may be the one that conflicts.
      if (changed == IDC_Folding_op) {
        if (f.foldMessage) add(f.foldMessage);
      } else {
        if (f.stapleMessage) add(f.stapleMessage);
        if (f.punchMessage) add(f.punchMessage);
      }
    }
  }

  // 12. Overlays on the other pages need the front-and-back overlay.
  if (doc && record->SoftOverlay_DlgType == 2 && doc->bEnable2p && doc->nOverlay != 2 && changed == IDC_Ovl_Pages)
    add(145);

  // 13. A large custom paper cannot be printed at its own or twice its size.
  if (doc && record->UseLargeCustomPaper) {
    BOOL large = IsLargeCustomPaperSelected(record, *doc);
    // Called with the flag either way, so the two options become free again once the paper is no
    // longer large, unless a rule decided them.
    SetOptionRestricted(u"OutPaperSize", "UsePaperSize", large);
    SetOptionRestricted(u"OutPaperSize", "PaperSizeTwice", large);
    if (large && changed == IDC_OutPaperSize &&
        (doc->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE || doc->nOutPaperSize == OUT_PAPER_DOUBLE) && out.HasBuffer()) {
      // Writes its own leading entry instead of the plain heading of add, so it must set the
      // result itself.
      out.AddEntry(2);
      out.AddEntry(146);
      result = 1;
    }
  }

  // 14. Copy protection in black and white.
  if (doc && record->CopyProtect == 256 && changed == IDC_CPE_CP_Color && doc->nColorMode == COLOR_MODE_GRAYSCALE &&
      doc->nCPE_CP_Color != 1 && out.HasBuffer()) {
    out.AddEntry(1);
    out.AddEntry(147);
    result = 1;
  }
  return result;
}
