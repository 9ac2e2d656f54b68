// The texts of the info icons after a constraint run: the rule-driven texts (action code 1031
// of rules of kinds 1022, 1023 and 1025), then the texts the icon rows give without a rule
// (infoiconconditions.cpp).
#include <algorithm>
#include <cstring>

#include "attach.h"
#include "constraintrules.h"
#include "dialogmodel.h"
#include "dlgcontrols.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "droplisttips.h"
#include "infoicons.h"
#include "messagetables.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_pages.h"
#include "qxvlibws_ids_popups.h"
#include "ruleapply.h"
#include "walkicons.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winformat.h"
#include "wstr.h"

namespace {

// Set while the walk hands a run's end to these tables: only then are the run's values valid.
bool g_insideRun = false;

constexpr int kHeadingEntry[9] = {1, 2, 3, 0, 0, 6, 7, 8, 9};

void ToolChipText(int entry, LPWSTR buffer, int count) { CopyMessageEntry(GetToolChipStrTable(), entry, buffer, count); }

}  // namespace

void AddInfoIconHeading(InfoIconEntry* row, int bit, BOOL breakFirst) {
  if (!row || bit < 0 || bit > 8 || !kHeadingEntry[bit] || (row->headerFlags & (1 << bit))) return;
  WCHAR heading[MESSAGE_TABLE_STRIDE];
  ToolChipText(kHeadingEntry[bit], heading, MESSAGE_TABLE_STRIDE);
  int length = lstrlenW(heading);
  heading[length >= 2 ? length - 2 : 0] = 0;  // a heading loses its last two characters
  UnfoldLineBreaks(heading);
  if ((breakFirst || bit == 7 || bit == 8) && row->text[0]) {
    int used = lstrlenW(row->text);
    if (used + 2 < INFO_ICON_TEXT_CHARS) lstrcatW(row->text, u"\r\n");
  }
  AppendTextLine(row->text, INFO_ICON_TEXT_CHARS, heading);
  row->headerFlags |= 1 << bit;
}

void AddInfoIconLine(InfoIconEntry* row, int entry) {
  if (!row) return;
  WCHAR text[MESSAGE_TABLE_STRIDE];
  ToolChipText(entry, text, MESSAGE_TABLE_STRIDE);
  UnfoldLineBreaks(text);
  AppendTextLine(row->text, INFO_ICON_TEXT_CHARS, text);
}

