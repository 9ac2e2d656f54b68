// Deleting the spooler job after a failure, where the system does that (Windows 6.x without a
// service pack), under the job user's token.
#include "winsecurity.h"
#include "winspool.h"
#include "winversion.h"
#include "xpsfilterbase.h"

bool CXpsFilterBase::IsNt6WithoutServicePack() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) && info.dwMajorVersion >= 6 && info.szCSDVersion[0] == 0;
}

HRESULT CXpsFilterBase::CancelJob() {
  if (!m_propertyBag) return E_UNEXPECTED;
  VARIANT token, printer, jobId;
  VariantInit(&token);
  VariantInit(&printer);
  VariantInit(&jobId);
  HANDLE userToken = INVALID_HANDLE_VALUE;
  if (SUCCEEDED(m_propertyBag->GetProperty(XPS_PROPERTY_USER_SECURITY_TOKEN, &token)) && token.vt == (VT_BYREF | VT_UI1))
    userToken = token.byref;
  HRESULT hr = m_propertyBag->GetProperty(XPS_PROPERTY_PRINTER_HANDLE, &printer);
  if (SUCCEEDED(hr)) hr = m_propertyBag->GetProperty(XPS_PROPERTY_PRINT_JOB_ID, &jobId);
  if (SUCCEEDED(hr) && (printer.vt != (VT_BYREF | VT_UI1) || jobId.vt != VT_UI4)) hr = E_INVALIDARG;
  if (SUCCEEDED(hr)) {
    // The job is deleted with the job user's rights only: when the token cannot be taken on,
    // nothing is deleted under the pipeline's own identity.
    BOOL deleted = FALSE;
    if (ImpersonateLoggedOnUser(userToken)) {
      deleted = SetJobW(static_cast<HANDLE>(printer.byref), jobId.ulVal, 0, nullptr, JOB_CONTROL_DELETE);
      RevertToSelf();
    }
    // Both answers are success codes; the caller tells them apart (S_FALSE: the job is gone).
    hr = deleted ? S_FALSE : S_OK;
  }
  VariantClear(&token);
  VariantClear(&printer);
  VariantClear(&jobId);
  return hr;
}

HRESULT CXpsFilterBase::EndJobAfterFailure(HRESULT failure) {
  // Where the system deletes the job itself, a deleted job ends the loop quietly; a job that
  // could not be deleted is reported like any other failure, so the failure is never lost.
  if (IsNt6WithoutServicePack() && CancelJob() == S_FALSE) return S_FALSE;
  RequestShutdown(failure);
  return failure;
}
