// What the constraint walk needs of the feature items and of the sheet it runs for. The walk
// reads and writes settings only through these two views: the feature-item table (bound to the
// sheet's device mode at the start of every run) and the sheet (its device-mode blocks, its UI
// state and the environment it runs in). The library's page context and item table provide
// them; the tests provide small tables over real blocks.
#pragma once

#include "constraintitems.h"
#include "constraintrules.h"
#include "deviceoptions.h"
#include "featurerecord.h"
#include "ruleitemindex.h"
#include "optionrows.h"
#include "perpage.h"
#include "privatedevmode.h"
#include "windows.h"

// Control types of the feature items.
#define ITEM_TYPE_COMBO 1
#define ITEM_TYPE_LISTBOX 2
#define ITEM_TYPE_RADIO 3
#define ITEM_TYPE_EDIT 4
#define ITEM_TYPE_CHECKBOX 5
#define ITEM_TYPE_BUTTON 6
#define ITEM_TYPE_PERPAGE_COLUMN 7
#define ITEM_TYPE_MEDIA_LIST 8

#define ITEM_NO_PENDING (-1)
#define ITEM_MAX_PARTNERS 10
#define ITEM_MAX_PAGES 10
#define ITEM_NONE 0xFFFF

// The feature items as the walk uses them, beyond what the rule evaluation reads.
class WalkItems : public ConstraintItems {
 public:
  // Further controls enabled and disabled with the item's control, ended by 0 (at most 10).
  virtual const LONG* PartnerControls(LONG item) const = 0;
  // Page and dialog ids of the item, ended by 0 (at most 10).
  virtual const LONG* PageIds(LONG item) const = 0;
  virtual LONG InfoIconControl(LONG item) const = 0;
  virtual BOOL IsDeviceOptionItem(LONG item) const = 0;
  // The re-check mark: a change of the item triggers the per-page re-check.
  virtual BOOL RecheckMark(LONG item) const = 0;

  // The bound field of this run (null when unbound) and its width code.
  virtual void* BoundField(LONG item) const = 0;
  virtual LONG WidthCode(LONG item) const = 0;
  // Points a per-page list column at a field of a per-page entry for this run.
  virtual void BindField(LONG item, void* field, LONG widthCode) = 0;

  virtual LONG PendingValue(LONG item) const = 0;  // ITEM_NO_PENDING when none
  virtual void SetPendingValue(LONG item, LONG value) = 0;
  virtual BOOL LockFlag(LONG item) const = 0;
  virtual void SetLockFlag(LONG item, BOOL locked) = 0;

  // Binds every item to the sheet's fields for one run (the dialog, the changed control and
  // the device-option code decide the media and custom-paper bindings).
  virtual void BindToSheet(HWND dialog, UINT changedControl, LONG deviceOptionCode) = 0;

  // The device option (of the device-option list page) whose value code is `code`: its item,
  // or -1. Used when a run names a device-option code.
  virtual LONG DeviceOptionItem(LONG code) const = 0;
};

// Where the run happens: set once per run before the walk.
struct RunEnvironment {
  BOOL canAdminister = FALSE;   // the user may administer the printer
  BOOL rawOnly = FALSE;         // the printer spools raw only
  BOOL newerPlatform = TRUE;    // the platform is of the newer generation
  BOOL keyMissing = FALSE;      // the printer has no key of its own (a connection)
  BOOL standalone = FALSE;      // the context is the standalone kind
  BOOL monoDriver = FALSE;      // the driver is the monochrome one
};

// A paper of the sheet's paper lists: its size and printable margins in 0.1 mm.
struct SheetPaperSize {
  LONG width = 0;
  LONG length = 0;
  LONG marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
};

// The paper-profile fields of a per-page entry (name to weight as one block, then its colour
// and pre-punched values), as a paper-profile selection is copied into the entry.
#define PERPAGE_PROFILE_BLOCK_BYTES 148
struct PerPageProfileFields {
  BYTE block[PERPAGE_PROFILE_BLOCK_BYTES] = {};
  SHORT color = 0;
  BYTE prePunched = 0;
};

