// MyDialogBox, the template copy and font rewrite, and the pop-up launchers.
#include "dlglaunch.h"

#include <cstring>
#include <map>
#include <string>

#include "attach.h"
#include "deviceoptions.h"
#include "dialogmodel.h"
#include "dlgsystem.h"
#include "exportdecl.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_pages.h"
#include "qxvlibws_ids_popups.h"
#include "wingdi.h"
#include "winversion.h"
#include "wstr.h"

namespace {

bool IsExtendedTemplate(const BYTE* t) { return reinterpret_cast<const WORD*>(t)[1] == 0xFFFF; }

// Passes a menu, class or title field: a 0 word, 0xFFFF and an ordinal, or a terminated text.
const WORD* SkipField(const WORD* p, const WORD* end) {
  if (p >= end) return end;
  if (*p == 0) return p + 1;
  if (*p == 0xFFFF) return p + 2;
  while (p < end && *p) ++p;
  return p < end ? p + 1 : end;
}

bool IsNtPlatform() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// The system's dialog font: its face (cut to 32 characters) and point size measured in twips
// on the display.
void SystemDialogFont(LOGFONTW* font, WORD* points) {
  std::memset(font, 0, sizeof *font);
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof *font, font);
  font->lfFaceName[31] = 0;
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  *points = 8;
  if (dc) {
    SetMapMode(dc, MM_TWIPS);
    POINT p{0, font->lfHeight};
    DPtoLP(dc, &p, 1);
    *points = static_cast<WORD>((p.y < 0 ? -p.y : p.y) / 20);
    DeleteDC(dc);
  }
}

// Rewrites the font of a template copy in place (the buffer holds twice the template).
void RewriteTemplateFont(BYTE* buffer, DWORD templateSize, DWORD bufferSize) {
  bool extended = IsExtendedTemplate(buffer);
  DWORD style = extended ? *reinterpret_cast<DWORD*>(buffer + 12) : *reinterpret_cast<DWORD*>(buffer);
  if (extended ? !(style & (DS_SETFONT | DS_FIXEDSYS)) : !(style & DS_SETFONT)) return;
  const WORD* end = reinterpret_cast<const WORD*>(buffer + templateSize);
  WORD* p = reinterpret_cast<WORD*>(buffer + (extended ? 26 : 18));
  p = const_cast<WORD*>(SkipField(SkipField(SkipField(p, end), end), end));
  // The old font fields end at the old face name; the first control item follows on a
  // 4-byte boundary.
  const WORD* oldFace = extended ? p + 3 : p + 1;
  const WORD* afterFace = SkipField(oldFace, end);
  size_t itemsAt = (reinterpret_cast<const BYTE*>(afterFace) - buffer + 3) & ~size_t(3);
  if (itemsAt > templateSize) return;
  size_t itemsBytes = templateSize - itemsAt;
  LOGFONTW font;
  WORD points;
  SystemDialogFont(&font, &points);
  BYTE* out = reinterpret_cast<BYTE*>(p);
  *reinterpret_cast<WORD*>(out) = points;
  out += 2;
  if (extended) {
    *reinterpret_cast<WORD*>(out) = static_cast<WORD>(font.lfWeight);
    out[2] = font.lfItalic;
    out[3] = font.lfCharSet;
    out += 4;
  }
  size_t faceChars = static_cast<size_t>(lstrlenW(font.lfFaceName)) + 1;
  size_t newItemsAt = ((out - buffer) + faceChars * 2 + 3) & ~size_t(3);
  if (newItemsAt + itemsBytes > bufferSize) return;
  std::memmove(buffer + newItemsAt, buffer + itemsAt, itemsBytes);
  std::memcpy(out, font.lfFaceName, faceChars * 2);
  std::memset(out + faceChars * 2, 0, newItemsAt - ((out - buffer) + faceChars * 2));
}

bool SheetUntouched(int templateId) {
  return templateId == IDD_USER_SETTING_SECURITY || templateId == IDD_AUTHENTICATION_SV_SETTING ||
         templateId == IDD_CHK_BLANK_RATIO || templateId == IDD_DOC_FILE_NAME;
}

