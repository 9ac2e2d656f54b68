/*
 * Picks the printer name to show for a job, with the pipeline's property bag as the source of the
 * queue name, the printer handle and the user's token. GetShownPrinterName makes the choice. A
 * preview, or a plain queue name used by a local user, gives the queue's own name, while a UNC
 * queue name or a network logon gives the name published in the queue's dsspooler data. If the
 * published name cannot be had, the call fails; it does not fall back to the queue's name.
 */
#include "printernamesource.h"

#include <algorithm>
#include <vector>

#include "winbase.h"
#include "winmem.h"
#include "winsecurity.h"
#include "winspool.h"

namespace {

// Clears the variant on every return path, which matters because GetProperty may have put a string
// in it that the holder's owner must free.
struct VariantHolder {
  VARIANT v;
  VariantHolder() { VariantInit(&v); }
  ~VariantHolder() { VariantClear(&v); }
};

// The by-reference pointer is itself the handle value, not the address of one. VariantClear does
// not free by-reference data, so the handle outlives the holder. A missing property and one of
// another type both give null.
HANDLE HandleProperty(IPrintPipelinePropertyBag* bag, LPCWSTR name) {
  VariantHolder value;
  if (FAILED(bag->GetProperty(name, &value.v)) || value.v.vt != (VT_BYREF | VT_UI1)) return nullptr;
  return static_cast<HANDLE>(value.v.byref);
}

}  // namespace

HRESULT PrinterNameSource::GetStringProperty(LPCWSTR property, BSTR* value) {
  if (!m_bag) return E_UNEXPECTED;
  VariantHolder v;
  HRESULT hr = m_bag->GetProperty(property, &v.v);
  if (FAILED(hr)) return hr;
  if (v.v.vt != VT_BSTR || !v.v.bstrVal) return E_FAIL;
  // From here on the caller's old string is gone, so *value must be null or a valid BSTR on entry.
  // The failures above leave it untouched.
  SysFreeString(*value);
  *value = SysAllocStringLen(v.v.bstrVal, SysStringLen(v.v.bstrVal));
  return *value ? S_OK : E_OUTOFMEMORY;
}

// Two leading backslashes decide it, so "\\server\Q" is UNC and "Q" is not. The length is tested
// first to keep the indexing in range.
HRESULT PrinterNameSource::IsUncPrinterName(BOOL* unc) {
  if (!unc) return E_POINTER;
  *unc = FALSE;
  Bstr name;
  HRESULT hr = GetStringProperty(XPS_PROPERTY_PRINTER_NAME, name.Out());
  if (FAILED(hr)) return hr;
  *unc = name.Length() >= 2 && name.Get()[0] == u'\\' && name.Get()[1] == u'\\';
  return S_OK;
}

HRESULT PrinterNameSource::IsNetworkUser(BOOL* network) {
  if (!network) return E_POINTER;
  *network = FALSE;
  if (!m_bag) return E_UNEXPECTED;
  HANDLE token = HandleProperty(m_bag, XPS_PROPERTY_USER_SECURITY_TOKEN);
  if (!token) return S_OK;  // no token: nothing says the user came from the network
  DWORD needed = 0;
  // With no buffer this call is expected to fail with ERROR_INSUFFICIENT_BUFFER and to report the
  // size in needed.
  if (!GetTokenInformation(token, TokenGroups, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return E_FAIL;
  if (needed < sizeof(TOKEN_GROUPS)) return E_FAIL;
  std::vector<BYTE> buffer(needed);
  if (!GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed)) return E_FAIL;
  PSID networkSid = nullptr;
  // S-1-5-2 is the well-known NETWORK group, which Windows adds to the token of a network logon.
  if (!ConvertStringSidToSidW(u"S-1-5-2", &networkSid)) return E_FAIL;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  for (DWORD i = 0; i < groups->GroupCount && !*network; ++i)
    if (groups->Groups[i].Sid && EqualSid(groups->Groups[i].Sid, networkSid)) *network = TRUE;
  // The SID was allocated by ConvertStringSidToSidW; the loop has no early return, so it is freed
  // on both outcomes.
  LocalFree(networkSid);
  return S_OK;
}

HRESULT PrinterNameSource::GetPublishedName(BSTR* name) {
  HANDLE printer = HandleProperty(m_bag, XPS_PROPERTY_PRINTER_HANDLE);
  if (!printer) return E_HANDLE;
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataExW(printer, u"dsspooler", u"UNCName", &type, nullptr, 0, &needed);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return HRESULT_FROM_WIN32(rc);
  // The value is taken as text: it ends at its terminator, or where its bytes end, and no more
  // than kMaxPublishedNameChars characters of it are shown, whatever the stored bytes hold.
  if (needed > kMaxPublishedValueBytes) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  // The extra character covers an odd byte count: 7 bytes give 3 + 1 characters, which is 8 bytes
  // of room.
  std::vector<WCHAR> text(needed / sizeof(WCHAR) + 1, 0);
  DWORD got = 0;
  rc = GetPrinterDataExW(printer, u"dsspooler", u"UNCName", &type, reinterpret_cast<LPBYTE>(text.data()), needed, &got);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  // The value can change between the two calls, so the scan is held to the smaller size.
  const size_t stored = std::min<size_t>(got, needed) / sizeof(WCHAR);
  size_t length = 0;
  while (length < stored && length < kMaxPublishedNameChars && text[length]) ++length;
  if (length == 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  SysFreeString(*name);
  *name = SysAllocStringLen(text.data(), static_cast<UINT>(length));
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT PrinterNameSource::GetShownPrinterName(BSTR* name) {
  if (!name) return E_POINTER;
  if (!m_bag) return E_UNEXPECTED;
  VariantHolder preview;
  if (SUCCEEDED(m_bag->GetProperty(XPS_PROPERTY_IS_PRINT_PREVIEW, &preview.v)) && preview.v.vt == VT_BOOL &&
      preview.v.boolVal) {
    // A preview shows the queue's own name; the preview's printer must still be known.
    Bstr previewName;
    if (FAILED(GetStringProperty(XPS_PROPERTY_PRINT_PREVIEW_PRINTER_NAME, previewName.Out()))) return E_FAIL;
    return GetStringProperty(XPS_PROPERTY_PRINTER_NAME, name);
  }
  BOOL unc = FALSE, network = FALSE;
  HRESULT hr = IsUncPrinterName(&unc);
  // The token is looked at only when the name is not UNC, since a UNC name already settles the
  // choice.
  if (SUCCEEDED(hr) && !unc) hr = IsNetworkUser(&network);
  if (FAILED(hr)) return hr;
  if (!unc && !network) return GetStringProperty(XPS_PROPERTY_PRINTER_NAME, name);
  return GetPublishedName(name);
}
