// The GDI path: at event 1 (a DC about to be made, acted on only on Windows 2000) the plug-in
// tells GDI whether it needs the document events; at event 13 it runs the job start without a
// ticket, the pop-ups' results reaching the rendering side through private escapes and the
// per-job values.
#include <cstring>

#include "deviceoptions.h"
#include "devmodecheck.h"
#include "docevent_steps.h"
#include "documentevents.h"
#include "featurerecord.h"
#include "pluginmodule.h"
#include "userkey.h"

namespace {

// The events named in the answer to the filter query. Only 1 and 13 have work behind them here; 6
// and 3 end in the default branch, which just reports success.
const DWORD kGdiEvents[] = {1, 13, 6, 3};
constexpr size_t kGdiEventCount = sizeof kGdiEvents / sizeof kGdiEvents[0];

typedef int (*CreateDcProc)(HANDLE, LPCWSTR, DevOption*);

// Set at events 1 and 13 when authentication or account tracking is in force and the device
// verifies or prompts for it.
LONG g_authenticationInForce = 0;

// The order of the tests matters: a disabled setting rules authentication out, the
// DevUserAuthentic_InterSV setting leaves the decision to the model's InterimAuthenticSetting, and
// any other setting counts as in force provided that the model's option table has the row at all.
bool UserAuthenticationInForce(const FeatureRecord* record, const DevOption& devOption) {
  const DeviceOptionTable* table = Plugin().deviceOptions;
  if (!record || !record->UserAuthentication) return false;
  if (IsDeviceOptionSet(&devOption, table, "DevUserAuthentication", "DevUserAuthentic_Dis")) return false;
  if (IsDeviceOptionSet(&devOption, table, "DevUserAuthentication", "DevUserAuthentic_InterSV"))
    return record->InterimAuthenticSetting != 0;
  return FindDeviceOptionRow(table, "DevUserAuthentication") >= 0;
}

bool AccountTrackInForce(const FeatureRecord* record, const DevOption& devOption) {
  const DeviceOptionTable* table = Plugin().deviceOptions;
  return record && record->AccountTrackSetting && FindDeviceOptionRow(table, "DevAccountTrack") >= 0 &&
         !IsDeviceOptionSet(&devOption, table, "DevAccountTrack", "DevAccountTrack_Dis");
}

// Being in force is not enough: the device option must also ask for verification or for the
// dialog. With account tracking in force but both fields 0, the flag is 0.
LONG AuthenticationFlag(const DevOption& devOption) {
  const FeatureRecord* record = Plugin().record;
  const bool inForce = UserAuthenticationInForce(record, devOption) || AccountTrackInForce(record, devOption);
  return inForce && (devOption.nVerifyAuthentic != 0 || devOption.nPopupAuthenticDlg != 0) ? 1 : 0;
}

// Overlay creation as the model and the block decide it.
bool OverlayCreation(const DocDMode& block) {
  const FeatureRecord* record = Plugin().record;
  if (!record) return false;
  // The model's dialog type decides which field of the block is looked at; the other field is
  // ignored even when set. Types other than 1 and 2 never create overlays.
  if (record->Overlay_DlgType == 1) return block.bCreateForm != 0;
  if (record->Overlay_DlgType == 2)
    return block.nOverlay_Switch_op == OVERLAY_HOST_CREATE || block.nOverlay_Switch_op == OVERLAY_HOST_CREATE_SHARE;
  return false;
}

// Windows 2000 is version 5.0, so the minor version must be tested too: Windows XP is 5.1. The
// size has to be set before the call, and a failed call counts as not being Windows 2000.
bool IsWindows2000() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 5 &&
         version.dwMinorVersion == 0;
}

