// The Basic page's two paper combos: filling them from the sheet's paper lists (the user size
// last), showing the document's papers, the change handlers with the custom size dialog, the
// inch size after an accepted dialog, and the paper fields an apply hands on.
#include <cstring>

#include "basicpage.h"
#include "basicparts.h"
#include "custompaperlimits.h"
#include "devmode.h"
#include "dialogmodel.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "doconstraints.h"
#include "mytabservices.h"
#include "outpaper.h"
#include "pagepicture.h"
#include "paperprofiles.h"
#include "qxvlibws_ids.h"
#include "sheetpaperlist.h"
#include "smallutils.h"
#include "units.h"
#include "userregistry.h"
#include "winuser.h"

namespace basicpage {

namespace {

// Both combos keep pointers to the sheet's paper entries as item data, and a pick travels from
// that pointer into the document block and then through constraint checks that may put the old
// paper back. The two change handlers share one order: keep the old values, hold the preview,
// store the code, perhaps run the size dialog, check, restore or recompute the inches, release the
// preview and refresh the page. UpdatePaperFieldsForApply turns the stored codes into sizes and
// margins, the document paper first because the output paper may copy it. The page state holds one
// Enter toggle per combo between picks.
constexpr DWORD kOutputSizeBit = 0x2, kOutputSizeBits = 0x6;

struct PaperList {
  SheetPaperList* list = nullptr;
  LONG count = 0;
};
// Without a sheet state the result is a null list with count 0. The loops over a PaperList test
// the pointer as well as the count, so callers need no check of their own.
PaperList ListOf(const PageContext* context, BOOL output) {
  const SheetUiState* ui = GetSheetUiState(context);
  if (!ui) return {};
  return output ? PaperList{ui->pOutPaperSizeList, ui->nOutPaperSizeCount}
                : PaperList{ui->pPaperSizeList, ui->nPaperSizeCount};
}

// The first entry with the code wins, and null stands for a missing list as well as for a missing
// code.
const SheetPaperEntry* FindEntry(const PaperList& l, LONG code) {
  for (LONG i = 0; l.list && i < l.count; ++i)
    if (l.list->entries[i].code == code) return &l.list->entries[i];
  return nullptr;
}

void AddEntry(HWND combo, const SheetPaperEntry* e) {
  // The index that CB_ADDSTRING returns is used for the item data, because a sorting combo may
  // place the string anywhere. The item data is the entry's own address and not a copy, so the
  // paper list must outlive the combo's contents and a replaced list calls for a refill.
  const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->name));
  SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(e));
}

// Every entry in list order but the user size, which comes last.
void FillPaperCombo(HWND window, int control, const PaperList& l) {
  HWND combo = GetDlgItem(window, control);
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // Only the first user-size entry is held back for the end; a further one is dropped. A list of
  // A4, user size, A3 gives a combo of A4, A3, user size.
  const SheetPaperEntry* user = nullptr;
  for (LONG i = 0; l.list && i < l.count; ++i) {
    const SheetPaperEntry* e = &l.list->entries[i];
    if (e->code == PAPER_USER) {
      if (!user) user = e;
      continue;
    }
    AddEntry(combo, e);
  }
  if (user) AddEntry(combo, user);
}

