// The info icons whose texts do not come from rules: which icon shows which "ToolChipStr" entry
// under which condition is data, written from the icon rows of the pages and dialogs
// (infoiconshows.def); this file holds the conditions those rows name and the few texts that
// are more than one or two entries (formats with values, texts from the sheet, several checks).
#include <algorithm>

#include "attach.h"
#include "builtin_option_lists.h"
#include "deviceoptions.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "duplexrules.h"
#include "environmentchecks.h"
#include "infoicons.h"
#include "messagetables.h"
#include "profilefinishing.h"
#include "qxvlibws_ids.h"
#include "ruleapply.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winformat.h"
#include "winversion.h"

namespace {

// What a condition or text may look at: the icon's row and the sheet's blocks, either those of
// the walk's run or those of the dialog's own page.
struct IconCheck {
  HWND dialog;
  // Changes from icon to icon while the other fields stay the same for a whole pass over the
  // table.
  InfoIconEntry* e;
  const PageContext* context;
  // The document, device and sheet blocks may be null, so a condition tests the ones it uses
  // before reading them.
  DocDMode* dm;
  DevOption* dev;
  SheetUiState* ui;
  // Not null once conditions run: AddConditionInfoIconTexts returns early without a feature
  // record, which is why they read it unchecked.
  const FeatureRecord* rec;
  // Outside a run just the standalone flag is worked out and the other members keep their
  // defaults.
  RunEnvironment env;
  bool inRun;
  // Points at the current run even when that run belongs to another dialog, so its contents may be
  // used only after testing inRun.
  const WalkRun* run;
  bool admin;
  const DeviceOptionTable* options;
  bool emf;     // the model spools through EMF
  bool devEmf;  // the device option asks for EMF spooling
  const InfoIconHooks* hooks;
};

void ToolChipText(int entry, LPWSTR buffer, int count) { CopyMessageEntry(GetToolChipStrTable(), entry, buffer, count); }

// Lets a condition keep an icon hidden when the message table has no text for the entry it would
// show.
bool EntryEmpty(int entry) {
  WCHAR t[MESSAGE_TABLE_STRIDE];
  ToolChipText(entry, t, MESSAGE_TABLE_STRIDE);
  return t[0] == 0;
}

// Sets just the flag; the text is added separately, so an icon can be marked as shown and still
// have no lines.
void Show(InfoIconEntry* e) { e->shown = 1; }
void ShowLine(InfoIconEntry* e, int entry) {
  Show(e);
  AddInfoIconLine(e, entry);
}
void ShowHeadingLine(InfoIconEntry* e, int bit, int entry, BOOL breakFirst = FALSE) {
  Show(e);
  AddInfoIconHeading(e, bit, breakFirst);
  AddInfoIconLine(e, entry);
}

// Appends a text made from a "ToolChipStr" format and its arguments.
template <typename... Args>
void ShowFormatLine(InfoIconEntry* e, int entry, Args... args) {
  WCHAR format[MESSAGE_TABLE_STRIDE], text[MESSAGE_TABLE_STRIDE * 2];
  ToolChipText(entry, format, MESSAGE_TABLE_STRIDE);
  QxvCheckedFormat(text, MESSAGE_TABLE_STRIDE * 2, format, args...);
  UnfoldLineBreaks(text);
  Show(e);
  AppendTextLine(e->text, INFO_ICON_TEXT_CHARS, text);
}

// Reads the icon flag of the "Booklet" row in the shared option list, so the answer follows
// whatever last set that flag. A missing list or row means not restricted.
bool BookletRestricted() {
  OptionEntry* list = FindBuiltinOptionList("DoubleSides");
  for (int i = 0; list && i < CountBuiltinOptionRows(list); ++i) {
    OptionEntry* row = BuiltinOptionRow(list, i);
    if (row && lstrcmpiA(row->key, "Booklet") == 0) return row->iconShown != 0;
  }
  return false;
}

// Matches exactly version 5.2 with service pack 2.0, which is the Windows Server 2003 generation.
// Later service packs and a failed version query both give false.
bool IsNt52Sp2() {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) return false;
  return v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 5 && v.dwMinorVersion == 2 &&
         v.wServicePackMajor == 2 && v.wServicePackMinor == 0;
}

// Whether the input tray's media is an "OHP" or "OHP2" media of the model's media list.
bool TrayMediaIsOhp(const FeatureRecord* rec, const DocDMode* dm) {
  // The list ends at a row with an empty key, and the first row carrying the document's media
  // value decides alone.
  if (!rec || !rec->MediaTypeList || !dm) return false;
  for (const OptionRowS240* row = rec->MediaTypeList; row->head.key[0]; ++row)
    if (row->head.value == dm->nMediaType)
      return lstrcmpiA(row->head.key, "OHP") == 0 || lstrcmpiA(row->head.key, "OHP2") == 0;
  return false;
}

