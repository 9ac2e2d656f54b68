// The texts of the info icons after a constraint run: the rule-driven texts (action code 1031
// of rules of kinds 1022, 1023 and 1025) and the conditions written per icon control.
#include <algorithm>
#include <cstring>

#include "attach.h"
#include "builtin_option_lists.h"
#include "constraintrules.h"
#include "deviceoptions.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "droplisttips.h"
#include "duplexrules.h"
#include "environmentchecks.h"
#include "infoicons.h"
#include "messagetables.h"
#include "profilefinishing.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_pages.h"
#include "qxvlibws_ids_popups.h"
#include "ruleapply.h"
#include "walkicons.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winformat.h"
#include "winversion.h"
#include "wstr.h"

namespace {

// Callbacks into the pages and dialogs. All start null and each use here tests its pointer first,
// so with no hooks installed the dependent texts take their fallback branch or stay off.
InfoIconHooks g_hooks{};
// Set while the walk hands a run's end to these tables: only then are the run's values valid.
bool g_insideRun = false;

// Indexed by heading bit, the value is the message entry of that heading: bit 0 gives entry 1, bit
// 5 gives entry 6. The zeros at bits 3 and 4 mean no heading, and AddInfoIconHeading returns early
// for them.
constexpr int kHeadingEntry[9] = {1, 2, 3, 0, 0, 6, 7, 8, 9};

void ToolChipText(int entry, LPWSTR buffer, int count) { CopyMessageEntry(GetToolChipStrTable(), entry, buffer, count); }

// Callers test this before showing an icon, so that an entry with no text in the table does not
// put up an icon with an empty tip.
bool EntryEmpty(int entry) {
  WCHAR t[MESSAGE_TABLE_STRIDE];
  ToolChipText(entry, t, MESSAGE_TABLE_STRIDE);
  return t[0] == 0;
}

// Only marks the row. The text is appended separately, and AddInfoIconLine and AddInfoIconHeading
// never set this mark themselves.
void Show(InfoIconEntry* e) { e->shown = 1; }
void ShowLine(InfoIconEntry* e, int entry) {
  Show(e);
  AddInfoIconLine(e, entry);
}
// The heading has to go in before the line because both append to the end of the text. A second
// call with the same bit adds only its line, since the heading is already flagged in headerFlags.
void ShowHeadingLine(InfoIconEntry* e, int bit, int entry, BOOL breakFirst = FALSE) {
  Show(e);
  AddInfoIconHeading(e, bit, breakFirst);
  AddInfoIconLine(e, entry);
}

// Appends a text made from a "ToolChipStr" format and its arguments.
template <typename... Args>
void ShowFormatLine(InfoIconEntry* e, int entry, Args... args) {
  // The arguments must match the placeholders of the table's format in number and type, which the
  // compiler cannot check here. Callers therefore cast each one to int or LPCWSTR. The result
  // buffer is twice the entry size to leave room for the inserted values.
  WCHAR format[MESSAGE_TABLE_STRIDE], text[MESSAGE_TABLE_STRIDE * 2];
  ToolChipText(entry, format, MESSAGE_TABLE_STRIDE);
  QxvCheckedFormat(text, MESSAGE_TABLE_STRIDE * 2, format, args...);
  UnfoldLineBreaks(text);
  Show(e);
  AppendTextLine(e->text, INFO_ICON_TEXT_CHARS, text);
}

// Reads the mark left on the "Booklet" row of the built-in duplex list: a nonzero iconShown counts
// as restricted. The first row with that key decides, and a missing list or row counts as not
// restricted.
bool BookletRestricted() {
  OptionEntry* list = FindBuiltinOptionList("DoubleSides");
  for (int i = 0; list && i < CountBuiltinOptionRows(list); ++i) {
    OptionEntry* row = BuiltinOptionRow(list, i);
    if (row && lstrcmpiA(row->key, "Booklet") == 0) return row->iconShown != 0;
  }
  return false;
}

// True for exactly version 5.2 with service pack 2.0. Any other service pack, a later Windows or a
// failed query gives false.
bool IsNt52Sp2() {
  OSVERSIONINFOEXW v{};
  // GetVersionExW tells the extended structure from the short one by this size, so it must be set
  // before the call; without it the service pack fields would not be filled.
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) return false;
  return v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 5 && v.dwMinorVersion == 2 &&
         v.wServicePackMajor == 2 && v.wServicePackMinor == 0;
}

// Whether the input tray's media is an "OHP" or "OHP2" media of the model's media list.
bool TrayMediaIsOhp(const FeatureRecord* rec, const DocDMode* dm) {
  if (!rec || !rec->MediaTypeList || !dm) return false;
  // The list ends at a row with an empty key. The first row whose value equals the document's
  // media type decides the answer, so a later row with the same value is not looked at.
  for (const OptionRowS240* row = rec->MediaTypeList; row->head.key[0]; ++row)
    if (row->head.value == dm->nMediaType)
      return lstrcmpiA(row->head.key, "OHP") == 0 || lstrcmpiA(row->head.key, "OHP2") == 0;
  return false;
}

// A hook that is not installed counts as 0, which keeps the "list is full" tests below from
// firing.
int Count(int (*fn)(const PageContext*), const PageContext* context) { return fn ? fn(context) : 0; }

}  // namespace

// Replaces the whole set at once. A caller that fills only some members clears the others, so all
// hooks have to be passed together.
void SetInfoIconHooks(const InfoIconHooks& hooks) { g_hooks = hooks; }

