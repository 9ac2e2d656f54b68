// The Basic page's controls other than the paper combos: filling and showing them, zoom and
// copies with their limits, full bleed, the change handlers, the buttons that open pop-ups,
// the Default button and the stores of validation.
#include <cstring>

#include "basicpage.h"
#include "basicparts.h"
#include "bindingrules.h"
#include "compstui.h"
#include "coreoptitems.h"
#include "deviceoptions.h"
#include "devmode.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "entrypapers.h"
#include "environmentchecks.h"
#include "adjusters.h"
#include "messageboxes.h"
#include "mediatypecontrols.h"
#include "mytabservices.h"
#include "pageadjusters.h"
#include "paperprofiles.h"
#include "profilefinishing.h"
#include "winformat.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "ruleapply.h"
#include "uicipher.h"
#include "userregistry.h"
#include "walkhost.h"
#include "winuser.h"

namespace basicpage {

namespace {

// Command routes a control's notification to a handler, which typically keeps the old value,
// stores the control's state in the document block, brings the driver core in step, runs the
// constraint check and puts the old value back if the check turns it down. ShowSettings carries
// values the other way, and Validate stores what the controls show once more. The settingText and
// refreshing flags of the page state keep the page's own writes from being handled as full user
// edits. ApplyDefaults writes the document first and refills the controls from it afterwards.
constexpr DWORD kUserSettingSecureBit = 0x8, kUserSettingOtherBit = 0x10;
constexpr DWORD kUserSettingBits = kUserSettingSecureBit | kUserSettingOtherBit;
constexpr DWORD kOrientationConversions = 0x4 | 0x8 | 0x10 | 0x20;  // binding edge, N-up, booklet order, layout mode
constexpr DWORD kFinishingConversions = 0x40 | 0x80;               // staple and punch positions
constexpr int kZoomRangeMessage = 10, kCopiesRangeMessage = 11;
constexpr int kBookletZoomQuestion = 72, kOhpInterleaveQuestion = 132;
constexpr int kPasswordBytes = sizeof(DocDMode::bySecPassword);

// The option lists have a row type for each setting, and the head member is the part they share. A
// null list stays null.
template <typename Row>
const OptionEntry* Head(const Row* rows) {
  return rows ? &rows->head : nullptr;
}

HWND Tooltip() { return PageState().tooltip; }

// Text written by the page itself is no user edit: the edits' EN_CHANGE handlers skip it.
void SetEditNumber(HWND window, int control, LONG value) {
  State& s = PageState();
  // The earlier flag is put back instead of FALSE, so a call made while the flag is already set
  // does not end the outer suppression. SetDlgItemInt sends EN_CHANGE before it returns, which is
  // why it is enough to set the flag around the call.
  const BOOL was = s.settingText;
  s.settingText = TRUE;
  SetDlgItemInt(window, control, static_cast<UINT>(value), FALSE);
  s.settingText = was;
}

// The up-down control of an edit, taken out of the pending repaint and redrawn alone, so that
// it does not flicker while its edit changes.
void RedrawPartnerAlone(HWND window, PageContext* context, int partner) {
  ValidateDlgItemRect(GetSheetUiState(context), window, partner);
  if (HWND control = GetDlgItem(window, partner)) {
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
  }
}

void RedrawControl(HWND window, int control) {
  if (HWND c = GetDlgItem(window, control)) InvalidateRect(c, nullptr, TRUE);
}

void SetZoomRange(HWND window, const DocDMode* doc) {
  // With auto zoom on, the range starts at 1, so a fitted zoom below the manual minimum still lies
  // inside it. Since the range depends on bScaleAuto, it has to be set again after that field
  // changes, as ChangeZoomMode and ApplyDefaults do.
  SendUpDownSetRange(window, IDC_ZoomValue_PARTNER, GetZoomMax(), doc && doc->bScaleAuto ? 1 : GetZoomMin());
}

// The sign is not counted. 400 goes through 40 to 4 and gives 3, and 0 gives 1.
int Digits(LONG value) {
  int n = 1;
  for (LONG v = value < 0 ? -value : value; v >= 10; v /= 10) ++n;
  return n;
}

void CopiesRange(const PageContext* context, LONG* lower, LONG* upper) {
  // Only the lower limit comes from the model's range; its upper limit is dropped in favour of the
  // page's own maximum.
  LONG ignored = 0;
  GetModelCopiesRange(DialogRecord(), lower, &ignored);
  *upper = GetPageMaxCopies(context);
}

// On null, UpdateFullBleedControl does nothing, while UpdateZoomControls goes on without its
// full-bleed test.
WalkSheet* SheetOf(HWND window) {
  WalkHost* host = GetWalkHost();
  return host ? host->SheetOfDialog(window) : nullptr;
}

// The change notifications of a real change: the sheet, the easy-set group.
void NotifyIf(HWND window, PageContext* context, BOOL changed) {
  if (changed) NotifyChange(window, context);
}

void FinishChange(HWND window, PageContext* context) {
  RefreshBasicPageControls(window, context);
  RedrawPreview(window, context);
}

// ---- the OHP rule ----

// Asks before a change that would print uncollated copies with OHP interleave; FALSE when the
// user keeps the interleave (the change is refused). Yes clears bOHP.
BOOL PassOhpRule(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  // The caller must have stored its new value already, because the question depends on the copies,
  // the collation and the media type as the document holds them. On FALSE the caller has to put
  // its own field back; nothing is undone here.
  if (!OhpInterleaveNeedsQuestion(DialogRecord(), doc)) return TRUE;
  if (AskChangeMessageQuestion(window, kOhpInterleaveQuestion) == IDNO) return FALSE;
  doc->bOHP = 0;
  NotifyChange(window, context);
  RefreshBasicPageControls(window, context);
  return TRUE;
}

// ---- orientation ----

void StoreOrientation(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  const LONG before = doc->nOrientation;
  // Any state in which Portrait is not checked counts as landscape. The conversions that depend on
  // the orientation run only when it really turned, and after the core's item has been brought in
  // step.
  doc->nOrientation = IsDlgButtonChecked(window, IDC_Portrait) == BST_CHECKED ? SHEET_PORTRAIT : SHEET_LANDSCAPE;
  SyncOrientation(context);
  if (doc->nOrientation != before) RunPageAdjusters(window, context, kOrientationConversions);
  RefreshBasicPageControls(window, context);
}

void ShowOrientation(HWND window, const DocDMode* doc) {
  CheckRadioButton(window, IDC_Portrait, IDC_Landscape,
                   doc->nOrientation == SHEET_LANDSCAPE ? IDC_Landscape : IDC_Portrait);
  RedrawControl(window, IDC_Orientation_PICTURE);
}

void ChangeOrientation(HWND window, PageContext* context, int control) {
  DocDMode* doc = Doc(context);
  const uint8_t kept = doc->nOrientation;
  StoreOrientation(window, context);
  const LONG answer = DoConstraints(0, window, Tooltip(), control, -1, 0);
  // A refusal puts back the field, the core's item and the radio buttons together, so that the
  // three do not disagree.
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    doc->nOrientation = kept;
    SyncOrientation(context);
    ShowOrientation(window, doc);
  }
  Hints(window, context, kPageId);
  if (doc->nOrientation != kept) {
    RunPageAdjusters(window, context, kOrientationConversions);
    NotifyChange(window, context);
  }
  RedrawControl(window, IDC_Orientation_PICTURE);
  FinishChange(window, context);
}

// ---- zoom ----

void ChangeZoomMode(HWND window, PageContext* context, int control) {
  DocDMode* doc = Doc(context);
  const FeatureRecord& record = Record();
  const BOOL toAuto = control == IDC_ZoomAuto;
  // Going to manual zoom on a booklet model turns a booklet job into a one-sided one, after a
  // question if the device options ask for messages. No puts the Auto button and the focus back
  // and leaves before bScaleAuto is touched. With messages off, or without device options, the
  // switch is made unasked.
  if (!toAuto && (doc->nDuplex == DUPLEX_BOOKLET || doc->nDuplex == DUPLEX_BOOKLET_NO_REDUCTION) &&
      record.BookletPrint) {
    const DevOption* dev = GetDevOption(context);
    if (dev && dev->nDisplayConstMsg && AskChangeMessageQuestion(window, kBookletZoomQuestion) == IDNO) {
      CheckRadioButton(window, IDC_ZoomAuto, IDC_ZoomManual, IDC_ZoomAuto);
      SetDlgItemFocus(window, IDC_ZoomAuto);
      return;
    }
    doc->nDuplex = DUPLEX_ONE_SIDED;
    SyncNoDuplex(context);
  }
  const uint8_t kept = doc->bScaleAuto;
  doc->bScaleAuto = IsDlgButtonChecked(window, IDC_ZoomAuto) == BST_CHECKED ? 1 : 0;
  const LONG answer = DoConstraints(0, window, Tooltip(), control, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    doc->bScaleAuto = kept;
    CheckRadioButton(window, IDC_ZoomAuto, IDC_ZoomManual, kept ? IDC_ZoomAuto : IDC_ZoomManual);
  }
  Hints(window, context, kPageId);
  if (doc->bScaleAuto != kept) {
    // The range follows the new mode and so is set before a zoom value is shown.
    SetZoomRange(window, doc);
    if (doc->bScaleAuto) {
      ShowFitZoom(window, context);
    } else if (doc->nScale < GetZoomMin() || doc->nScale > GetZoomMax()) {
      SetEditNumber(window, IDC_ZoomValue, 100);
    }
    NotifyChange(window, context);
  }
  UpdateZoomControls(window, context);
  FinishChange(window, context);
}

// The zoom edit's value, FALSE with a warning when a manual zoom is out of its range.
BOOL StoreZoomValue(HWND window, PageContext* context, BOOL validating) {
  DocDMode* doc = Doc(context);
  BOOL read = FALSE;
  const UINT value = GetDlgItemInt(window, IDC_ZoomValue, &read, FALSE);
  // The range is enforced only on validation and only for manual zoom, so while a user types 150
  // the passing values 1 and 15 bring up no message box. Auto zoom is let through because its
  // value is worked out and not typed.
  if (validating && !doc->bScaleAuto && (!read || static_cast<LONG>(value) < GetZoomMin() ||
                                         static_cast<LONG>(value) > GetZoomMax())) {
    ShowTableMessageBox(window, 1, 2, kZoomRangeMessage, MB_ICONWARNING, GetZoomMin(), GetZoomMax());
    return FALSE;
  }
  // An unreadable or empty edit keeps the stored scale, and so does a 0 on a page hosted on My
  // Tab.
  if (!read || (value == 0 && IsPageHostedOnMyTab(context))) return TRUE;
  doc->nScale = static_cast<int16_t>(value);
  return TRUE;
}

void ZoomValueEdited(HWND window, PageContext* context) {
  if (PageState().settingText) return;
  DocDMode* doc = Doc(context);
  const int16_t kept = doc->nScale;
  StoreZoomValue(window, context, FALSE);
  NotifyIf(window, context, doc->nScale != kept);
  FinishChange(window, context);
  RedrawPartnerAlone(window, context, IDC_ZoomValue_PARTNER);
}

void ZoomValueLeft(HWND window, PageContext* context) {
  const LONG answer = DoConstraintsEx(0, window, Tooltip(), IDC_ZoomValue, -1, 0, IDC_ZoomValue_PARTNER);
  // Only a refusal holds the user in the edit: the focus goes back, the message result becomes 1,
  // and the hints and the refresh are left out. A warning lets the user leave as usual.
  if (answer == CONSTRAINT_REFUSED) {
    SetDlgItemFocus(window, IDC_ZoomValue);
    SetPageDlgResult(window, context, DWLP_MSGRESULT, 1);
    return;
  }
  Hints(window, context, kPageId);
  FinishChange(window, context);
}

// ---- copies and collation ----

BOOL StoreCopies(HWND window, PageContext* context, BOOL validating) {
  DocDMode* doc = Doc(context);
  LONG lower = 0, upper = 0;
  CopiesRange(context, &lower, &upper);
  if (validating) {
    // Validation reads the edit's own text, as a signed number, so that letters or -1 are caught
    // and reported with the limits. The count that is stored comes from the up-down control below.
    BOOL read = FALSE;
    const INT value = static_cast<INT>(GetDlgItemInt(window, IDC_Copies, &read, TRUE));
    if (!read || value < lower || value > upper) {
      ShowTableMessageBox(window, 1, 2, kCopiesRangeMessage, MB_ICONWARNING, lower, upper);
      return FALSE;
    }
  }
  const WORD position = SendUpDownGetPos(window, IDC_Copies_PARTNER);
  // On a page hosted on My Tab a position of 0 is no count to store, and the document keeps the
  // one it has.
  if (position == 0 && IsPageHostedOnMyTab(context)) return TRUE;
  doc->nCopies = position;
  SyncCopiesAndCollate(context);
  return TRUE;
}

void CopiesEdited(HWND window, PageContext* context) {
  if (PageState().settingText) return;
  DocDMode* doc = Doc(context);
  const uint16_t kept = doc->nCopies;
  StoreCopies(window, context, FALSE);
  // The OHP question comes before the constraint check and only for a count that changed. On No,
  // the document, the core's items, the edit and the up-down control all go back to the kept
  // count. SetEditNumber sets the flag that makes this handler return at once for that write.
  if (doc->nCopies != kept && !PassOhpRule(window, context)) {
    doc->nCopies = kept;
    SyncCopiesAndCollate(context);
    SetEditNumber(window, IDC_Copies, kept);
    SendUpDownSetPos(window, IDC_Copies_PARTNER, kept);
    return;
  }
  // ApplyDefaults sets refreshing while it refills the controls; an edit event during that time is
  // stored, but neither checked nor followed by hints.
  if (!PageState().refreshing) {
    const LONG answer = DoConstraintsEx(0, window, Tooltip(), IDC_Copies, -1, 0, IDC_Copies_PARTNER);
    // Unlike the zoom, a refused count is taken back while the user is still in the edit, with the
    // focus returned and a message result of 1.
    if (answer == CONSTRAINT_REFUSED) {
      SetDlgItemFocus(window, IDC_Copies);
      doc->nCopies = kept;
      SyncCopiesAndCollate(context);
      SetEditNumber(window, IDC_Copies, kept);
      SendUpDownSetPos(window, IDC_Copies_PARTNER, kept);
      SetPageDlgResult(window, context, DWLP_MSGRESULT, 1);
      return;
    }
    Hints(window, context, kPageId);
  }
  NotifyIf(window, context, doc->nCopies != kept);
  FinishChange(window, context);
  RedrawPartnerAlone(window, context, IDC_Copies_PARTNER);
}

void StoreCollate(HWND window, PageContext* context, LONG) {
  Doc(context)->bCollate = IsDlgButtonChecked(window, IDC_Collate) == BST_CHECKED ? 1 : 0;
  SyncCopiesAndCollate(context);
}
void ShowCollate(HWND window, PageContext* context, LONG) {
  CheckDlgButton(window, IDC_Collate, Doc(context)->bCollate ? BST_CHECKED : BST_UNCHECKED);
  SyncCopiesAndCollate(context);
}

void ChangeCollate(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  const uint8_t kept = doc->bCollate;
  StoreCollate(window, context, IDC_Collate);
  if (doc->bCollate != kept && !PassOhpRule(window, context)) {
    doc->bCollate = kept;
    ShowCollate(window, context, IDC_Collate);
    return;
  }
  // The store above served only the OHP question. The old value is put back so that the change
  // protocol, which is given the same field and store function, starts from the state before the
  // click and makes the change itself.
  doc->bCollate = kept;
  FieldChange change{&doc->bCollate, sizeof doc->bCollate, StoreCollate, ShowCollate, kPageId, TRUE, TRUE};
  RunChangeProtocol(kBasicPage, window, context, IDC_Collate, change);
  RedrawControl(window, IDC_Collate_PARTNER);
}

// ---- check boxes bound to one field ----

struct CheckBinding {
  int control;
  // The offset and the byte count locate the field inside DocDMode, which lets one store, one show
  // and one change path serve fields of one and two bytes. The count must match the field's real
  // width, because StoreBoundCheck clears that many bytes from the offset on.
  size_t offset;
  size_t bytes;
  int picture;  // redrawn after a change, 0 none
};
constexpr CheckBinding kChecks[] = {
    {IDC_JobOffset, offsetof(DocDMode, bJobOffset), 1, IDC_JobOffset_PARTNER},
    {IDC_PaperOption1, offsetof(DocDMode, bPaperOption1), 1, IDC_Collate_PARTNER},
    {IDC_PaperOption2, offsetof(DocDMode, bPaperOption2), 1, IDC_Collate_PARTNER},
    {IDC_FullBleed, offsetof(DocDMode, nFullBleed), 2, 0},
    {IDC_FullBleed_PostCard, offsetof(DocDMode, bFullBleed_PostCard), 1, 0},
};

const CheckBinding* FindCheck(LONG control) {
  for (const CheckBinding& c : kChecks)
    if (c.control == control) return &c;
  return nullptr;
}

BYTE* FieldOf(PageContext* context, const CheckBinding& b) { return reinterpret_cast<BYTE*>(Doc(context)) + b.offset; }

void StoreBoundCheck(HWND window, PageContext* context, LONG control) {
  const CheckBinding* b = FindCheck(control);
  if (!b) return;
  const BYTE value = IsDlgButtonChecked(window, control) == BST_CHECKED ? 1 : 0;
  BYTE* field = FieldOf(context, *b);
  // The whole width is cleared before the first byte is set, so on a little-endian machine a
  // two-byte field becomes exactly 1 or 0 and no old high byte survives.
  std::memset(field, 0, b->bytes);
  field[0] = value;
}
void ShowBoundCheck(HWND window, PageContext* context, LONG control) {
  const CheckBinding* b = FindCheck(control);
  if (!b || !GetDlgItem(window, control)) return;
  const BYTE* field = FieldOf(context, *b);
  BOOL on = FALSE;
  // Any nonzero byte counts as on, so a two-byte value of 256, whose first byte is 0, still shows
  // as checked.
  for (size_t i = 0; i < b->bytes; ++i) on = on || field[i];
  CheckDlgButton(window, control, on ? BST_CHECKED : BST_UNCHECKED);
}

void ChangeBoundCheck(HWND window, PageContext* context, int control) {
  const CheckBinding* b = FindCheck(control);
  if (!b) return;
  if (control == IDC_FullBleed_PostCard) RefreshPostCardCheck(window, context);
  const BOOL fullBleed = control == IDC_FullBleed || control == IDC_FullBleed_PostCard;
  FieldChange change{FieldOf(context, *b), b->bytes, StoreBoundCheck, ShowBoundCheck,
                     fullBleed ? kFullBleedHintPage : kPageId, TRUE, TRUE};
  RunChangeProtocol(kBasicPage, window, context, control, change);
  // Full bleed can fix the shown zoom at 100 and disable its controls, so the zoom controls follow
  // this box at once.
  if (control == IDC_FullBleed) UpdateZoomControls(window, context);
  if (b->picture) RedrawControl(window, b->picture);
}

// ---- combos bound to an option list ----

void StoreFeedDirection(HWND window, PageContext* context, LONG) {
  // Without a selected row the field keeps its value.
  if (const OptionEntry* row = GetSelectedOptionRow(window, IDC_FeedDirection))
    Doc(context)->nFeedDirection = static_cast<int16_t>(row->value);
}
void ShowFeedDirection(HWND window, PageContext* context, LONG) {
  SelectOptionComboValue(window, IDC_FeedDirection, Doc(context)->nFeedDirection);
}

void ChangeFeedDirection(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  FieldChange change{&doc->nFeedDirection, sizeof doc->nFeedDirection, StoreFeedDirection, ShowFeedDirection,
                     kPageId, TRUE, TRUE};
  RunChangeProtocol(kBasicPage, window, context, IDC_FeedDirection, change);
}

BOOL StoreMediaType(HWND window, PageContext* context) {
  // Models with MediaTypeDetail report success without storing anything, because Validate takes
  // their media type from the paper profile or the tray through DeriveMediaTypeFromTray. On the
  // other models a combo without a selection fails.
  if (Record().MediaTypeDetail) return TRUE;
  const OptionEntry* row = GetSelectedOptionRow(window, IDC_MediaType);
  if (!row) return FALSE;
  Doc(context)->nMediaType = static_cast<int16_t>(row->value);
  StoreTrayMediaType(context);
  return TRUE;
}

void ChangeMediaType(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  const int16_t kept = doc->nMediaType;
  // StoreMediaType also calls StoreTrayMediaType, so undoing a pick takes the ten tray records as
  // well as the document's own code.
  const PTInfo keptTrays[10] = {doc->PTInfoEach[0], doc->PTInfoEach[1], doc->PTInfoEach[2], doc->PTInfoEach[3],
                                doc->PTInfoEach[4], doc->PTInfoEach[5], doc->PTInfoEach[6], doc->PTInfoEach[7],
                                doc->PTInfoEach[8], doc->PTInfoEach[9]};
  auto restore = [&] {
    doc->nMediaType = kept;
    std::memcpy(doc->PTInfoEach, keptTrays, sizeof keptTrays);
    SyncMediaType(context);
    SelectMediaTypeComboEntry(window, context);
  };
  StoreMediaType(window, context);
  // The question needs the new type in the document, so the store comes first. The core's item is
  // brought in step only once the pick has got past it, and the restore does its own sync.
  if (doc->nMediaType != kept && !PassOhpRule(window, context)) {
    restore();
    return;
  }
  SyncMediaType(context);
  const LONG answer = DoConstraints(0, window, Tooltip(), IDC_MediaType, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) restore();
  Hints(window, context, kPageId);
  NotifyIf(window, context, doc->nMediaType != kept);
  FinishChange(window, context);
}

// With "MediaTypeDetail" off and "PaperSourceTraySetting" on, a tray other than the bypass tray
// brings its own media type.
BOOL TrayBringsMediaType(const FeatureRecord& record, const DocDMode* doc) {
  // TRAY_AUTO is the one source left out; its media type is held in PTInfoAuto and not in the ten
  // tray records.
  return !record.MediaTypeDetail && record.PaperSourceTraySetting && doc->nDefaultSource != TRAY_AUTO;
}

void FollowTrayMediaType(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  const LONG index = GetTrayIndex(DialogRecord(), doc->nDefaultSource, doc);
  // PTInfoEach is read only for an index from 0 to 9. Any other index leaves nMediaType as it was,
  // and the combo is still selected anew.
  if (index >= 0 && index <= 9) doc->nMediaType = doc->PTInfoEach[index].nPaperType2;
  SyncMediaType(context);
  SelectMediaTypeComboEntry(window, context);
}

void StoreTray(HWND window, PageContext* context) {
  if (const OptionEntry* row = GetSelectedOptionRow(window, IDC_InTray)) {
    Doc(context)->nDefaultSource = static_cast<int16_t>(row->value);
    SyncTray(context);
  }
}

void MarkTrayEntryPapers(PageContext* context) {
  if (SheetUiState* ui = GetSheetUiState(context))
    MarkStoppedEntryPapers(&ui->entryPapers, Doc(context)->nDefaultSource, kEntryPaperComboInTray, 0);
}

void ChangeTray(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  const FeatureRecord& record = Record();
  const int16_t keptTray = doc->nDefaultSource, keptMedia = doc->nMediaType;
  StoreTray(window, context);
  // The tray's media type and the entry paper marks are brought in before the check, so that the
  // constraints judge the combination the new tray would really give.
  if (TrayBringsMediaType(record, doc)) FollowTrayMediaType(window, context);
  MarkTrayEntryPapers(context);
  const LONG answer = DoConstraints(0, window, Tooltip(), IDC_InTray, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    doc->nDefaultSource = keptTray;
    SyncTray(context);
    SelectOptionComboValue(window, IDC_InTray, keptTray);
    if (record.PaperSourceTraySetting && keptTray == TRAY_AUTO) {
      doc->nMediaType = keptMedia;
      SyncMediaType(context);
    }
    SelectMediaTypeComboEntry(window, context);
    MarkTrayEntryPapers(context);
  }
  Hints(window, context, kPageId);
  const BOOL changed = doc->nDefaultSource != keptTray;
  NotifyIf(window, context, changed || doc->nMediaType != keptMedia);
  // An accepted tray has its media type read once more, so that the document and the combo agree
  // with the tray's record after the check.
  if (changed && TrayBringsMediaType(record, doc)) FollowTrayMediaType(window, context);
  SelectInTrayEntryPaper(window, context);
  FinishChange(window, context);
}

// ---- entry paper and paper profile ----

void ChangeEntryPaper(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  TrayEntryName* selection = EntryPaperSelectionOf(doc, kEntryPaperComboInTray);
  if (!selection) return;
  const TrayEntryName kept = *selection;
  StoreInTrayEntryPaper(window, context);
  const LONG answer = DoConstraints(0, window, Tooltip(), kEntryPaperComboInTray, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    *selection = kept;
    SelectInTrayEntryPaper(window, context);
  }
  // The selection was put back above if it was turned down, so the indexes then agree and no
  // change is reported to the sheet or the easy-set group.
  if (selection->nEntryNameIndex != kept.nEntryNameIndex) {
    SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    MarkEasySetChanged(window, doc);
  }
  FinishChange(window, context);
}

void ChangePaperProfile(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  const PPFValue kept = doc->InTrayPPFValue;
  StoreInTrayPaperProfile(window, context);
  // The post-card box is brought in line with the new profile before the constraint check runs.
  RefreshPostCardCheck(window, context);
  const LONG answer = DoConstraints(0, window, Tooltip(), kPaperProfileComboInTray, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    doc->InTrayPPFValue = kept;
    SelectInTrayPaperProfile(window, context);
  }
  UpdateFullBleedControl(window, context, FALSE);
  UpdateZoomControls(window, context);
  // Only the index decides whether the sheet hears of a change; a profile that was turned down has
  // its old index back by now.
  if (doc->InTrayPPFValue.nPPFIndex != kept.nPPFIndex) {
    SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    MarkEasySetChanged(window, doc);
  }
  FinishChange(window, context);
}

// ---- output method and the user-setting dialog ----

BOOL SecurePasswordEmpty(const PageContext* context, const DocDMode* doc) {
  char text[kPasswordBytes + 1] = {};
  std::memcpy(text, doc->bySecPassword, kPasswordBytes);
  int length = doc->nSecPasswordLen;
  // A length outside 0 to kPasswordBytes becomes 0 before it can reach the decryption, and the
  // password then counts as empty. The buffer is one byte longer than the field, so the terminator
  // fits behind a password of full length.
  if (length < 0 || length > kPasswordBytes) length = 0;
  if (length > 0)
    DecryptUiText(GetSheetPrinterHandle(context), text, length, kPasswordBytes);
  else
    text[0] = 0;
  text[kPasswordBytes] = 0;
  // The answer is taken before the clear text is wiped. SecureZeroMemory does the wiping because a
  // compiler may drop a plain memset on a buffer that is not read again.
  const BOOL empty = text[0] == 0;
  SecureZeroMemory(text, sizeof text);
  return empty;
}

INT_PTR RunUserSetting(HWND window, PageContext* context, DWORD reasonBit) {
  SheetUiState* ui = GetSheetUiState(context);
  // Only the caller's reason bit is in place while the dialog runs, and both are cleared
  // afterwards, so a reason does not carry over to a later dialog. The sheet state may be missing;
  // the dialog is opened all the same.
  if (ui) ui->dwPopupEditFlags = (ui->dwPopupEditFlags & ~kUserSettingBits) | reasonBit;
  SetPopupActive(context, 1);
  const INT_PTR result = RunUserSettingDialog(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  if (ui) ui->dwPopupEditFlags &= ~kUserSettingBits;
  return result;
}

void StoreOutputMethod(HWND window, PageContext* context, LONG) {
  if (const OptionEntry* row = GetSelectedOptionRow(window, IDC_OutputMethod))
    Doc(context)->nOutputMethod = static_cast<uint8_t>(row->value);
}
void ShowOutputMethod(HWND window, PageContext* context, LONG) {
  SelectOptionComboValue(window, IDC_OutputMethod, Doc(context)->nOutputMethod);
}

void ChangeOutputMethod(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  const uint8_t kept = doc->nOutputMethod;
  StoreOutputMethod(window, context, IDC_OutputMethod);
  const LONG answer = DoConstraints(0, window, Tooltip(), IDC_OutputMethod, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    doc->nOutputMethod = kept;
    ShowOutputMethod(window, context, IDC_OutputMethod);
  }
  if (IsEnterKeyFree(window, context)) Hints(window, context, kPageId);
  // The method is read after the check, so a refused pick goes on with the old method. The && in
  // the call below has the password decrypted only for secure print.
  const LONG method = doc->nOutputMethod;
  BOOL open = OutputMethodNeedsUserSetting(DialogRecord(), doc, GetDevOption(context), method,
                                           method == OUTPUT_SECURE_PRINT && SecurePasswordEmpty(context, doc));
  State& s = PageState();
  // The toggle moves only when a dialog is due: the first Enter makes it TRUE and opens the
  // dialog, the second makes it FALSE and leaves the dialog closed. A pick without Enter clears
  // the toggle, so the next Enter opens the dialog again.
  if (open && IsEnterKeyDown()) {
    s.enterOutputMethod = !s.enterOutputMethod;
    open = s.enterOutputMethod;
  } else if (!IsEnterKeyDown()) {
    s.enterOutputMethod = FALSE;
  }
  if (open) {
    const INT_PTR result =
        RunUserSetting(window, context, method == OUTPUT_SECURE_PRINT ? kUserSettingSecureBit : kUserSettingOtherBit);
    if (result == IDOK) {
      NotifyChange(window, context);
    } else {
      // Any result but IDOK undoes the method too, since it would otherwise stand without the
      // settings the dialog asks for.
      doc->nOutputMethod = kept;
      ShowOutputMethod(window, context, IDC_OutputMethod);
    }
  }
  NotifyIf(window, context, doc->nOutputMethod != kept);
  FinishChange(window, context);
}

// ---- the buttons ----

// The ending of the media dialogs: the media type follows the tray, the page is filled again.
void EndMediaDialog(HWND window, PageContext* context, INT_PTR result) {
  DocDMode* doc = Doc(context);
  if (result == IDOK) {
    // The dialog may have given the tray a new media type, so the document fetches it before the
    // refill below shows it. PaperSourceTraySetting is not asked here, unlike in
    // TrayBringsMediaType. The refill runs after a cancel as well.
    if (!Record().MediaTypeDetail && doc->nDefaultSource != TRAY_AUTO) FollowTrayMediaType(window, context);
    NotifyChange(window, context);
  }
  RefreshAfterPopup(window, context);
  RefreshBasicPageControls(window, context);
}

INT_PTR RunWithPopupFlag(HWND window, PageContext* context, INT_PTR (*launcher)(HWND, LPARAM)) {
  SetPopupActive(context, 1);
  const INT_PTR result = launcher(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  return result;
}

void PressUserSetting(HWND window, PageContext* context) {
  SetPopupActive(context, 1);
  const INT_PTR result = RunUserSettingDialog(window, reinterpret_cast<LPARAM>(context));
  SetPopupActive(context, 0);
  if (result == IDOK) NotifyChange(window, context);
  // No reason bit is set for this button, but the bits are cleared at the end as they are in
  // RunUserSetting.
  if (SheetUiState* ui = GetSheetUiState(context)) ui->dwPopupEditFlags &= ~kUserSettingBits;
  FinishChange(window, context);
}

void PressMediaDialog(HWND window, PageContext* context, int button) {
  // The page's present media type is passed on before any of the three dialogs opens, so that they
  // start from what the page shows.
  StoreTrayMediaType(context);
  SheetUiState* ui = GetSheetUiState(context);
  INT_PTR result = IDCANCEL;
  if (button == IDC_PaperSourceTraySetting) {
    result = RunWithPopupFlag(window, context, RunMediaTypeDialog);
  } else if (button == IDC_PaperSettingAuto) {
    result = RunWithPopupFlag(window, context, RunMediaTypeAutoDialog);
  } else {
    if (ui) ui->nDefaultMediaTypeTab = Doc(context)->nDefaultSource == TRAY_AUTO ? 1 : 0;
    result = RunWithPopupFlag(window, context, RunDefaultMediaTypeDialog);
  }
  EndMediaDialog(window, context, result);
}

void PressOffsetSetting(HWND window, PageContext* context) {
  const INT_PTR result = RunOffsetSettingDialog(window, reinterpret_cast<LPARAM>(context));
  if (result == IDOK) NotifyChange(window, context);
  RefreshAfterPopup(window, context);
  RefreshBasicPageControls(window, context);
}

void PressEntryNameSelect(HWND window, PageContext* context) {
  if (Record().EntryPaperType == 1) {
    StoreInTrayEntryPaper(window, context);
    const INT_PTR result = RunWithPopupFlag(window, context, RunEntryNameSelectDialog);
    // A cancel refills only the entry paper combo: the marks for the present tray first, then the
    // entries, then the selection, which needs a filled combo. Any other result fills the whole
    // page again.
    if (result == IDCANCEL) {
      MarkTrayEntryPapers(context);
      FillInTrayEntryPaperCombo(window, context);
      SelectInTrayEntryPaper(window, context);
    } else {
      RefreshAfterPopup(window, context);
    }
  } else {
    RunWithPopupFlag(window, context, RunUpdatePaperProfileDialog);
    RefreshAfterPopup(window, context);
  }
  RefreshBasicPageControls(window, context);
}

void PressAuthentication(HWND window, PageContext* context) {
  // The device query that brings the authentication settings up to date and the middle-server
  // variant of the dialog belong to the authentication code; the page opens the dialog itself.
  const INT_PTR result = RunWithPopupFlag(window, context, RunAuthenticationSettingDialog);
  if (result != IDOK) {
    RedrawPreview(window, context);
    return;
  }
  NotifyPageChanged(window, context);
  FinishChange(window, context);
}

// ---- validation's media type on a "MediaTypeDetail" model ----

BOOL DeriveMediaTypeFromTray(PageContext* context) {
  DocDMode* doc = Doc(context);
  const FeatureRecord& record = Record();
  // A chosen paper profile comes first, then the automatic record for TRAY_AUTO, then the record
  // of the tray itself. FALSE comes only from a tray index outside 0 to 9, and Validate then puts
  // the focus on the media type combo.
  if (record.EntryPaperType == 2 && doc->InTrayPPFValue.nPPFIndex != PPF_INDEX_NONE) {
    doc->nMediaType = doc->InTrayPPFValue.nPPFType;
    return TRUE;
  }
  if (doc->nDefaultSource == TRAY_AUTO) {
    doc->nMediaType = doc->PTInfoAuto.nPaperType2;
    return TRUE;
  }
  const LONG index = GetTrayIndex(&record, doc->nDefaultSource, doc);
  if (index < 0 || index > 9) return FALSE;
  doc->nMediaType = doc->PTInfoEach[index].nPaperType2;
  return TRUE;
}

BOOL Fail(HWND window, int control) {
  // TRUE means failure: Validate returns it for a value it rejects and answers FALSE once
  // everything is stored.
  SetDlgItemFocus(window, control);
  return TRUE;
}

}  // namespace

// ---- filling and showing ----

void FillSettingCombos(HWND window, PageContext* context) {
  const FeatureRecord& record = Record();
  FillOptionCombo(window, IDC_InTray, Head(record.InTrayList));
  FillOptionCombo(window, IDC_MediaType, Head(record.MediaTypeList));
  FillOptionCombo(window, IDC_OutputMethod, Head(record.OutputMethodList));
  FillOptionCombo(window, IDC_FeedDirection, Head(record.FeedDirectionList));
  if (GetDlgItem(window, kPaperProfileComboInTray)) FillInTrayPaperProfileCombo(window, context);
  if (GetDlgItem(window, kEntryPaperComboInTray)) FillInTrayEntryPaperCombo(window, context);
}

void ShowSettings(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  if (!doc) return;
  // Showing the papers can replace a code in the document that the list does not hold, so they
  // come first and later steps, such as the post-card check, work with the code that finally
  // stands.
  ShowDocumentPaper(window, context);
  ShowOutputPaper(window, context);
  CheckRadioButton(window, IDC_ZoomAuto, IDC_ZoomManual, doc->bScaleAuto ? IDC_ZoomAuto : IDC_ZoomManual);
  // The number goes in through SetEditNumber, so the EN_CHANGE it causes does not store and report
  // a value that has just come from the document.
  SetEditNumber(window, IDC_ZoomValue, doc->nScale);
  SendUpDownSetPos(window, IDC_ZoomValue_PARTNER, doc->nScale);
  ShowOrientation(window, doc);
  SelectOptionComboValue(window, IDC_InTray, doc->nDefaultSource);
  SelectMediaTypeComboEntry(window, context);
  SetEditNumber(window, IDC_Copies, doc->nCopies);
  SendUpDownSetPos(window, IDC_Copies_PARTNER, doc->nCopies);
  CheckDlgButton(window, IDC_Collate, doc->bCollate ? BST_CHECKED : BST_UNCHECKED);
  for (const CheckBinding& b : kChecks) ShowBoundCheck(window, context, b.control);
  SelectOptionComboValue(window, IDC_OutputMethod, doc->nOutputMethod);
  SelectOptionComboValue(window, IDC_FeedDirection, doc->nFeedDirection);
  if (GetDlgItem(window, kPaperProfileComboInTray)) SelectInTrayPaperProfile(window, context);
  RefreshPostCardCheck(window, context);
  if (GetDlgItem(window, kEntryPaperComboInTray)) SelectInTrayEntryPaper(window, context);
  // The edit and its up-down control follow the zoom mode here, because UpdateZoomControls does
  // not enable them again.
  EnableDlgItemIfShown(window, IDC_ZoomValue, !doc->bScaleAuto);
  EnableDlgItemIfShown(window, IDC_ZoomValue_PARTNER, !doc->bScaleAuto);
}

void SetUpZoomAndCopies(HWND window, PageContext* context) {
  const LONG zoomMin = GetZoomMin(), zoomMax = GetZoomMax();
  // The longer of the two limits decides how many characters fit: 25 to 400 allows three.
  SendEditLimitText(window, IDC_ZoomValue, Digits(zoomMin) > Digits(zoomMax) ? Digits(zoomMin) : Digits(zoomMax));
  SendUpDownSetBuddy(window, IDC_ZoomValue_PARTNER, IDC_ZoomValue);
  SetZoomRange(window, Doc(context));
  FormatDlgItemText(window, IDC_Zoom_PARTNER, zoomMin, zoomMax);
  SetDlgItemTextW(window, IDC_ZoomValue_PARTNER2, u"%");

  LONG lower = 0, upper = 0;
  CopiesRange(context, &lower, &upper);
  SendEditLimitText(window, IDC_Copies, Digits(lower) > Digits(upper) ? Digits(lower) : Digits(upper));
  SendUpDownSetBuddy(window, IDC_Copies_PARTNER, IDC_Copies);
  SendUpDownSetBase(window, IDC_Copies_PARTNER, 10);
  // The upper limit is passed first, as in SetZoomRange.
  SendUpDownSetRange(window, IDC_Copies_PARTNER, upper, lower);
  const DispStringRow* row = FindDispStringRow(g_Disp_Property_1, "CopiesRange");
  // A missing or empty table text gives way to the built-in form, so 1 and 999 read [1...999]. A
  // text from the table is used as the format for two ints and must have places for both.
  const WCHAR* format = row && row->text[0] ? row->text : u"[%d...%d]";
  WCHAR text[64] = {};
  QxvCheckedFormat(text, 64, format, static_cast<int>(lower), static_cast<int>(upper));
  SetDlgItemTextW(window, IDC_Copies_PARTNER2, text);
}

void UpdateFullBleedControl(HWND window, PageContext* context, BOOL clear) {
  WalkSheet* sheet = SheetOf(window);
  DocDMode* doc = Doc(context);
  if (!sheet || !doc) return;
  const FeatureRecord* record = DialogRecord();
  // Only a caller passing TRUE lets this clear the setting in the document. The paper, profile and
  // default handlers pass FALSE and change no more than whether the box is enabled.
  if (clear && IsFullBleedAreaTooSmall(*sheet, record)) doc->nFullBleed = 0;
  if (IsPrintableAreaTooSmall(*sheet, record))
    EnableDlgItemIfShown(window, IDC_FullBleed, FALSE);
  else
    EnableDlgItemIfShown(window, IDC_FullBleed, !GetItemLockFlag(kPageId, IDC_FullBleed));
}

void UpdateZoomControls(HWND window, PageContext* context) {
  WalkSheet* sheet = SheetOf(window);
  DocDMode* doc = Doc(context);
  if (!doc) return;
  // While full bleed governs the zoom, 100 is shown and the five zoom controls are disabled, but
  // nScale and bScaleAuto keep their values. The return skips the fitted zoom, which would
  // overwrite the 100.
  if (sheet && IsFullBleedDependActive(*sheet, DialogRecord())) {
    SetEditNumber(window, IDC_ZoomValue, 100);
    for (int id : {IDC_ZoomAuto, IDC_ZoomManual, IDC_ZoomValue, IDC_ZoomValue_PARTNER, IDC_ZoomValue_PARTNER2})
      EnableDlgItemIfShown(window, id, FALSE);
    return;
  }
  if (doc->bScaleAuto) {
    ShowFitZoom(window, context);
    EnableDlgItemIfShown(window, IDC_ZoomAuto, TRUE);
  }
}

void ShowFitZoom(HWND window, PageContext* context) {
  const LONG zoom = ComputeFitZoom(DialogRecord(), Doc(context));
  // A result of 0 or less leaves the edit as it is. Only the text is written: nScale stays
  // untouched, and the edit handler skips the change.
  if (zoom > 0) SetEditNumber(window, IDC_ZoomValue, zoom);
}

void RefreshPostCardCheck(HWND window, PageContext* context) {
  if (!Record().FullBleed_PostCard) return;
  // The paper check runs before the box is shown, so the box shows the field as that check leaves
  // it.
  CheckFBPostCardPaper(context);
  ShowBoundCheck(window, context, IDC_FullBleed_PostCard);
}

// ---- commands ----

BOOL Command(HWND window, PageContext* context, WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (!Doc(context)) return FALSE;
  // TRUE means the notification was handled. The code is tested before the id, because one control
  // can send several kinds of notification.
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_Portrait:
      case IDC_Landscape: ChangeOrientation(window, context, id); return TRUE;
      case IDC_ZoomAuto:
      case IDC_ZoomManual: ChangeZoomMode(window, context, id); return TRUE;
      case IDC_Collate: ChangeCollate(window, context); return TRUE;
      case IDC_JobOffset:
      case IDC_PaperOption1:
      case IDC_PaperOption2:
      case IDC_FullBleed:
      case IDC_FullBleed_PostCard: ChangeBoundCheck(window, context, id); return TRUE;
      case IDC_UserSetting: PressUserSetting(window, context); return TRUE;
      case IDC_PaperSourceTraySetting:
      case IDC_PaperSettingAuto:
      case IDC_DEFAULT_MEDIA_TYPE: PressMediaDialog(window, context, id); return TRUE;
      case IDC_OffsetSetting: PressOffsetSetting(window, context); return TRUE;
      case IDC_ENTRY_NAME_SELECT: PressEntryNameSelect(window, context); return TRUE;
      case IDC_AuthenticationSetting: PressAuthentication(window, context); return TRUE;
      case IDC_EASYSET_SAVE:
      case IDC_EASYSET_EDIT: RefreshBasicPageControls(window, context); return TRUE;
      case IDC_DEFAULT: ApplyDefaults(window, context); return TRUE;
      default: return FALSE;
    }
  }
  // CBN_SELENDOK also arrives when the user confirms the item that was already selected, so
  // handlers compare with the kept value before they report a change.
  if (code == CBN_SELENDOK) {
    switch (id) {
      case IDC_PaperSize: ChangeDocumentPaper(window, context); return TRUE;
      case IDC_OutPaperSize: ChangeOutputPaper(window, context); return TRUE;
      case IDC_MediaType: ChangeMediaType(window, context); return TRUE;
      case IDC_InTray: ChangeTray(window, context); return TRUE;
      case IDC_ENTRY_NAME_IN_TRAY: ChangeEntryPaper(window, context); return TRUE;
      case IDC_IN_TRAY_PAPER_PROFILE: ChangePaperProfile(window, context); return TRUE;
      case IDC_FeedDirection: ChangeFeedDirection(window, context); return TRUE;
      case IDC_OutputMethod: ChangeOutputMethod(window, context); return TRUE;
      default: return FALSE;
    }
  }
  // The tooltip of a drop-down list has to go when the list closes, whether or not an item was
  // picked, so this does not rely on CBN_SELENDOK.
  if (code == CBN_CLOSEUP &&
      (id == IDC_OutputMethod || id == IDC_ENTRY_NAME_IN_TRAY || id == IDC_IN_TRAY_PAPER_PROFILE)) {
    DestroySheetDropListToolTip(context);
    return TRUE;
  }
  if (id == IDC_ZoomValue && code == EN_CHANGE) {
    ZoomValueEdited(window, context);
    return TRUE;
  }
  if (id == IDC_ZoomValue && code == EN_KILLFOCUS) {
    ZoomValueLeft(window, context);
    return TRUE;
  }
  if (id == IDC_Copies && code == EN_CHANGE) {
    CopiesEdited(window, context);
    return TRUE;
  }
  // Leaving the copies edit counts as handled with nothing done, because CopiesEdited stores and
  // checks while the user types. The zoom differs: its check waits for ZoomValueLeft.
  return id == IDC_Copies && code == EN_KILLFOCUS;
}

