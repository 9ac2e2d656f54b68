// The ticket side's model: construction over the core model, the trailer title and the
// feature-owner properties.
#include <cstring>

#include "devicemodel.h"

// Builds the ticket side's model on the core model and answers two requests from it. The
// constructors only choose where the core takes its data file from. The trailer title comes from a
// member that the separator-page reader fills, so that reader has to run first. The feature-owner
// properties are worked out on each call from the core's feature settings and passed to the
// caller's writer.
CDeviceModel::CDeviceModel() = default;

CDeviceModel::CDeviceModel(LPCWSTR path) : CDeviceModelCore(path) {}

CDeviceModel::CDeviceModel(DriverDataFile* lent) : CDeviceModelCore(lent) {}

CDeviceModel::~CDeviceModel() = default;

HRESULT CDeviceModel::GetTrailerTitleText(LPCSTR* text) const {
  // The text is empty until ReadSeparatorPageDefaults has found a title. The pointer goes into the
  // member's own buffer, so a later read that replaces the title ends its use.
  if (!text) return E_INVALIDARG;
  *text = trailerTitleText_.c_str();
  return S_OK;
}

HRESULT CDeviceModel::WriteFeatureOwnerProperties(
    const std::function<HRESULT(const char*, const char*)>& write) const {
  struct OwnerRow {
    const char* property;
    const char* setting;  // null: none
    const char* control;  // null: none
  };
  // Row order is write order. The control setting is tried first and the plain setting is the
  // fallback.
  static const OwnerRow kRows[] = {
      {"ZVdmFeatureBookletPrint", "BookletPrint", "FltCtrlBookletPrint"},
      {"ZVdmFeatureFCoverPrint", "FCoverPrint", "FltCtrlFCoverPrint"},
      {"ZVdmFeatureBCoverPrint", "BCoverPrint", "FltCtrlBCoverPrint"},
      {"ZVdmSeparatePagePrint", nullptr, "FltCtrlSeparatePagePrint"},
      {"ZVdmFeatureOHPInterleavePrint", "OHPPrint", "FltCtrlOHPInterleavePrint"},
      {"ZVdmImageShiftPrint", "ImageShiftPrint", "FltCtrlImageShiftPrint"},
      {"ZVdmOverlay", "Overlay_DlgType", "FltCtrlOverlay"},
      {"ZVdmSaveBlankPaper", "SaveBlankPaper", "FltCtrlSaveBlankPaper"},
      {"ZVdmPrintWithBlack", "PrintWithBlack", "FltCtrlPrintWithBlack"},
      {"ZVdmDeletePageZVdm", nullptr, "FltCtrlDeletePageZVdm"},
      {"ZVdmRotate180", "Rotate180", nullptr},
  };
  if (!write) return E_INVALIDARG;
  // A model without settings is an error, while settings that match no row give S_OK with nothing
  // written.
  if (FeatureSettings().empty()) return E_FAIL;
  HRESULT result = S_OK;
  try {
    for (const OwnerRow& row : kRows) {
      LPCSTR value = nullptr;
      if (row.control) GetFeatureSetting(row.control, &value);
      if (!value || !*value) {
        value = nullptr;
        if (!row.setting) continue;
        GetFeatureSetting(row.setting, &value);
        if (!value || !*value) continue;
        // Only the fallback value is translated here; a value from FltCtrlOverlay is written as it
        // stands. Other overlay types write nothing.
        if (std::strcmp(row.setting, "Overlay_DlgType") == 0) {
          if (!std::strcmp(value, "SoftOverlay") || !std::strcmp(value, "SoftAndPrinter2Overlay")) value = "Driver";
          else if (!std::strcmp(value, "PrinterOverlay")) value = "Printer";
          else continue;
        }
      }
      // A failed write does not end the loop; the result of the last call is the one returned.
      result = write(row.property, value);
    }
  } catch (const std::bad_alloc&) {
  }
  return result;
}
