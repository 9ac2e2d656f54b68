// The walk's host inside the library: the sheet of a dialog comes from the page context in its
// DWL_USER slot, the items are the library's feature-item table (built from the control table,
// the model and its device options on the first run, freed when the library is unloaded) and
// the rules are those read at attach.
#include <memory>

#include "attach.h"
#include "attachitems.h"
#include "bindingrules.h"
#include "commonuipush.h"
#include "ddprocbind.h"
#include "deviceoptions.h"
#include "dlgutils.h"
#include "entrypapers.h"
#include "featuretablewalkitems.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "paperprofiles.h"
#include "publicmerge.h"
#include "sheetdata.h"
#include "sheetpaperlist.h"
#include "userregistry.h"
#include "walkhost.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// The state of a server-form folder that can be read and written.
constexpr LONG kServerFormFolderReadWrite = 17;

class PageContextSheet : public WalkSheet {
 public:
  explicit PageContextSheet(::PageContext* context) : context_(context) {}

  LONG Kind() const override {
    if (IsStandaloneContext(context_)) return SHEET_KIND_STANDALONE;
    return GetSheetKind(context_) == SHEET_KIND_PRINTER ? SHEET_KIND_PRINTER : SHEET_KIND_DOCUMENT;
  }
  LONG KindValue() const override { return GetSheetKindValue(context_); }
  DocDMode* Doc() override { return GetDocDMode(context_); }
  DevOption* Dev() override { return GetDevOption(context_); }

  RunEnvironment Environment() override {
    RunEnvironment env;
    HANDLE printer = GetSheetPrinterHandle(context_);
    bool hasPrinter = printer && printer != reinterpret_cast<HANDLE>(-1);
    env.standalone = IsStandaloneContext(context_);
    env.canAdminister = HasAdministerAccess(context_);
    env.rawOnly = hasPrinter && IsPrinterRawOnly(printer);
    env.keyMissing = hasPrinter && IsPrinterKeyMissing(printer);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    env.newerPlatform = !GetVersionExW(&version) || version.dwMajorVersion > 5;
    WCHAR name[260] = {};
    env.monoDriver = hasPrinter && GetPrinterNameOfHandle(printer, name, 260) && IsMonoDriver(printer, name);
    return env;
  }
  // The printer's "DD-FixSetting", read once for the run this sheet object serves.
  const FixSettingList* FixedSettings() override {
    if (!fixedRead_) {
      fixedRead_ = true;
      HANDLE printer = GetSheetPrinterHandle(context_);
      hasFixed_ = printer && printer != reinterpret_cast<HANDLE>(-1) && ReadFixSetting(printer, &fixed_) &&
                  fixed_.count > 0;
    }
    return hasFixed_ ? &fixed_ : nullptr;
  }
  PerPageEntryList* PerPageList(LONG n) override { return GetSheetPerPageList(context_, n); }
  BOOL PerPageRecheckRequested() override { return FALSE; }
  void MarkEditValueChanged() override {
    if (SheetUiState* ui = GetSheetUiState(context_)) ui->dwPopupEditFlags |= kPopupEngineWroteEdit;
  }
  BOOL PaperListsBuilt() override {
    SheetUiState* ui = GetSheetUiState(context_);
    return ui && ui->bSheetPaperListsBuilt;
  }
  BOOL FindSheetPaper(LPCWSTR feature, LONG code, SheetPaperSize* size) override {
    SheetUiState* ui = GetSheetUiState(context_);
    if (!ui || !size) return FALSE;
    bool output = wcscmp(feature, u"OutPaperSize") == 0;
    SheetPaperList* list = output ? ui->pOutPaperSizeList : ui->pPaperSizeList;
    LONG count = output ? ui->nOutPaperSizeCount : ui->nPaperSizeCount;
    for (LONG i = 0; list && i < count; ++i) {
      const SheetPaperEntry& e = list->entries[i];
      if (e.code != code) continue;
      *size = SheetPaperSize{e.width, e.length, e.margins[0], e.margins[1], e.margins[2], e.margins[3]};
      return TRUE;
    }
    return FALSE;
  }
  // The engine screens of the sheet's colour resources: slots 1-4 of images, then of text and
  // graphics.
  LONG DownloadedScreenState() override {
    SheetUiState* ui = GetSheetUiState(context_);
    return ui ? ui->colorLists.bListsPresent : 0;
  }
  LONG ScreenSlotState(LONG slot, LONG which) override {
    SheetUiState* ui = GetSheetUiState(context_);
    if (!ui || slot < 1 || slot > 4 || which < 0 || which > 1) return 0;
    return ui->colorLists.screens[which * 4 + slot - 1];
  }
  BOOL ServerFormFolderWritable() override {
    DevOption* dev = Dev();
    return dev && dev->nServerFormFolderState == kServerFormFolderReadWrite;
  }
  BOOL CoreOptItem419NotOne() override { return IsStandaloneContext(context_); }
  BOOL DefaultMediaTypeDialogOpen() override {
    SheetUiState* ui = GetSheetUiState(context_);
    return ui && ui->bDefaultMediaTypeDlgOpen;
  }
  BOOL PaperProfileConflictsWithOutputPaper() override {
    DocDMode* doc = Doc();
    return doc && ::PaperProfileConflictsWithOutputPaper(GetFeatureRecord(), doc, &doc->InTrayPPFValue);
  }
  BOOL FindEntryPaper(LONG index, SHORT* mediaWeight) override {
    SheetUiState* ui = GetSheetUiState(context_);
    const DeviceEntryPaper* row = ui ? FindEntryPaperEntry(&ui->entryPapers, index) : nullptr;
    if (!row) return FALSE;
    if (mediaWeight) *mediaWeight = row->nMediaWeight;
    return TRUE;
  }
  LONG EffectiveBindingEdge() override {
    DocDMode* doc = Doc();
    return doc ? GetEffectiveBindingEdge(GetFeatureRecord(), doc->nOrientation, doc) : 0;
  }
  void* PageContext() override { return context_; }
  void PushPaperSettingsToCommonUi(HWND dialog) override { ::PushPaperSettingsToCommonUi(dialog, context_); }