// ---- validation ----

BOOL Validate(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  if (!doc) return FALSE;
  const FeatureRecord& record = Record();
  if (!StoreDocumentPaperForValidation(window, context)) return Fail(window, IDC_PaperSize);
  if (!StoreOutputPaperForValidation(window, context)) return Fail(window, IDC_OutPaperSize);
  // The mode is taken before the zoom edit because StoreZoomValue applies the range only to manual
  // zoom.
  if (GetDlgItem(window, IDC_ZoomAuto)) doc->bScaleAuto = IsDlgButtonChecked(window, IDC_ZoomAuto) == BST_CHECKED;
  if (GetDlgItem(window, IDC_ZoomValue) && !StoreZoomValue(window, context, TRUE)) return Fail(window, IDC_ZoomValue);
  if (GetDlgItem(window, IDC_Portrait)) {
    doc->nOrientation = IsDlgButtonChecked(window, IDC_Portrait) == BST_CHECKED ? SHEET_PORTRAIT : SHEET_LANDSCAPE;
    SyncOrientation(context);
  }
  // A model with MediaTypeDetail does not have its combo read; its type is derived from the
  // document. Either way nMediaType has to be settled before the sync below hands it on.
  if (record.MediaTypeDetail) {
    if (!DeriveMediaTypeFromTray(context)) return Fail(window, IDC_MediaType);
  } else if (GetDlgItem(window, IDC_MediaType) && !StoreMediaType(window, context)) {
    return Fail(window, IDC_MediaType);
  }
  SyncMediaType(context);
  if (GetDlgItem(window, IDC_InTray)) {
    if (!GetSelectedOptionRow(window, IDC_InTray)) return Fail(window, IDC_InTray);
    StoreTray(window, context);
  }
  if (GetDlgItem(window, IDC_Copies) && !StoreCopies(window, context, TRUE)) return Fail(window, IDC_Copies);
  if (GetDlgItem(window, IDC_Collate)) StoreCollate(window, context, IDC_Collate);
  // Unlike the tray, an output method without a selection is no failure; the stored method stays.
  if (GetDlgItem(window, IDC_OutputMethod) && GetSelectedOptionRow(window, IDC_OutputMethod))
    StoreOutputMethod(window, context, IDC_OutputMethod);
  // The job offset is left out of this pass, so a click on that box reaches the document through
  // ChangeBoundCheck and not from here.
  for (const CheckBinding& b : kChecks)
    if (b.control != IDC_JobOffset && GetDlgItem(window, b.control)) StoreBoundCheck(window, context, b.control);
  return FALSE;
}