// Success is set first, so each early return leaves the document events on. They are declined only
// at the end, once the block has been read and nothing in it or in the device options needs them.
HRESULT OnCreateDcPre(HANDLE printer, HDC dc, PVOID in, INT* result) {
  *result = DOCUMENTEVENT_SUCCESS;
  const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(in);
  if (!pre || !pre->pdm) return S_OK;
  WCHAR printerName[260] = {};
  GetPrinterNameOfHandle(printer, printerName, 260);
  if (!IsDevModePrivatePartValid(printer, pre->pdm)) return S_OK;
  DocDMode* block = FindWholePrivateBlock(pre->pdm);
  if (!block) return S_OK;
  if (block->dwSize < sizeof(DocDMode) || std::memcmp(block->signature, "SPLX", 4) != 0 || block->dwVersion != 1)
    return S_OK;
  if (!IsWindows2000()) return S_OK;

  DevOption& devOption = EventDevOption();
  ReadDevOptionPrinterData(printer, &devOption);
  HMODULE ui = LoadUiLibrary();
  BindUiProcedureEntries(ui);
  if (auto createDc = reinterpret_cast<CreateDcProc>(Plugin().ui.Bidi_DocumentEvent_CreateDC))
    createDc(printer, printerName, &devOption);
  const PrintStartOperations& ops = PrintStartBindings();
  PrintStartContext context{printer, dc, block, &devOption, nullptr, ui, nullptr};
  if (ops.storeOptionIdList) ops.storeOptionIdList(context);
  g_authenticationInForce = AuthenticationFlag(devOption);
  if (IsSecurePrintForced(Plugin().record, &devOption, Plugin().deviceOptions, printer) && block->nOutputMethod != OUTPUT_SECURE_PRINT) {
    block->nOutputMethod = 3;
    UpdateDModeChecksum(block);  // the caller's block stays one the driver takes as sound
  }
  // Evaluation stops at the first reason found, so the two operations run only when the cheaper
  // tests said no. An operation that is not bound counts as not needed.
  const bool needed = OverlayCreation(*block) || g_authenticationInForce ||
                      (ops.isUserSettingSecurityNeeded && ops.isUserSettingSecurityNeeded(context)) ||
                      (ops.isEncryptionKeyNeeded && ops.isEncryptionKeyNeeded(context));
  // The context handed to the operations carries this handle, so it is released only after the
  // last of them has run.
  if (ui) FreeLibrary(ui);
  if (needed) return S_OK;
  *result = DOCUMENTEVENT_UNSUPPORTED;
  return E_NOTIMPL;
}

HRESULT OnStartDocPost(HANDLE printer, HDC dc, PVOID in, INT* result) {
  const DWORD jobId = in ? *static_cast<const DWORD*>(in) : 0;
  if (jobId == 0) {
    *result = DOCUMENTEVENT_FAILURE;
    return E_FAIL;
  }
  JobInformation job;
  if (!ReadJobInformation(printer, jobId, &job)) return E_FAIL;
  DocDMode* block = job.info() ? GetJobPrivateBlock(printer, job.info()->pDevMode) : nullptr;
  if (!block) {
    *result = DOCUMENTEVENT_UNSUPPORTED;
    return E_NOTIMPL;
  }
  *result = DOCUMENTEVENT_SUCCESS;
  const PrintStartOperations& ops = PrintStartBindings();
  // Only the value 1 launches the preview here, while start.preview below is set for any value but
  // 0.
  if (block->bPrintPreview == 1 && ops.isPreviewInstalled && ops.launchPreview && ops.isPreviewInstalled())
    ops.launchPreview(printer, job.info());
  {
    DevOption& devOption = EventDevOption();
    ReadDevOptionPrinterData(printer, &devOption);
    // Worked out anew from the options just read, so that the flag does not keep a value left by
    // an earlier event 1.
    g_authenticationInForce = AuthenticationFlag(devOption);
  }
  PrintStartJob start(printer, dc, jobId, job.info(), block);
  start.overlayCreation = OverlayCreation(*block);
  start.preview = block->bPrintPreview != 0;
  start.gdi = true;
  PrintStartResult started;
  RunPrintStart(start, &started);
  return S_OK;
}

}  // namespace

HRESULT OnGdiDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG, PVOID in, ULONG cbOut, PVOID out,
                           PINT result) {
  INT ignored = 0;
  // Gives the handlers a place to write even when the caller passed no result, so they need no
  // null test of their own.
  INT& answer = result ? *result : ignored;
  // The high word can carry flags such as DOCUMENTEVENT_SPOOLED (0x10000). Without the mask,
  // 0x1000D would miss its case; with it, it is handled as 13.
  switch (event & 0xFFFF) {
    case DOCUMENTEVENT_CREATEDCPRE:
      return OnCreateDcPre(printer, dc, in, &answer);
    case DOCUMENTEVENT_STARTDOCPOST:
      return OnStartDocPost(printer, dc, in, &answer);
    case DOCUMENTEVENT_QUERYFILTER:
      answer = DOCUMENTEVENT_SUCCESS;
      AnswerDocEventFilter(out, cbOut, kGdiEvents, kGdiEventCount, false);
      return S_OK;
    default:
      // Events without work of their own must still report success, since a failure could stop the
      // job.
      answer = DOCUMENTEVENT_SUCCESS;
      return S_OK;
  }
}
