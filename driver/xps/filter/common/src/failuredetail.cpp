/*
 * Keeps the failed part's name and the reason in the calling thread's COM error object, beside the
 * HRESULT. The posting functions replace that object, while NameFailedPart only fills in a name
 * that is still absent, so the handler nearest the failure has the first say. A special GUID marks
 * jobs that a filter ended on purpose.
 */
#include "failuredetail.h"

#include "comref.h"

namespace {

// The BSTR's own length is used, so embedded nulls survive, and a null BSTR becomes empty text.
std::u16string TextOf(BSTR b) { return std::u16string(b ? b : u"", b ? SysStringLen(b) : 0); }

// Reads the thread's error object and puts it back.
ComRef<IErrorInfo> PeekPosted() {
  // GetErrorInfo takes the object off the thread, so without the put-back a mere look would lose
  // it.
  ComRef<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) == S_OK && info) SetErrorInfo(0, info.Get());
  return info;
}

// Failures in here are dropped, so the caller's HRESULT is never replaced by one about reporting.
void Post(const GUID& guid, const std::u16string& part, const std::u16string& reason) {
  ComRef<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.Out()))) return;
  std::u16string source = part, description = reason;
  create->SetGUID(guid);
  create->SetSource(source.data());
  create->SetDescription(description.data());
  ComRef<IErrorInfo> info;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, info.OutVoid()))) SetErrorInfo(0, info.Get());
}

}  // namespace

HRESULT PostFailure(HRESULT hr, const std::u16string& part, const std::u16string& reason) {
  Post(GUID_NULL, part, reason);
  return hr;
}

HRESULT PostPartFailure(HRESULT hr, IUnknown* part, const std::u16string& reason) {
  return PostFailure(hr, PartNameOf(part), reason);
}

HRESULT PostJobEndedByFilter(const std::u16string& part, const std::u16string& what) {
  Post(GUID_XpsJobEndedByFilter, part, what);
  return XPS_E_PRINT_CANCELLED;
}

std::u16string PartNameOf(IUnknown* part) {
  if (!part) return {};
  ComRef<IPartBase> base;
  if (FAILED(part->QueryInterface(IID_IPartBase, base.OutVoid())) || !base) return {};
  Bstr uri;
  if (FAILED(base->GetUri(uri.Out()))) return {};
  return TextOf(uri.Get());
}

std::u16string PostedReason() {
  ComRef<IErrorInfo> info = PeekPosted();
  if (!info) return {};
  Bstr description;
  if (FAILED(info->GetDescription(description.Out()))) return {};
  return TextOf(description.Get());
}

void NameFailedPart(IUnknown* part) { NameFailedPart(PartNameOf(part)); }

void NameFailedPart(const std::u16string& part) {
  if (part.empty()) return;
  ComRef<IErrorInfo> info = PeekPosted();
  if (!info) {
    Post(GUID_NULL, part, {});
    return;
  }
  // A job ended on purpose names no part unless its filter did.
  GUID guid = GUID_NULL;
  if (SUCCEEDED(info->GetGUID(&guid)) && IsEqualGUID(guid, GUID_XpsJobEndedByFilter)) return;
  Bstr source;
  if (SUCCEEDED(info->GetSource(source.Out())) && source.Length()) return;
  ComRef<ICreateErrorInfo> create;
  if (FAILED(info->QueryInterface(IID_ICreateErrorInfo, create.OutVoid())) || !create) return;
  std::u16string name = part;
  // The peeked object is still the thread's own, so naming the part in place keeps its description
  // and needs no new post.
  create->SetSource(name.data());
}

void ClearPostedFailure() { SetErrorInfo(0, nullptr); }