// ---- the Default button ----

void ApplyDefaults(HWND window, PageContext* context) {
  DocDMode* doc = Doc(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  const FeatureRecord& record = Record();
  if (!doc || !defaults) return;
  BOOL changed = FALSE;
  auto take = [&](auto& field, const auto& value) {
    // The byte comparison sets changed only for a field that really differs, which later decides
    // whether the sheet is notified. The size of the field governs both sides, so the two
    // arguments must have the same type.
    if (std::memcmp(&field, &value, sizeof field) != 0) {
      std::memcpy(&field, &value, sizeof field);
      changed = TRUE;
    }
  };
  // A setting is reset only if the page has its control, so one that the user cannot see here
  // keeps its value. The two unit fields below are taken without this test.
  auto present = [&](int id) { return GetDlgItem(window, id) != nullptr; };
  if (present(IDC_FullBleed)) take(doc->nFullBleed, defaults->nFullBleed);
  if (present(kEntryPaperComboInTray) && ClearInTrayEntryPaper(context)) {
    changed = TRUE;
    SelectInTrayEntryPaper(window, context);
  }
  if (present(kPaperProfileComboInTray) && ClearInTrayPaperProfile(context)) {
    changed = TRUE;
    SelectInTrayPaperProfile(window, context);
  }
  if (present(IDC_PaperSize)) {
    take(doc->nPaperSize, defaults->nPaperSize);
    take(doc->sizInUserDefPaperMM_cx, defaults->sizInUserDefPaperMM_cx);
    take(doc->sizInUserDefPaperMM_cy, defaults->sizInUserDefPaperMM_cy);
    take(doc->sizInUserDefPaperIN_cx, defaults->sizInUserDefPaperIN_cx);
    take(doc->sizInUserDefPaperIN_cy, defaults->sizInUserDefPaperIN_cy);
    if (present(IDC_OutputOrder)) take(doc->nOutBin, defaults->nOutBin);
    // The core's item and the form size both follow nPaperSize, so they come after the take.
    SyncPaperSize(context);
    SetServerPaperSize(context, doc);
  }
  if (present(IDC_OutPaperSize)) {
    take(doc->nOutPaperSize, defaults->nOutPaperSize);
    take(doc->sizOutUserDefPaperMM_cx, defaults->sizOutUserDefPaperMM_cx);
    take(doc->sizOutUserDefPaperMM_cy, defaults->sizOutUserDefPaperMM_cy);
    take(doc->sizOutUserDefPaperIN_cx, defaults->sizOutUserDefPaperIN_cx);
    take(doc->sizOutUserDefPaperIN_cy, defaults->sizOutUserDefPaperIN_cy);
    if (present(IDC_OutputOrder)) take(doc->nOutBin, defaults->nOutBin);
    // Of the layout modes, only repeat 4 in 1 has its layout flag reset along with the output
    // paper.
    if (doc->bLayout && doc->nLayoutMode == LAYOUT_REPEAT_4_IN_1) take(doc->bLayout, defaults->bLayout);
  }
  take(doc->byUnitInUserDefPaper, defaults->byUnitInUserDefPaper);
  take(doc->byUnitOutUserDefPaper, defaults->byUnitOutUserDefPaper);
  if (present(IDC_InTray)) {
    take(doc->nDefaultSource, defaults->nDefaultSource);
    SyncTray(context);
  }
  // The tray is reset above because this test reads nDefaultSource. With tray settings on and no
  // tray combo, the media type belongs to the tray in force, so it is reset only when the source
  // is TRAY_AUTO.
  if (present(IDC_MediaType) &&
      (!record.PaperSourceTraySetting || present(IDC_InTray) || doc->nDefaultSource == TRAY_AUTO)) {
    take(doc->nMediaType, defaults->nMediaType);
    SyncMediaType(context);
  }
  if (present(IDC_Copies)) {
    BOOL read = FALSE;
    const UINT shown = GetDlgItemInt(window, IDC_Copies, &read, FALSE);
    // The edit's text is compared as well: it may be empty or show another number while nCopies
    // already equals the default, and replacing it still counts as a change.
    if (!read || shown != defaults->nCopies) changed = TRUE;
    take(doc->nCopies, defaults->nCopies);
  }
  if (present(IDC_Collate)) take(doc->bCollate, defaults->bCollate);
  SyncCopiesAndCollate(context);
  if (present(IDC_JobOffset)) take(doc->bJobOffset, defaults->bJobOffset);
  // The conversions need the new orientation in the document and in the core's item, and they run
  // only for a real turn.
  if (present(IDC_Portrait) && doc->nOrientation != defaults->nOrientation) {
    doc->nOrientation = defaults->nOrientation;
    changed = TRUE;
    SyncOrientation(context);
    RunPageAdjusters(window, context, kOrientationConversions);
  }
  if (present(IDC_ZoomAuto)) take(doc->bScaleAuto, defaults->bScaleAuto);
  // The mode is reset first. If that leaves auto zoom on, the default scale is not taken, and the
  // fit further down supplies nScale.
  if (present(IDC_ZoomValue) && !doc->bScaleAuto) take(doc->nScale, defaults->nScale);
  if (present(IDC_OutputMethod)) {
    FixSettingList fixed{};
    HANDLE printer = GetSheetPrinterHandle(context);
    // Both a null and an invalid handle mean there is no printer to ask. Without a readable list
    // of fixed settings the first lock test gets null and the second is passed over; if either
    // finds a lock, the present method stays.
    const BOOL haveFixed = printer && printer != INVALID_HANDLE_VALUE && ReadFixSetting(printer, &fixed);
    const BOOL locked = IsSecurePrintFixedUnlessLocked(DialogRecord(), GetDevOption(context), nullptr,
                                                       haveFixed ? &fixed : nullptr) ||
                        (haveFixed && IsKeyInFixSetting(&fixed, "OutputMethod"));
    if (!locked) take(doc->nOutputMethod, defaults->nOutputMethod);
  }
  if (present(IDC_PaperOption1)) take(doc->bPaperOption1, defaults->bPaperOption1);
  if (present(IDC_PaperOption2)) take(doc->bPaperOption2, defaults->bPaperOption2);
  if (present(IDC_FeedDirection)) take(doc->nFeedDirection, defaults->nFeedDirection);
  if (present(IDC_FullBleed_PostCard)) {
    take(doc->bFullBleed_PostCard, defaults->bFullBleed_PostCard);
    CheckFBPostCardPaper(context);
  }
  if (changed) {
    // The sizes can be derived only now that the papers above are settled. The finishing
    // conversions run twice, once on the defaults and once on what the constraint pass leaves, and
    // the tray and profile marks are made on that outcome.
    UpdatePaperFieldsForApply(context);
    RunPageAdjusters(window, context, kFinishingConversions);
    DoConstraints(0, window, Tooltip(), 0, -1, 0);
    RunPageAdjusters(window, context, kFinishingConversions);
    MarkTrayEntryPapers(context);
    if (SheetUiState* ui = GetSheetUiState(context))
      MarkConflictingPaperProfiles(DialogRecord(), doc, &ui->paperProfiles, kPaperProfileComboInTray);
    Hints(window, context, kPageId);
  }
  // The scale is kept for the comparison below, because the fit can alter nScale even when no
  // field differed from its default, and that too has to be notified.
  const int16_t scale = doc->nScale;
  if (doc->bScaleAuto) {
    const LONG fit = ComputeFitZoom(DialogRecord(), doc);
    if (fit > 0) doc->nScale = static_cast<int16_t>(fit);
  }
  // With the flag on, CopiesEdited leaves out its constraint check during the refill. It has to be
  // cleared afterwards, or copies typed later would go unchecked. The zoom range comes before the
  // refill because bScaleAuto may have changed above.
  PageState().refreshing = TRUE;
  SetZoomRange(window, doc);
  RefreshAfterPopup(window, context);
  PageState().refreshing = FALSE;
  if (changed || doc->nScale != scale) {
    NotifyChange(window, context);
    SetMyTabChangeBits(window, context, 1);
  }
  UpdateFullBleedControl(window, context, FALSE);
  UpdateZoomControls(window, context);
  FinishChange(window, context);
}

}  // namespace basicpage

