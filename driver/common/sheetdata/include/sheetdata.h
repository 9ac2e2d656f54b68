// The records a property sheet hands its pages: the sheet data of the document and printer
// sheets (built by the UI plug-in), the per-sheet UI state the pages share, and the parameter
// record of pop-up dialogs opened without a sheet. Pages reach every member through the
// page-context accessors of pagecontext.h, never directly.
//
// All records here live in memory only and hold native pointers and handles: they keep the
// documented field order with native pointer widths (never stored or exchanged as bytes). The
// byte blocks inside them (private block, DevOption, tray records) are the stored layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "authrecords.h"
#include "colorresources.h"
#include "devicepapertables.h"
#include "deviceoptions.h"
#include "privatedevmode.h"
#include "watermarkrecord.h"
#include "windows.h"

struct _OEMCUIPPARAM;       // the driver core's common-UI parameter record
struct _OEMUIPSPARAM;       // the driver core's property-sheet parameter record
struct IPrintOemDriverUI;   // the driver core's driver-UI helper interface
struct SheetPaperList;      // a per-sheet paper list ("PaperSize", "OutPaperSize")
struct PerPageEntryList;    // a per-page exception list (perpage.h)
struct ComboSubclassEntry;  // one subclassed combo box of a page {control id, previous procedure}