void AddInfoIconHeading(InfoIconEntry* row, int bit, BOOL breakFirst) {
  // The flag in headerFlags makes each heading appear once per row until ResetInfoIconFlags clears
  // it. The range test keeps the table index within 0 to 8.
  if (!row || bit < 0 || bit > 8 || !kHeadingEntry[bit] || (row->headerFlags & (1 << bit))) return;
  WCHAR heading[MESSAGE_TABLE_STRIDE];
  ToolChipText(kHeadingEntry[bit], heading, MESSAGE_TABLE_STRIDE);
  int length = lstrlenW(heading);
  heading[length >= 2 ? length - 2 : 0] = 0;  // a heading loses its last two characters
  UnfoldLineBreaks(heading);
  // Bits 7 and 8 are set off from earlier text by an extra line break, the other headings only on
  // request. An empty text gets none, so a tip never starts with a break from here.
  if ((breakFirst || bit == 7 || bit == 8) && row->text[0]) {
    int used = lstrlenW(row->text);
    // Leaves room for the two break characters and the terminator; when the text is nearly full
    // the break is left out.
    if (used + 2 < INFO_ICON_TEXT_CHARS) lstrcatW(row->text, u"\r\n");
  }
  AppendTextLine(row->text, INFO_ICON_TEXT_CHARS, heading);
  row->headerFlags |= 1 << bit;
}

// Appends without a heading and without marking the row shown, so the caller has to do that. A
// null row is ignored.
void AddInfoIconLine(InfoIconEntry* row, int entry) {
  if (!row) return;
  WCHAR text[MESSAGE_TABLE_STRIDE];
  ToolChipText(entry, text, MESSAGE_TABLE_STRIDE);
  UnfoldLineBreaks(text);
  AppendTextLine(row->text, INFO_ICON_TEXT_CHARS, text);
}

// Rule-driven texts are added first and the conditions written per control afterwards, which fixes
// the order of lines in a tip. Both parts share headerFlags, so a heading placed by a rule is not
// repeated by a condition. Both only append, so the rows must have been reset beforehand.
void EvaluateInfoIconRules(HWND dialog, UINT changedControl, BOOL printerSheet, InfoIconEntry* table) {
  WalkRun& run = CurrentRun();
  // Rules can be evaluated only while the walk hands over its run. On a direct call this block is
  // skipped and only the per-control conditions apply.
  if (g_insideRun && run.items && run.rules) {
    // Number of message entries remembered per row to suppress repeats. Once a row has 20, further
    // texts are still appended but no longer recorded.
    constexpr int kRemembered = 20;
    int rows = 0;
    while (table[rows].controlId) ++rows;
    // One flat array with 20 slots per table row, so row 2 starts at slot 40. LPTR zeroes the
    // memory, which the counts rely on, and the extra row keeps the size above zero for an empty
    // table.
    LONG* scratch = static_cast<LONG*>(LocalAlloc(LPTR, sizeof(LONG) * kRemembered * (rows + 1)));
    BYTE* counts = static_cast<BYTE*>(LocalAlloc(LPTR, rows + 1));
    if (scratch && counts) {
      for (LONG kind : {RULE_KIND_FORCING, RULE_KIND_RESTRICTION, RULE_KIND_DEPENDENT}) {
        LONG first = 0, count = 0;
        RunRuleGroup(kind, &first, &count);
        for (LONG r = first; r < first + count; ++r) {
          const ConstraintRule& rule = RunRule(r);
          bool hasIconAction = false;
          // Rules without an info-icon action are dropped here, before the target lookup and the
          // evaluation are spent on them.
          for (LONG a = 0; a < rule.actionCount; ++a)
            if (rule.actions[a].code == RULE_ACTION_INFO_ICON) hasIconAction = true;
          if (!hasIconAction) continue;
          LONG target = RunTargetItem(r, printerSheet);
          // A rule matters only if its target item exists and has its control on this dialog;
          // targets on other pages are skipped.
          if (target < 0 || target == ITEM_NONE || !GetDlgItem(dialog, run.items->ControlId(target))) continue;
          LONG n = rule.conditionCount;
          // For forcing and dependent rules that name an option in rule.first, one condition fewer
          // is passed on for evaluation: a rule with 3 conditions is evaluated with 2. Restriction
          // rules keep the full count.
          if ((kind == RULE_KIND_FORCING || kind == RULE_KIND_DEPENDENT) && rule.first.option[0]) --n;
          LONG firstItem = 0, truth = 0;
          LONG state = RunEvaluate(r, n, FALSE, &firstItem, &truth);
          // Both are needed: the evaluation must have finished and its result must be true. An
          // unfinished one adds no text.
          if (state != RULE_EVAL_DONE || !truth) continue;
          for (LONG a = 0; a < rule.actionCount; ++a) {
            if (rule.actions[a].code != RULE_ACTION_INFO_ICON) continue;
            LONG entry = rule.actions[a].value;
            if (kind == RULE_KIND_RESTRICTION) {
              // The restricted options of the target get the text as a drop-list tip.
              LONG options = ItemOptionCount(*run.items, target);
              for (LONG o = 0; o < options; ++o) {
                OptionEntry* option = ItemOptionRow(*run.items, target, o);
                // iconShown marks the options currently restricted; the others need no explanation
                // in the drop list.
                if (!option || !option->iconShown) continue;
                WCHAR keyword[RULE_KEYWORD_CHARS] = {};
                // The option key is a narrow string while the rule holds a wide one, so the key is
                // converted before comparing. The comparison is case-sensitive.
                MultiByteToWideChar(CP_ACP, 0, option->key, -1, keyword, RULE_KEYWORD_CHARS);
                if (lstrcmpW(keyword, rule.first.option) != 0) continue;
                WCHAR line[MESSAGE_TABLE_STRIDE];
                ToolChipText(entry, line, MESSAGE_TABLE_STRIDE);
                LONG control = run.items->ControlId(target);
                // A tip is keyed by control and option value. Reusing an existing one lets several
                // rules add their lines to the same option; ClearDropListTipTexts empties them, so
                // that lines of earlier runs do not pile up.
                LPWSTR tip = FindComboItemTipText(control, option->value);
                if (!tip) tip = AddComboItemTipText(control, option->value, INFO_ICON_TEXT_CHARS);
                if (tip) AppendTextLine(tip, INFO_ICON_TEXT_CHARS + 1, line);
              }
              // Restriction texts end up in the drop list only; the companion icon below is for
              // forcing and dependent rules.
              continue;
            }
            LONG companion = run.items->InfoIconControl(target);
            for (int i = 0; i < rows; ++i) {
              InfoIconEntry& e = table[i];
              // Rules add text only to icons that are already marked shown; this block never turns
              // one on. The loop does not stop at a match, so every row with the companion's id is
              // served.
              if (!e.shown || e.controlId != companion || !GetDlgItem(dialog, e.controlId)) continue;
              bool known = false;
              // Several rules may name the same message for one icon. If two rules both give entry
              // 45, the first appends it and stores it, and the second finds it here and adds
              // nothing.
              for (int k = 0; k < counts[i]; ++k)
                if (scratch[i * kRemembered + k] == entry) known = true;
              if (known) continue;
              if (counts[i] < kRemembered) scratch[i * kRemembered + counts[i]++] = entry;
              // The first rule text of a row is joined directly to heading entry 1, whose last two
              // characters are kept here, unlike in AddInfoIconHeading. Setting bit 0 afterwards
              // makes later rule texts plain lines and stops the conditions below from adding that
              // heading again.
              if (!(e.headerFlags & 1)) {
                WCHAR heading[MESSAGE_TABLE_STRIDE], line[MESSAGE_TABLE_STRIDE], both[MESSAGE_TABLE_STRIDE * 2];
                ToolChipText(1, heading, MESSAGE_TABLE_STRIDE);
                ToolChipText(entry, line, MESSAGE_TABLE_STRIDE);
                lstrcpynW(both, heading, MESSAGE_TABLE_STRIDE * 2);
                lstrcatW(both, line);
                UnfoldLineBreaks(both);
                AppendTextLine(e.text, INFO_ICON_TEXT_CHARS, both);
                e.headerFlags |= 1;
              } else {
                AddInfoIconLine(&e, entry);
              }
            }
          }
        }
      }
    }
    // Freed one by one because either allocation may have failed alone. In that case the rule
    // texts are skipped, but the conditions below still run.
    if (scratch) LocalFree(scratch);
    if (counts) LocalFree(counts);
  }
  AddHardCodedInfoIconTexts(dialog, table);
}