using namespace basicpage;

BOOL OutputMethodNeedsUserSetting(const FeatureRecord* record, const DocDMode* doc, const DevOption* dev,
                                  LONG method, BOOL passwordEmpty) {
  if (!record || !doc) return FALSE;
  switch (method) {
    case OUTPUT_SECURE_PRINT: {
      // The id counts as missing only if SecurePrintId is 1 and its text is empty. With
      // nPopupUserSettingDlg at 1 a missing id alone opens the dialog, so a given id with an empty
      // password does not; otherwise either gap opens it.
      const BOOL idSet = record->SecurePrintId != 1 || doc->szSecurePrintId[0] != 0;
      if (dev && dev->nPopupUserSettingDlg == 1) return !idSet;
      return !idSet || passwordEmpty;
    }
    case OUTPUT_SAVE_BOX:
    // Saving to a box asks only while no box number is set, but saving to HDD asks each time on a
    // model with HDDSave.
    case OUTPUT_SAVE_BOX_AND_PRINT: return record->BoxSave && doc->szBoxNum[0] == 0;
    case OUTPUT_SAVE_HDD:
    case OUTPUT_SAVE_HDD_AND_PRINT: return record->HDDSave ? TRUE : FALSE;
    default: return FALSE;
  }
}

BOOL OhpInterleaveNeedsQuestion(const FeatureRecord* record, const DocDMode* doc) {
  if (!record || !doc || !record->OHP_Interleave || !record->OHPPrint || !doc->bOHP) return FALSE;
  // Three uncollated copies can raise the question; a single copy or collated copies cannot.
  if (doc->nCopies <= 1 || doc->bCollate) return FALSE;
  const LONG media = GetTrayMediaType(record, doc->nDefaultSource, doc);
  const BYTE* p = reinterpret_cast<const BYTE*>(record->MediaTypeList);
  // Rows of other lists differ in size, so the walk steps by the byte size that the current row
  // gives. An empty key ends the list, and the test for a size above 0 keeps the loop from
  // standing still on one row. A null list ends at once with FALSE.
  for (auto* row = reinterpret_cast<const OptionEntry*>(p); row && row->key[0] && row->rowSize > 0;
       p += row->rowSize, row = reinterpret_cast<const OptionEntry*>(p)) {
    if (row->value != media) continue;
    // A row with the right value but another key does not end the walk, so a later row with the
    // same value can still answer TRUE.
    if (std::strcmp(row->key, "OHP") == 0 || std::strcmp(row->key, "OHP2") == 0) return TRUE;
  }
  return FALSE;
}