const PageContext* LauncherContext(int templateId, LPARAM param) {
  // The authentication dialog runs on a page context from the Basic page and on a pop-up
  // parameter record at print start.
  if (SheetUntouched(templateId) || !param || CheckPopupParam(reinterpret_cast<void*>(param), 0)) return nullptr;
  if (templateId == IDD_EASY_SET_OPT) return *reinterpret_cast<const PageContext* const*>(param);
  return reinterpret_cast<const PageContext*>(param);
}

std::map<std::string, DLGPROC>& Procedures() {
  static std::map<std::string, DLGPROC> procedures;
  return procedures;
}

}  // namespace

void RegisterDialogProcedure(LPCSTR name, DLGPROC proc) {
  if (!name) return;
  if (proc)
    Procedures()[name] = proc;
  else
    Procedures().erase(name);
}

DLGPROC FindDialogProcedure(LPCSTR name) {
  if (!name) return nullptr;
  auto it = Procedures().find(name);
  return it == Procedures().end() ? nullptr : it->second;
}

DWORD CopyDialogTemplate(HMODULE module, int templateId, BYTE* buffer, DWORD bufferSize) {
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(templateId), RT_DIALOG);
  if (!info) return 0;
  HGLOBAL data = LoadResource(module, info);
  const BYTE* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
  if (!bytes) return 0;
  DWORD size = SizeofResource(module, info);
  if (buffer && bufferSize >= 2 * size) {
    std::memcpy(buffer, bytes, size);
    RewriteTemplateFont(buffer, size, bufferSize);
  }
  return 2 * size;
}

extern "C" QXVUIPRC_EXPORT INT_PTR MyDialogBox(HINSTANCE module, HWND owner, int templateId, DLGPROC proc,
                                               LPARAM param) {
  const PageContext* context = LauncherContext(templateId, param);
  SheetUiState* ui = context ? GetSheetUiState(context) : nullptr;
  MyTabContext* mytab = ui ? ui->pMyTab : nullptr;
  BYTE savedTag[4] = {};
  if (mytab) {
    std::memcpy(savedTag, mytab->tag, 4);
    std::memset(mytab->tag, 0, 4);
    mytab->bPopupRunning = 1;
  }
  INT_PTR result = -1;
  bool ran = false;
  BYTE* block = nullptr;
  if (!IsNtPlatform()) {
    DWORD size = CopyDialogTemplate(module, templateId, nullptr, 0);
    block = size ? static_cast<BYTE*>(LocalAlloc(LPTR, size)) : nullptr;
    if (block && CopyDialogTemplate(module, templateId, block, size)) {
      result = DialogBoxIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(block), owner, proc, param);
      ran = true;
    }
  } else if (IsVistaOrLater()) {
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    HGLOBAL data = info ? LoadResource(module, info) : nullptr;
    const BYTE* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
    DWORD size = info ? SizeofResource(module, info) : 0;
    block = bytes && size ? static_cast<BYTE*>(LocalAlloc(LPTR, 2 * size)) : nullptr;
    if (block) {
      std::memcpy(block, bytes, size);
      // The caption bar shows no help button: a classic template loses its context-help style.
      if (!IsExtendedTemplate(block)) *reinterpret_cast<DWORD*>(block) &= ~DWORD(DS_CONTEXTHELP);
      result = DialogBoxIndirectParamW(module, reinterpret_cast<LPCDLGTEMPLATEW>(block), owner, proc, param);
      ran = true;
    }
  }
  if (!ran) result = DialogBoxParamW(module, MAKEINTRESOURCEW(templateId), owner, proc, param);
  if (block) LocalFree(block);
  if (mytab) {
    std::memcpy(mytab->tag, savedTag, 4);
    mytab->bPopupRunning = 0;
  }
  return result;
}

extern "C" QXVUIPRC_EXPORT INT_PTR FaxCoverSheet_PopupDialog() { return -1; }
extern "C" QXVUIPRC_EXPORT INT_PTR Popup_FaxSendToDlg(DWORD) { return 2; }

int IsEnterKeyFree(HWND, const PageContext* context) {
  SheetUiState* ui = GetSheetUiState(context);
  if (IsEnterKeyDown() && ui && ui->pMyTab && ui->pMyTab->bPopupRunning) return 0;
  return 1;
}

// ---- the launchers ----