// Goes through the table once and, for each icon present on the dialog, tests the condition
// written for its control id. Texts are appended to what the row already holds, so calling it
// twice without a reset doubles the lines. The return value is 1 on every path.
int AddHardCodedInfoIconTexts(HWND dialog, InfoIconEntry* table) {
  const WalkRun& run = CurrentRun();
  // Inside a run the walk's sheet gives the blocks and the page context; outside one the
  // dialog's own page context does.
  bool inRun = g_insideRun && run.dialog == dialog && run.sheet;
  const PageContext* context =
      inRun ? static_cast<const PageContext*>(run.sheet->PageContext()) : GetPagePropSheetPage(dialog);
  DocDMode* dm = inRun ? run.sheet->Doc() : GetDocDMode(context);
  DevOption* dev = inRun ? run.sheet->Dev() : GetDevOption(context);
  SheetUiState* ui = GetSheetUiState(context);
  const FeatureRecord* rec = inRun && run.record ? run.record : DialogRecord();
  // Outside a run only the standalone flag is worked out; the other environment values, such as
  // keyMissing and newerPlatform, keep their defaults.
  RunEnvironment env = inRun ? run.env : RunEnvironment{};
  if (!inRun) env.standalone = IsStandaloneContext(context);
  // Nearly every condition reads the model record, so without one no icon gets a text.
  if (!rec) return 1;
  bool admin = inRun ? env.canAdminister != 0 : HasAdministerAccess(context) != 0;
  const DeviceOptionTable* options = inRun ? run.deviceOptions : GetDeviceOptionTable();
  // Answers false when the device block or the option table is missing, so the cases can combine
  // calls without their own null tests.
  auto devSet = [&](LPCSTR option, LPCSTR value) {
    return dev && options && IsDeviceOptionSet(dev, options, option, value);
  };
  // Two different things: emf comes from the model record, devEmf from the device's current
  // setting. Many cases need both, while the per-page number case needs the first without the
  // second.
  bool emf = rec->EMFSpool != 0;
  bool devEmf = dev && dev->nEMFSpool != 0;
  for (InfoIconEntry* e = table; e && e->controlId; ++e) {
    if (!GetDlgItem(dialog, e->controlId)) continue;
    switch (e->controlId) {
      case IDC_INFO_PaperSettingAuto:
        if (rec->PaperSourceTraySetting && dm && dm->nDefaultSource != 7) ShowLine(e, 42);
        break;
      case IDC_INFO_Color_Detail:
        // In standalone use every matching mode but custom gets entry 252; otherwise ICM is
        // accepted as well and the rest get entry 251. With ICM chosen, the icon thus shows only
        // in the standalone case.
        if (dm && env.standalone && dm->nColorMatch != COLOR_MATCH_CUSTOM) ShowLine(e, 252);
        else if (dm && !env.standalone && dm->nColorMatch != COLOR_MATCH_ICM && dm->nColorMatch != COLOR_MATCH_CUSTOM) ShowLine(e, 251);
        break;
      case IDC_INFO_OutputMethod:
        if (env.standalone && emf && !env.newerPlatform && env.keyMissing && devEmf && !EntryEmpty(315)) {
          Show(e);
          AddInfoIconHeading(e, 7, FALSE);
          AddInfoIconLine(e, 315);
        }
        break;
      case IDC_INFO_BCoverTray:
        if (rec->BCoverPrint && !BookletRestricted() && dm && IsDuplexBookletKind(dm->nDuplex) &&
            dm->bFrontCover && dm->bBackCover)
          ShowLine(e, 131);
        break;
      case IDC_INFO_OHP_Interleave:
        if (rec->OHP_Interleave && (!env.standalone || rec->OHPPrint) && dm) {
          // Besides adding the text, this branch changes the document settings, so evaluating the
          // icons is not read-only. It is taken only for uncollated output of at least 2 copies;
          // with 1 copy or with collation on, bOHP is left alone.
          if (TrayMediaIsOhp(rec, dm) && !dm->bCollate && dm->nCopies >= 2) {
            Show(e);
            WCHAR text[MESSAGE_TABLE_STRIDE];
            ToolChipText(132, text, MESSAGE_TABLE_STRIDE);
            AppendTextLine(e->text, INFO_ICON_TEXT_CHARS, text);
            dm->bOHP = 0;  // as if the user had switched OHP interleaving off
          }
        }
        break;
      case IDC_INFO_OverlayInfo_1:
        if (rec->PrinterOverlay_DLMgr && rec->Overlay_DlgType != 1 && rec->Overlay_DlgType != 2 &&
            !IsInstalledDLManager())
          ShowLine(e, 205);
        break;
      case IDC_INFO_Overlay: {
        // Without the hook the count is -1, which leads to entry 158 just as an empty form list
        // does.
        int forms = g_hooks.sheetFormCount ? g_hooks.sheetFormCount(context) : -1;
        bool dlgType = rec->Overlay_DlgType >= 0 && rec->Overlay_DlgType <= 2;
        if (forms > 0 && dlgType) {
          if (rec->BookletPrint && dm && IsDuplexBookletKind(dm->nDuplex)) ShowLine(e, 157);
        } else {
          ShowLine(e, 158);
        }
        break;
      }
      case IDC_INFO_Resolution:
        // Entry 253 stays off when the run is a fixed one and the Resolution item is locked. The
        // index is checked for being non-negative before LockFlag uses it.
        if (g_hooks.isHostExcel && g_hooks.isHostExcel() && ui && ui->nExcelJobCtrl == 1 &&
            !(inRun && run.fixed && run.items && FindItemOfFeature(*run.items, u"Resolution") >= 0 &&
              run.items->LockFlag(FindItemOfFeature(*run.items, u"Resolution"))))
          ShowLine(e, 253);
        break;
      case IDC_INFO_BindShift_Mode:
        // At most one line appears: one-sided printing wins over the same-binding setting.
        if (dm && dm->nDuplex == DUPLEX_ONE_SIDED) ShowLine(e, 91);
        else if (dm && dm->bBindingSame) ShowLine(e, 90);
        break;
      case IDC_INFO_ImgShiftMFP_Setup:
        if (dm && dm->nDuplex == DUPLEX_ONE_SIDED) ShowLine(e, 101);
        else if (dm && dm->bImgShiftBackAuto) ShowLine(e, 100);
        break;
      case IDC_INFO_Profile_Download:
        if (!IsInstalledDLManager()) ShowLine(e, 205);
        break;
      case IDC_INFO_CustomPaperList: {
        LRESULT n = SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_GETCOUNT, 0, 0);
        if (rec->SetCustomPaper_Device) {
          LRESULT counted = 0;
          // Where the model keeps custom papers in the device, rows with codes 521 to 1021 are
          // left out of the count. Of 12 rows with 3 in that range, 9 remain and entry 292 is
          // shown.
          for (LRESULT i = 0; i < n; ++i) {
            LRESULT code = SendDlgItemMessageW(dialog, IDC_CustomPaperList, LB_GETITEMDATA, i, 0);
            if (code < 521 || code > 1021) ++counted;
          }
          n = counted;
        }
        if (n == 9) ShowLine(e, 292);
        break;
      }
      case IDC_INFO_EditEasy_1:
      case IDC_INFO_EditEasy_2: {
        BOOL flag = FALSE, locked = FALSE;
        int with = 0, without = 0;
        // The hook reports the list's state through the four outputs. If it is missing or fails,
        // they say nothing about the list and the icon gets no text.
        if (!g_hooks.presetRows || !g_hooks.presetRows(dialog, &flag, &locked, &with, &without)) break;
        if (e->controlId == IDC_INFO_EditEasy_2) {
          if (with > 19) ShowLine(e, 4);
        } else if (admin) {
          // An administrator is warned at 30 rows of the one kind or at 20 of the other, depending
          // on flag, and the second only if not locked. Other users get entry 20 whenever flag is
          // set, whatever the counts.
          if (flag && without > 29) ShowLine(e, 22);
          else if (!flag && !locked && with >= 20) ShowLine(e, 21);
        } else if (flag) {
          ShowLine(e, 20);
        }
        break;
      }
      case IDC_INFO_Watermark_2:
      case IDC_INFO_Watermark_3:
      case IDC_INFO_Watermark_5: {
        BOOL hasKey = FALSE;
        int kind = 0;
        if (!g_hooks.selectedWatermark || !g_hooks.selectedWatermark(dialog, context, &hasKey, &kind)) break;
        // Takes bits 5 and 6 as a number from 0 to 3: flags of 0x20 give 1 and 0x60 give 3.
        // Without sheet state it is 0.
        DWORD sheetFlags = ui ? (ui->dwFlags >> 5) & 3 : 0;
        if (e->controlId == IDC_INFO_Watermark_2) {
          if (!admin && sheetFlags == 1 && !hasKey) ShowLine(e, 184);
          else if (!e->shown && hasKey) ShowLine(e, 185);
        } else if (e->controlId == IDC_INFO_Watermark_3) {
          if (!admin) break;
          // With sheetFlags 1 the user's own list counts, with a limit of 20, and a selected entry
          // that has a key takes precedence. Otherwise the printer's list counts, with a limit of
          // 30.
          if (sheetFlags == 1) {
            if (kind == 1 && hasKey) ShowLine(e, 186);
            else if (kind == 1 && Count(g_hooks.countUserWatermarks, context) >= 20) ShowLine(e, 21);
          } else if (Count(g_hooks.countPrinterWatermarks, context) >= 30) {
            ShowLine(e, 22);
          }
        } else if (!admin && hasKey && sheetFlags == 1) {
          ShowLine(e, 151);
        }
        break;
      }
      case IDC_INFO_SaveEasy:
        if (admin) {
          // The shared limit of 30 is tested first, so with both lists full only entry 22 appears.
          if (Count(g_hooks.countSharedEasySets, context) > 29) ShowLine(e, 22);
          else if (Count(g_hooks.countPrivateEasySets, context) >= 20) ShowLine(e, 21);
        } else {
          ShowLine(e, 20);
        }
        break;
      case IDC_INFO_HolePunch_2:
      case IDC_INFO_CenterStaple: {
        LONG message = 0, message2 = 0;
        // One check yields the messages of both icons: the first output belongs to hole punching,
        // the second to the centre staple. A zero entry means no text for that icon even when the
        // check reports something.
        if (dm && CheckPaperProfileOutPaper(*dm, rec, &message, &message2)) {
          LONG entry = e->controlId == IDC_INFO_HolePunch_2 ? message : message2;
          if (entry) ShowHeadingLine(e, 0, entry);
        }
        break;
      }
      case IDC_INFO_PerPageEdit:
        if (env.standalone && emf && devEmf) ShowHeadingLine(e, 0, 304);
        break;
      case IDC_INFO_HolePunch:
        if (rec->ResolutionMatchSetting >= 1 && rec->ResolutionMatchValue >= 1 && !EntryEmpty(164)) {
          ShowFormatLine(e, 164, static_cast<int>(rec->ResolutionMatchSetting), static_cast<int>(rec->ResolutionMatchValue));
        }
        break;
      case IDC_INFO_Watermark_1:
        if (admin) {
          // An administrator is warned only when both lists are full, at 30 and 20 entries; for
          // other users the full user list is enough.
          if (Count(g_hooks.countPrinterWatermarks, context) >= 30 && Count(g_hooks.countUserWatermarks, context) >= 20)
            ShowLine(e, 182);
        } else if (Count(g_hooks.countUserWatermarks, context) >= 20) {
          ShowLine(e, 183);
        }
        break;
      case IDC_INFO_ColorAdjustMatch:
        if (dm && dm->ColorAdjustMFP_nMatchSettings == 1 && dm->ColorAdjustMFP_nMatchType == 0) ShowLine(e, 270);
        break;
      case IDC_INFO_DEVICE_OPTION4:
        if (dev && dev->bLumidex == 0 && ui && !ui->szPrinterAddress[0]) ShowLine(e, 282);
        break;
      case IDC_INFO_BindingEdge:
      case IDC_INFO_BindingShift:
        if (!BookletRestricted() && dm && IsDuplexBookletKind(dm->nDuplex) && rec->BookletPrint)
          ShowLine(e, e->controlId == IDC_INFO_BindingEdge ? 73 : 74);
        break;
      case IDC_INFO_Copies:
        if (g_hooks.isHostExcel && g_hooks.isHostExcel() && ui && ui->nExcelJobCtrl == 1) ShowLine(e, 41);
        break;
      case IDC_INFO_ExcelJobCtrl:
        ShowLine(e, g_hooks.isHostedByExplorer && g_hooks.isHostedByExplorer() ? 301 : 300);
        break;
      case IDC_INFO_EmailNotify:
        if (rec->EmailNotify && IsWindowEnabled(GetDlgItem(dialog, IDC_EmailNotify))) ShowLine(e, 301);
        break;
      case IDC_INFO_OptionSetting:
        if (env.standalone && emf && options && !EntryEmpty(315)) {
          LRESULT sel = SendDlgItemMessageW(dialog, IDC_DEVICE_OPTION_LIST, LB_GETCURSEL, 0, 0);
          // The item data of the selected row is compared with row numbers of the option table.
          // The -1 used when nothing is selected cannot count as a match, because sel is tested
          // again below.
          LRESULT data = sel >= 0 ? SendDlgItemMessageW(dialog, IDC_DEVICE_OPTION_LIST, LB_GETITEMDATA, sel, 0) : -1;
          LONG auth = FindDeviceOptionRow(options, "DevUserAuthentication");
          LONG track = FindDeviceOptionRow(options, "DevAccountTrack");
          if (sel >= 0 && (data == auth || data == track)) ShowHeadingLine(e, 1, 315);
        }
        break;
      case IDC_INFO_EMFSpool:
        if (emf && env.standalone) {
          // The texts are checked before anything is added, so that heading 5 never stands without
          // a line below it.
          bool any = false;
          if (rec->UserAuthentication)
            for (int n : {316, 317, 318}) any |= !EntryEmpty(n);
          if (rec->AccountTrackSetting) any |= !EntryEmpty(319);
          if (any) {
            Show(e);
            AddInfoIconHeading(e, 5, FALSE);
            if (rec->UserAuthentication)
              for (int n : {316, 317, 318})
                if (!EntryEmpty(n)) AddInfoIconLine(e, n);
            if (rec->AccountTrackSetting && !EntryEmpty(319)) AddInfoIconLine(e, 319);
          }
          if (env.keyMissing && !env.newerPlatform) {
            Show(e);
            AddInfoIconHeading(e, 8, FALSE);
            AddInfoIconLine(e, 329);
          }
          // The record value chooses where the setting is read: 1 looks at the device block's
          // field, 2 at a device option. The two exclude each other, so at most one of the lines
          // is added.
          if (rec->FixSecurePrint == 1 && dev && dev->nFixSecurePrint) ShowHeadingLine(e, 0, 326, TRUE);
          if (rec->FixSecurePrint == 2 && devSet("OpFixSecurePrint", "EnaOpFixSecurePrint"))
            ShowHeadingLine(e, 0, 327, TRUE);
        }
        break;
      case IDC_INFO_AuthenticationSetting:
        if (env.standalone && emf && devEmf && !EntryEmpty(315) &&
            (devSet("DevUserAuthentication", "DevUserAuthentic_Engin") ||
             devSet("DevUserAuthentication", "DevUserAuthentic_GeneralSV") ||
             devSet("DevUserAuthentication", "DevUserAuthentic_InterSV") ||
             devSet("DevAccountTrack", "DevAccountTrack_Ena")))
          ShowHeadingLine(e, 1, 315);
        break;
      case IDC_INFO_PerPageNumber:
        if (rec->PerPageSetting && rec->PPS_TabPaper && IsNt52Sp2() && env.standalone && emf && !devEmf) {
          ShowLine(e, 311);
          if (!env.keyMissing && !EntryEmpty(315)) {
            AddInfoIconHeading(e, 0, FALSE);
            AddInfoIconLine(e, 315);
          }
        }
        break;
      case IDC_INFO_VerifyAuthentic:
        if (rec->VerifyAuthentic && env.standalone && emf && devEmf && !EntryEmpty(304)) ShowHeadingLine(e, 0, 304);
        break;
      case IDC_INFO_PopupAuthenticDlg:
      case IDC_INFO_PopupUserSettingDlg:
        if (env.standalone && emf && devEmf && !EntryEmpty(304)) ShowHeadingLine(e, 0, 304);
        break;
      case IDC_INFO_ImageCompression:
        if (env.standalone && rec->ImageCompression && dm && dm->nColorMode == COLOR_MODE_GRAYSCALE) ShowHeadingLine(e, 1, 254);
        break;
      case IDC_INFO_PageNumStart_2:
        // The lock state is available only inside a run; any other call shows entry 171.
        ShowLine(e, inRun && GetItemLockFlag(2551, 2555) ? 170 : 171);
        break;
      case IDC_INFO_USER_SETTING_PROMPT:
        if (rec->PopupUserSettingDlg && dev && dev->nPopupUserSettingDlg) ShowLine(e, 55);
        break;
      case IDC_INFO_FullBleed:
        if (inRun && IsPrintableAreaTooSmall(*run.sheet, rec)) ShowHeadingLine(e, 0, 60);
        break;
      case IDC_INFO_CM_WithImposition: {
        HGLOBAL block = GetToolChipStrLongText();
        LPWSTR text = block ? static_cast<LPWSTR>(GlobalLock(block)) : nullptr;
        // The icon is shown even if the long text is missing or cannot be locked; only the tip
        // then stays empty.
        Show(e);
        if (text) {
          WCHAR copy[INFO_ICON_TEXT_CHARS];
          // Working on a copy keeps UnfoldLineBreaks from altering the shared block, and lets the
          // block be unlocked right away. Text beyond the tip's capacity is cut off.
          lstrcpynW(copy, text, INFO_ICON_TEXT_CHARS);
          GlobalUnlock(block);
          UnfoldLineBreaks(copy);
          AppendTextLine(e->text, INFO_ICON_TEXT_CHARS, copy);
        }
        break;
      }
      case IDC_INFO_ENTRY_NAME_IN_TRAY:
      case IDC_INFO_ENTRY_NAME_FRONT_COVER_TRAY:
      case IDC_INFO_ENTRY_NAME_BACK_COVER_TRAY:
      case IDC_INFO_ENTRY_NAME_PB_COVER_TRAY: {
        if (!rec->EntryPaperName) break;
        // Cover trays 9 to 14 get their own message in place of the entry name, hence the early
        // break.
        if (e->controlId == IDC_INFO_ENTRY_NAME_PB_COVER_TRAY && dm && dm->nCoverTray >= 9 && dm->nCoverTray <= 14) {
          ShowHeadingLine(e, 0, 668);
          break;
        }
        LPCWSTR entryText = g_hooks.entryPaperText ? g_hooks.entryPaperText(dm) : nullptr;
        if (entryText && entryText[0]) ShowLine(e, 669);
        break;
      }
      case IDC_INFO_Overlay_Switch:
        if (rec->Overlay_Shared && dev && dev->nOverlayShared && !IsServerFormFolderReadable(dev)) {
          WCHAR folder[261];
          lstrcpynW(folder, dev->szServerFormFolder, 261);
          ShowFormatLine(e, 336, static_cast<LPCWSTR>(folder));
          // These lines are extras to the unreadable-folder message: with a readable shared folder
          // neither of them appears.
          if (rec->Overlay_DlgType == 2 && dm && dm->nOverlay_Switch_op == OVERLAY_HOST_PRINT) {
            if (!rec->BookletPrint && !env.monoDriver && dm->nColorMode == COLOR_MODE_GRAYSCALE) ShowLine(e, 155);
            if (g_hooks.sheetFormCount && g_hooks.sheetFormCount(context) == 0) ShowLine(e, 323);
          }
        }
        break;
      case IDC_INFO_DevOvlSurfaceDensity:
      case IDC_INFO_DevOvlBackDensity: {
        // One case serves both sides. This flag selects the print switch and the placement of the
        // side the icon belongs to.
        bool surface = e->controlId == IDC_INFO_DevOvlSurfaceDensity;
        bool printed = dm && (surface ? dm->DevOvlInfo_bDevOvlSurfacePrint : dm->DevOvlInfo_bDevOvlBackPrint);
        LONG placement = dm ? (surface ? dm->DevOvlInfo_DevOvlSurface_nDevOvlPlacement
                                       : dm->DevOvlInfo_DevOvlBack_nDevOvlPlacement)
                            : 0;
        if (rec->Overlay_DlgType == 2 && dm && dm->nOverlay_Switch_op == OVERLAY_DEVICE_PRINT && env.standalone && printed &&
            placement == 2 && !EntryEmpty(328))
          ShowHeadingLine(e, 1, 328);
        break;
      }
      case IDC_INFO_FullBleed_PostCard:
        // The post-card status of the sheet names the entry while its check is not running.
        if (rec->FullBleed_PostCard && ui && !ui->bPostCardCheckRunning && ui->nPostCardStatusEntry)
          ShowHeadingLine(e, 0, ui->nPostCardStatusEntry);
        else
          e->shown = 0;
        break;
      case IDC_INFO_PrintPositionSetting:
        // inRun comes first because the sheet is taken from the run, which is not valid outside
        // it. The heading text, entry 1, is added as a plain line, so its headerFlags bit stays
        // clear.
        if (inRun && IsFullBleedDependActive(*run.sheet, rec)) {
          Show(e);
          AddInfoIconLine(e, 1);
          AddInfoIconLine(e, 165);
        }
        break;
      case IDC_INFO_AutoTrapping:
        if (!env.standalone && rec->AutoTrapping && !rec->Outline && dm && dm->nColorMode == COLOR_MODE_GRAYSCALE)
          ShowHeadingLine(e, 1, 254);
        break;
      case IDC_INFO_BlackOverPrint:
        if (!env.standalone && rec->BlackOverPrint && dm && dm->nColorMode == COLOR_MODE_GRAYSCALE) ShowHeadingLine(e, 1, 254);
        break;
      case IDC_INFO_CSE_Password:
        // This icon explains why a password does not apply: it shows for every copy-protect choice
        // except password copy. The cases below show for the repeatable stamp alone.
        if (rec->CopyProtect == 2 && dm && dm->nCSE_CopyProtectOp != COPY_PROTECT_PASSWORD_COPY) ShowHeadingLine(e, 0, 230);
        break;
      case IDC_INFO_CSE_CP_Pattern:
      case IDC_INFO_CSE_CP_Effect:
      case IDC_INFO_CopyProtectColor_2:
        if (rec->CopyProtect == 2 && dm && dm->nCSE_CopyProtectOp == COPY_PROTECT_REPEATABLE_STAMP) ShowHeadingLine(e, 1, 231);
        break;
      case IDC_INFO_VXLKDrvUserPassword:
        // Device options the printer did not confirm while they have not been acquired again.
        if (rec->VXLKDriverUserPassword && !(ui && ui->bAcquisitionDone) && g_hooks.unconfirmedDeviceOptions) {
          constexpr int kRows = 64;
          InfoIconOptionRow rows[kRows] = {};
          // The hook may report more options than fit, so the count is capped at the 64 rows
          // supplied.
          const int n = std::min(g_hooks.unconfirmedDeviceOptions(context, rows, kRows), kRows);
          for (int i = 0; i < n; ++i) {
            // Called in the loop so that an empty result adds no heading; after the first pass its
            // flag makes the call do nothing.
            AddInfoIconHeading(e, 0, FALSE);
            if (rows[i].value[0])
              ShowFormatLine(e, 331, static_cast<LPCWSTR>(rows[i].option), static_cast<LPCWSTR>(rows[i].value));
            else
              ShowFormatLine(e, 330, static_cast<LPCWSTR>(rows[i].option));
          }
        }
        break;
      case IDC_INFO_Overlay_Shared:
        if (rec->Overlay_Shared && dev && dev->nOverlayShared && !IsServerFormFolderWritable(dev)) {
          WCHAR folder[261];
          lstrcpynW(folder, dev->szServerFormFolder, 261);
          ShowFormatLine(e, 334, static_cast<LPCWSTR>(folder));
        }
        break;
      case IDC_INFO_OverlayInfo_3:
        // A form of the shared folder is selected: the icon says where it is kept.
        if (rec->Overlay_Shared && dev && dev->nOverlayShared && g_hooks.selectedFormRowKind &&
            g_hooks.selectedFormRowKind(dialog) == 1) {
          WCHAR folder[261];
          lstrcpynW(folder, dev->szServerFormFolder, 261);
          ShowFormatLine(e, 335, static_cast<LPCWSTR>(folder));
        } else {
          // The walk may have marked this icon shown through SetInfoIconShown, so the other case
          // has to clear the mark explicitly.
          e->shown = 0;
        }
        break;
      case IDC_INFO_PerPageInsertPage:
        // The per-page feed-direction column with no paper chosen for the entry.
        if (PerPageState().columnKind == 14 && PerPageState().selectedCode == 0) ShowLine(e, 767);
        break;
      case IDC_INFO_PaperProfile:
        if (g_hooks.needsPaperProfileChoice && g_hooks.needsPaperProfileChoice(dialog, context)) ShowLine(e, 337);
        break;
      case IDC_INFO_FeedDirection:
        if (dm && IsPaperProfileTraySet(rec, *dm)) {
          Show(e);
          AddInfoIconLine(e, 2);
          AddInfoIconLine(e, 299);
        }
        break;
      case IDC_INFO_ImgShiftPOD_BackI:
        if (dm && dm->ImgShiftFronSide.bImgShiftPOD_Precision) ShowLine(e, 102);
        break;
      case IDC_INFO_ImgShiftPOD_Precision:
      case IDC_INFO_ImgShiftPOD_Tab1:
        if (dm && dm->nDuplex != DUPLEX_ONE_SIDED && dm->bImgShiftBackAuto) ShowLine(e, 100);
        break;
      default:
        // 1113, 2191-2196, 2215, 2523 and 2533 never show; IDC_INFO_UNPLACED_2220 tests a switch
        // that no data-file key fills, so it never shows either; the others have no condition here.
        break;
    }
  }
  return 1;
}

