// Reading the overlay-form settings of a job ticket, shared by both form filters.
#pragma once

#include <string>

#include "comref.h"
#include "printticketaccessor.h"

// One option name, "Ref" value or Property, read through read(BSTR*). Not found (0x80070490)
// leaves the text empty and succeeds; another failure is returned.
template <class Read>
HRESULT ReadFormTicketText(Read read, std::u16string* out) {
  out->clear();
  Bstr value;
  HRESULT hr = read(value.Out());
  if (hr == kTicketNotFound) return S_OK;
  if (FAILED(hr)) return hr;
  out->assign(value.Get() ? value.Get() : u"", value.Length());
  return S_OK;
}
