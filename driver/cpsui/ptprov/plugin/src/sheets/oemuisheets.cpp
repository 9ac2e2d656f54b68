/*
 * Runs the common-UI and property-sheet calls on the object's sheet session, each inside
 * XDBoundary.
 */
#include "oemuisheets.h"

#include "commonuiprop.h"
#include "propsheets.h"
#include "xdexception.h"

HRESULT OemCommonUIProp(COemUI* ui, DWORD mode, POEMCUIPPARAM param) {
  return XDBoundary([&] { return RunCommonUIProp(SheetSessionOf(ui), ui->DriverUI(), mode, param); });
}

HRESULT OemDocumentPropertySheets(COemUI* ui, PPROPSHEETUI_INFO info, LPARAM lParam) {
  return XDBoundary([&] {
    HRESULT hr = RunDocumentPropertySheets(SheetSessionOf(ui), info, lParam);
    // The session goes only after the call above, whose DESTROY handling still closes libraries
    // held in it. A null info was already answered there with E_FAIL.
    if (info && info->Reason == PROPSHEETUI_REASON_DESTROY) ReleaseSheetSession(ui);
    return hr;
  });
}

HRESULT OemDevicePropertySheets(COemUI* ui, PPROPSHEETUI_INFO info, LPARAM lParam) {
  return XDBoundary([&] {
    HRESULT hr = RunDevicePropertySheets(SheetSessionOf(ui), info, lParam);
    if (info && info->Reason == PROPSHEETUI_REASON_DESTROY) ReleaseSheetSession(ui);
    return hr;
  });
}