// The common property-sheet function of the driver core (pfnComPropSheet).
typedef LONG_PTR(CALLBACK* SheetComPropSheetFn)(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

constexpr size_t kSheetDocDModeBytes = 11312;
constexpr size_t kSheetDevOptionBytes = 6684;
constexpr size_t kSheetDeviceTrayBytes = 5904;   // flag word, option-id count and ids, ten 564-byte tray records
constexpr size_t kSheetCustomPaperBytes = 83480; // the sheet's copy of printer data "CustomPaperData"
constexpr size_t kSheetHostRecordBytes = 120;    // printer data "Host" and "ChargeNumber"
constexpr size_t kSheetUiStateBytes = 457402;
constexpr int kSheetPerPageListCount = 10;       // per-page list numbers 1 to 10
constexpr int kSheetResidentProfileLists = 3;    // RGB source, simulation, destination
constexpr int kSheetPrinterWatermarks = 30;      // room of the sheet's printer watermark array
constexpr int kSheetUserWatermarks = 20;         // room of the sheet's user watermark array
constexpr int kSheetWatermarkOrder = 50;         // room of the sheet's watermark order

// First byte of every SheetData: non-zero for the records the plug-in builds, then the kind.
constexpr BYTE kSheetDataBuilt = 1;
constexpr BYTE kSheetKindDocument = 1;
constexpr BYTE kSheetKindPrinter = 2;
constexpr WORD kSheetDataDocumentWord = 0x0101;
constexpr WORD kSheetDataPrinterWord = 0x0201;

// The per-sheet record of the My Tab page; the tag reads "ZVMT" while My Tab is the active page.
struct MyTabContext {
  BYTE tag[4];
  int32_t nFlags;
  HWND hChild;
  int32_t nCopiedControls;
  int32_t nHostedPages;
  int32_t nScrollPos, nScrollRange, nScrollStep, nPageSize;
  int32_t nContentHeight;
  int32_t nChangeBits;
  int32_t bPopupRunning;  // set by the dialog launcher while a pop-up runs from the sheet
  int32_t nTemplateCopies;
  void* pTemplateCopies[7];
  void* pHostedPages[7];
  void* pAvailableList;
  // The arrangement: left-column leaders, -1, right-column leaders, 0, in an array of
  // nArrangementRoom values (the available list's ids plus two).
  int32_t* pArrangement;
  int32_t nArrangementRoom;
  // The sheet's management flags {open, edit, user class}, worked out once (bManagementKnown).
  BYTE managementFlags[3];
  BYTE bManagementKnown;
  // The My Tab page's hosted content (the copies, their template items and saved procedures),
  // owned by the page's child dialog.
  void* pHosting;
  int32_t bMouseButtonDown;  // a copy on My Tab is pressed with the left button
};
constexpr BYTE kMyTabTag[4] = {'Z', 'V', 'M', 'T'};

// Subclassed combos of a page and the sheet's drop-list tool tip.
struct ComboSubclassList {
  int32_t nCount;
  ComboSubclassEntry* pEntries;  // nCount + 1 entries, the last with control id -1
  HWND hDropListTip;
};

// A printer-resident colour profile list held by the sheet: 172-byte entries and their count.
struct SheetProfileList {
  BYTE* pEntries;
  int32_t nCount;
};

// The device's header/footer settings as the device link reads them for a sheet (20,004 bytes):
// a loaded flag and the entry count, then up to 20 entries of 1,000 bytes. An entry in use holds
// the text "On" at 0 and the setting's UTF-8 name (at most 127 bytes, zero-terminated) at 34.
constexpr size_t kDeviceHeaderFooterBytes = 20004;
constexpr int kDeviceHeaderFooterEntries = 20;
constexpr size_t kDeviceHeaderFooterEntryBytes = 1000;
constexpr size_t kDeviceHeaderFooterNameOffset = 34;
constexpr size_t kDeviceHeaderFooterNameBytes = 128;
struct DeviceHeaderFooterRecord {
  int16_t nLoaded;
  int16_t nCount;
  BYTE entries[kDeviceHeaderFooterEntries][kDeviceHeaderFooterEntryBytes];
};
static_assert(sizeof(DeviceHeaderFooterRecord) == kDeviceHeaderFooterBytes, "device header/footer record");
static_assert(offsetof(DeviceHeaderFooterRecord, entries) == 4, "device header/footer entries");

// The device's overlay list as the device link reads it for a sheet (18,404 bytes): the entry
// count, then 100 entries of 184 bytes {number int32 at 0, valid byte at 4, UTF-8 name (32 bytes,
// not always terminated) at 5, size, direction and colour keys (32 bytes each) at 37, 69, 101,
// page count int16 at 134, two 8-byte texts at 136 and 144, resolution key (32 bytes) at 152}.
constexpr size_t kDeviceOverlayListBytes = 18404;
constexpr int kDeviceOverlayEntries = 100;
constexpr size_t kDeviceOverlayEntryBytes = 184;
struct DeviceOverlayListRecord {
  int32_t nCount;
  BYTE entries[kDeviceOverlayEntries][kDeviceOverlayEntryBytes];
};
static_assert(sizeof(DeviceOverlayListRecord) == kDeviceOverlayListBytes, "device overlay list");
// One shown row of the device's overlays (580 bytes): a valid flag, the overlay's name and its
// size, feed direction, colour, pages and resolution texts.
constexpr int kDeviceOverlayTextChars = 48;
enum DeviceOverlayText : int {
  DEVOVL_TEXT_SIZE, DEVOVL_TEXT_DIRECTION, DEVOVL_TEXT_COLOUR, DEVOVL_TEXT_PAGES, DEVOVL_TEXT_RESOLUTION,
  DEVOVL_TEXT_COUNT
};
struct DeviceOverlayDisplayRow {
  int32_t bValid;
  WCHAR szName[kDeviceOverlayTextChars];
  WCHAR szTexts[DEVOVL_TEXT_COUNT][kDeviceOverlayTextChars];
};
static_assert(sizeof(DeviceOverlayDisplayRow) == 580, "device overlay display row");
constexpr int kSheetWatermarkFitRows = 16;  // resolution rows whose fitted watermark size the sheet keeps

// The device user record of a sheet: the 76 bytes of printer data "VexlinkDrvUserPass" (their
// text deciphered in place), the text's length and its UTF-16 copy. Wiped when the sheet closes.
constexpr int kDeviceUserTextChars = 73;
struct DeviceUserRecord {
  BYTE stored[76];
  int16_t nTextLength;
  WCHAR szText[kDeviceUserTextChars];
};
static_assert(offsetof(DeviceUserRecord, nTextLength) == 76 && offsetof(DeviceUserRecord, szText) == 78,
              "device user record");

// The once-per-sheet marks of the page start checks, each 0 when the sheet is created.
struct PageStartMarks {
  int32_t bFrameRedrawRequested;  // set by the sheet's start-up device query
  int32_t bFrameRedrawPosted;
  int32_t bSecurePrintChecked;
  int32_t bAuthenticationChecked;
  int32_t bPostCardChecked;
  int32_t bPageStarted;
  int32_t nEntryPaperNames;       // the sheet's cached entry-paper names
  int32_t nPaperProfiles;         // the sheet's cached paper profiles
};
// Bits of SheetUiState.dwFlags set while the secure-print prompt of a page start runs.
constexpr DWORD kSheetFlagUserSettingPrompt = 1u << 8;
constexpr DWORD kSheetFlagUserSettingOther = 1u << 16;

// The result of the sheet's last successful device-state query (5,904 bytes, a stored layout):
// the valid flag, the installed-option ids and the device's ten 564-byte tray records.
constexpr int kDeviceStateOptionIds = 64;
constexpr size_t kDeviceStateTrayBytes = 5640;
struct DeviceStateBlock {
  int32_t bValid;
  int32_t nOptionIds;
  int32_t optionIds[kDeviceStateOptionIds];
  BYTE trays[kDeviceStateTrayBytes];
};
static_assert(sizeof(DeviceStateBlock) == kSheetDeviceTrayBytes, "device-state block");
static_assert(offsetof(DeviceStateBlock, bValid) == 0, "device-state valid flag");
static_assert(offsetof(DeviceStateBlock, nOptionIds) == 4, "device-state option count");
static_assert(offsetof(DeviceStateBlock, optionIds) == 8, "device-state option ids");
static_assert(offsetof(DeviceStateBlock, trays) == 264, "device-state tray records");

// The preview pane's state shared by the pages of one sheet: the printer view chosen with the
// view toggle, the printer view's scroll positions, and the view controls whose procedure the
// pages replaced (an entry leaves when its control is destroyed).
constexpr int kSheetViewControls = 31;
struct SheetViewControl {
  HWND page;
  HWND control;
  void* previous;  // the window procedure the control had
};
// The values a page keeps on show while a changed setting waits for its constraint check: the
// page picture's eighteen slots and the printer view's nine. A slot holds a set flag and the
// field's old value (little-endian, as wide as the field; the paper-size pairs of 16-bit fields
// as one 32-bit value, the inch pairs as two 32-bit values).
enum PictureOverride : int {
  PICTURE_OVERRIDE_ORIENTATION, PICTURE_OVERRIDE_PAPER_SIZE, PICTURE_OVERRIDE_OUT_PAPER_SIZE, PICTURE_OVERRIDE_NUP_ON,
  PICTURE_OVERRIDE_NUP, PICTURE_OVERRIDE_LAYOUT_ON, PICTURE_OVERRIDE_LAYOUT_MODE, PICTURE_OVERRIDE_DUPLEX,
  PICTURE_OVERRIDE_BINDING, PICTURE_OVERRIDE_STAPLE_ON, PICTURE_OVERRIDE_STAPLE_MODE, PICTURE_OVERRIDE_PUNCH_ON,
  PICTURE_OVERRIDE_PUNCH_NUMBER, PICTURE_OVERRIDE_IN_USER_MM, PICTURE_OVERRIDE_IN_USER_IN, PICTURE_OVERRIDE_OUT_USER_MM,
  PICTURE_OVERRIDE_OUT_USER_IN, PICTURE_OVERRIDE_PAGE_LAYOUT,
  PICTURE_OVERRIDE_COUNT
};
enum PrinterViewOverride : int {
  PRINTER_VIEW_OVERRIDE_SOURCE, PRINTER_VIEW_OVERRIDE_OUT_BIN, PRINTER_VIEW_OVERRIDE_CENTER_STAPLE_FOLD,
  PRINTER_VIEW_OVERRIDE_FRONT_COVER, PRINTER_VIEW_OVERRIDE_FRONT_COVER_TRAY, PRINTER_VIEW_OVERRIDE_BACK_COVER,
  PRINTER_VIEW_OVERRIDE_BACK_COVER_TRAY, PRINTER_VIEW_OVERRIDE_FOLDING_ON, PRINTER_VIEW_OVERRIDE_FOLDING_MODE,
  PRINTER_VIEW_OVERRIDE_COUNT
};
#pragma pack(push, 1)
struct PictureOverrideSlot {
  BYTE bSet;
  BYTE value[8];
};
struct PrinterViewOverrideSlot {
  BYTE bSet;
  BYTE value[4];
};
#pragma pack(pop)
static_assert(sizeof(PictureOverrideSlot) == 9 && sizeof(PrinterViewOverrideSlot) == 5, "override slots");

// One control of a page's My Tab groups and its place in the page's client coordinates; a
// page's rows end with a zero row.
struct MyTabGroupRect {
  int32_t controlId;
  RECT rect;
};
constexpr int kMyTabHostedPages = 7;  // Basic, Layout, Finishing, Quality, Cover Page, Stamp/Composition, Other

struct SheetViewState {
  PictureOverrideSlot pictureOverrides[PICTURE_OVERRIDE_COUNT];
  PrinterViewOverrideSlot printerViewOverrides[PRINTER_VIEW_OVERRIDE_COUNT];
  int32_t bAddressLoaded;
  int32_t bPrinterView;
  int32_t bScrollInitialised;
  int32_t nScrollX;
  int32_t nScrollY;
  int32_t nControls;
  SheetViewControl controls[kSheetViewControls];
};

// See SheetUiState::layout.
struct LayoutPageState {
  int32_t bNupChanging, bNupBefore;
  int32_t bNupKindChanging, nNupBefore, nPageLayoutBefore;
  int32_t bLayoutChanging, bLayoutBefore;
  int32_t bLayoutModeChanging, nLayoutModeBefore;
  int32_t bDuplexChanging, nDuplexBefore;
  int32_t bBindingChanging, nBindingBefore;
  int32_t bBookletOrAdhesive;
  int32_t bImgShiftTab1Visited, bImgShiftTab2Visited;
  int32_t nImgShiftFirstTab;
  int32_t nInterval2MmBefore, nInterval2InchBefore;
};

// The per-sheet UI state. Named members are those the dialog services and the plug-in read and
// write; the rest of the 457,402 bytes is the pages' own working area.
struct SheetUiState {
  char szPrinterAddress[64];                    // ANSI, written by LoadPrinterAddressA
  BYTE customPaperData[kSheetCustomPaperBytes]; // the sheet's copy of "CustomPaperData"
  int32_t bSheetPaperListsBuilt;
  SheetPaperList* pPaperSizeList;
  int32_t nPaperSizeCount;
  SheetPaperList* pOutPaperSizeList;
  int32_t nOutPaperSizeCount;
  PerPageEntryList* pPerPageLists[kSheetPerPageListCount];  // index = list number - 1
  int32_t nCurrentPerPageList;
  int32_t nCurrentPerPageRow;
  SheetProfileList residentProfiles[kSheetResidentProfileLists];
  MyTabContext* pMyTab;       // the My Tab hosting record, null without a My Tab page
  MyTabGroupRect* pMyTabGroupRects[kMyTabHostedPages];  // by hosted-page index, while My Tab is open
  int32_t bShowMyTab;
  int32_t bMyTabOnly;
  DWORD dwFlags;              // bits 3 and 4: user-setting hint kind; bits 5 and 6: watermark kind
  DWORD dwPopupEditFlags;     // flags the pop-ups share
  int32_t nPageCount;         // the count the paper-name and profile hints read
  int32_t profileStates[3];   // states of the three profile lists of the profile manager
  int32_t bDefaultMediaTypeDlgOpen;
  int32_t nExcelJobCtrl;      // the user's "ExcelJobCtrl" value
  ComboSubclassList comboSubclass;
  void* pVxlkComRecord;       // the device-link record of the sheet
  int32_t bAcquisitionDone;   // device options acquired for this sheet
  int32_t bPostCardCheckRunning;
  int32_t nPostCardStatusEntry;  // the "ToolChipStr" entry of the post-card status (0 none)
  void* pEasySetStore;
  HWND hEasySetApplyPage;     // the first page that handled an apply: it saves the presets' order
  void* pFormList;            // the sheet's overlay form list
  int32_t bHeaderFooterValid; // the device's header/footer settings were read for this sheet
  int32_t bNoDeviceHeaderFooter;  // the device holds no header/footer setting
  DeviceHeaderFooterRecord deviceHeaderFooter;
  DeviceUserRecord deviceUser;  // the device user record read by the sheet's INIT
  PageStartMarks pageStart;
  SheetViewState view;
  int32_t bPageValidating;    // set while a page stores its controls at PSN_KILLACTIVE
  EntryPaperTable entryPapers;      // the device's entry papers as the sheet holds them
  PaperProfileTable paperProfiles;  // the device's paper profiles as the sheet holds them
  // The sheet user data: the sheet's working copies of the per-printer lists kept outside the
  // private block, loaded when the first page opens, written back on apply, freed when the sheet
  // closes (sheetuserdata.h). Their other members: pFormList (the form list), pPerPageLists (the
  // ten inter-sheet lists), residentProfiles (the three profile lists).
  int32_t bFormFileList;              // pFormList is a FormFileList (1) or a FormList (0)
  int32_t nPrinterWatermarks;
  WatermarkRecord* pPrinterWatermarks;  // room for kSheetPrinterWatermarks; null: absent
  int32_t nUserWatermarks;
  WatermarkRecord* pUserWatermarks;     // room for kSheetUserWatermarks; null: absent
  int32_t nWatermarkOrder;
  WatermarkOrderEntry* pWatermarkOrder; // room for kSheetWatermarkOrder; null: absent
  int32_t bPersonalInfoLoaded;        // once per sheet; stays set when the lists are freed
  int32_t bMiddleServerLoaded;        // once per sheet; stays set when the lists are freed
  InterimUiRecord middleServerInput;  // the sheet's copy of the middle-server input screen
  DWORD dwMiddleServerUpdateCount;    // the middle-server update count read at load
  int32_t bFixSettingsRead;
  FixSettingList fixSettings;         // printer data "DD-FixSetting" as read at load
  // The Layout page and its image-shift dialogs: the values a change of the page had before it
  // (each with its changing flag, set while the constraint engine runs), the booklet-or-adhesive
  // flag and first tab of the image-shift dialog, its tab pages' visited flags and the interval
  // the fine inside shift showed before its precision went off (99999: none).
  LayoutPageState layout;
  // The Stamp/Composition and Quality pages and their dialogs: the sheet's TrueType faces
  // (CFontNameList), the watermark drawing description (WatermarkDrawInfo) with the number of
  // pages using it, the 16 custom colours of the colour dialogs, the device's overlay list with
  // its read flag and shown rows, the watermark size fitted for each row of the model's
  // resolution list, the record the date/time dialog edits (1: copy protect) and the page's
  // pop-up busy flag.
  void* pFontList;
  void* pWatermarkDrawInfo;
  int32_t nWatermarkDrawInfoUsers;
  COLORREF customColours[16];
  int32_t bDeviceOverlayListValid;
  DeviceOverlayListRecord deviceOverlayList;
  DeviceOverlayDisplayRow deviceOverlayRows[kDeviceOverlayEntries];
  uint16_t fittedWatermarkSizes[kSheetWatermarkFitRows];
  WCHAR chosenFormPaths[2][260];  // the first-page and other-pages forms last chosen (shared view)
  int32_t nDateTimeTarget;
  int32_t bStampPopupBusy;
  // The Basic page's media-type dialogs and the printer pages' device queries.
  int32_t nDefaultMediaTypeTab;     // the tab "Dlg_DefaultMediaType" opens on: 1 the bypass tray's, 0 the trays'
  int32_t bDeviceReachable;         // the printer pages may ask the device (USB, or the bidirectional library)
  int32_t bDeviceOnUsb;             // the printer is reached over its USB port
  // The per-page settings dialog and its pop-ups: the ten working lists the dialog edits
  // (nCurrentPerPageList and nCurrentPerPageRow say which list and row a pop-up works on), and
  // the tab text dialog's font list (a CFontNameList, dlgutils.h) while that dialog runs.
  PerPageEntryList* pPerPageWorkingLists[kSheetPerPageListCount];
  void* pTabTextFontList;
  // The edit presets dialog: the last draw action of its preset list (ODA_*), by which the list's
  // owner-draw tells a change of selection.
  UINT nEditEasySetDrawAction;
  // The printer Settings page: the device's own custom papers ("M-CustomPaperData") were read
  // for this sheet.
  int32_t bDeviceCustomPapersLoaded;
  // The device link: the selected machine has the driver-password interface (the acquisition
  // settings dialog), the option acquisition was started, and the status block the acquisition
  // fetched over the USB print path (freed by the next acquisition).
  int32_t bDriverPasswordSupported;
  int32_t bAcquisitionStarted;
  void* pUsbStatusBlock;
  // The copy-protect and copy-guard print-item pages: the print-item check the user unchecked
  // last (its control id, -1 none), re-checked when the page may not be left without one.
  int32_t nLastUncheckedPrintItem;
  // The overlay information dialog: the first-page and other-pages forms chosen (entries of
  // pFormList, null for none) and whether the dialog added, removed or managed forms.
  void* pOverlayFirstForm;
  void* pOverlaySecondForm;
  int32_t bOverlayFormsChanged;
  // The Device Option page: the options were asked for at its activation, the next activation
  // asks nothing, the device's passphrase answer (known flag, type 1 factory default or 2 user
  // defined, its key), the passphrase as shown at activation (for change detection), the
  // device's custom papers wait for the apply, and the middle-server authentication was chosen
  // at activation.
  int32_t bDeviceOptionsRead;
  int32_t bSkipOneDeviceQuery;
  int32_t bDeviceKeyKnown;
  int32_t nDeviceKeyType;
  char szDeviceKey[21];
  char szShownPassphrase[21];
  BYTE bShownPassphraseFlag;
  int32_t bDeviceCustomPapersPending;
  int32_t bInterimAuthAtActivation;
  // The colour dialogs: the printer's colour resources and defaults (colorresources.h), cleared
  // when the colour adjustment dialog opens; the constraint engine reads its engine screens.
  ColorResourceLists colorLists;
  BYTE reserved[1];           // the pages' working area (sized below)
};
constexpr size_t kSheetUiStateNamedBytes = offsetof(SheetUiState, reserved);
static_assert(kSheetUiStateNamedBytes < kSheetUiStateBytes, "named part of the UI state");

// The UI state as it is allocated: the named members followed by the working area, 457,402 bytes.
union SheetUiStateBlock {
  SheetUiState state;
  BYTE bytes[kSheetUiStateBytes];
};
static_assert(sizeof(SheetUiStateBlock) >= kSheetUiStateBytes, "UI state block");
static_assert(sizeof(SheetUiStateBlock) < kSheetUiStateBytes + 16, "UI state block: the bytes and their alignment");

// Document kind: lies inside the UI plug-in object; first word 0x0101.
struct SheetDataDocument {
  BYTE bBuilt;                          // 1
  BYTE bKind;                           // 1
  HANDLE hComPropSheet;                 // the core's property-sheet handle of the plug-in's pages
  HANDLE hLastPage;                     // what the sheet function answered for the last page added
  SheetComPropSheetFn pfnComPropSheet;  // the core's property-sheet function
  _OEMCUIPPARAM* pOemCUIPParam;         // public DEVMODE, the core's option items, the plug-in callback
  IPrintOemDriverUI* pOemDriverUI;      // from PublishDriverInterface
  _OEMUIPSPARAM* pOemUIPSParam;         // printer handle, pOEMDM (the Doc DMode), flags
  DocDMode defaultDocDMode;
  DocDMode dialogBackupDocDMode;
  HMODULE hTemplateLibrary;             // QXVLIBWS loaded for this sheet
  HMODULE hPageLibrary;                 // QXVUIPRC loaded for this sheet
  DWORD dwHFImageMode;                  // printer data "HF_ImageMode" as read by the plug-in
  DWORD bHFImageModeChanged;
  DWORD dwHFPsCompatible;               // printer data "HF_PsCompatible"
  DevOption devOption;
  SheetUiStateBlock uiState;
  BYTE deviceTray[kSheetDeviceTrayBytes];
  DevOption defaultDevOption;
  DocDMode viewSnapshotDocDMode;
  DWORD bPopupActive;
};

// Printer kind: allocated zero-filled by the plug-in for a printer sheet; first word 0x0201.
struct SheetDataPrinter {
  BYTE bBuilt;                          // 1
  BYTE bKind;                           // 2
  HANDLE hPrinter;                      // OEMUIPSPARAM.hPrinter
  DevOption devOption;
  DevOption devOptionAsRead;
  DWORD dwHFImageMode;
  DWORD bHFImageModeChanged;
  BYTE hostRecord[kSheetHostRecordBytes];
  SheetUiStateBlock uiState;
  SheetDataDocument* pDocument;         // the document record of the same plug-in object
  DocDMode docDMode;                    // the printer sheet's own private block
  DocDMode viewSnapshotDocDMode;
  DWORD bPopupActive;
};

// Standalone kind (first byte 0): the only one in the system is the empty context's record.
struct SheetDataStandalone {
  BYTE bBuilt;                          // 0
  HANDLE hPrinter;
  int32_t bPermission;                  // 1: settings may be changed
  int32_t nSheetMode;                   // 0 or 1: per-document settings
  BYTE* pCombined;                      // public DEVMODE, then the Doc DMode, then the DevOption
  DocDMode viewSnapshotDocDMode;
  DWORD bPopupActive;
  DocDMode defaultDocDMode;
  DocDMode dialogBackupDocDMode;
  DWORD dwHFImageMode;
  DWORD bHFImageModeChanged;
  SheetUiStateBlock uiState;
  BYTE deviceTray[kSheetDeviceTrayBytes];
  DevOption defaultDevOption;
};

// Any SheetData, seen through its first two bytes.
struct SheetData {
  BYTE bBuilt;
  BYTE bKind;
};

// The parameter record of pop-up dialogs run outside a property sheet (60 bytes on the
// platform's 32-bit layout; here the data member is a native pointer).
constexpr DWORD kPopupParamMagic = 0x504F5050;  // the bytes "PPOP" in memory order
constexpr int kPopupParamItems = 10;
struct PopupParam {
  DWORD dwMagic;
  DWORD dwKind;
  DWORD dwDataKind;
  void* pData;
  DWORD dwItemCount;
  DWORD_PTR items[kPopupParamItems];  // 32-bit values on the original layout; wide enough for a handle here
};

static_assert(sizeof(DocDMode) == kSheetDocDModeBytes && sizeof(DevOption) == kSheetDevOptionBytes, "blocks");