const SheetPaperEntry* SelectedEntry(HWND window, int control) {
  const LRESULT at = SendDlgItemMessageW(window, control, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return nullptr;
  const LRESULT data = SendDlgItemMessageW(window, control, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  return data == CB_ERR ? nullptr : reinterpret_cast<const SheetPaperEntry*>(data);
}

// Codes are compared through the item data, since combo positions differ from list positions once
// the user size has moved to the end. FALSE leaves the present selection alone, which lets
// ShowDocumentPaper and ShowOutputPaper try the default paper next.
BOOL SelectPaper(HWND window, int control, LONG code) {
  const LRESULT count = SendDlgItemMessageW(window, control, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT data = SendDlgItemMessageW(window, control, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    if (data != CB_ERR && data && reinterpret_cast<const SheetPaperEntry*>(data)->code == code) {
      SendDlgItemMessageW(window, control, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return TRUE;
    }
  }
  return FALSE;
}

// What a paper change keeps to put back: the code, both user sizes and the form size.
struct KeptPaper {
  int16_t code;
  int16_t mm[2];
  int32_t in[2];
  int16_t server[2];
};
// sizServerPaper is one pair for both papers, so it is kept whichever combo changed. The copy has
// to be taken before the first write to the document.
KeptPaper KeepPaper(const DocDMode& d, BOOL output) {
  if (output)
    return {d.nOutPaperSize, {d.sizOutUserDefPaperMM_cx, d.sizOutUserDefPaperMM_cy},
            {d.sizOutUserDefPaperIN_cx, d.sizOutUserDefPaperIN_cy}, {d.sizServerPaper_cx, d.sizServerPaper_cy}};
  return {d.nPaperSize, {d.sizInUserDefPaperMM_cx, d.sizInUserDefPaperMM_cy},
          {d.sizInUserDefPaperIN_cx, d.sizInUserDefPaperIN_cy}, {d.sizServerPaper_cx, d.sizServerPaper_cy}};
}
void RestorePaper(DocDMode& d, const KeptPaper& k, BOOL output) {
  if (output) {
    d.nOutPaperSize = k.code;
    d.sizOutUserDefPaperMM_cx = k.mm[0], d.sizOutUserDefPaperMM_cy = k.mm[1];
    d.sizOutUserDefPaperIN_cx = k.in[0], d.sizOutUserDefPaperIN_cy = k.in[1];
  } else {
    d.nPaperSize = k.code;
    d.sizInUserDefPaperMM_cx = k.mm[0], d.sizInUserDefPaperMM_cy = k.mm[1];
    d.sizInUserDefPaperIN_cx = k.in[0], d.sizInUserDefPaperIN_cy = k.in[1];
  }
  d.sizServerPaper_cx = k.server[0], d.sizServerPaper_cy = k.server[1];
}

// The preview keeps the old paper on show while the change waits for its checks.
void HoldPicture(const PageContext* context, const KeptPaper& k, BOOL output) {
  SetPictureOverride(context, output ? PICTURE_OVERRIDE_OUT_PAPER_SIZE : PICTURE_OVERRIDE_PAPER_SIZE, TRUE, k.code);
  SetPictureOverride(context, output ? PICTURE_OVERRIDE_OUT_USER_MM : PICTURE_OVERRIDE_IN_USER_MM, TRUE, k.mm[0], k.mm[1]);
  SetPictureOverride(context, output ? PICTURE_OVERRIDE_OUT_USER_IN : PICTURE_OVERRIDE_IN_USER_IN, TRUE, k.in[0], k.in[1]);
}
void ReleasePicture(const PageContext* context, BOOL output) {
  static constexpr PictureOverride kDocument[] = {PICTURE_OVERRIDE_PAPER_SIZE, PICTURE_OVERRIDE_IN_USER_MM,
                                                  PICTURE_OVERRIDE_IN_USER_IN};
  static constexpr PictureOverride kOutput[] = {PICTURE_OVERRIDE_OUT_PAPER_SIZE, PICTURE_OVERRIDE_OUT_USER_MM,
                                                PICTURE_OVERRIDE_OUT_USER_IN};
  // These are the three slots that HoldPicture turned on for the same combo. A handler that has
  // held the picture must come through here on every exit, or the preview would go on showing the
  // kept paper.
  for (PictureOverride slot : output ? kOutput : kDocument) SetPictureOverride(context, slot, FALSE, 0);
}

// The Enter toggle: with Enter down the dialog opens every other time.
BOOL EnterSkipsDialog(BOOL* toggle) {
  // From FALSE, the first Enter turns the toggle TRUE and returns FALSE, so the dialog opens; the
  // second turns it FALSE and returns TRUE, so the dialog is skipped. A pick without Enter resets
  // the toggle, and the next Enter opens the dialog again.
  if (!IsEnterKeyDown()) {
    *toggle = FALSE;
    return FALSE;
  }
  *toggle = !*toggle;
  return !*toggle;
}

INT_PTR RunUserPaper(HWND window, PageContext* context, BOOL output) {
  if (SheetUiState* ui = GetSheetUiState(context)) {
    // Both bits of the mask are cleared before one may be set, so an output run has 0x2 in them
    // and a document run 0, whatever an earlier run left there.
    ui->dwPopupEditFlags &= ~kOutputSizeBits;
    if (output) ui->dwPopupEditFlags |= kOutputSizeBit;
  }
  SetPopupActive(context, 1);
  const INT_PTR result = RunUserPaperDialog(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  return result;
}

// The inch size that follows the dialog, for the size it edited.
void RecomputeInch(DocDMode& d, BOOL output) {
  LONG mm[2] = {output ? d.sizOutUserDefPaperMM_cx : d.sizInUserDefPaperMM_cx,
                output ? d.sizOutUserDefPaperMM_cy : d.sizInUserDefPaperMM_cy};
  LONG in[2] = {output ? d.sizOutUserDefPaperIN_cx : d.sizInUserDefPaperIN_cx,
                output ? d.sizOutUserDefPaperIN_cy : d.sizInUserDefPaperIN_cy};
  // The function works on LONG pairs, while the document keeps millimetres in 16 bits and inches
  // in 32, hence the copies. Only the inch pair is written back.
  RecomputeUserPaperInchSize(DialogRecord(), mm, in);
  (output ? d.sizOutUserDefPaperIN_cx : d.sizInUserDefPaperIN_cx) = in[0];
  (output ? d.sizOutUserDefPaperIN_cy : d.sizInUserDefPaperIN_cy) = in[1];
}

void StoreDocumentCode(PageContext* context, LONG code) {
  DocDMode* doc = Doc(context);
  // The code goes in first because the calls below read nPaperSize: the form size is looked up by
  // it, and the size and margins for an apply follow from it.
  doc->nPaperSize = static_cast<int16_t>(code);
  SyncPaperSize(context);
  SetServerPaperSize(context, doc);
  UpdatePaperFieldsForApply(context);
}

BOOL EntryRestricted(const SheetPaperEntry* e) { return e && e->head.iconShown; }

// The end both handlers share: hints, the finishing positions of a changed paper, the zoom,
// full bleed, the enabling pass and the preview.
void FinishPaperChange(HWND window, PageContext* context, BOOL changed) {
  if (IsEnterKeyFree(window, context)) Hints(window, context, kPageId);
  if (changed) {
    // These bits are the staple and punch conversions, kFinishingConversions in basicsettings.cpp.
    // They run only when the code differs from the kept one, so a refused or cancelled pick does
    // not move the finishing positions.
    RunPageAdjusters(window, context, 0x40 | 0x80);
    NotifyChange(window, context);
  }
  if (Doc(context)->bScaleAuto) ShowFitZoom(window, context);
  UpdateFullBleedControl(window, context, FALSE);
  UpdateZoomControls(window, context);
  RefreshBasicPageControls(window, context);
  RedrawPreview(window, context);
}

}  // namespace

void SetServerPaperSize(const PageContext* context, DocDMode* doc) {
  // The lookup uses the document paper list. A code missing from it, or one that is neither a form
  // nor in the custom range, leaves the previous sizServerPaper in place.
  const SheetPaperEntry* e = FindEntry(ListOf(context, FALSE), doc->nPaperSize);
  if (!e) return;
  if (doc->nPaperSize & PAPER_FORM_FLAG) {
    doc->sizServerPaper_cx = static_cast<int16_t>(e->width);
    doc->sizServerPaper_cy = static_cast<int16_t>(e->length);
  } else if (doc->nPaperSize >= PAPER_CUSTOM_FIRST && doc->nPaperSize <= PAPER_CUSTOM_LAST) {
    // The form table keeps thousandths of a millimetre.
    doc->sizServerPaper_cx = static_cast<int16_t>(e->widthMicro ? e->widthMicro / 100 : e->width);
    // Dividing by 100 gives tenths of a millimetre, so a length of 297000 becomes 2970. A zero in
    // the finer field falls back to the entry's plain length, and width and length decide this
    // separately.
    doc->sizServerPaper_cy = static_cast<int16_t>(e->lengthMicro ? e->lengthMicro / 100 : e->length);
  }
}

void FillPaperCombos(HWND window, PageContext* context) {
  FillPaperCombo(window, IDC_PaperSize, ListOf(context, FALSE));
  FillPaperCombo(window, IDC_OutPaperSize, ListOf(context, TRUE));
}

void ShowDocumentPaper(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  if (!doc || !GetDlgItem(window, IDC_PaperSize)) return;
  if (!SelectPaper(window, IDC_PaperSize, doc->nPaperSize)) {
    // A code that the combo does not hold is replaced in the document itself, so merely showing
    // the page can change nPaperSize. The form size is set after this, because it is looked up by
    // the code that finally stands.
    if (const DocDMode* defaults = ReloadSheetDefaultDMode(context)) doc->nPaperSize = defaults->nPaperSize;
    SelectPaper(window, IDC_PaperSize, doc->nPaperSize);
  }
  SetServerPaperSize(context, doc);
}

void ShowOutputPaper(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  if (!doc || !GetDlgItem(window, IDC_OutPaperSize)) return;
  if (!SelectPaper(window, IDC_OutPaperSize, doc->nOutPaperSize)) {
    if (const DocDMode* defaults = ReloadSheetDefaultDMode(context)) doc->nOutPaperSize = defaults->nOutPaperSize;
    SelectPaper(window, IDC_OutPaperSize, doc->nOutPaperSize);
  }
}

void ChangeDocumentPaper(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  const SheetPaperEntry* chosen = SelectedEntry(window, IDC_PaperSize);
  if (!doc || !chosen) return;
  State& s = PageState();
  const KeptPaper kept = KeepPaper(*doc, FALSE);
  HoldPicture(context, kept, FALSE);
  const LONG code = chosen->code;
  // Picking the paper already in force ends here, even for the user size, so this combo does not
  // reopen the size dialog; ChangeOutputPaper has no such exit and can reopen it. The held picture
  // has to be released before leaving.
  if (code == kept.code) {
    ReleasePicture(context, FALSE);
    return;
  }
  BOOL dialog = FALSE, accepted = FALSE, skipped = FALSE, checked = TRUE;
  if (code != PAPER_USER) {
    StoreDocumentCode(context, code);
  } else {
    const SheetPaperEntry* first = FindEntry(ListOf(context, FALSE), PAPER_USER);
    // The document carries the new code before DoConstraints runs, so that the check judges the
    // pick and not the old paper. A restricted entry that draws a warning is put back without
    // opening the dialog, and the second check below is then left out.
    doc->nPaperSize = PAPER_USER;
    if (EntryRestricted(first) && DoConstraints(0, window, s.tooltip, IDC_PaperSize, -1, 0) == CONSTRAINT_WARNED) {
      RestorePaper(*doc, kept, FALSE);
      ShowDocumentPaper(window, context);
      checked = FALSE;
    } else if (EnterSkipsDialog(&s.enterPaper)) {
      skipped = TRUE;
      StoreDocumentCode(context, code);
    } else {
      StoreDocumentCode(context, code);
      dialog = TRUE;
      accepted = RunUserPaper(window, context, FALSE) == IDOK;
      if (accepted) {
        NotifyChange(window, context);
        SyncPaperSize(context);
        UpdatePaperFieldsForApply(context);
      } else {
        // A dialog that was not accepted takes back the code, and ShowDocumentPaper selects it
        // again and sets its form size. The check below still runs, now on the old paper.
        doc->nPaperSize = kept.code;
        SyncPaperSize(context);
        ShowDocumentPaper(window, context);
      }
    }
  }
  if (checked) {
    RefreshPostCardCheck(window, context);
    if (!skipped) {
      // The check follows the dialog so that it covers the size entered there. Turning the pick
      // down restores the user sizes along with the code, since an accepted dialog may have
      // altered both.
      const LONG answer = DoConstraints(0, window, s.tooltip, IDC_PaperSize, -1, 0);
      if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
        RestorePaper(*doc, kept, FALSE);
        SyncPaperSize(context);
        // After an accepted dialog the whole page is filled again. Otherwise a check with control
        // 0 on the restored values and a reselected combo are enough.
        if (dialog && accepted) {
          RefreshAfterPopup(window, context);
        } else {
          DoConstraints(0, window, s.tooltip, 0, -1, 0);
          ShowDocumentPaper(window, context);
        }
      } else if (answer == CONSTRAINT_NOTHING_REFUSED && accepted) {
        // The inch pair is rebuilt only for a size that the dialog accepted and the check let
        // through with nothing refused.
        RecomputeInch(*doc, FALSE);
      }
    }
  }
  ReleasePicture(context, FALSE);
  FinishPaperChange(window, context, doc->nPaperSize != kept.code);
}

void ChangeOutputPaper(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  const SheetPaperEntry* chosen = SelectedEntry(window, IDC_OutPaperSize);
  if (!doc || !chosen) return;
  State& s = PageState();
  const KeptPaper kept = KeepPaper(*doc, TRUE);
  HoldPicture(context, kept, TRUE);
  const LONG code = chosen->code;
  // The output code is stored ahead of the branches, so each path that drops the pick has to write
  // the kept code back itself.
  doc->nOutPaperSize = static_cast<int16_t>(code);
  BOOL dialog = FALSE, accepted = FALSE, check = TRUE;
  if (code == PAPER_USER) {
    if (EntryRestricted(chosen) && DoConstraints(0, window, s.tooltip, IDC_OutPaperSize, -1, 0) == CONSTRAINT_WARNED) {
      RestorePaper(*doc, kept, TRUE);
      ShowOutputPaper(window, context);
      check = FALSE;
    } else if (EnterSkipsDialog(&s.enterOutPaper)) {
      // The dialog is skipped but the new output paper stands, so the profiles are still marked
      // against it here; the checked path does the same at its end.
      if (SheetUiState* ui = GetSheetUiState(context))
        MarkConflictingPaperProfiles(DialogRecord(), doc, &ui->paperProfiles, IDC_IN_TRAY_PAPER_PROFILE);
      check = FALSE;
    } else {
      dialog = TRUE;
      accepted = RunUserPaper(window, context, TRUE) == IDOK;
      if (accepted) {
        NotifyChange(window, context);
      } else {
        doc->nOutPaperSize = kept.code;
        ShowOutputPaper(window, context);
      }
    }
  }
  if (check) {
    UpdatePaperFieldsForApply(context);
    if (doc->bScaleAuto) ShowFitZoom(window, context);
    RefreshPostCardCheck(window, context);
    const LONG answer = DoConstraints(0, window, s.tooltip, IDC_OutPaperSize, -1, 0);
    if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
      RestorePaper(*doc, kept, TRUE);
      // The update before the check filled the size fields from the paper now turned down, so they
      // are worked out again from the restored one.
      UpdatePaperFieldsForApply(context);
      if (dialog && accepted)
        RefreshAfterPopup(window, context);
      else
        ShowOutputPaper(window, context);
    } else if (answer == CONSTRAINT_NOTHING_REFUSED && accepted) {
      RecomputeInch(*doc, TRUE);
    }
    if (SheetUiState* ui = GetSheetUiState(context))
      MarkConflictingPaperProfiles(DialogRecord(), doc, &ui->paperProfiles, IDC_IN_TRAY_PAPER_PROFILE);
  }
  ReleasePicture(context, TRUE);
  FinishPaperChange(window, context, doc->nOutPaperSize != kept.code);
}

BOOL StoreDocumentPaperForValidation(HWND window, PageContext* context) {
  // A page without the combo passes, while a combo without a selection fails and makes Validate
  // put the focus on it.
  if (!GetDlgItem(window, IDC_PaperSize)) return TRUE;
  const SheetPaperEntry* e = SelectedEntry(window, IDC_PaperSize);
  if (!e) return FALSE;
  if (e->code != Doc(context)->nPaperSize) StoreDocumentCode(context, e->code);
  return TRUE;
}

BOOL StoreOutputPaperForValidation(HWND window, PageContext* context) {
  if (!GetDlgItem(window, IDC_OutPaperSize)) return TRUE;
  const SheetPaperEntry* e = SelectedEntry(window, IDC_OutPaperSize);
  if (!e) return FALSE;
  Doc(context)->nOutPaperSize = static_cast<int16_t>(e->code);
  UpdatePaperFieldsForApply(context);
  return TRUE;
}

}  // namespace basicpage

using namespace basicpage;

void RecomputeUserPaperInchSize(const FeatureRecord* record, const LONG mm[2], LONG inch[2]) {
  PaperExtent low{}, high{};
  GetUserPaperLimits(record, &low, &high);
  const LONG lowMm[2] = {low.width, low.length}, highMm[2] = {high.width, high.length};
  const BOOL fine = record && record->MfpFigure;
  for (int d = 0; d < 2; ++d) {
    LONG size = 0, lower = 0, upper = 0;
    if (fine) {
      // On these models the inch size is in thousandths. A value that converts back to the same
      // tenths of a millimetre is kept, so a size typed in inches does not drift through rounding;
      // otherwise it is derived anew.
      size = InchThousandthsToMmTenths(inch[d]) == mm[d] ? inch[d] : ConvertMm10ToInch1000(mm[d]);
      lower = MmTenthsToInchThousandthsUp(lowMm[d]);
      upper = static_cast<LONG>(static_cast<LONGLONG>(highMm[d]) * 1000 / 254);
    } else {
      // These are hundredths of an inch. Adding 127 rounds the size to the nearest, adding 253
      // rounds the lower limit up and plain division rounds the upper limit down, so both limits
      // stay inside the millimetre ones: 2100 gives 827, a lower limit of 900 gives 355 and an
      // upper limit of 2970 gives 1169.
      size = static_cast<LONG>((static_cast<LONGLONG>(mm[d]) * 100 + 127) / 254);
      lower = static_cast<LONG>((static_cast<LONGLONG>(lowMm[d]) * 100 + 253) / 254);
      upper = static_cast<LONG>(static_cast<LONGLONG>(highMm[d]) * 100 / 254);
    }
    LONG v = size < upper ? size : upper;
    inch[d] = v < lower ? lower : v;
  }
}

BOOL ComputeOutputPaperSize(const FeatureRecord* record, const PageContext* context, const DocDMode* doc,
                            const LONG paper[2], LONG out[2]) {
  if (doc->nOutPaperSize == OUT_PAPER_SAME || doc->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE) {
    out[0] = paper[0], out[1] = paper[1];
    return TRUE;
  }
  const LONG code = GetEffectiveOutPaperCode(record, doc);
  if (IsCustomPaperCode(code)) {
    // A custom code missing from the output list is the one case that returns FALSE; the caller
    // then keeps the output size it had.
    const SheetPaperEntry* e = FindEntry(ListOf(context, TRUE), code);
    if (!e) return FALSE;
    if (doc->nOutPaperSize == OUT_PAPER_DOUBLE) {
      // Two sheets side by side: 2100 by 2970 becomes 2970 by 4200, so the old length is the new
      // width.
      out[0] = e->length, out[1] = 2 * e->width;
    } else {
      out[0] = e->width, out[1] = e->length;
    }
    return TRUE;
  }
  LONG width = 0, length = 0;
  if (GetEffectiveOutPaperSize(record, doc, &width, &length)) {
    out[0] = width, out[1] = length;
  } else {
    out[0] = paper[0], out[1] = paper[1];
  }
  return TRUE;
}

void UpdatePaperFieldsForApply(PageContext* context) {
  DocDMode* doc = Doc(context);
  const SheetUiState* ui = GetSheetUiState(context);
  if (!doc || !ui || !ui->pOutPaperSizeList) return;
  const FeatureRecord* record = DialogRecord();
  LONG size[2] = {}, margins[4] = {};
  if (GetPaperSizeAndMarginsOf(record, doc, doc->nPaperSize, FALSE, size, margins)) {
    doc->sizPaper_cx = static_cast<int16_t>(size[0]);
    doc->sizPaper_cy = static_cast<int16_t>(size[1]);
    doc->rcMargin_left = static_cast<int16_t>(margins[0]);
    doc->rcMargin_top = static_cast<int16_t>(margins[1]);
    doc->rcMargin_right = static_cast<int16_t>(margins[2]);
    doc->rcMargin_bottom = static_cast<int16_t>(margins[3]);
  }
  // The size is read back from the document and not from the lookup's result, so after a failed
  // lookup the output paper is still worked out from the earlier size.
  const LONG paper[2] = {doc->sizPaper_cx, doc->sizPaper_cy};
  LONG out[2] = {};
  if (ComputeOutputPaperSize(record, context, doc, paper, out)) {
    doc->sizOutPaper_cx = static_cast<int16_t>(out[0]);
    doc->sizOutPaper_cy = static_cast<int16_t>(out[1]);
  }
  if (auto* dm = reinterpret_cast<DEVMODEW*>(GetPublicDevMode(context))) {
    dm->dmPaperLength = doc->sizPaper_cy;
    dm->dmPaperWidth = doc->sizPaper_cx;
  }
}