void EvaluateInfoIconRules(HWND dialog, UINT changedControl, BOOL printerSheet, InfoIconEntry* table) {
  WalkRun& run = CurrentRun();
  if (g_insideRun && run.items && run.rules) {
    constexpr int kRemembered = 20;
    int rows = 0;
    while (table[rows].controlId) ++rows;
    LONG* scratch = static_cast<LONG*>(LocalAlloc(LPTR, sizeof(LONG) * kRemembered * (rows + 1)));
    BYTE* counts = static_cast<BYTE*>(LocalAlloc(LPTR, rows + 1));
    if (scratch && counts) {
      for (LONG kind : {RULE_KIND_FORCING, RULE_KIND_RESTRICTION, RULE_KIND_DEPENDENT}) {
        LONG first = 0, count = 0;
        RunRuleGroup(kind, &first, &count);
        for (LONG r = first; r < first + count; ++r) {
          const ConstraintRule& rule = RunRule(r);
          bool hasIconAction = false;
          for (LONG a = 0; a < rule.actionCount; ++a)
            if (rule.actions[a].code == RULE_ACTION_INFO_ICON) hasIconAction = true;
          if (!hasIconAction) continue;
          LONG target = RunTargetItem(r, printerSheet);
          if (target < 0 || target == ITEM_NONE || !GetDlgItem(dialog, run.items->ControlId(target))) continue;
          LONG n = rule.conditionCount;
          if ((kind == RULE_KIND_FORCING || kind == RULE_KIND_DEPENDENT) && rule.first.option[0]) --n;
          LONG firstItem = 0, truth = 0;
          LONG state = RunEvaluate(r, n, FALSE, &firstItem, &truth);
          if (state != RULE_EVAL_DONE || !truth) continue;
          for (LONG a = 0; a < rule.actionCount; ++a) {
            if (rule.actions[a].code != RULE_ACTION_INFO_ICON) continue;
            LONG entry = rule.actions[a].value;
            if (kind == RULE_KIND_RESTRICTION) {
              // The restricted options of the target get the text as a drop-list tip.
              LONG options = ItemOptionCount(*run.items, target);
              for (LONG o = 0; o < options; ++o) {
                OptionEntry* option = ItemOptionRow(*run.items, target, o);
                if (!option || !option->iconShown) continue;
                WCHAR keyword[RULE_KEYWORD_CHARS] = {};
                MultiByteToWideChar(CP_ACP, 0, option->key, -1, keyword, RULE_KEYWORD_CHARS);
                if (lstrcmpW(keyword, rule.first.option) != 0) continue;
                WCHAR line[MESSAGE_TABLE_STRIDE];
                ToolChipText(entry, line, MESSAGE_TABLE_STRIDE);
                LONG control = run.items->ControlId(target);
                LPWSTR tip = FindComboItemTipText(control, option->value);
                if (!tip) tip = AddComboItemTipText(control, option->value, INFO_ICON_TEXT_CHARS);
                if (tip) AppendTextLine(tip, INFO_ICON_TEXT_CHARS + 1, line);
              }
              continue;
            }
            LONG companion = run.items->InfoIconControl(target);
            for (int i = 0; i < rows; ++i) {
              InfoIconEntry& e = table[i];
              if (!e.shown || e.controlId != companion || !GetDlgItem(dialog, e.controlId)) continue;
              bool known = false;
              for (int k = 0; k < counts[i]; ++k)
                if (scratch[i * kRemembered + k] == entry) known = true;
              if (known) continue;
              if (counts[i] < kRemembered) scratch[i * kRemembered + counts[i]++] = entry;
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
    if (scratch) LocalFree(scratch);
    if (counts) LocalFree(counts);
  }
  AddHardCodedInfoIconTexts(dialog, table);
}

int AddHardCodedInfoIconTexts(HWND dialog, InfoIconEntry* table) {
  return AddConditionInfoIconTexts(dialog, table, g_insideRun);
}

void UpdateInfoIcons(HWND dialog, HWND tooltip, UINT changedControl, BOOL printerSheet, InfoIconEntry* table) {
  EvaluateInfoIconRules(dialog, changedControl, printerSheet, table);
  for (InfoIconEntry* e = table; e->controlId; ++e) {
    if (!GetDlgItem(dialog, e->controlId)) continue;
    DrawInfoIcon(dialog, e->controlId, nullptr, table);
    AddControlToolTip(dialog, e->tooltip ? e->tooltip : tooltip, e->text, table, static_cast<int>(e - table));
  }
}

// ---- the walk's view of the tables ----

namespace {

class DialogWalkIcons : public WalkIcons {
 public:
  void ResetInfoIconFlags(HWND dialog) override { ::ResetInfoIconFlags(dialog, GetInfoIconTable()); }
  void SetInfoIconShown(LONG iconControl, BOOL shown) override {
    for (InfoIconEntry* e = GetInfoIconTable(); e->controlId; ++e)
      if (e->controlId == iconControl) e->shown = shown ? 1 : 0;
  }
  void ResetHintLists() override { ResetHintMessages(); }
  void AddHintMessages(LONG pageId, const LONG* numbers, LONG count) override {
    for (LONG i = 0; numbers && i < count; ++i) AddHintMessage(pageId, numbers[i]);
  }
  void ClearDropListTipTexts() override { ClearComboItemTipTexts(); }
  void UpdateInfoIcons(HWND dialog, HWND tooltip, UINT changedControl, BOOL printerSheet) override {
    g_insideRun = true;
    ::UpdateInfoIcons(dialog, tooltip, changedControl, printerSheet, GetInfoIconTable());
    g_insideRun = false;
  }
};

DialogWalkIcons g_walkIcons;

// The walk of this library updates these tables from the library's start.
struct RegisterWithTheWalk {
  RegisterWithTheWalk() { InstallInfoIconTables(); }
} g_register;

}  // namespace

void InstallInfoIconTables() { SetWalkIcons(&g_walkIcons); }
