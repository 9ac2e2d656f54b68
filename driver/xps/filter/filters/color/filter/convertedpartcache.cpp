/*
 * Keeps converted parts so that later pages can attach them instead of converting again.
 * AddConvertedPart finds an entry by the converter's key or has the converter write a new part,
 * while PageUsage records what that conversion attached, used and removed. On a hit the record is
 * replayed, so the page's delete list comes out as if the conversion had run for it. Entries carry
 * the stamp of the page that last used them, by which Evict picks what to drop once the bytes held
 * pass the bound.
 */
#include "convertedpartcache.h"

#include <cstdio>

#include "comunknown.h"

// Folds only a to z, so "/Res/a.icc" and "/RES/A.ICC" share a key while other letters must match
// exactly.
std::u16string PartNameKey(const std::u16string& uri) {
  std::u16string key = uri;
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return key;
}

void PageUsage::Remove(const std::u16string& uri) {
  if (uri.empty()) return;
  // The first spelling of a name is kept and is the one DeleteList returns. Every recorder in the
  // list is told, so a conversion run inside another is recorded for both.
  removed_.emplace(PartNameKey(uri), uri);
  for (PartDependencies* d : recorders_) d->removed.push_back(uri);
}

void PageUsage::Use(const std::u16string& uri) {
  if (uri.empty()) return;
  used_.emplace(PartNameKey(uri), uri);
  for (PartDependencies* d : recorders_) d->used.push_back(uri);
}

void PageUsage::Attached(IUnknown* part) {
  if (!part) return;
  for (PartDependencies* d : recorders_) d->attached.emplace_back(part);
}

HRESULT PageUsage::Replay(const PartDependencies& deps, IFixedPage* page) {
  if (!page) return E_POINTER;
  // Parts come first, so a failure here leaves the removed and used names untouched. Going through
  // Attached, Remove and Use also passes the record on to a conversion being recorded now, such as
  // a dictionary that uses a cached image.
  for (const ComRef<IUnknown>& part : deps.attached) {
    HRESULT hr = page->SetPagePart(part.Get());
    if (FAILED(hr)) return hr;
    Attached(part.Get());
  }
  for (const std::u16string& uri : deps.removed) Remove(uri);
  for (const std::u16string& uri : deps.used) Use(uri);
  return S_OK;
}

std::vector<std::u16string> PageUsage::DeleteList() const {
  std::vector<std::u16string> list;
  // Use wins over Remove in whichever order they were called, so a part replaced in one place but
  // still referenced in another is not listed.
  for (const auto& [key, uri] : removed_)
    if (!used_.count(key)) list.push_back(uri);
  return list;
}

HRESULT ConvertedPartCache::UniqueName(IFixedPage* page, std::u16string* name) const {
  if (!page || !name) return E_POINTER;
  if (name->empty()) return E_INVALIDARG;
  const size_t slash = name->rfind(u'/');
  size_t dot = name->rfind(u'.');
  // A dot before the last slash belongs to a folder: "/a.b/img" becomes "/a.b/img_2", while
  // "/img.png" becomes "/img_2.png".
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) dot = name->size();
  const std::u16string stem = name->substr(0, dot), extension = name->substr(dot);
  for (unsigned n = 1; n < 100000; ++n) {
    std::u16string candidate = *name;
    if (n > 1) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "_%u", n);
      candidate = stem;
      for (const char* p = digits; *p; ++p) candidate.push_back(char16_t(*p));
      candidate += extension;
    }
    if (names_.count(PartNameKey(candidate))) continue;
    ComRef<IUnknown> existing;
    if (SUCCEEDED(page->GetPagePart(candidate.c_str(), existing.Out())) && existing) continue;
    *name = std::move(candidate);
    return S_OK;
  }
  return E_FAIL;
}