void UpdateInfoIcons(HWND dialog, HWND tooltip, UINT changedControl, BOOL printerSheet, InfoIconEntry* table) {
  // The texts and marks must be complete before the loop, which draws each icon and hands its text
  // to the tool tip.
  EvaluateInfoIconRules(dialog, changedControl, printerSheet, table);
  for (InfoIconEntry* e = table; e->controlId; ++e) {
    if (!GetDlgItem(dialog, e->controlId)) continue;
    DrawInfoIcon(dialog, e->controlId, nullptr, table);
    // A row with its own tool-tip window uses that one, otherwise the dialog's common window is
    // taken. The pointer difference is the row's index in the table.
    AddControlToolTip(dialog, e->tooltip ? e->tooltip : tooltip, e->text, table, static_cast<int>(e - table));
  }
}

// ---- the walk's view of the tables ----

namespace {

// Connects the walk to the process-wide tables: each override forwards to the free functions above
// or to the tables themselves. The object holds no state of its own.
class DialogWalkIcons : public WalkIcons {
 public:
  // The leading :: is required, since the member of the same name hides the free function.
  void ResetInfoIconFlags(HWND dialog) override { ::ResetInfoIconFlags(dialog, GetInfoIconTable()); }
  // Goes through the whole table, so every row with this id is changed; an id not in the table has
  // no effect.
  void SetInfoIconShown(LONG iconControl, BOOL shown) override {
    for (InfoIconEntry* e = GetInfoIconTable(); e->controlId; ++e)
      if (e->controlId == iconControl) e->shown = shown ? 1 : 0;
  }
  void ResetHintLists() override { ResetHintMessages(); }
  // A null list is ignored. AddHintMessage drops numbers already listed, so repeats across calls
  // do no harm.
  void AddHintMessages(LONG pageId, const LONG* numbers, LONG count) override {
    for (LONG i = 0; numbers && i < count; ++i) AddHintMessage(pageId, numbers[i]);
  }
  void ClearDropListTipTexts() override { ClearComboItemTipTexts(); }
  void UpdateInfoIcons(HWND dialog, HWND tooltip, UINT changedControl, BOOL printerSheet) override {
    // Allows the evaluation to read the current run for the length of this call only. It must be
    // cleared afterwards, or a later direct call would take its values from a run that has ended.
    g_insideRun = true;
    ::UpdateInfoIcons(dialog, tooltip, changedControl, printerSheet, GetInfoIconTable());
    g_insideRun = false;
  }
};

// Defined ahead of g_register because objects in one file are constructed in order, so this one is
// ready when its address is handed to the walk.
DialogWalkIcons g_walkIcons;

// The walk of this library updates these tables from the library's start.
struct RegisterWithTheWalk {
  RegisterWithTheWalk() { InstallInfoIconTables(); }
} g_register;

}  // namespace

// Hands over the address of a static object, so the walk must not delete it. Calling this again
// just passes the same address.
void InstallInfoIconTables() { SetWalkIcons(&g_walkIcons); }