// A hook that is not set counts as zero, so the "list is full" conditions simply do not hold
// without it.
int Count(int (*fn)(const PageContext*), const PageContext* context) { return fn ? fn(context) : 0; }

// False when the device block or the option table is absent, so callers need not test for them.
bool DevSet(const IconCheck& c, LPCSTR option, LPCSTR value) {
  return c.dev && c.options && IsDeviceOptionSet(c.dev, c.options, option, value);
}
bool Duplex34(const IconCheck& c) { return c.dm && IsDuplexBookletKind(c.dm->nDuplex); }
bool HostIsExcelWithJobControl(const IconCheck& c) {
  return c.hooks->isHostExcel && c.hooks->isHostExcel() && c.ui && c.ui->nExcelJobCtrl == 1;
}

// The preset list of the edit dialog: false when its hook has no selected row.
struct PresetRows {
  BOOL flag = FALSE, locked = FALSE;
  int with = 0, without = 0;
  bool ok = false;
};
// The counts and flags have meaning only when ok is set; with no hook or no selected row ok stays
// false, and the conditions test it first.
PresetRows Presets(const IconCheck& c) {
  PresetRows p;
  p.ok = c.hooks->presetRows && c.hooks->presetRows(c.dialog, &p.flag, &p.locked, &p.with, &p.without);
  return p;
}

// The watermark selected in the watermark dialog and the sheet's watermark kind bits.
struct SelectedWatermark {
  BOOL hasKey = FALSE;
  int kind = 0;
  DWORD sheetFlags = 0;
  bool ok = false;
};
SelectedWatermark Watermark(const IconCheck& c) {
  SelectedWatermark w;
  w.ok = c.hooks->selectedWatermark && c.hooks->selectedWatermark(c.dialog, c.context, &w.hasKey, &w.kind);
  // Takes bits 5 and 6 of the sheet flags as a number from 0 to 3: 0x20 gives 1 and 0x40 gives 2.
  // Without a sheet state the kind is 0, which the conditions treat like any other kind that is
  // not 1.
  w.sheetFlags = c.ui ? (c.ui->dwFlags >> 5) & 3 : 0;
  return w;
}
int UserWatermarks(const IconCheck& c) { return Count(c.hooks->countUserWatermarks, c.context); }
int PrinterWatermarks(const IconCheck& c) { return Count(c.hooks->countPrinterWatermarks, c.context); }

// ---- the conditions the icon rows name ----

