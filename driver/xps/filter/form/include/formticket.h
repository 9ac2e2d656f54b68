// Reading the overlay-form settings of a job ticket, shared by both form filters.
#pragma once

#include <string>

#include "comref.h"
#include "printticketaccessor.h"
#include "printticketchain.h"

// The ticket names both form filters read.
inline constexpr const WCHAR* kFormFileNameFeature = u"JobZVdmOverlayFileName";
inline constexpr const WCHAR* kFormNameFeature = u"JobZVdmOverlayOverlayName";
inline constexpr const WCHAR* kFormRemoveBackgroundFeature = u"JobZVdmOverlayRemoveWBGonPPT";
inline constexpr const WCHAR* kFormParentNameProperty = u"ZVdmParentProcessName";
inline constexpr const WCHAR* kFormParentVersionProperty = u"ZVdmParentProcessVersion";
// The owner Property: "Printer" when the device makes or prints the form itself.
inline constexpr const WCHAR* kFormOwnerProperty = u"ZVdmOverlay";

// Takes the sequence's ticket into the job level of the chain; when the ticket the sequence
// carried names the feature, the effective job ticket (owned by the chain) and S_OK, otherwise
// null and S_FALSE. Failures are returned.
inline HRESULT ReceiveFormJobTicket(CPrintTicketChain& chain, IFixedDocumentSequence* sequence, const WCHAR* feature,
                                    IXMLDOMDocument2** ticket) {
  *ticket = nullptr;
  HRESULT hr = chain.SetJobTicket(sequence);
  if (FAILED(hr)) return hr;
  BOOL named = FALSE;
  hr = chain.FindFeatureInReceivedTicket(feature, 2, &named);
  if (FAILED(hr)) return hr;
  if (!named) return S_FALSE;
  return chain.GetEffectiveTicket(2, ticket);
}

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