namespace {

struct Choice {
  int templateId;  // 0: open nothing, answer 0
  bool second;     // the launcher's second procedure
};

const FeatureRecord* Model() { return DialogRecord(); }
LONG Switch(LONG FeatureRecord::*member) {
  const FeatureRecord* r = Model();
  return r ? r->*member : 0;
}

Choice ChooseSaveEasySet() { return {Switch(&FeatureRecord::Dlg_EasySet) == 2 ? IDD_SAVE_EASY_SET2 : IDD_SAVE_EASY_SET, false}; }
Choice ChooseUserSetting() {
  bool ex = Switch(&FeatureRecord::HDDSave) != 0 || Switch(&FeatureRecord::PopupDocNameDlg) != 0;
  return {ex ? IDD_USER_SETTING_2 : IDD_USER_SETTING, ex};
}
Choice ChooseSetImgShift() {
  LONG type = Switch(&FeatureRecord::ImageShiftType);
  if (type == 1) return {IDD_SET_IMG_SHIFT_MFP, false};
  if (type == 2) return {IDD_SET_IMG_SHIFT_POD, true};
  return {0, false};
}
Choice ChooseOverlayInfo() {
  LONG type = Switch(&FeatureRecord::Overlay_DlgType);
  if (type == 1 || type == 2) return {Switch(&FeatureRecord::SoftOverlay_DlgType) == 2 ? IDD_OVERLAY_INFO_2 : IDD_OVERLAY_INFO, false};
  return {IDD_OVERLAY_INFO_PRINTER, false};
}
Choice ChooseManageOvlForm() { return {Switch(&FeatureRecord::PrinterOverlay_MgrType) == 2 ? IDD_MANAGE_OVL_FORM_2 : IDD_MANAGE_OVL_FORM, false}; }
Choice ChooseDateTimePageEdit() {
  LONG type = Switch(&FeatureRecord::DateTimePage_DlgType);
  return {type == 1 ? IDD_DATE_TIME_PAGE_EDIT_1 : type == 3 ? IDD_DATE_TIME_PAGE_EDIT_3 : IDD_DATE_TIME_PAGE_EDIT, false};
}
Choice ChooseNumberingEdit() { return {Switch(&FeatureRecord::DateTimePage_DlgType) == 3 ? IDD_NUMBERING_EDIT2 : IDD_NUMBERING_EDIT, false}; }
Choice ChooseCopyProtectEdit() {
  bool driver = Switch(&FeatureRecord::CopyProtect) == 256;
  return {driver ? IDD_COPY_PROTECT_DRV_EDIT_VARIANT : IDD_COPY_PROTECT_EDIT, driver};
}
Choice ChooseDefaultMediaType() { return {Switch(&FeatureRecord::Dlg_DefaultMediaType) == 1 ? IDD_DEFAULT_MEDIA_TYPE : IDD_DEFAULT_MEDIA_TYPE_2, false}; }

template <int Id>
Choice Fixed() {
  return {Id, false};
}
#define TEMPLATE(id) Fixed<id>

INT_PTR NotAvailable(HWND owner, LPCSTR key, LPCSTR procedure) {
  WCHAR text[256], name[64] = {};
  MultiByteToWideChar(CP_ACP, 0, key && key[0] ? key : procedure, -1, name, 64);
  StringCchPrintfW(text, 256, u"This dialog (%s) is not available in this version of the driver.", name);
  MessageBoxW(owner, text, u"Printer settings", MB_OK | MB_ICONINFORMATION);
  return IDCANCEL;
}

INT_PTR Launch(HWND owner, LPARAM param, Choice choice, LPCSTR key, LPCSTR first, LPCSTR second) {
  if (!choice.templateId) return 0;
  LPCSTR name = choice.second && second ? second : first;
  DLGPROC proc = FindDialogProcedure(name);
  if (!proc) return NotAvailable(owner, key, name);
  return MyDialogBox(DialogTemplateModule(), owner, choice.templateId, proc, param);
}

// The custom-paper dialog picks its procedure by the device custom-paper dialog type.
Choice ChooseCustomPaper() { return {IDD_CUSTOM_PAPER, Switch(&FeatureRecord::DeviceCustomPaperDlgOpen) == 2}; }

}  // namespace

