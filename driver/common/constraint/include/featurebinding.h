// Binding the feature items to the fields of one sheet: every constraint run first points each
// item at the field that holds its value for the sheet at hand (a field of the private document
// block, a slot of the device-option block, the entry selected in a dialog's custom-paper list,
// or nothing), with the width code by which the field is read and written.
#pragma once

#include "featureitems.h"
#include "privatedevmode.h"
#include "windows.h"

// The automatic paper-source code of `nDefaultSource` unless start-up changed it.
#define AUTOMATIC_TRAY_CODE 7

// The media-type dialog that is open while the run happens.
#define MEDIA_DIALOG_NONE 0
#define MEDIA_DIALOG_AUTO 1  // "Dlg_MediaTypeAuto"
#define MEDIA_DIALOG_TRAY 2  // "Dlg_MediaType"

// The device library's answer for a feature with a device feature id: the field's address and
// its width code, or null.
typedef void* (*DeviceFeatureFieldFn)(LPCWSTR feature, DocDMode* doc, DevOption* devOption, LONG* widthCode);
// The orientation class of the printed sheet (0 portrait, 1 landscape, -1 not fixed).
typedef LONG (*SheetOrientationClassFn)(const DocDMode* doc);

// Everything one run binds against. Null blocks leave their bindings out.
struct FeatureBindingContext {
  const FeatureRecord* record;            // null: every switch off
  const DeviceOptionTable* deviceOptions;  // null: no device-option slots
  DocDMode* doc;                          // null: no document bindings
  DevOption* devOption;                   // null: no printer-side bindings
  UINT changedControl;                    // 0 at dialog start
  BOOL standaloneSheet;                   // the sheet runs outside a printer's property sheet
  // From the sheet's UI state; hasUiState FALSE when the run has none.
  BOOL hasUiState;
  LONG mediaDialogMode;                   // MEDIA_DIALOG_*
  // The selected entry of the dialog's custom-paper list (control 1547): its width and length
  // (32-bit, 0.1 mm); null when the dialog has no such list or nothing is selected.
  LONG* customPaperWidth;
  LONG* customPaperLength;
  LONG automaticTrayCode;                 // AUTOMATIC_TRAY_CODE unless start-up changed it
  DeviceFeatureFieldFn deviceFeatureField;       // may be null
  SheetOrientationClassFn sheetOrientationClass;  // null: portrait unless nOrientation says otherwise
};

// A context with every member empty and the automatic tray code set.
FeatureBindingContext MakeFeatureBindingContext();

// The three binding-edge variants.
#define BINDING_EDGE_MFP "BindingEdge_MFP"
#define BINDING_EDGE_PRN_PORTRAIT "BindingEdge_PRN_Portrait"
#define BINDING_EDGE_PRN_LANDSCAPE "BindingEdge_PRN_Landscape"

// Gives the binding-edge row (control 1046) of the control table, and with a table its item,
// the keyword and the option list of the variant; 0 for any other keyword.
BOOL SetBindingEdgeFeature(FeatureItemTable* items, const FeatureRecord* record, LPCSTR keyword);
// Chooses the variant for the sheet: with the printer-side binding switch on, landscape or
// portrait by the sheet's orientation class; else the multifunction variant. 0 for a null block.
BOOL SelectBindingEdgeItem(FeatureItemTable* items, const FeatureBindingContext& context);

// Binds every item for one run (the bindings stay until the next run binds again).
void BindFeatureItems(FeatureItemTable* items, const FeatureBindingContext& context);

// One document binding: feature keyword, private-block offset and width code.
// The feature keyword stands in the binding itself, so the binding lists hold no pointer: they
// stay in read-only data and the loader writes nothing into them when the library is loaded.
constexpr DWORD kBindingFeatureChars = 28;  // the longest feature keyword and its end

struct DocumentBinding {
  char feature[kBindingFeatureChars];
  LONG offset;
  LONG widthCode;
};
// The fixed document bindings (ended by an empty feature), the printer-side ones (offsets in the
// device-option block; FIELD offset -1 marks the printer-side items without a field).
const DocumentBinding* FixedDocumentBindings();
const DocumentBinding* PrinterSideBindings();