namespace {

// The part's write stream, counting the bytes the converter writes through it.
class CountingWriteStream final : public ComObject<IPrintWriteStream, IID_IPrintWriteStream> {
 public:
  explicit CountingWriteStream(IPrintWriteStream* inner) : inner_(inner) {}
  STDMETHODIMP WriteBytes(const void* buffer, ULONG count, ULONG* written) override {
    ULONG done = 0;
    HRESULT hr = inner_->WriteBytes(buffer, count, &done);
    if (SUCCEEDED(hr)) bytes += done;
    if (written) *written = done;
    return hr;
  }
  STDMETHODIMP_(void) Close() override { inner_->Close(); }
  size_t bytes = 0;

 private:
  ComRef<IPrintWriteStream> inner_;
};

bool SameObject(IUnknown* a, IUnknown* b) {
  // COM promises one pointer per object only for IUnknown, so other interface pointers to the same
  // object may differ.
  ComRef<IUnknown> x, y;
  if (!a || !b || FAILED(a->QueryInterface(IID_IUnknown, x.OutVoid())) || FAILED(b->QueryInterface(IID_IUnknown, y.OutVoid())))
    return false;
  return x.Get() == y.Get();
}
}  // namespace

bool ConvertedPartCache::HoldsOtherPart(IFixedPage* page, const Entry& entry) const {
  if (entry.kept) return false;  // a kept image is the page's own part
  ComRef<IUnknown> held;
  if (FAILED(page->GetPagePart(entry.name.c_str(), held.Out())) || !held) return false;
  return !SameObject(held.Get(), entry.part.Get());
}

HRESULT ConvertedPartCache::AddConvertedPart(IXpsDocumentConsumer* consumer, IFixedPage* page, PartConverter* converter,
                                             REFIID form, PageUsage* usage, LPCWSTR keptUri, bool* kept) {
  if (!consumer || !page || !converter || !usage) return E_POINTER;
  if (kept) *kept = false;
  Bstr key, newName;
  HRESULT hr = converter->GetPartKey(key.Out());
  if (SUCCEEDED(hr)) hr = converter->GetNewPartName(newName.Out());
  if (FAILED(hr)) return hr;
  if (key.Empty() || newName.Empty()) return E_INVALIDARG;
  const std::u16string keyText(key.Get(), key.Length());
  const uint64_t stamp = PageStamp(page);

  auto found = entries_.find(keyText);
  // A page that holds another part under the name of the converted one would lose that part to
  // it: this page gets a conversion of its own under a free name, which later pages reuse.
  if (found != entries_.end() && HoldsOtherPart(page, found->second)) {
    // The old name stays in names_, so UniqueName gives the new conversion a different one.
    heldBytes_ -= found->second.bytes;
    entries_.erase(found);
    found = entries_.end();
  }
  if (found == entries_.end()) {
    std::u16string name(newName.Get(), newName.Length());
    // A part let go is made again under the name it was written with, unless the page holds
    // another part of that name.
    auto gone = letGo_.find(keyText);
    ComRef<IUnknown> holder;
    if (gone != letGo_.end() && !(SUCCEEDED(page->GetPagePart(gone->second.c_str(), holder.Out())) && holder)) {
      // UniqueName would refuse this name, because names_ still holds it from the first time.
      name = gone->second;
    } else {
      hr = UniqueName(page, &name);
      if (FAILED(hr)) return hr;
    }
    ComRef<IUnknown> part;
    ComRef<IPrintWriteStream> stream;
    hr = consumer->GetNewEmptyPart(name.c_str(), form, part.OutVoid(), stream.Out());
    if (FAILED(hr)) return hr;
    if (!part || !stream) return E_FAIL;
    Entry entry;
    ComRef<CountingWriteStream> counted(new CountingWriteStream(stream.Get()), false);
    // The entry stays local until the write has succeeded, so a failed conversion leaves nothing
    // in entries_. Recording ends before the result is checked, so no recorder is left pointing at
    // it.
    usage->BeginRecording(&entry.deps);
    hr = converter->WritePartContent(part.Get(), counted.Get());
    usage->EndRecording();
    stream->Close();
    entry.bytes = counted->bytes;
    entry.lastPage = stamp;
    if (hr == kImageKeptUnconverted) {
      // The image stays as the page has it: the entry is the page's own part.
      if (!keptUri || !*keptUri) return E_INVALIDARG;
      ComRef<IUnknown> own;
      hr = page->GetPagePart(keptUri, own.Out());
      if (SUCCEEDED(hr) && !own) hr = E_FAIL;
      ComRef<IPartImage> image;
      if (SUCCEEDED(hr)) hr = own.As(image, IID_IPartImage);
      if (FAILED(hr)) return hr;
      // With kept set, HoldsOtherPart and Evict both pass this entry over.
      entry.name = keptUri;
      entry.part = ComRef<IUnknown>(image.Get());
      entry.kept = true;
      entry.bytes = 0;  // the page's own part, not one made
    } else {
      if (FAILED(hr)) return hr;
      ComRef<IPartBase> base;
      hr = part.As(base, IID_IPartBase);
      if (FAILED(hr)) return hr;
      entry.name = name;
      entry.part = ComRef<IUnknown>(base.Get());
      names_[PartNameKey(name)] = true;
    }
    if (gone != letGo_.end()) letGo_.erase(gone);
    found = entries_.emplace(keyText, std::move(entry)).first;
    heldBytes_ += found->second.bytes;
    hr = page->SetPagePart(found->second.part.Get());
    if (FAILED(hr)) return hr;
    usage->Attached(found->second.part.Get());
    // The new entry carries the current stamp, so it cannot be dropped here and `found` stays
    // valid below.
    Evict(stamp);
  } else {
    found->second.lastPage = stamp;
    hr = page->SetPagePart(found->second.part.Get());
    if (FAILED(hr)) return hr;
    usage->Attached(found->second.part.Get());
    // Attaching the part alone would leave out the parts its content refers to and the names it
    // replaces.
    hr = usage->Replay(found->second.deps, page);
    if (FAILED(hr)) return hr;
  }
  if (kept) *kept = found->second.kept;
  return S_OK;
}