// The default-media-type dialog does more than the others: while it runs the sheet says so,
// and the paper source of the page's settings survives whatever the dialog does to it.
INT_PTR LaunchKeepingPaperSource(HWND owner, LPARAM param, Choice choice, LPCSTR key, LPCSTR first, LPCSTR second) {
  const PageContext* context = reinterpret_cast<const PageContext*>(param);
  SheetUiState* ui = GetSheetUiState(context);
  DocDMode* dm = GetDocDMode(context);
  int16_t source = dm ? dm->nDefaultSource : 0;
  if (ui) ui->bDefaultMediaTypeDlgOpen = 1;
  INT_PTR result = Launch(owner, param, choice, key, first, second);
  if (ui) ui->bDefaultMediaTypeDlgOpen = 0;
  if (dm) dm->nDefaultSource = source;
  return result;
}

namespace {
MiddleServerDialogRunner g_middleServerDialog = nullptr;
}  // namespace

void RegisterMiddleServerDialog(MiddleServerDialogRunner runner) { g_middleServerDialog = runner; }

// The authentication dialog of a device in middle-server mode is the middle server's own input
// screen.
INT_PTR LaunchAuthentication(HWND owner, LPARAM param, Choice choice, LPCSTR key, LPCSTR first, LPCSTR second) {
  const PageContext* context = reinterpret_cast<const PageContext*>(param);
  if (g_middleServerDialog && context &&
      IsMiddleServerAuthEnabled(Model(), GetDevOption(context), GetDeviceOptionTable()))
    return g_middleServerDialog(owner, param);
  return Launch(owner, param, choice, key, first, second);
}

constexpr bool Same(const char* a, const char* b) { return *a == *b && (*a == 0 || Same(a + 1, b + 1)); }

#define LAUNCHER(fn, chooser, key, proc, proc2)                                          \
  INT_PTR fn(HWND owner, LPARAM param) {                                                \
    if constexpr (Same(#fn, "RunDefaultMediaTypeDialog"))                               \
      return LaunchKeepingPaperSource(owner, param, chooser(), key, proc, proc2);       \
    else if constexpr (Same(#fn, "RunAuthenticationSettingDialog"))                     \
      return LaunchAuthentication(owner, param, chooser(), key, proc, proc2);           \
    else                                                                                \
      return Launch(owner, param, chooser(), key, proc, proc2);                         \
  }
#include "launchers.def"
#undef LAUNCHER

namespace {

// The launchers with the choosers that name their templates, for opening a pop-up by the
// template it shows.
struct ChoosingLauncher {
  Choice (*choose)();
  INT_PTR (*run)(HWND owner, LPARAM param);
};
const ChoosingLauncher kChoosingLaunchers[] = {
#define LAUNCHER(fn, chooser, key, proc, proc2) {chooser, fn},
#include "launchers.def"
#undef LAUNCHER
};

}  // namespace

// The first launcher that opens templateId under the model's switches, run as the pages run it:
// the parameter is the page context, inside the record the easy-set option dialog takes, or
// none for the dialogs opened without a sheet. -2 when no launcher opens that template.
extern "C" QXVUIPRC_EXPORT INT_PTR QxvRunPopupDialog(HWND owner, const PageContext* context, int templateId) {
  // The option dialog edits flags of its own here: the sheet's presets stay as they are.
  BYTE flags[8] = {};
  EasySetOptRecord record{context, flags};
  for (const ChoosingLauncher& l : kChoosingLaunchers) {
    if (l.choose().templateId != templateId) continue;
    LPARAM param = reinterpret_cast<LPARAM>(context);
    if (SheetUntouched(templateId)) param = 0;
    else if (templateId == IDD_EASY_SET_OPT) param = reinterpret_cast<LPARAM>(&record);
    return l.run(owner, param);
  }
  return -2;
}

extern "C" QXVUIPRC_EXPORT int QxvPopupTemplateOf(LPCSTR launcher) {
  static const struct {
    LPCSTR name;
    Choice (*choose)();
  } kNamed[] = {
#define LAUNCHER(fn, chooser, key, proc, proc2) {#fn, chooser},
#include "launchers.def"
#undef LAUNCHER
  };
  for (const auto& l : kNamed)
    if (launcher && lstrcmpA(l.name, launcher) == 0) return l.choose().templateId;
  return -1;
}

const LauncherInfo* LauncherTable(int* count) {
  static const LauncherInfo table[] = {
#define LAUNCHER(fn, chooser, key, proc, proc2) {#fn, fn, key, proc, proc2},
#include "launchers.def"
#undef LAUNCHER
  };
  if (count) *count = static_cast<int>(sizeof table / sizeof table[0]);
  return table;
}