bool Cond_Always(const IconCheck&) { return true; }
// 7 is the standard Windows code for automatic tray selection (DMBIN_AUTO).
bool Cond_TrayIsNotAutoSelect(const IconCheck& c) {
  return c.rec->PaperSourceTraySetting && c.dm && c.dm->nDefaultSource != 7;
}
bool Cond_StandaloneColourNotMatched8(const IconCheck& c) {
  return c.dm && c.env.standalone && c.dm->nColorMatch != COLOR_MATCH_CUSTOM;
}
bool Cond_SharedColourNotMatched7Or8(const IconCheck& c) {
  return c.dm && !c.env.standalone && c.dm->nColorMatch != COLOR_MATCH_ICM && c.dm->nColorMatch != COLOR_MATCH_CUSTOM;
}
bool Cond_EmfWithoutKeyOnOlderPlatform(const IconCheck& c) {
  return c.env.standalone && c.emf && !c.env.newerPlatform && c.env.keyMissing && c.devEmf && !EntryEmpty(315);
}
bool Cond_BookletWithBothCovers(const IconCheck& c) {
  return c.rec->BCoverPrint && !BookletRestricted() && Duplex34(c) && c.dm->bFrontCover && c.dm->bBackCover;
}
// A standalone sheet also needs the model's OHPPrint feature. Two copies are the least for which
// collation makes a difference, hence the lower bound.
bool Cond_OhpInterleaveUncollated(const IconCheck& c) {
  return c.rec->OHP_Interleave && (!c.env.standalone || c.rec->OHPPrint) && c.dm && TrayMediaIsOhp(c.rec, c.dm) &&
         !c.dm->bCollate && c.dm->nCopies >= 2;
}
bool Cond_OverlayNeedsDownloadManager(const IconCheck& c) {
  return c.rec->PrinterOverlay_DLMgr && c.rec->Overlay_DlgType != 1 && c.rec->Overlay_DlgType != 2 &&
         !IsInstalledDLManager();
}
// Without the count hook the number is -1, which fails the test just as an empty list does.
bool FormsOfTheOverlayDialog(const IconCheck& c) {
  const int forms = c.hooks->sheetFormCount ? c.hooks->sheetFormCount(c.context) : -1;
  return forms > 0 && c.rec->Overlay_DlgType >= 0 && c.rec->Overlay_DlgType <= 2;
}
bool Cond_FormsWithBookletDuplex(const IconCheck& c) {
  return FormsOfTheOverlayDialog(c) && c.rec->BookletPrint && Duplex34(c);
}
// Being the plain opposite, this also holds when the count hook is not set or the overlay dialog
// type lies outside 0 to 2.
bool Cond_NoFormsForTheOverlayDialog(const IconCheck& c) { return !FormsOfTheOverlayDialog(c); }
// The lock of the resolution item can be looked up only in a run that has its items. Elsewhere, or
// when the feature has no item, resolution counts as unlocked and the Excel test alone decides.
bool Cond_ExcelJobControlResolutionUnlocked(const IconCheck& c) {
  if (!HostIsExcelWithJobControl(c)) return false;
  if (!(c.inRun && c.run->fixed && c.run->items)) return true;
  const LONG item = FindItemOfFeature(*c.run->items, u"Resolution");
  return !(item >= 0 && c.run->items->LockFlag(item));
}
bool Cond_Simplex(const IconCheck& c) { return c.dm && c.dm->nDuplex == DUPLEX_ONE_SIDED; }
bool Cond_BindingSameOnBothSides(const IconCheck& c) { return c.dm && c.dm->bBindingSame; }
bool Cond_BackShiftAutomatic(const IconCheck& c) { return c.dm && c.dm->bImgShiftBackAuto; }
bool Cond_DownloadManagerMissing(const IconCheck&) { return !IsInstalledDLManager(); }
// Counts the rows of the dialog's own list box, so the answer reflects what the list holds at this
// moment. A missing list box yields no rows to count.
bool Cond_CustomPaperListFull(const IconCheck& c) {
  LRESULT n = SendDlgItemMessageW(c.dialog, IDC_CustomPaperList, LB_GETCOUNT, 0, 0);
  // With device papers in the list, 12 rows of which 3 have codes such as 600 leave 9, and the
  // condition holds.
  if (c.rec->SetCustomPaper_Device) {
    // The device's papers (codes 521 to 1021) do not count.
    LRESULT counted = 0;
    for (LRESULT i = 0; i < n; ++i) {
      LRESULT code = SendDlgItemMessageW(c.dialog, IDC_CustomPaperList, LB_GETITEMDATA, i, 0);
      if (code < 521 || code > 1021) ++counted;
    }
    n = counted;
  }
  return n == 9;
}
// More than 19 means 20 or more, the same bound as the >= 20 tests further down.
bool Cond_PresetsWithFlagFull(const IconCheck& c) {
  const PresetRows p = Presets(c);
  return p.ok && p.with > 19;
}
bool Cond_AdminSharedPresetsFull(const IconCheck& c) {
  const PresetRows p = Presets(c);
  return p.ok && c.admin && p.flag && p.without > 29;
}
bool Cond_AdminPrivatePresetsFull(const IconCheck& c) {
  const PresetRows p = Presets(c);
  return p.ok && c.admin && !p.flag && !p.locked && p.with >= 20;
}
bool Cond_UserSharedPresetSelected(const IconCheck& c) {
  const PresetRows p = Presets(c);
  return p.ok && !c.admin && p.flag;
}
bool Cond_UserSheetWatermarkWithoutKey(const IconCheck& c) {
  const SelectedWatermark w = Watermark(c);
  return w.ok && !c.admin && w.sheetFlags == 1 && !w.hasKey;
}
// Depends on the shown flag as it was before this icon's rows were tried, so it offers a text for
// a keyed watermark only while nothing else has shown the icon.
bool Cond_KeyedWatermarkNotShownYet(const IconCheck& c) {
  const SelectedWatermark w = Watermark(c);
  return w.ok && !c.e->shown && w.hasKey;
}
bool Cond_AdminUserSheetKeyedWatermark(const IconCheck& c) {
  const SelectedWatermark w = Watermark(c);
  return w.ok && c.admin && w.sheetFlags == 1 && w.kind == 1 && w.hasKey;
}
bool Cond_AdminUserSheetUserWatermarksFull(const IconCheck& c) {
  const SelectedWatermark w = Watermark(c);
  return w.ok && c.admin && w.sheetFlags == 1 && w.kind == 1 && UserWatermarks(c) >= 20;
}
// Any sheet kind other than 1 goes here, including the 0 that stands for a missing sheet state.
bool Cond_AdminPrinterSheetWatermarksFull(const IconCheck& c) {
  const SelectedWatermark w = Watermark(c);
  return w.ok && c.admin && w.sheetFlags != 1 && PrinterWatermarks(c) >= 30;
}
bool Cond_UserSheetKeyedWatermark(const IconCheck& c) {
  const SelectedWatermark w = Watermark(c);
  return w.ok && !c.admin && w.hasKey && w.sheetFlags == 1;
}
bool Cond_AdminSharedEasySetsFull(const IconCheck& c) {
  return c.admin && Count(c.hooks->countSharedEasySets, c.context) > 29;
}
bool Cond_AdminPrivateEasySetsFull(const IconCheck& c) {
  return c.admin && Count(c.hooks->countPrivateEasySets, c.context) >= 20;
}
bool Cond_NotAdministrator(const IconCheck& c) { return !c.admin; }
bool Cond_StandaloneEmfDevice(const IconCheck& c) { return c.env.standalone && c.emf && c.devEmf; }
// Entry 164 is the format that Run_ResolutionMatchValues fills with these two values, so both must
// be present and the format must not be blank.
bool Cond_ResolutionMatchValues(const IconCheck& c) {
  return c.rec->ResolutionMatchSetting >= 1 && c.rec->ResolutionMatchValue >= 1 && !EntryEmpty(164);
}
bool Cond_AdminAllWatermarksFull(const IconCheck& c) {
  return c.admin && PrinterWatermarks(c) >= 30 && UserWatermarks(c) >= 20;
}
bool Cond_UserWatermarksFull(const IconCheck& c) { return !c.admin && UserWatermarks(c) >= 20; }
bool Cond_MatchAllObjectsAuto(const IconCheck& c) {
  return c.dm && c.dm->ColorAdjustMFP_nMatchSettings == 1 && c.dm->ColorAdjustMFP_nMatchType == 0;
}
bool Cond_NoColourDeviceAddress(const IconCheck& c) {
  return c.dev && c.dev->bLumidex == 0 && c.ui && !c.ui->szPrinterAddress[0];
}
bool Cond_DriverBookletDuplex(const IconCheck& c) {
  return !BookletRestricted() && Duplex34(c) && c.rec->BookletPrint;
}
bool Cond_ExcelJobControl(const IconCheck& c) { return HostIsExcelWithJobControl(c); }
bool Cond_HostedByExplorer(const IconCheck& c) { return c.hooks->isHostedByExplorer && c.hooks->isHostedByExplorer(); }
// Asks the control itself, so the result follows its enabled state at the moment of the check; a
// dialog without the control gives false.
bool Cond_EmailNotifyEnabled(const IconCheck& c) {
  return c.rec->EmailNotify && IsWindowEnabled(GetDlgItem(c.dialog, IDC_EmailNotify));
}
// Compares the item data of the selected list row with the table rows of the two options, so it
// relies on the list storing row numbers as item data.
bool Cond_AuthenticationOrTrackOptionSelected(const IconCheck& c) {
  if (!(c.env.standalone && c.emf && c.options && !EntryEmpty(315))) return false;
  const LRESULT sel = SendDlgItemMessageW(c.dialog, IDC_DEVICE_OPTION_LIST, LB_GETCURSEL, 0, 0);
  const LRESULT data = sel >= 0 ? SendDlgItemMessageW(c.dialog, IDC_DEVICE_OPTION_LIST, LB_GETITEMDATA, sel, 0) : -1;
  // The selection is tested again because -1 stands for no selection in data, and that could equal
  // the result of a lookup that finds no row.
  return sel >= 0 && (data == FindDeviceOptionRow(c.options, "DevUserAuthentication") ||
                      data == FindDeviceOptionRow(c.options, "DevAccountTrack"));
}
bool Cond_StandaloneEmfModel(const IconCheck& c) { return c.emf && c.env.standalone; }
// One matching authentication or account track value is enough. The device option lookups come
// last, after the cheaper spooling tests.
bool Cond_DeviceAuthenticationOnEmf(const IconCheck& c) {
  return c.env.standalone && c.emf && c.devEmf && !EntryEmpty(315) &&
         (DevSet(c, "DevUserAuthentication", "DevUserAuthentic_Engin") ||
          DevSet(c, "DevUserAuthentication", "DevUserAuthentic_GeneralSV") ||
          DevSet(c, "DevUserAuthentication", "DevUserAuthentic_InterSV") ||
          DevSet(c, "DevAccountTrack", "DevAccountTrack_Ena"));
}
bool Cond_TabPaperOnOlderPlatformWithoutEmf(const IconCheck& c) {
  return c.rec->PerPageSetting && c.rec->PPS_TabPaper && IsNt52Sp2() && c.env.standalone && c.emf && !c.devEmf;
}
bool Cond_VerifyOnEmfDevice(const IconCheck& c) {
  return c.rec->VerifyAuthentic && c.env.standalone && c.emf && c.devEmf && !EntryEmpty(304);
}
bool Cond_EmfDeviceWithEntry304(const IconCheck& c) {
  return c.env.standalone && c.emf && c.devEmf && !EntryEmpty(304);
}
bool Cond_StandaloneCompressedColour(const IconCheck& c) {
  return c.env.standalone && c.rec->ImageCompression && c.dm && c.dm->nColorMode == COLOR_MODE_GRAYSCALE;
}
// GetItemLockFlag takes no run, so testing inRun first keeps this dialog from reading locks that
// belong to another dialog's walk.
bool Cond_PageNumberStartLocked(const IconCheck& c) { return c.inRun && GetItemLockFlag(2551, 2555); }
bool Cond_PromptForUserSettings(const IconCheck& c) {
  return c.rec->PopupUserSettingDlg && c.dev && c.dev->nPopupUserSettingDlg;
}
// The sheet may be dereferenced here because inRun is set only when the run has one.
bool Cond_PrintableAreaTooSmall(const IconCheck& c) { return c.inRun && IsPrintableAreaTooSmall(*c.run->sheet, c.rec); }
bool Cond_PerfectBindingCoverEntryTray(const IconCheck& c) {
  return c.rec->EntryPaperName && c.dm && c.dm->nCoverTray >= 9 && c.dm->nCoverTray <= 14;
}
// Both a missing hook and an empty text count as no entry paper chosen.
bool Cond_EntryPaperChosen(const IconCheck& c) {
  if (!c.rec->EntryPaperName) return false;
  LPCWSTR text = c.hooks->entryPaperText ? c.hooks->entryPaperText(c.dm) : nullptr;
  return text && text[0];
}
// The folder is tried last, so the server is contacted only when the model and the device options
// both use shared forms.
bool Cond_SharedFormFolderUnreadable(const IconCheck& c) {
  return c.rec->Overlay_Shared && c.dev && c.dev->nOverlayShared && !IsServerFormFolderReadable(c.dev);
}
// Serves two icons: the control id selects the surface or the back settings, and any id other than
// the surface icon's gets the back ones.
bool Cond_DeviceOverlayPlacedOnDevice(const IconCheck& c) {
  const bool surface = c.e->controlId == IDC_INFO_DevOvlSurfaceDensity;
  const bool printed = c.dm && (surface ? c.dm->DevOvlInfo_bDevOvlSurfacePrint : c.dm->DevOvlInfo_bDevOvlBackPrint);
  const LONG placement = c.dm ? (surface ? c.dm->DevOvlInfo_DevOvlSurface_nDevOvlPlacement
                                         : c.dm->DevOvlInfo_DevOvlBack_nDevOvlPlacement)
                              : 0;
  return c.rec->Overlay_DlgType == 2 && c.dm && c.dm->nOverlay_Switch_op == OVERLAY_DEVICE_PRINT && c.env.standalone && printed &&
         placement == 2 && !EntryEmpty(328);
}
bool Cond_PostCardStatusKnown(const IconCheck& c) {
  // The post-card status of the sheet names the entry while its check is not running.
  return c.rec->FullBleed_PostCard && c.ui && !c.ui->bPostCardCheckRunning && c.ui->nPostCardStatusEntry;
}
bool Cond_FullBleedDependsOnPosition(const IconCheck& c) { return c.inRun && IsFullBleedDependActive(*c.run->sheet, c.rec); }
bool Cond_SharedAutoTrappingInColour(const IconCheck& c) {
  return !c.env.standalone && c.rec->AutoTrapping && !c.rec->Outline && c.dm && c.dm->nColorMode == COLOR_MODE_GRAYSCALE;
}
bool Cond_SharedBlackOverPrintInColour(const IconCheck& c) {
  return !c.env.standalone && c.rec->BlackOverPrint && c.dm && c.dm->nColorMode == COLOR_MODE_GRAYSCALE;
}
bool Cond_CopyProtectNotOff(const IconCheck& c) {
  return c.rec->CopyProtect == 2 && c.dm && c.dm->nCSE_CopyProtectOp != COPY_PROTECT_PASSWORD_COPY;
}
bool Cond_CopyProtectPattern(const IconCheck& c) {
  return c.rec->CopyProtect == 2 && c.dm && c.dm->nCSE_CopyProtectOp == COPY_PROTECT_REPEATABLE_STAMP;
}
// The hook pointer is part of the condition because Run_UnconfirmedDeviceOptions calls it without
// testing; a row that names that function needs a condition that does.
bool Cond_DeviceOptionsNotAcquired(const IconCheck& c) {
  // The machines with the driver-password interface, while the selected machine has none.
  return c.rec->VXLKDriverUserPassword && !(c.ui && c.ui->bDriverPasswordSupported) && c.hooks->unconfirmedDeviceOptions;
}
bool Cond_SharedFormFolderNotWritable(const IconCheck& c) {
  return c.rec->Overlay_Shared && c.dev && c.dev->nOverlayShared && !IsServerFormFolderWritable(c.dev);
}
bool Cond_SharedFolderFormSelected(const IconCheck& c) {
  return c.rec->Overlay_Shared && c.dev && c.dev->nOverlayShared && c.hooks->selectedFormRowKind &&
         c.hooks->selectedFormRowKind(c.dialog) == 1;
}
// Reads the shared per-page state and nothing from the icon check, so it does not depend on the
// sheet blocks.
bool Cond_FeedColumnWithoutPaper(const IconCheck&) {
  // The per-page feed-direction column with no paper chosen for the entry.
  return PerPageState().columnKind == 14 && PerPageState().selectedCode == 0;
}
bool Cond_PaperProfileToChoose(const IconCheck& c) {
  return c.hooks->needsPaperProfileChoice && c.hooks->needsPaperProfileChoice(c.dialog, c.context);
}
bool Cond_PaperProfileTraySet(const IconCheck& c) { return c.dm && IsPaperProfileTraySet(c.rec, *c.dm); }
bool Cond_FrontShiftPrecision(const IconCheck& c) { return c.dm && c.dm->ImgShiftFronSide.bImgShiftPOD_Precision; }
// Unlike Cond_BackShiftAutomatic, this also demands two-sided printing.
bool Cond_DuplexBackShiftAutomatic(const IconCheck& c) {
  return c.dm && c.dm->nDuplex != DUPLEX_ONE_SIDED && c.dm->bImgShiftBackAuto;
}

