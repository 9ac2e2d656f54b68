/*
 * Reads a private print ticket property into a string; a property that the ticket does not hold
 * gives an empty string and success.
 */
#include "featureowner.h"

#include "xdexception.h"

HRESULT ReadFeatureOwner(CPrintTicketAccessor& ticket, const WCHAR* property, std::u16string* owner) {
  if (!owner) return E_POINTER;
  Bstr value;
  HRESULT hr = ticket.GetPrivatePropertyValue(property, value.Out());
  if (hr == kTicketNotFound) {
    owner->clear();
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  return XDBoundary([&] {
    owner->assign(value.Get() ? value.Get() : u"", value.Length());
    return S_OK;
  });
}
