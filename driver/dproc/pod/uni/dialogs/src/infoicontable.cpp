// The process-wide info-icon and hint tables as data: the icon control ids in table order with
// their bitmap pairs, and the hint ids.
#include <cstring>
#include <utility>

#include "infoicons.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_pages.h"
#include "qxvlibws_ids_popups.h"

namespace {

constexpr LONG kIconIds[INFO_ICON_ROWS] = {IDC_INFO_Zoom,
                                       IDC_INFO_InTray,
                                       IDC_INFO_PaperSettingAuto,
                                       IDC_INFO_Collate,
                                       IDC_INFO_JobOffset,
                                       IDC_INFO_OutputMethod,
                                       IDC_INFO_PaperOption1,
                                       IDC_INFO_PaperOption2,
                                       IDC_INFO_BoxFileName,
                                       IDC_INFO_BoxNum,
                                       IDC_INFO_Nup,
                                       IDC_INFO_SetNupStyle,
                                       IDC_INFO_DoubleSides,
                                       IDC_INFO_Chapter,
                                       IDC_INFO_ImageShift,
                                       IDC_INFO_SaveBlankPaper,
                                       IDC_INFO_PrintPositionSetting,
                                       IDC_INFO_NupStyle,
                                       IDC_BookletBinding_GROUP,
                                       IDC_INFO_BindShift_Mode,
                                       IDC_INFO_HDDSave,
                                       IDC_INFO_PopupDocNameDlg,
                                       IDC_INFO_TABImageShift,
                                       IDC_INFO_ImgShiftPOD_FrontI,
                                       IDC_INFO_ImgShiftPOD_Tab2,
                                       IDC_INFO_ImgShiftMFP_Setup,
                                       IDC_INFO_ImgShiftMFP_FrontI,
                                       IDC_INFO_ImgShiftMFP_BackI,
                                       IDC_INFO_ImgShiftMFP_FrontO,
                                       IDC_INFO_ImgShiftMFP_BackO,
                                       IDC_INFO_ImgShiftPOD_Precision,
                                       IDC_INFO_ImgShiftPOD_BackI,
                                       IDC_INFO_ImgShiftPOD_Tab1,
                                       IDC_INFO_PrnPos_TopEdge,
                                       IDC_INFO_PrnPos_Center,
                                       IDC_INFO_PrnPos_BackEdge,
                                       IDC_INFO_FrontCover_op,
                                       IDC_INFO_FCoverTray,
                                       IDC_INFO_BackCover_op,
                                       IDC_INFO_BCoverTray,
                                       IDC_INFO_PIFrontCover_op,
                                       IDC_INFO_PIBackCover_op,
                                       IDC_INFO_PerPageInsertPage,
                                       IDC_INFO_PerPageEdit,
                                       IDC_INFO_OHP_Interleave,
                                       IDC_INFO_OHPIntTray,
                                       IDC_INFO_HolePunch,
                                       IDC_INFO_Watermark_5,
                                       IDC_INFO_Staple_op,
                                       IDC_INFO_Watermark_1,
                                       IDC_INFO_Watermark_2,
                                       IDC_INFO_Watermark_3,
                                       IDC_INFO_Watermark_4,
                                       2220,  // no template describes this icon
                                       IDC_INFO_SelectColor,
                                       2221,  // no template describes this icon
                                       2281,  // no template describes this icon
                                       2282,  // no template describes this icon
                                       IDC_INFO_RefreshOption,
                                       IDC_INFO_DEVICE_OPTION4,
                                       IDC_INFO_Overlay,
                                       IDC_INFO_OverlayInfo_2,
                                       IDC_INFO_OverlayInfo_1,
                                       IDC_INFO_OvlForm_Location,
                                       IDC_INFO_DevOvlSurfaceDensity,
                                       IDC_INFO_DevOvlBackDensity,
                                       IDC_INFO_ColorSetting,
                                       IDC_INFO_Color_Detail,
                                       IDC_INFO_Resolution,
                                       IDC_INFO_Staple,
                                       IDC_INFO_Dnst_TonerSave,
                                       IDC_INFO_Point4Character,
                                       IDC_INFO_DiminBarcode,
                                       IDC_INFO_ColorSeparation,
                                       IDC_INFO_Smoothing,
                                       IDC_INFO_Dnst_DraftPrint,
                                       IDC_INFO_Thinning,
                                       IDC_INFO_PrintWithBlack,
                                       IDC_INFO_AutoTrapping,
                                       3160,  // no template describes this icon
                                       2346,  // no template describes this icon
                                       IDC_Outline_PARTNER,
                                       IDC_INFO_Thinning_2,
                                       IDC_INFO_EdgeType,
                                       IDC_INFO_AutoTrapping,
                                       IDC_INFO_OutlineArea,
                                       IDC_INFO_Img_RGBProf,
                                       IDC_INFO_Img_RGBColorMatch,
                                       IDC_INFO_Img_RGBGray,
                                       IDC_INFO_Img_Destination,
                                       IDC_INFO_Img_Halftone,
                                       IDC_INFO_Text_RGBProf,
                                       IDC_INFO_Text_RGBColorMatch,
                                       IDC_INFO_Text_RGBGray,
                                       IDC_INFO_Text_Destination,
                                       IDC_INFO_Text_Halftone,
                                       IDC_INFO_Graph_RGBProf,
                                       IDC_INFO_Graph_RGBColorMatch,
                                       IDC_INFO_Graph_RGBGray,
                                       IDC_INFO_Graph_Destination,
                                       IDC_INFO_Graph_Halftone,
                                       IDC_ColAdj_Black,
                                       IDC_INFO_MatchPaperColor,
                                       IDC_INFO_Simu_CMYKGray,
                                       IDC_INFO_DestinationProf,
                                       IDC_INFO_Profile_Download,
                                       IDC_INFO_ManageProfile,
                                       1640,  // no template describes this icon
                                       1464,  // no template describes this icon
                                       IDC_EmailAddress_GROUP,
                                       IDC_INFO_EmailNotify,
                                       IDC_INFO_CustomPaperList,
                                       IDC_INFO_EditEasy_1,
                                       IDC_INFO_EditEasy_2,
                                       IDC_INFO_HeaderFooter,
                                       IDC_INFO_DateTime,
                                       IDC_INFO_PageNumber,
                                       IDC_INFO_CopyProtect,
                                       IDC_INFO_DPE_DateTime,
                                       IDC_INFO_DPE_PageNumStartPage,
                                       IDC_INFO_DPE_Numbering,
                                       IDC_INFO_Numbering_2,
                                       IDC_INFO_CSE_TextAngle,
                                       IDC_INFO_CopyProtect_op,
                                       IDC_INFO_CSE_Password,
                                       IDC_INFO_CSE_DistributionNumber,
                                       IDC_INFO_CSE_CP_Color,
                                       IDC_INFO_CSE_Detail,
                                       IDC_INFO_CSE_CP_Pattern,
                                       IDC_INFO_CSE_CP_Effect,
                                       IDC_INFO_CopyProtectColor_1,
                                       IDC_INFO_CopyProtectColor_2,
                                       IDC_INFO_Numbering,
                                       IDC_INFO_Staple_2,
                                       IDC_INFO_HolePunch_2,
                                       IDC_INFO_Folding,
                                       IDC_INFO_DivideOutput,
                                       IDC_INFO_OutputTray,
                                       IDC_INFO_OutputOrder,
                                       IDC_INFO_PaperArrangement,
                                       IDC_INFO_Combination,
                                       IDC_INFO_CenterStaple,
                                       IDC_INFO_CenterErase,
                                       IDC_INFO_Trim,
                                       IDC_INFO_PileMode,
                                       IDC_INFO_Tandem,
                                       IDC_INFO_PerfectBinding,
                                       IDC_INFO_AdhesiveBind,
                                       IDC_INFO_SaveEasy,
                                       IDC_INFO_BindingEdge,
                                       IDC_INFO_BindingShift,
                                       2226,  // no template describes this icon
                                       IDC_INFO_CopyProtectEdit,
                                       2231,  // no template describes this icon
                                       2232,  // no template describes this icon
                                       2233,  // no template describes this icon
                                       IDC_INFO_DateTimeStamp,
                                       IDC_INFO_Copies,
                                       IDC_INFO_ExcelJobCtrl,
                                       IDC_INFO_OverlayForPPT,
                                       IDC_INFO_RectOutMode,
                                       IDC_INFO_2ColorGradation,
                                       IDC_INFO_ChkBlankRatio,
                                       2271,  // no template describes this icon
                                       2518,  // no template describes this icon
                                       2519,  // no template describes this icon
                                       2520,  // no template describes this icon
                                       2521,  // no template describes this icon
                                       IDC_INFO_PBCoverTray,
                                       IDC_INFO_PBCoverGlossyMode,
                                       IDC_INFO_PBCoverMode,
                                       IDC_INFO_ENTRY_NAME_IN_TRAY,
                                       IDC_INFO_ENTRY_NAME_FRONT_COVER_TRAY,
                                       IDC_INFO_ENTRY_NAME_BACK_COVER_TRAY,
                                       IDC_INFO_ENTRY_NAME_PB_COVER_TRAY,
                                       IDC_INFO_PaperProfile,
                                       IDC_INFO_FeedDirection,
                                       IDC_INFO_FCover_PaperProfile,
                                       IDC_INFO_BCover_PaperProfile,
                                       IDC_INFO_OptionSetting,
                                       IDC_INFO_EMFSpool,
                                       IDC_INFO_Img_Edge,
                                       IDC_INFO_Text_Edge,
                                       IDC_INFO_Graph_Edge,
                                       IDC_INFO_AuthenticationSetting,
                                       IDC_INFO_Ovl_Download,
                                       2522,  // no template describes this icon
                                       IDC_INFO_PerPageNumber,
                                       IDC_INFO_Ovl_Create,
                                       IDC_INFO_VerifyAuthentic,
                                       IDC_INFO_PopupAuthenticDlg,
                                       IDC_INFO_FixSecurePrint,
                                       IDC_INFO_PopupUserSettingDlg,
                                       IDC_INFO_USER_SETTING_PROMPT,
                                       2545,  // no template describes this icon
                                       IDC_INFO_PerPageFinishing,
                                       IDC_INFO_PerPageCaption,
                                       IDC_INFO_NME_Type,
                                       IDC_INFO_NME_PagetoPrint,
                                       IDC_INFO_NME_StartNumber,
                                       IDC_INFO_NME_Color,
                                       IDC_INFO_NME_Density,
                                       IDC_INFO_ImageCompression,
                                       IDC_INFO_PageNumStart_1,
                                       IDC_INFO_PageNumStart_2,
                                       2571,  // no template describes this icon
                                       2572,  // no template describes this icon
                                       IDC_INFO_Overlay_Switch,
                                       IDC_INFO_FullBleed,
                                       1950,  // no template describes this icon
                                       IDC_INFO_VXLKDrvUserPassword,
                                       IDC_INFO_Overlay_Shared,
                                       IDC_INFO_OverlayInfo_3,
                                       IDC_INFO_CropMark,
                                       IDC_INFO_CM_CornerType,
                                       IDC_INFO_CM_CornerLength,
                                       IDC_INFO_CM_WithImposition,
                                       IDC_INFO_CM_WithDuplex,
                                       IDC_INFO_CM_OffsetX,
                                       IDC_INFO_FullBleed_PostCard,
                                       IDC_INFO_TabPaperEjection,
                                       IDC_INFO_ColAdj_ColConf,
                                       IDC_INFO_ColAdj_ScrImage,
                                       IDC_INFO_ColAdj_ScrTextGraph,
                                       IDC_INFO_CCD_AltCol,
                                       IDC_INFO_CCD_RGBDevLink,
                                       IDC_INFO_CCD_RGBDevLink_Img,
                                       IDC_INFO_CCD_RGBDevLink_Graph,
                                       IDC_INFO_CCD_RGBDevLink_Text,
                                       IDC_INFO_CCD_ToneCrv,
                                       IDC_INFO_CCD_SelectDestProf,
                                       IDC_INFO_CCD_DestProfMethod,
                                       IDC_INFO_CCD_RGBRender_Text,
                                       IDC_INFO_CCD_RGBRender_Graph,
                                       IDC_INFO_CCD_RGBRender_Img,
                                       IDC_INFO_CCD_RGBRender,
                                       IDC_INFO_CCD_RGBSrcProf,
                                       IDC_INFO_CCD_RGBConv,
                                       IDC_INFO_ColAdj_ToneCrv};

// Icons drawn with bitmaps 202/203 (both rows of IDC_INFO_AutoTrapping included).
constexpr LONG kPair202[] = {IDC_INFO_BoxFileName,
                         IDC_INFO_BoxNum,
                         IDC_INFO_SaveBlankPaper,
                         IDC_INFO_HDDSave,
                         IDC_INFO_PopupDocNameDlg,
                         IDC_INFO_Watermark_1,
                         IDC_INFO_Watermark_2,
                         IDC_INFO_DEVICE_OPTION4,
                         IDC_INFO_Overlay,
                         IDC_INFO_OverlayInfo_2,
                         IDC_INFO_OverlayInfo_1,
                         IDC_INFO_AutoTrapping,
                         IDC_Outline_PARTNER,
                         IDC_INFO_Thinning_2,
                         IDC_INFO_EdgeType,
                         IDC_INFO_OutlineArea,
                         IDC_INFO_EmailNotify,
                         IDC_INFO_CustomPaperList,
                         IDC_INFO_EditEasy_1,
                         IDC_INFO_HeaderFooter,
                         IDC_INFO_DateTime,
                         IDC_INFO_PageNumber,
                         IDC_INFO_CopyProtect,
                         IDC_INFO_DPE_DateTime,
                         IDC_INFO_DPE_PageNumStartPage,
                         IDC_INFO_DPE_Numbering,
                         IDC_INFO_Numbering_2,
                         IDC_INFO_CSE_TextAngle,
                         IDC_INFO_CopyProtect_op,
                         IDC_INFO_CSE_Password,
                         IDC_INFO_CSE_Detail,
                         IDC_INFO_CSE_CP_Pattern,
                         IDC_INFO_CSE_CP_Effect,
                         IDC_INFO_Numbering,
                         IDC_INFO_CenterStaple,
                         IDC_INFO_CenterErase,
                         IDC_INFO_Trim,
                         IDC_INFO_PileMode,
                         IDC_INFO_Tandem,
                         IDC_INFO_PerfectBinding,
                         IDC_INFO_SaveEasy,
                         IDC_INFO_DateTimeStamp,
                         IDC_INFO_Copies,
                         IDC_INFO_ExcelJobCtrl,
                         IDC_INFO_OverlayForPPT,
                         IDC_INFO_RectOutMode,
                         IDC_INFO_2ColorGradation,
                         2271,  // no template describes this icon
                         2518,  // no template describes this icon
                         2519,  // no template describes this icon
                         2521,  // no template describes this icon
                         IDC_INFO_PBCoverTray,
                         IDC_INFO_PBCoverGlossyMode,
                         IDC_INFO_PBCoverMode,
                         IDC_INFO_ENTRY_NAME_IN_TRAY,
                         IDC_INFO_ENTRY_NAME_FRONT_COVER_TRAY,
                         IDC_INFO_ENTRY_NAME_BACK_COVER_TRAY,
                         IDC_INFO_ENTRY_NAME_PB_COVER_TRAY,
                         IDC_INFO_PaperProfile,
                         IDC_INFO_FeedDirection,
                         IDC_INFO_FCover_PaperProfile,
                         IDC_INFO_BCover_PaperProfile,
                         IDC_INFO_EMFSpool,
                         IDC_INFO_Ovl_Download,
                         IDC_INFO_PerPageNumber,
                         IDC_INFO_Ovl_Create,
                         IDC_INFO_VerifyAuthentic,
                         IDC_INFO_PopupAuthenticDlg,
                         IDC_INFO_FixSecurePrint,
                         IDC_INFO_PopupUserSettingDlg,
                         IDC_INFO_USER_SETTING_PROMPT,
                         2545,  // no template describes this icon
                         IDC_INFO_PerPageCaption,
                         IDC_INFO_Overlay_Shared,
                         IDC_INFO_OverlayInfo_3,
                         IDC_INFO_TabPaperEjection};
constexpr LONG kPair403[] = {IDC_INFO_EditEasy_2, IDC_INFO_PerPageFinishing};
constexpr LONG kPair405[] = {2226, 2231, 2232, 2233};  // icons no template describes

template <size_t N>
constexpr bool In(const LONG (&list)[N], LONG id) {
  for (LONG v : list)
    if (v == id) return true;
  return false;
}

constexpr LONG kHintIds[HINT_ROWS] = {IDD_PAGE_BASIC,
                                  IDD_PAGE_LAYOUT,
                                  IDD_PAGE_FINISHING,
                                  IDD_PAGE_COVER,
                                  IDD_PAGE_STAMP,
                                  IDD_PAGE_QUALITY,
                                  IDD_PAGE_OTHER,
                                  IDD_PAGE_DEVICE_OPTION,
                                  IDD_PAGE_SETTINGS,
                                  IDP_BASIC,
                                  IDP_LAYOUT,
                                  IDP_FINISHING,
                                  IDP_COVER,
                                  IDP_STAMP,
                                  IDP_QUALITY_MONO,
                                  IDP_INITIALIZE,
                                  IDP_DEVICE_OPTION,
                                  IDP_SETTINGS,
                                  IDD_USER_SETTING_SECURITY,
                                  IDD_USER_SETTING,
                                  IDD_AUTHENTICATION_SETTING,
                                  IDD_PRINT_POSITION,
                                  IDD_PER_PAGE_LIST,
                                  IDD_PER_PAGE_SETTING,
                                  IDD_PER_PAGE_PUNCH,
                                  IDD_PER_PAGE_STAPLE,
                                  IDD_HEADER_FOOTER,
                                  IDD_MANAGE_OVL_FORM,
                                  IDD_MANAGE_PROFILE,
                                  2524,  // no template or dialog describes this hint id
                                  IDD_USER_AUTHENTICATION_SETTING,
                                  IDD_ACCOUNT_TRACK_SETTING,
                                  IDD_EMAIL_ADDRESS_SETTING,
                                  IDD_CUSTOM_PAPER,
                                  IDD_EDIT_EASY_SET,
                                  IDP_OTHER,
                                  IDD_DEFAULT_MEDIA_TYPE_TAB1,
                                  IDD_DEFAULT_MEDIA_TYPE_TAB2,
                                  IDD_USER_PAPER,
                                  IDD_PB_USER_PAPER,
                                  IDD_PPS_USER_PAPER,
                                  IDD_ENTRY_NAME_SELECT,
                                  IDD_IMG_SHIFT_POD_TAB1,
                                  IDD_IMG_SHIFT_POD_TAB2};

// The bitmap pair of an icon: 202/203, 403/404 or 405/406 for the icons listed above, 198/199
// for every other.
constexpr WORD ImageIdOf(LONG id) {
  return In(kPair202, id) ? 202 : In(kPair403, id) ? 403 : In(kPair405, id) ? 405 : 198;
}

// The tables are built by the compiler: the icon table is large (its rows carry their tool-tip
// texts) and mostly empty, so filling it at load would touch every page of it; as constant data
// only the pages a caller reads or writes are ever brought in.
template <size_t... I>
constexpr auto MakeIconRows(std::index_sequence<I...>) {
  struct Rows {
    InfoIconEntry row[sizeof...(I) + 1];
  };
  return Rows{{InfoIconEntry{{}, kIconIds[I], ImageIdOf(kIconIds[I]),
                             static_cast<WORD>(ImageIdOf(kIconIds[I]) + 1), 0, 0, nullptr, {}}...,
               InfoIconEntry{}}};
}

template <size_t... I>
constexpr auto MakeHintRows(std::index_sequence<I...>) {
  struct Rows {
    HintMessageEntry row[sizeof...(I) + 1];
  };
  return Rows{{HintMessageEntry{kHintIds[I], 0, nullptr, 0, nullptr}..., HintMessageEntry{}}};
}

constinit auto g_iconRows = MakeIconRows(std::make_index_sequence<INFO_ICON_ROWS>());
constinit auto g_hintRows = MakeHintRows(std::make_index_sequence<HINT_ROWS>());
InfoIconEntry* const g_icons = g_iconRows.row;
HintMessageEntry* const g_hints = g_hintRows.row;

}  // namespace