// ---- the texts that are more than a heading and one or two entries ----

void Run_OhpInterleaveOff(const IconCheck& c) {
  // Changes the document as well as the icon, and writes to it without a null test, so its row
  // must carry a condition that requires a document block.
  Show(c.e);
  WCHAR text[MESSAGE_TABLE_STRIDE];
  ToolChipText(132, text, MESSAGE_TABLE_STRIDE);
  AppendTextLine(c.e->text, INFO_ICON_TEXT_CHARS, text);
  c.dm->bOHP = 0;  // as if the user had switched OHP interleaving off
}
// One check yields two messages, and the control id picks which belongs to this icon. If the
// chosen one is 0 nothing is shown, yet the row still counts as matched and later rows of the icon
// are not tried.
void Run_PaperProfileFeedMessage(const IconCheck& c) {
  LONG message = 0, message2 = 0;
  if (c.dm && CheckPaperProfileOutPaper(*c.dm, c.rec, &message, &message2)) {
    const LONG entry = c.e->controlId == IDC_INFO_HolePunch_2 ? message : message2;
    if (entry) ShowHeadingLine(c.e, 0, entry);
  }
}
void Run_ResolutionMatchValues(const IconCheck& c) {
  ShowFormatLine(c.e, 164, static_cast<int>(c.rec->ResolutionMatchSetting), static_cast<int>(c.rec->ResolutionMatchValue));
}
// Collects up to four independent groups of lines for one icon. If none applies, the icon's flag
// and text are left as they were.
void Run_EmfSpoolTexts(const IconCheck& c) {
  // A first pass looks for any usable text, so the heading is written once and does not appear
  // without a line beneath it.
  bool any = false;
  if (c.rec->UserAuthentication)
    for (int n : {316, 317, 318}) any |= !EntryEmpty(n);
  if (c.rec->AccountTrackSetting) any |= !EntryEmpty(319);
  if (any) {
    Show(c.e);
    AddInfoIconHeading(c.e, 5, FALSE);
    if (c.rec->UserAuthentication)
      for (int n : {316, 317, 318})
        if (!EntryEmpty(n)) AddInfoIconLine(c.e, n);
    if (c.rec->AccountTrackSetting && !EntryEmpty(319)) AddInfoIconLine(c.e, 319);
  }
  // Separate from the block above: this group gets its own heading and may follow the
  // authentication lines or stand alone.
  if (c.env.keyMissing && !c.env.newerPlatform) {
    Show(c.e);
    AddInfoIconHeading(c.e, 8, FALSE);
    AddInfoIconLine(c.e, 329);
  }
  if (c.rec->FixSecurePrint == 1 && c.dev && c.dev->nFixSecurePrint) ShowHeadingLine(c.e, 0, 326, TRUE);
  if (c.rec->FixSecurePrint == 2 && DevSet(c, "OpFixSecurePrint", "EnaOpFixSecurePrint")) ShowHeadingLine(c.e, 0, 327, TRUE);
}
void Run_TabPaperOnOlderPlatform(const IconCheck& c) {
  ShowLine(c.e, 311);
  // The second part is added only when the key is present; the line before it appears in either
  // case.
  if (!c.env.keyMissing && !EntryEmpty(315)) {
    AddInfoIconHeading(c.e, 0, FALSE);
    AddInfoIconLine(c.e, 315);
  }
}
// Marks the icon as shown even when the long text cannot be locked; the text is then simply not
// extended.
void Run_ImpositionLongText(const IconCheck& c) {
  HGLOBAL block = GetToolChipStrLongText();
  LPWSTR text = block ? static_cast<LPWSTR>(GlobalLock(block)) : nullptr;
  Show(c.e);
  if (text) {
    // Line breaks are unfolded in a local copy, which leaves the shared block unchanged and lets
    // it be unlocked early. Text beyond the buffer is cut, with the terminator kept.
    WCHAR copy[INFO_ICON_TEXT_CHARS];
    lstrcpynW(copy, text, INFO_ICON_TEXT_CHARS);
    GlobalUnlock(block);
    UnfoldLineBreaks(copy);
    AppendTextLine(c.e->text, INFO_ICON_TEXT_CHARS, copy);
  }
}
void Run_SharedFormFolderUnreadable(const IconCheck& c) {
  // Room for a path of 260 characters and its terminator; a longer one is cut. The device block is
  // read untested, so the row's condition has to require it.
  WCHAR folder[261];
  lstrcpynW(folder, c.dev->szServerFormFolder, 261);
  ShowFormatLine(c.e, 336, static_cast<LPCWSTR>(folder));
  if (c.rec->Overlay_DlgType == 2 && c.dm && c.dm->nOverlay_Switch_op == OVERLAY_HOST_PRINT) {
    if (!c.rec->BookletPrint && !c.env.monoDriver && c.dm->nColorMode == COLOR_MODE_GRAYSCALE) ShowLine(c.e, 155);
    // A line is added only for a count of exactly 0, so an unset hook adds none.
    if (c.hooks->sheetFormCount && c.hooks->sheetFormCount(c.context) == 0) ShowLine(c.e, 323);
  }
}
// Uses the sheet state untested, relying on a condition such as Cond_PostCardStatusKnown to have
// checked it and the entry number.
void Run_PostCardStatus(const IconCheck& c) { ShowHeadingLine(c.e, 0, c.ui->nPostCardStatusEntry); }
void Run_UnconfirmedDeviceOptions(const IconCheck& c) {
  constexpr int kRows = 64;
  InfoIconOptionRow rows[kRows] = {};
  // The hook's count may exceed the array, so it is limited to the rows that exist. A result of 0
  // or less adds nothing and leaves the icon as it was.
  const int n = std::min(c.hooks->unconfirmedDeviceOptions(c.context, rows, kRows), kRows);
  for (int i = 0; i < n; ++i) {
    AddInfoIconHeading(c.e, 0, FALSE);
    // An option with a value uses entry 331, which takes two arguments; one without uses entry
    // 330, which takes one. The number of arguments must fit the entry's format.
    if (rows[i].value[0])
      ShowFormatLine(c.e, 331, static_cast<LPCWSTR>(rows[i].option), static_cast<LPCWSTR>(rows[i].value));
    else
      ShowFormatLine(c.e, 330, static_cast<LPCWSTR>(rows[i].option));
  }
}
void Run_SharedFormFolderNotWritable(const IconCheck& c) {
  WCHAR folder[261];
  lstrcpynW(folder, c.dev->szServerFormFolder, 261);
  ShowFormatLine(c.e, 334, static_cast<LPCWSTR>(folder));
}
void Run_SharedFolderFormSelected(const IconCheck& c) {
  WCHAR folder[261];
  lstrcpynW(folder, c.dev->szServerFormFolder, 261);
  ShowFormatLine(c.e, 335, static_cast<LPCWSTR>(folder));
}