#define SHEET_KIND_STANDALONE 0
#define SHEET_KIND_DOCUMENT 1
#define SHEET_KIND_PRINTER 2

// The sheet that a run works for.
class WalkSheet {
 public:
  virtual ~WalkSheet() = default;
  virtual LONG Kind() const = 0;          // SHEET_KIND_*
  virtual LONG KindValue() const = 0;     // the standalone record's kind value (0 otherwise)
  virtual DocDMode* Doc() = 0;            // null when the sheet has none
  virtual DevOption* Dev() = 0;           // null when the sheet has none
  virtual RunEnvironment Environment() = 0;
  // The printer's fixed settings, or null.
  virtual const FixSettingList* FixedSettings() = 0;
  // The sheet's per-page list of list number n (1-based as the document names it), or null.
  virtual PerPageEntryList* PerPageList(LONG n) = 0;
  // The sheet asks for a per-page re-check in the next run.
  virtual BOOL PerPageRecheckRequested() = 0;
  // The sheet's edit flags; the walk sets the value-changed bit when it writes an edit.
  virtual void MarkEditValueChanged() = 0;
  // Whether the sheet's paper lists are built, and the size of a paper of "PaperSize" or
  // "OutPaperSize" by its code; FALSE when it is not in the list.
  virtual BOOL PaperListsBuilt() = 0;
  virtual BOOL FindSheetPaper(LPCWSTR feature, LONG code, SheetPaperSize* size) = 0;
  // Downloaded screens of the colour dialog: the state of the sheet's screen list (1 = read
  // from the device) and the state of slot 1-4 (which 0 = image, 1 = text and graphics;
  // -2 = not available).
  virtual LONG DownloadedScreenState() = 0;
  virtual LONG ScreenSlotState(LONG slot, LONG which) = 0;
  // The server-form folder of the printer can be read and written.
  virtual BOOL ServerFormFolderWritable() = 0;
  // The sheet's core option item 419 is not 1 (always so outside a driver-core sheet).
  virtual BOOL CoreOptItem419NotOne() = 0;
  // The default-media-type dialog of the sheet is open.
  virtual BOOL DefaultMediaTypeDialogOpen() = 0;
  // The chosen paper profile does not fit the output paper.
  virtual BOOL PaperProfileConflictsWithOutputPaper() = 0;
  // The binding edge of the printed sheet (15, 16 or 17; the automatic edge 14 resolved).
  virtual LONG EffectiveBindingEdge() = 0;
  // The page context handed to the device library's checks.
  virtual void* PageContext() = 0;
  // Copies the paper settings into the common-UI items and the public device mode.
  virtual void PushPaperSettingsToCommonUi(HWND dialog) = 0;

  // What the entry-paper and paper-profile dialogs keep in the sheet; a sheet without them
  // answers that nothing is there.
  // The media weight stored with entry paper `index` of the sheet's entry-paper list.
  virtual BOOL FindEntryPaper(LONG index, SHORT* mediaWeight) {
    (void)index;
    (void)mediaWeight;
    return FALSE;
  }
  // The sheet's current paper-profile selection, in the form a per-page entry keeps it.
  virtual BOOL CurrentPaperProfile(PerPageProfileFields* fields) {
    (void)fields;
    return FALSE;
  }
};

// The host gives the walk the sheet of a dialog and the item table; none: the walk answers 0.
class WalkHost {
 public:
  virtual ~WalkHost() = default;
  virtual WalkSheet* SheetOfDialog(HWND dialog) = 0;
  virtual WalkItems* Items() = 0;
  // The model's rule set and the index of its keywords (an empty set walks no rule).
  virtual const ConstraintRuleTable* Rules() = 0;
  virtual const RuleItemIndex* RuleIndex() = 0;
  // The model's feature record and device-option table (null when the data file is missing).
  virtual const FeatureRecord* Record() = 0;
  virtual const DeviceOptionTable* DeviceOptions() = 0;
};

void SetWalkHost(WalkHost* host);
WalkHost* GetWalkHost();