InfoIconEntry* GetInfoIconTable() { return g_icons; }
HintMessageEntry* GetHintMessageTable() { return g_hints; }

InfoIconEntry* FindInfoIconRow(InfoIconEntry* table, LONG controlId) {
  if (!table) return nullptr;
  for (InfoIconEntry* e = table; e->controlId; ++e)
    if (e->controlId == controlId) return e;
  return nullptr;
}

void AllocateHintMessageBlocks() {
  for (HintMessageEntry* h = g_hints; h->id; ++h) {
    if (!h->messages) h->messages = GlobalAlloc(GHND, HINT_MESSAGES * sizeof(LONG));
    if (!h->imageRecord) h->imageRecord = GlobalAlloc(GHND, sizeof(HintImageRecord));
  }
}

void FreeHintMessageBlocks() {
  for (HintMessageEntry* h = g_hints; h->id; ++h) {
    if (h->messages) GlobalFree(h->messages);
    if (h->imageRecord) GlobalFree(h->imageRecord);
    h->messages = h->imageRecord = nullptr;
    h->active = h->count = 0;
  }
}

void ResetHintMessages() {
  for (HintMessageEntry* h = g_hints; h->id; ++h) h->active = h->count = 0;
}

void AddHintMessage(LONG hintId, LONG entry) {
  for (HintMessageEntry* h = g_hints; h->id; ++h) {
    if (h->id != hintId) continue;
    LONG* list = h->messages ? static_cast<LONG*>(GlobalLock(h->messages)) : nullptr;
    if (!list) return;
    bool known = false;
    for (LONG i = 0; i < h->count; ++i)
      if (list[i] == entry) known = true;
    if (!known && h->count < HINT_MESSAGES) list[h->count++] = entry;
    h->active = 1;
    GlobalUnlock(h->messages);
    return;
  }
}

void ResetInfoIconFlags(HWND dialog, InfoIconEntry* table) {
  for (InfoIconEntry* e = table; e && e->controlId; ++e) {
    if (!GetDlgItem(dialog, e->controlId)) continue;
    e->shown = 0;
    e->headerFlags = 0;
    e->text[0] = 0;
  }
}
