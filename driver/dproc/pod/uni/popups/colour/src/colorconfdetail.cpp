// "Dlg_ColorConfDetail" (template 229): opened by the colour configuration page of the colour
// adjustment dialog while configuration 103 is chosen. It edits the sheet's private block in
// place and restores it from a backup of its own on Cancel, so that the adjustment dialog's
// Cancel still restores the state before either dialog.
#include "colorconfdetail.h"
#include "colorconfinfo.h"

#include <cstring>

#include "colorlistcombo.h"
#include "colorresourcelists.h"
#include "combofillers.h"
#include "commctrl.h"
#include "dialogmodel.h"
#include "dispstrings.h"
#include "dlgcontrols.h"
#include "dlglaunch.h"
#include "dlgsystem.h"
#include "dlgutils.h"
#include "doconstraints.h"
#include "droplisttips.h"
#include "featurerecord.h"
#include "infoicons.h"
#include "modules.h"
#include "optioncombo.h"
#include "optiondisplay.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "qxvlibws_ids.h"
#include "rangegetters.h"
#include "userregistry.h"
#include "winuser.h"

namespace {

// Row height of the owner-drawn combos, given in answer to WM_MEASUREITEM.
constexpr int kItemHeight = 16;
constexpr DWORD kDialogHelp = 6960;
// Starting width only; FillInfoList fits both columns once the rows are in.
constexpr int kColumnWidth = 250;
// The two conversions the code treats specially: on a model without device links the first is
// shown as the second and is replaced by it at OK.
constexpr int16_t kDevLinkConversion = 2;  // "CCD_RGBConv_DevLink"
constexpr int16_t kConversionOff = 1;      // "CCD_RGBConv_Off"

// Marks a control in the help pairs that has no topic of its own.
constexpr DWORD kNone = static_cast<DWORD>(-1);
// Pairs of control id and help number up to the closing zeros. An icon, its label and its combo
// share one number.
const DWORD kHelpPairs[] = {
    IDC_CCD_Info, 6963, IDC_CCD_InfoList, 6963, IDC_INFO_CCD_RGBConv, 6961, IDC_CCD_RGBConv_PARTNER, 6961,
    IDC_CCD_RGBConv, 6961, IDC_INFO_CCD_RGBSrcProf, 6962, IDC_CCD_RGBSrcProf_PARTNER, 6962, IDC_CCD_RGBSrcProf, 6962,
    IDC_INFO_CCD_RGBRender, 6970, IDC_CCD_RGBRender, 6970, IDC_INFO_CCD_RGBRender_Img, 6971,
    IDC_CCD_RGBRender_Img_PARTNER, 6971, IDC_CCD_RGBRender_Img, 6971, IDC_INFO_CCD_RGBRender_Graph, 6972,
    IDC_CCD_RGBRender_Graph_PARTNER, 6972, IDC_CCD_RGBRender_Graph, 6972, IDC_INFO_CCD_RGBRender_Text, 6973,
    IDC_CCD_RGBRender_Text_PARTNER, 6973, IDC_CCD_RGBRender_Text, 6973, IDC_INFO_CCD_DestProfMethod, 6965,
    IDC_CCD_DestProfMethod_PARTNER, 6965, IDC_CCD_DestProfMethod, 6965, IDC_INFO_CCD_SelectDestProf, 6966,
    IDC_CCD_SelectDestProf_PARTNER, 6966, IDC_CCD_SelectDestProf, 6966, IDC_INFO_CCD_RGBDevLink, 6980,
    IDC_CCD_RGBDevLink, 6980, IDC_CCD_DevStatusCopy, 6964, IDC_INFO_CCD_RGBDevLink_Img, 6981,
    IDC_CCD_RGBDevLink_Img_PARTNER, 6981, IDC_CCD_RGBDevLink_Img, 6981, IDC_INFO_CCD_RGBDevLink_Graph, 6982,
    IDC_CCD_RGBDevLink_Graph_PARTNER, 6982, IDC_CCD_RGBDevLink_Graph, 6982, IDC_INFO_CCD_RGBDevLink_Text, 6983,
    IDC_CCD_RGBDevLink_Text_PARTNER, 6983, IDC_CCD_RGBDevLink_Text, 6983, IDC_INFO_CCD_ToneCrv, 6990,
    IDC_CCD_ToneCrv_PARTNER, 6990, IDC_CCD_ToneCrv, 6990, IDC_INFO_CCD_AltCol, 6991, IDC_CCD_AltCol, 6991,
    IDC_DEFAULT, 9510, 1135, kNone, IDC_SEPARATOR_LINE, kNone, 0, 0};

// Disabled on a sheet whose document settings may not be changed.
const int kLocked[] = {IDC_CCD_Info, IDC_CCD_RGBConv_PARTNER, IDC_CCD_RGBConv, IDC_CCD_RGBSrcProf_PARTNER,
                       IDC_CCD_RGBSrcProf, IDC_CCD_RGBRender, IDC_CCD_RGBRender_Img_PARTNER, IDC_CCD_RGBRender_Img,
                       IDC_CCD_RGBRender_Graph_PARTNER, IDC_CCD_RGBRender_Graph, IDC_CCD_RGBRender_Text_PARTNER,
                       IDC_CCD_RGBRender_Text, IDC_CCD_DestProfMethod_PARTNER, IDC_CCD_DestProfMethod,
                       IDC_CCD_SelectDestProf_PARTNER, IDC_CCD_SelectDestProf, IDC_CCD_DevStatusCopy,
                       IDC_CCD_RGBDevLink, IDC_CCD_RGBDevLink_Img_PARTNER, IDC_CCD_RGBDevLink_Img,
                       IDC_CCD_RGBDevLink_Graph_PARTNER, IDC_CCD_RGBDevLink_Graph, IDC_CCD_RGBDevLink_Text_PARTNER,
                       IDC_CCD_RGBDevLink_Text, IDC_CCD_ToneCrv_PARTNER, IDC_CCD_ToneCrv, IDC_CCD_AltCol};
// The device-link group, hidden without the model's "CCD_RGBDevLink".
const int kDevLinkGroup[] = {IDC_INFO_CCD_RGBDevLink,       IDC_CCD_RGBDevLink,       IDC_INFO_CCD_RGBDevLink_Img,
                             IDC_CCD_RGBDevLink_Img_PARTNER, IDC_CCD_RGBDevLink_Img,  IDC_INFO_CCD_RGBDevLink_Graph,
                             IDC_CCD_RGBDevLink_Graph_PARTNER, IDC_CCD_RGBDevLink_Graph, IDC_INFO_CCD_RGBDevLink_Text,
                             IDC_CCD_RGBDevLink_Text_PARTNER, IDC_CCD_RGBDevLink_Text};

// Created in Initialise and handed to each setting change. Like the backup below it is a single
// module-wide variable, so it serves one open dialog at a time.
HWND g_tooltip = nullptr;
// The dialog's own copy for Cancel (the adjustment dialog keeps the sheet's backup).
DocDMode g_backup;
// The backup is copied bytewise in both directions, so a change in the size of the block stops the
// build here.
static_assert(sizeof g_backup == 11312);

PageContext* ContextOf(HWND dialog) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Without a feature record the answer is no. The conversion combo, the information list, the
// control group and the OK handling all ask here, so they agree with each other.
bool DevLinksOffered() {
  const FeatureRecord* record = DialogRecord();
  return record && record->CCD_RGBDevLink;
}

// ---- the lists of option rows ----

// A list of option rows: from the feature record, else the option display table of that name.
struct OptionList {
  // If this is set the rows come from the model's record and `table` is not looked at; if it is
  // null, `table` has to name a display table.
  OptionRowS144* FeatureRecord::*rows;
  LPCSTR table;
};

// Null when there is no record, the record has no such list, or the table is unknown or empty.
// Callers have to allow for that.
const OptionEntry* FirstRow(const OptionList& list) {
  if (list.rows) {
    const FeatureRecord* record = DialogRecord();
    const OptionRowS144* rows = record ? record->*list.rows : nullptr;
    return rows ? &rows->head : nullptr;
  }
  const OptionDisplayTable* table = FindOptionDisplayTable(list.table);
  return table && OptionTableRowCount(*table) ? OptionTableRow(*table, 0) : nullptr;
}

void FillOptionList(HWND dialog, int id, const OptionList& list) {
  if (list.rows) {
    FillOptionCombo(dialog, id, FirstRow(list));
    return;
  }
  FillOptionComboFromTable(dialog, id, list.table);
}

// The display name of the list's row of that value; empty when no row has it.
void NameOfValue(const OptionList& list, LONG value, LPWSTR text, int count) {
  // Cleared first, so that a value without a row leaves an empty string and not old text. `count`
  // must be at least 1.
  text[0] = 0;
  if (list.rows) {
    // A record list has no count: it ends at the row with an empty key. A display table is walked
    // by its row count instead. In both, the first row with the value wins.
    for (const OptionEntry* row = FirstRow(list); row && row->key[0]; row = NextOptionRow(row))
      if (row->value == value) {
        CopyOptionRowName(row, text, count);
        return;
      }
    return;
  }
  const OptionDisplayTable* table = FindOptionDisplayTable(list.table);
  const DWORD rows = table ? OptionTableRowCount(*table) : 0;
  for (DWORD i = 0; i < rows; ++i)
    if (const OptionEntry* row = OptionTableRow(*table, i); row->value == value) {
      CopyOptionRowName(row, text, count);
      return;
    }
}

// These objects are also template arguments of ValueText, so they are named constants and not
// written inline in the combo table.
const OptionList kConversions = {&FeatureRecord::RGBConversionList, nullptr};
const OptionList kRenderImage = {&FeatureRecord::RGBRender_ImageList, nullptr};
const OptionList kRenderGraphics = {&FeatureRecord::RGBRender_GraphList, nullptr};
const OptionList kRenderText = {&FeatureRecord::RGBRender_TextList, nullptr};
const OptionList kDestMethods = {nullptr, "CCD_DestProfMethod"};

// The five settings chosen from option rows.
struct ValueCombo {
  int control;
  int16_t DocDMode::*field;
  const OptionList* list;
};
const ValueCombo kValueCombos[] = {
    {IDC_CCD_RGBConv, &DocDMode::nCCD_RGBConv, &kConversions},
    {IDC_CCD_RGBRender_Img, &DocDMode::nCCD_RGBRender_Img, &kRenderImage},
    {IDC_CCD_RGBRender_Graph, &DocDMode::nCCD_RGBRender_Graph, &kRenderGraphics},
    {IDC_CCD_RGBRender_Text, &DocDMode::nCCD_RGBRender_Text, &kRenderText},
    {IDC_CCD_DestProfMethod, &DocDMode::nCCD_DestProfMethod, &kDestMethods},
};

// The six selections of the printer's profiles and tone curves, with the printer's default name.
struct NameCombo {
  int control;
  NamedIndex DocDMode::*selection;
  ColorResourceList ColorResourceLists::*list;
  WCHAR (ColorResourceLists::*defaultName)[kColorListNameChars];
};
const NameCombo kNameCombos[] = {
    {IDC_CCD_RGBSrcProf, &DocDMode::CCD_RGBSrcProfInfo, &ColorResourceLists::rgbSourceProfiles,
     &ColorResourceLists::szDefaultRgbSourceProfile},
    {IDC_CCD_SelectDestProf, &DocDMode::CCD_SelectDestProfInfo, &ColorResourceLists::destProfiles,
     &ColorResourceLists::szDefaultDestProfile},
    {IDC_CCD_RGBDevLink_Img, &DocDMode::CCD_RGBDevLink_Img, &ColorResourceLists::devLinkImage,
     &ColorResourceLists::szDefaultDevLinkImage},
    {IDC_CCD_RGBDevLink_Graph, &DocDMode::CCD_RGBDevLink_Graph, &ColorResourceLists::devLinkGraphics,
     &ColorResourceLists::szDefaultDevLinkGraphics},
    {IDC_CCD_RGBDevLink_Text, &DocDMode::CCD_RGBDevLink_Text, &ColorResourceLists::devLinkText,
     &ColorResourceLists::szDefaultDevLinkText},
    {IDC_CCD_ToneCrv, &DocDMode::CCD_ToneCrvInfo, &ColorResourceLists::detailToneCurves,
     &ColorResourceLists::szDefaultToneCurve},
};

// ---- the information list ----

// What the second column of a row shows.
struct InfoRow {
  LPCSTR key;
  int indent;
  bool devLink;  // only while the model offers device links
  // With the printer's lists, else from the default block; null: the row has no second column.
  void (*text)(const ColorResourceLists& lists, const DocDMode& defaults, bool present, LPWSTR text, int count);
};

// The limit is the smaller of the target size and the fixed size of a list name, so neither array
// is overrun; lstrcpynW ends the copy with a terminator within that limit.
void CopyName(LPWSTR text, int count, const WCHAR* name) { lstrcpynW(text, name, count < kColorListNameChars ? count : kColorListNameChars); }

template <const OptionList* list, int16_t ColorResourceLists::*printer, int16_t DocDMode::*block>
void ValueText(const ColorResourceLists& lists, const DocDMode& defaults, bool present, LPWSTR text, int count) {
  // The printer's number and the block's number are looked up in the same list. The template turns
  // each setting into a plain function with the signature that InfoRow::text asks for.
  NameOfValue(*list, present ? lists.*printer : defaults.*block, text, count);
}

// The printer's default name, else the display name of the fixed table's row of the block's number.
template <WCHAR (ColorResourceLists::*printer)[kColorListNameChars], NamedIndex DocDMode::*block, const char* table>
void NameText(const ColorResourceLists& lists, const DocDMode& defaults, bool present, LPWSTR text, int count) {
  if (present) {
    CopyName(text, count, lists.*printer);
    return;
  }
  // The block holds a number, so a temporary OptionList without record rows sends the lookup to
  // the fixed table.
  NameOfValue(OptionList{nullptr, table}, (defaults.*block).nIndex, text, count);
}

void AltColText(const ColorResourceLists& lists, const DocDMode& defaults, bool present, LPWSTR text, int count) {
  // Reads as present ? printer's mode : (check box ? 2 : 1). The block stores 0 or 1 while the
  // "CCD_AltCol" rows are numbered 1 and 2, so a stored 1 looks up row value 2.
  const LONG mode = present ? lists.nDefaultReplaceColorMode : defaults.bCCD_AltCol == 1 ? 2 : 1;
  NameOfValue(OptionList{nullptr, "CCD_AltCol"}, mode, text, count);
}

// Named arrays are needed because a string literal can't be a template argument of NameText.
constexpr char kSrcTable[] = "CCD_RGBSrcProf";
constexpr char kDestTable[] = "CCD_SelectDestProf";
constexpr char kLinkImgTable[] = "CCD_RGBDevLink_Img";
constexpr char kLinkGraphTable[] = "CCD_RGBDevLink_Graph";
constexpr char kLinkTextTable[] = "CCD_RGBDevLink_Text";
constexpr char kToneTable[] = "CCD_ToneCrv";

// The order here is the order on screen, and the indent makes the outline: a line of depth 2
// belongs to the nearest line of depth 1 above it. Of the 14 lines, 4 depend on device links.
const InfoRow kInfoRows[] = {
    {"CCD_Info_RGBConv", 0, false,
     ValueText<&kConversions, &ColorResourceLists::nDefaultRgbConversion, &DocDMode::nCCD_RGBConv>},
    {"CCD_Info_RGBSrcProf", 1, false,
     NameText<&ColorResourceLists::szDefaultRgbSourceProfile, &DocDMode::CCD_RGBSrcProfInfo, kSrcTable>},
    {"CCD_Info_RGBRender", 1, false, nullptr},
    {"CCD_Info_RGBRender_Img", 2, false,
     ValueText<&kRenderImage, &ColorResourceLists::nDefaultRenderImage, &DocDMode::nCCD_RGBRender_Img>},
    {"CCD_Info_RGBRender_Graph", 2, false,
     ValueText<&kRenderGraphics, &ColorResourceLists::nDefaultRenderGraphics, &DocDMode::nCCD_RGBRender_Graph>},
    {"CCD_Info_RGBRender_Text", 2, false,
     ValueText<&kRenderText, &ColorResourceLists::nDefaultRenderText, &DocDMode::nCCD_RGBRender_Text>},
    {"CCD_Info_DestProfMethod", 1, false,
     ValueText<&kDestMethods, &ColorResourceLists::nDefaultDestProfileMethod, &DocDMode::nCCD_DestProfMethod>},
    {"CCD_Info_SelectDestProf", 2, false,
     NameText<&ColorResourceLists::szDefaultDestProfile, &DocDMode::CCD_SelectDestProfInfo, kDestTable>},
    {"CCD_Info_RGBDevLink", 1, true, nullptr},
    {"CCD_Info_RGBDevLink_Img", 2, true,
     NameText<&ColorResourceLists::szDefaultDevLinkImage, &DocDMode::CCD_RGBDevLink_Img, kLinkImgTable>},
    {"CCD_Info_RGBDevLink_Graph", 2, true,
     NameText<&ColorResourceLists::szDefaultDevLinkGraphics, &DocDMode::CCD_RGBDevLink_Graph, kLinkGraphTable>},
    {"CCD_Info_RGBDevLink_Text", 2, true,
     NameText<&ColorResourceLists::szDefaultDevLinkText, &DocDMode::CCD_RGBDevLink_Text, kLinkTextTable>},
    {"CCD_Info_ToneCrv", 0, false,
     NameText<&ColorResourceLists::szDefaultToneCurve, &DocDMode::CCD_ToneCrvInfo, kToneTable>},
    {"CCD_Info_AltCol", 0, false, AltColText},
};

void SetUpInfoColumns(HWND list) {
  static const LPCSTR kHeads[] = {"CCD_Info_FuncName", "CCD_Info_Default"};
  for (int i = 0; i < 2; ++i) {
    WCHAR text[DISP_TEXT_CHARS] = {};
    GetDispStringByKey(g_Disp_Dlg_ColorConfDetail, kHeads[i], text, DISP_TEXT_CHARS);
    // The list view copies the heading while it handles the insert, so the local text buffer may
    // be reused for the next column.
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = text;
    column.cx = kColumnWidth;
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  if (HIMAGELIST images = CreateStateImageList())
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  // The first argument is the mask of styles to change, so the other extended styles keep their
  // state.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

// Rebuilds the list from nothing, so a second call leaves no doubled lines. The printer's defaults
// are shown while its lists are present, otherwise the sheet's default block.
void FillInfoList(HWND list, const PageContext* context) {
  const ColorResourceLists* lists = GetColorResourceLists(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  const bool present = lists && lists->bListsPresent;
  const bool devLinks = DevLinksOffered();
  // Drawing is held back while the lines go in and has to be switched on again at the end, or the
  // list would stay unpainted.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // Counts inserted lines, not table entries, so lines left out make no gap: without device links
  // "CCD_Info_ToneCrv", entry 12 of the table, goes in at position 8.
  int at = 0;
  for (const InfoRow& row : kInfoRows) {
    if (row.devLink && !devLinks) continue;
    WCHAR name[260] = {};
    GetColorConfInfoText(row.key, name, 260);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT;
    item.iItem = at;
    item.pszText = name;
    item.iImage = 0;
    item.iIndent = row.indent;
    const LRESULT index = SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (index < 0) continue;
    ++at;
    // Group headings have no text function. Both blocks have to exist, even though only one
    // supplies the value, because the function takes them by reference.
    if (!row.text || !lists || !defaults) continue;
    WCHAR value[260] = {};
    row.text(*lists, *defaults, present, value, 260);
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = value;
    // The index returned by the insert is used here, so the text goes to the right line even if
    // the control placed it elsewhere.
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
  }
  // The widths are fitted after filling, since they depend on the texts as well as on the
  // headings.
  for (int i = 0; i < 2; ++i) SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), LVSCW_AUTOSIZE_USEHEADER);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

// ---- the settings ----

void SelectFromDocument(HWND dialog) {
  const DocDMode* doc = GetDocDMode(ContextOf(dialog));
  if (!doc) return;
  for (const ValueCombo& c : kValueCombos) {
    LONG value = doc->*c.field;
    // The filtered combo has no device-link row to select, so a stored 2 is displayed as 1. The
    // block itself keeps the 2 until OK.
    if (c.control == IDC_CCD_RGBConv && !DevLinksOffered() && value == kDevLinkConversion) value = kConversionOff;
    SelectOptionComboValue(dialog, c.control, value);
  }
  for (const NameCombo& c : kNameCombos) SelectColorListNumber(dialog, c.control, (doc->*c.selection).nIndex);
  CheckDlgButton(dialog, IDC_CCD_AltCol, doc->bCCD_AltCol == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// Only ever disables. The information list isn't among the locked controls, so it can still be
// scrolled on a locked sheet.
void UpdateState(HWND dialog) {
  if (CanChangeDocSettings(ContextOf(dialog))) return;
  for (int id : kLocked) EnableDlgItemIfShown(dialog, id, FALSE);
}

void FillLists(HWND dialog, const PageContext* context) {
  // This combo is filled separately because it alone needs a filter: the device-link row is
  // dropped by its key when the model doesn't offer it. The loop below must pass over it, or it
  // would be filled again without the filter.
  FillOptionCombo(dialog, IDC_CCD_RGBConv, FirstRow(kConversions), [](const OptionEntry& row) {
    return DevLinksOffered() || std::strcmp(row.key, "CCD_RGBConv_DevLink") != 0;
  });
  for (const ValueCombo& c : kValueCombos)
    if (c.control != IDC_CCD_RGBConv) FillOptionList(dialog, c.control, *c.list);
  // Without the lists the six name combos are left unfilled.
  if (const ColorResourceLists* lists = GetColorResourceLists(context))
    for (const NameCombo& c : kNameCombos) FillColorListCombo(dialog, c.control, lists->*c.list);
}

// The backup is taken before the first step that could alter the block. Constraints run before the
// controls are loaded, so the controls show the block as the constraints left it. Combos have to
// be filled before a selection can be made in them.
void Initialise(HWND dialog, PageContext* context) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (const DocDMode* doc = GetDocDMode(context)) std::memcpy(&g_backup, doc, sizeof g_backup);
  ReplaceDlgDispStringCmnItem(dialog, g_Disp_Property_0, nullptr, nullptr);
  ReplaceDlgDispString(dialog, g_Disp_Dlg_ColorConfDetail);
  g_tooltip = CreateToolWnd(dialog);
  StoreInfoIconRects(dialog, GetInfoIconTable());
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  DispHintControl(dialog, context, IDD_COLOR_CONF_DETAIL);
  HWND info = GetDlgItem(dialog, IDC_CCD_InfoList);
  SetUpInfoColumns(info);
  WCHAR dataFile[MAX_PATH] = {};
  // The texts must be loaded before FillInfoList asks for them by key. If no path can be built,
  // the loader is called with null instead of a file name.
  if (BuildCompanionPath(GetOwnModuleInst(), u"QXVDDPRC.QDT", dataFile, MAX_PATH))
    LoadColorConfInfoText(dataFile);
  else
    LoadColorConfInfoText(nullptr);
  FillInfoList(info, context);
  FillLists(dialog, context);
  SelectFromDocument(dialog);
  UpdateState(dialog);
  // Hidden controls are disabled too, since a hidden one can still react to its mnemonic key.
  if (!DevLinksOffered())
    for (int id : kDevLinkGroup) {
      ShowDlgItem(dialog, id, FALSE);
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
}

// RunColorSettingChange gets the address and size of the setting, one function that stores the new
// choice and one that loads the controls from the block again. The same scheme serves the names
// and the check box below.
void ValueChanged(HWND dialog, const ValueCombo& c) {
  DocDMode* doc = GetDocDMode(ContextOf(dialog));
  if (!doc) return;
  RunColorSettingChange(
      dialog, g_tooltip, c.control, &(doc->*c.field), sizeof(int16_t),
      [&] {
        // Without a selected row the field keeps its value. Only the low byte of the row's value
        // is stored, so 0x0102 would give 2.
        if (const OptionEntry* row = GetSelectedOptionRow(dialog, c.control))
          doc->*c.field = static_cast<int16_t>(row->value & 0xFF);
      },
      [&] { SelectFromDocument(dialog); });
  UpdateState(dialog);
}

void NameChanged(HWND dialog, const NameCombo& c) {
  DocDMode* doc = GetDocDMode(ContextOf(dialog));
  if (!doc) return;
  // Taken by reference, so that the address handed over and the target of the store are the field
  // in the block itself and not a copy.
  NamedIndex& selection = doc->*c.selection;
  RunColorSettingChange(
      dialog, g_tooltip, c.control, &selection, sizeof selection,
      [&] { StoreColorListSelection(dialog, c.control, &selection); }, [&] { SelectFromDocument(dialog); });
  UpdateState(dialog);
}

void AltColChanged(HWND dialog) {
  DocDMode* doc = GetDocDMode(ContextOf(dialog));
  if (!doc) return;
  RunColorSettingChange(
      dialog, g_tooltip, IDC_CCD_AltCol, &doc->bCCD_AltCol, sizeof doc->bCCD_AltCol,
      [&] { doc->bCCD_AltCol = IsDlgButtonChecked(dialog, IDC_CCD_AltCol) == BST_CHECKED ? 1 : 0; },
      [&] { SelectFromDocument(dialog); });
  UpdateState(dialog);
}

// Every field of the dialog from the default block; whether anything changed.
bool TakeDefaults(DocDMode* doc, const DocDMode& defaults) {
  bool changed = false;
  for (const ValueCombo& c : kValueCombos)
    if (doc->*c.field != defaults.*c.field) {
      doc->*c.field = defaults.*c.field;
      changed = true;
    }
  // The call stands left of the `||` on purpose: the other way round, the first change would stop
  // the remaining selections from being taken over.
  for (const NameCombo& c : kNameCombos) changed = TakeDefaultSelection(&(doc->*c.selection), defaults.*c.selection) || changed;
  if (doc->bCCD_AltCol != defaults.bCCD_AltCol) {
    doc->bCCD_AltCol = defaults.bCCD_AltCol;
    changed = true;
  }
  return changed;
}

void Defaults(HWND dialog, PageContext* context) {
  FocusDlgItemIfNeeded(dialog, IDC_DEFAULT);
  DocDMode* doc = GetDocDMode(context);
  const DocDMode* defaults = ReloadSheetDefaultDMode(context);
  // If either block is missing nothing is copied and the result is false; the controls are still
  // loaded again below.
  const bool changed = doc && defaults && TakeDefaults(doc, *defaults);
  SelectFromDocument(dialog);
  if (changed) {
    DoConstraints(0, dialog, nullptr, 0, -1, 0);
    DispHintControl(dialog, context, IDD_COLOR_CONF_DETAIL);
  }
  UpdateState(dialog);
}

// The printer's defaults while its lists are present, else the driver's.
void PrinterDefaults(HWND dialog, PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const ColorResourceLists* lists = GetColorResourceLists(context);
  if (!doc || !lists) return;
  if (lists->bListsPresent) {
    doc->nCCD_RGBConv = lists->nDefaultRgbConversion;
    doc->nCCD_RGBRender_Img = lists->nDefaultRenderImage;
    doc->nCCD_RGBRender_Graph = lists->nDefaultRenderGraphics;
    doc->nCCD_RGBRender_Text = lists->nDefaultRenderText;
    doc->nCCD_DestProfMethod = lists->nDefaultDestProfileMethod;
    // The printer gives its default as a name, so the list it belongs to is passed along to turn
    // it into a selection.
    for (const NameCombo& c : kNameCombos)
      TakeColorListDefaultName(lists->*c.list, lists->*c.defaultName, &(doc->*c.selection));
    // Printer mode 1 means off and 2 means on, the same numbering as in AltColText. Any other
    // mode, or one that already agrees, leaves the check box setting as it is.
    if (doc->bCCD_AltCol == 1 && lists->nDefaultReplaceColorMode == 1)
      doc->bCCD_AltCol = 0;
    else if (doc->bCCD_AltCol == 0 && lists->nDefaultReplaceColorMode == 2)
      doc->bCCD_AltCol = 1;
  } else if (const DocDMode* defaults = ReloadSheetDefaultDMode(context)) {
    TakeDefaults(doc, *defaults);
  }
  SelectFromDocument(dialog);
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  UpdateState(dialog);
}

BOOL Command(HWND dialog, PageContext* context, int id, int code) {
  // CBN_SELENDOK reports an accepted choice; closing the drop-down with Esc sends a different
  // code, so a mere look through the list stores nothing.
  if (code == CBN_SELENDOK) {
    for (const ValueCombo& c : kValueCombos)
      if (c.control == id) {
        ValueChanged(dialog, c);
        return TRUE;
      }
    for (const NameCombo& c : kNameCombos)
      if (c.control == id) {
        NameChanged(dialog, c);
        return TRUE;
      }
    return FALSE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK:
      // SelectFromDocument only displayed a stored device-link conversion as off. Here the block
      // is brought into line with the display, so 2 becomes 1 before the dialog closes.
      if (DocDMode* doc = GetDocDMode(context))
        if (!DevLinksOffered() && doc->nCCD_RGBConv == kDevLinkConversion) doc->nCCD_RGBConv = kConversionOff;
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      // Changes were written to the block at once, so Cancel copies the dialog's own backup over
      // all of it.
      if (DocDMode* doc = GetDocDMode(context)) std::memcpy(doc, &g_backup, sizeof g_backup);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case IDHELP: ShowDriverHelp(dialog, HELP_CONTEXT, kDialogHelp); return TRUE;
    case IDC_DEFAULT: Defaults(dialog, context); return TRUE;
    case IDC_CCD_DevStatusCopy: PrinterDefaults(dialog, context); return TRUE;
    case IDC_CCD_AltCol: AltColChanged(dialog); return TRUE;
    default: return FALSE;
  }
}

// Returns FALSE for controls it doesn't know. The two kinds of combo hold different entries, so
// each goes to its own drawing function.
BOOL DrawItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  const int id = static_cast<int>(item->CtlID);
  for (const ValueCombo& c : kValueCombos)
    if (c.control == id) {
      DrawOwnerDrawIconItem(item);
      return TRUE;
    }
  for (const NameCombo& c : kNameCombos)
    if (c.control == id) {
      DrawColorListComboItem(item);
      return TRUE;
    }
  // What remains are the information icons, recognised by the same table that Initialise used to
  // store their rectangles.
  if (FindInfoIconRow(GetInfoIconTable(), static_cast<LONG>(id))) {
    DrawInfoIcon(dialog, static_cast<LONG>(id), item, GetInfoIconTable());
    return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK ColorConfDetailDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  // The hook comes before the common preprocessing, so a message it answers reaches neither that
  // nor the code below.
  if (RunPopupDeviceHook(IDD_COLOR_CONF_DETAIL, dialog, message, wParam, lParam, &answer)) return answer;
  PreprocessDialogMessage(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    Initialise(dialog, reinterpret_cast<PageContext*>(lParam));
    return TRUE;
  }
  // Owner-drawn combos ask for their height while the dialog is being created, before
  // WM_INITDIALOG. This therefore has to stand above the context test, which would turn the
  // message away.
  if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!item || item->CtlType != ODT_COMBOBOX) return FALSE;
    item->itemHeight = kItemHeight;
    return TRUE;
  }
  PageContext* context = ContextOf(dialog);
  if (!context) return FALSE;
  switch (message) {
    case WM_COMMAND: return Command(dialog, context, LOWORD(wParam), HIWORD(wParam));
    // A null item is answered with FALSE and never reaches DrawItem, which reads through the
    // pointer at once.
    case WM_DRAWITEM: return lParam && DrawItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU: return AnswerHelpMessage(message, wParam, lParam, kHelpPairs);
    default: return FALSE;
  }
}

namespace {
// Registers the procedure by name during static initialisation, so the dialog can be found by that
// string without a direct reference to the function.
struct RegisterColorConfDetail {
  RegisterColorConfDetail() { RegisterDialogProcedure("ColorConfDetailDlgProc", ColorConfDetailDlgProc); }
} g_registerColorConfDetail;
}  // namespace
