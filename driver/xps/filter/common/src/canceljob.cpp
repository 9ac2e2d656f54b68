// Deleting the spooler job after a failure, where the system does that (Windows 6.x without a
// service pack), under the job user's token.
#include "xpsfilterbase.h"

#if __has_include("winspool.h") && __has_include("winsecurity.h")
#include "winsecurity.h"
#include "winspool.h"
#define QXV_FILTER_HAS_SPOOLER 1
#endif
#if __has_include("winversion.h")
#include "winversion.h"
#define QXV_FILTER_HAS_VERSION 1
#endif

bool CXpsFilterBase::IsNt6WithoutServicePack() {
#ifdef QXV_FILTER_HAS_VERSION
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) && info.dwMajorVersion >= 6 && info.szCSDVersion[0] == 0;
#else
  return false;  // the platform reports no operating-system version yet
#endif
}

HRESULT CXpsFilterBase::CancelJob() {
  if (!m_propertyBag) return E_UNEXPECTED;
  VARIANT token, printer, jobId;
  VariantInit(&token);
  VariantInit(&printer);
  VariantInit(&jobId);
  HANDLE userToken = INVALID_HANDLE_VALUE;
  if (SUCCEEDED(m_propertyBag->GetProperty(XPS_PROPERTY_USER_SECURITY_TOKEN, &token))) userToken = token.byref;
  HRESULT hr = m_propertyBag->GetProperty(XPS_PROPERTY_PRINTER_HANDLE, &printer);
  if (SUCCEEDED(hr)) hr = m_propertyBag->GetProperty(XPS_PROPERTY_PRINT_JOB_ID, &jobId);
  if (SUCCEEDED(hr)) {
#ifdef QXV_FILTER_HAS_SPOOLER
    ImpersonateLoggedOnUser(userToken);
    BOOL deleted = SetJobW(static_cast<HANDLE>(printer.byref), jobId.ulVal, 0, nullptr, JOB_CONTROL_DELETE);
    RevertToSelf();
    // Both answers are success codes: the part loop then ends without a failure result.
    hr = deleted ? S_FALSE : S_OK;
#else
    (void)userToken;
    hr = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
#endif
  }
  VariantClear(&token);
  VariantClear(&printer);
  VariantClear(&jobId);
  return hr;
}