// ---- the rows ----

enum ShowKind { ICON_LINES, ICON_RUN, ICON_HIDE };

// One icon rule from the data file. The kind decides which of the later fields are read: lines use
// heading and the entries, run uses the function, and hide uses none of them.
struct IconShowRow {
  LONG control;
  // Called without a null test, and evaluated only for the icon whose control id matches.
  bool (*when)(const IconCheck&);
  ShowKind kind;
  int heading;  // -1: none; else the heading bit written once before the entries
  // A second entry of 0 means there is just one line; the first entry is passed on without such a
  // test.
  int entry, entry2;
  // Must be set for rows of kind ICON_RUN. The function also has to mark the icon as shown itself,
  // since Apply does not do it for this kind.
  void (*run)(const IconCheck&);
};

// Icons without rows show nothing here: 1113, 2191-2196, 2215, 2523 and 2533 never do, and 2220
// would test a switch that no data-file key fills.
const IconShowRow kShowRows[] = {
#define ICON_SHOWS(control, when, kind, heading, entry, entry2, run) {control, Cond_##when, kind, heading, entry, entry2, run},
#include "infoiconshows.def"
#undef ICON_SHOWS
};

// Carries out one matched row. The caller stops after it, so an icon gets the effect of a single
// row in each pass.
void Apply(const IconShowRow& row, const IconCheck& c) {
  switch (row.kind) {
    case ICON_LINES:
      Show(c.e);
      if (row.heading >= 0) AddInfoIconHeading(c.e, row.heading, FALSE);
      AddInfoIconLine(c.e, row.entry);
      if (row.entry2) AddInfoIconLine(c.e, row.entry2);
      break;
    case ICON_RUN:
      row.run(c);
      break;
    case ICON_HIDE:
      // Clears just the flag, overriding an earlier decision to show the icon; lines already
      // gathered in its text stay there.
      c.e->shown = 0;
      break;
  }
}

