// Feature items: the constraint engine's view of the dialog controls. The static control table
// binds every control id (one row per radio button, one per per-page list column) to a feature
// and option keyword, its pages and dialogs, its partner controls and its info-icon control; the
// device options of the model become one item each at the place of the "OptionSetting" row. The
// process-wide item table is built once at attach; every constraint run then binds the items to
// the fields of the sheet's device mode (featurebinding.h).
#pragma once

#include <cstddef>

#include "deviceoptions.h"
#include "featurerecord.h"
#include "optionrows.h"
#include "windows.h"

// Control types of the control table and the items.
#define CONTROL_TYPE_COMBO 1
#define CONTROL_TYPE_LIST 2
#define CONTROL_TYPE_RADIO 3
#define CONTROL_TYPE_EDIT 4
#define CONTROL_TYPE_CHECK 5
#define CONTROL_TYPE_BUTTON 6
#define CONTROL_TYPE_PER_PAGE_COLUMN 7
#define CONTROL_TYPE_MEDIA_LIST 8

// Width codes: how a bound field is read and written.
#define FIELD_WIDTH_32_A 1
#define FIELD_WIDTH_32_B 2
#define FIELD_WIDTH_32_C 3
#define FIELD_WIDTH_U8 4
#define FIELD_WIDTH_S16 5
#define FIELD_WIDTH_U16 6
#define FIELD_WIDTH_32_D 7
#define FIELD_WIDTH_32 8
#define FIELD_WIDTH_S8 9
#define FIELD_WIDTH_32_READ_ONLY 10

#define FEATURE_PAGE_IDS 10
#define FEATURE_PARTNERS 10
#define FEATURE_KEYWORD_CHARS 32

// The pages whose items trigger the per-page re-check.
#define PAGE_PER_PAGE_SETTINGS 137
#define PAGE_PER_PAGE_LIST_EDIT 2297

// Control ids the engine knows by number.
#define CONTROL_OPTION_SETTING 1081
#define CONTROL_CUSTOM_PAPER_LIST 1547
#define CONTROL_PER_PAGE_COLUMN 1610

#pragma pack(push, 1)

// One row of the control table (160 bytes); the table ends with a row of zeros.
struct FeatureControlRow {
  LONG pageIds[FEATURE_PAGE_IDS];  // ended by 0
  LONG controlId;
  LONG controlType;
  CHAR feature[FEATURE_KEYWORD_CHARS];
  CHAR option[FEATURE_KEYWORD_CHARS];  // radio buttons only
  LONG infoIconControl;                // 0: none
  LONG partners[FEATURE_PARTNERS];     // ended by 0
  LONG deviceFeatureId;                // non-zero: answered by the device library
};
static_assert(sizeof(FeatureControlRow) == 160);
static_assert(offsetof(FeatureControlRow, feature) == 48);
static_assert(offsetof(FeatureControlRow, infoIconControl) == 112);

#pragma pack(pop)

// The control table: FEATURE_CONTROL_ROWS rows and the zero row. Constant except for the
// feature keyword of the binding-edge row (SetBindingEdgeFeature).
#define FEATURE_CONTROL_ROWS 495
extern FeatureControlRow FeatureControlTable[FEATURE_CONTROL_ROWS + 1];
// Where each row was settled (a short note per row, for the consistency check); null past the end.
LPCSTR FeatureControlRowSource(LONG row);

// One feature item. An item whose feature is empty ends the table.
struct FeatureItem {
  LONG controlId;
  LONG partners[FEATURE_PARTNERS];
  LONG infoIconControl;
  LONG pageIds[FEATURE_PAGE_IDS];
  LONG controlType;
  WCHAR feature[FEATURE_KEYWORD_CHARS];
  WCHAR option[FEATURE_KEYWORD_CHARS];
  LONG deviceOption;     // 1 for items made from device options
  LONG deviceFeatureId;
  void* boundField;      // set by BindFeatureItems; null = unbound
  LONG widthCode;
  LONG pendingValue;     // -1 = none
  LONG locked;
  LONG printerSide;      // bound into the device-option block
  LONG recheck;          // a change triggers the per-page re-check
  OptionEntry* optionList;  // null when the feature has no list
};

// Positions of items the engine looks up by name (-1 when the table has none).
struct RememberedItems {
  LONG paperSize;
  LONG outPaperSize;
  LONG resolution;
  LONG stapleOp;
  LONG holePunchOp;
  LONG userPaperWidth;
  LONG userPaperLength;
  LONG outUserPaperWidth;
  LONG outUserPaperLength;
  LONG perPageListStaple;
  LONG perPageListHolePunch;
  LONG colAdjSmoothing;
  LONG headerFooter;
  LONG bindingEdge;  // the item of control IDC_BindingEdge
  BOOL outPaperSizeTwice;  // the "OutPaperSize" list holds "PaperSizeTwice"
};

// The process-wide item table: `count` items followed by one zeroed item.
struct FeatureItemTable {
  FeatureItem* items;
  LONG count;
  RememberedItems remembered;
};

// The option list that the device library answers for a feature with a device feature id
// (null when it has none or the entry point is not bound).
typedef OptionEntry* (*DeviceFeatureListFn)(LPCWSTR feature);

// What building the table needs beside the control table: the model's feature record (option
// lists and icon switches; null: no record lists and every switch off), its device options
// (null: none) and the device library's list query (may be null).
struct FeatureItemSources {
  const FeatureControlRow* controls;  // ended by a row whose feature is empty
  const FeatureRecord* record;
  const DeviceOptionTable* deviceOptions;
  DeviceFeatureListFn deviceFeatureList;
};

// Builds the item table; null when memory runs out.
FeatureItemTable* BuildFeatureItemTable(const FeatureItemSources& sources);
void FreeFeatureItemTable(FeatureItemTable* table);

// The row of the table is skipped under the model's switches ("NME_Color" always, ...).
BOOL SkipControlRow(const FeatureRecord* record, const FeatureControlRow& row);
// The info-icon control of a row after the icon switch test.
LONG EffectiveInfoIconControl(const FeatureRecord* record, const FeatureControlRow& row);
// The option list of a feature: the record's list, a built-in list, or null.
OptionEntry* FeatureOptionList(const FeatureRecord* record, LPCSTR feature);

// The value an option number stands for in the device mode: the number itself for a numeric
// edit; 0xFFFC for user papers and the empty option; the model's default paper for 0xFFEF; the
// list entry's value; 0xFFFE without a list (or a number past the list's end). The default
// paper is the process's default document image's paper.
LONG GetOptionCode(const FeatureItemTable* table, LONG item, LONG optionNumber);

// Index of the first item with that control id, or -1 (FindItemIndexOfControl: 0).
LONG FindFeatureItemByControl(const FeatureItemTable* table, LONG controlId);
LONG FindItemIndexOfControl(const FeatureItemTable* table, LONG controlId);
// Index of the first item of the feature (at most 32 characters compared), or 0xFFFF.
LONG FindItemByFeature(const FeatureItemTable* table, LPCWSTR feature);
// The entry of an option (without regard to case) in the list of the feature's first item.
OptionEntry* FindOptionEntry(const FeatureItemTable* table, LPCWSTR feature, LPCSTR option);
// The control-table row of a control id, 0 when none.
LONG FindControlRowIndex(const FeatureControlRow* controls, LONG controlId);

// The bound value by the item's width code; 0 for a null field or an unknown code.
LONG ReadItemValue(const void* field, const FeatureItem& item);
// Writes by the width code; nothing for a null field, code 10 or a code outside 1 to 9.
void WriteItemValue(FeatureItem& item, void* field, LONG value);