HRESULT ConvertedPartCache::GetName(const std::u16string& key, BSTR* name) const {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (key.empty()) return E_INVALIDARG;
  auto it = entries_.find(key);
  if (it == entries_.end()) return E_FAIL;
  *name = SysAllocStringLen(it->second.name.data(), UINT(it->second.name.size()));
  return *name ? S_OK : E_OUTOFMEMORY;
}

bool ConvertedPartCache::IsKept(const std::u16string& key) const {
  auto it = entries_.find(key);
  return it != entries_.end() && it->second.kept;
}

void ConvertedPartCache::Clear() {
  entries_.clear();
  names_.clear();
  letGo_.clear();
  heldBytes_ = 0;
  // Forgetting the page gives the next one a fresh stamp even if its object has the same address.
  lastPage_ = nullptr;
}

uint64_t ConvertedPartCache::PageStamp(IFixedPage* page) {
  // Returning to an earlier page counts as a new one: from 0, pages A, B, A get 1, 2, 3.
  if (page != lastPage_ || pageStamp_ == 0) {
    lastPage_ = page;
    ++pageStamp_;
  }
  return pageStamp_;
}

void ConvertedPartCache::Evict(uint64_t currentPage) {
  // With a bound of 100 on page 5, entries of 60 bytes from page 2, 30 from page 4 and 40 from
  // page 5 total 130; the first goes and 70 remain.
  while (heldBytes_ > heldBound_) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->second.lastPage < currentPage && !it->second.kept &&
          (oldest == entries_.end() || it->second.lastPage < oldest->second.lastPage))
        oldest = it;
    if (oldest == entries_.end()) return;  // all that is held serves the current page
    // The name is remembered by key so that a later conversion can write the part under it again.
    letGo_[oldest->first] = oldest->second.name;
    heldBytes_ -= oldest->second.bytes;
    entries_.erase(oldest);
  }
}