// Starts with every pointer null, which is why the conditions test a hook before calling it.
InfoIconHooks g_hooks{};

}  // namespace

// Copies the whole set, so hooks left null in the argument replace ones set earlier. The caller's
// structure need not outlive the call.
void SetInfoIconHooks(const InfoIconHooks& hooks) { g_hooks = hooks; }
// Hands out the live set, so a reference that is kept sees the effect of later SetInfoIconHooks
// calls.
const InfoIconHooks& GetInfoIconHooks() { return g_hooks; }

// Gathers the sheet's blocks once into an IconCheck and then tries the rows for every icon of the
// table that the dialog contains. Flags and texts are not reset first, so results from earlier
// steps remain unless a row changes them. The result is 1 on each path, also when nothing was
// done.
int AddConditionInfoIconTexts(HWND dialog, InfoIconEntry* table, bool insideRun) {
  const WalkRun& run = CurrentRun();
  // Inside a run the walk's sheet gives the blocks and the page context; outside one the
  // dialog's own page context does.
  const bool inRun = insideRun && run.dialog == dialog && run.sheet;
  const PageContext* context =
      inRun ? static_cast<const PageContext*>(run.sheet->PageContext()) : GetPagePropSheetPage(dialog);
  IconCheck c{};
  c.dialog = dialog;
  c.context = context;
  c.dm = inRun ? run.sheet->Doc() : GetDocDMode(context);
  c.dev = inRun ? run.sheet->Dev() : GetDevOption(context);
  c.ui = GetSheetUiState(context);
  // A run without a record of its own falls back to the dialog's record.
  c.rec = inRun && run.record ? run.record : DialogRecord();
  c.env = inRun ? run.env : RunEnvironment{};
  // The other environment members stay at their defaults here, so conditions that need, say, the
  // missing key see whatever RunEnvironment starts with.
  if (!inRun) c.env.standalone = IsStandaloneContext(context);
  // Leaves the table as it is, because the conditions and texts read the record without testing
  // it.
  if (!c.rec) return 1;
  c.inRun = inRun;
  c.run = &run;
  c.admin = inRun ? c.env.canAdminister != 0 : HasAdministerAccess(context) != 0;
  c.options = inRun ? run.deviceOptions : GetDeviceOptionTable();
  c.emf = c.rec->EMFSpool != 0;
  // Read through c.dev, so it has to come after the choice between the run's device block and the
  // page's.
  c.devEmf = c.dev && c.dev->nEMFSpool != 0;
  c.hooks = &g_hooks;
  // The table ends at an entry whose control id is 0.
  for (InfoIconEntry* e = table; e && e->controlId; ++e) {
    if (!GetDlgItem(dialog, e->controlId)) continue;
    c.e = e;
    // The icon's rows in order: the first whose condition holds gives the text.
    for (const IconShowRow& row : kShowRows) {
      // The id is compared first, so conditions of other icons are not run. Row order matters: a
      // hide row placed before a text row keeps that text from appearing whenever its condition
      // holds.
      if (row.control != e->controlId || !row.when(c)) continue;
      Apply(row, c);
      break;
    }
  }
  return 1;
}