 private:
  ::PageContext* context_;
  FixSettingList fixed_{};
  bool fixedRead_ = false;
  bool hasFixed_ = false;
};

class LibraryWalkHost : public WalkHost {
 public:
  // The item table and the rule index are the library's, built at attach and freed at detach.
  WalkSheet* SheetOfDialog(HWND dialog) override {
    auto* context = reinterpret_cast<::PageContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!context) return nullptr;
    sheet_ = std::make_unique<PageContextSheet>(context);
    return sheet_.get();
  }
  WalkItems* Items() override {
    Build();
    return items_.get();
  }
  const ConstraintRuleTable* Rules() override { return &GetConstraintRules(); }
  const RuleItemIndex* RuleIndex() override { return GetRuleItemIndex(); }
  const FeatureRecord* Record() override { return GetFeatureRecord(); }
  const DeviceOptionTable* DeviceOptions() override { return GetDeviceOptionTable(); }

 private:
  // The walk's view of the attach-time item table, made again when attach built a new table.
  void Build() {
    FeatureItemTable* table = GetFeatureItemTable();
    if (table == table_) return;
    table_ = table;
    items_.reset();
    if (table_) items_ = std::make_unique<FeatureTableWalkItems>(table_, GetFeatureRecord(), GetDeviceOptionTable());
  }

  FeatureItemTable* table_ = nullptr;
  std::unique_ptr<FeatureTableWalkItems> items_;
  std::unique_ptr<PageContextSheet> sheet_;
};

LibraryWalkHost g_libraryHost;

struct RegisterWithTheWalk {
  RegisterWithTheWalk() {
    if (!GetWalkHost()) SetWalkHost(&g_libraryHost);
  }
} g_register;

}  // namespace
