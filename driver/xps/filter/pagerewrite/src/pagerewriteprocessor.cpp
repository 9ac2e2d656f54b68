/*
 * Rewrites a page in a fixed order: ProcessPage re-creates the page's resource dictionaries under
 * new names, then rewrites the page markup, then detaches the old dictionaries. ReplaceDictionary
 * and the page step both send their markup through RewritePart. The map from old to new names
 * lasts from page to page, so a dictionary shared by several pages is rewritten once and attached
 * again; the lists of replaced and kept dictionaries belong to the current page.
 */
#include "pagerewriteprocessor.h"

#include "pageparts.h"
#include "partreference.h"
#include "xdexception.h"

CPageRewriteProcessor::CPageRewriteProcessor(std::u16string tag, CFontPartCache* cache, IXpsDocumentConsumer* consumer)
    : m_tag(std::move(tag)), m_cache(cache), m_consumer(consumer) {
  // A constructor has no result to return, so a missing cache or consumer is thrown and the
  // creator must expect it.
  if (!cache || !consumer) ThrowXD(E_POINTER);
}

CPageRewriteProcessor::~CPageRewriteProcessor() = default;

HRESULT CPageRewriteProcessor::RewritePart(IPartBase* part, IPrintWriteStream* target, const std::u16string& pageUri,
                                           const std::u16string& partUri) {
  if (!part || !target) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IPrintReadStream> markup;
    HRESULT hr = part->GetStream(markup.Out());
    if (FAILED(hr)) return hr;
    if (!markup) return E_FAIL;
    ComRef<CPageMarkupRewriter> rewriter(NewRewriter(target, pageUri, partUri), false);
    if (!rewriter) return E_OUTOFMEMORY;
    hr = ParseMarkup(markup.Get(), rewriter.Get());
    // The first failure text is kept. The rewriter's own detail is preferred to the general
    // sentence.
    if (FAILED(hr) && m_failure.empty()) {
      m_failure = rewriter->FailureDetail().empty() ? partUri + u": the markup cannot be read or rewritten"
                                                     : partUri + u": " + rewriter->FailureDetail();
    }
    return hr;
  });
}

HRESULT CPageRewriteProcessor::ReplaceDictionary(IFixedPage* page, IPartBase* dictionary, const std::u16string& pageUri) {
  if (!page || !dictionary) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    std::u16string oldUri;
    HRESULT hr = AbsolutePartName(dictionary, &oldUri);
    if (FAILED(hr)) return hr;
    auto known = m_renames.find(oldUri);
    if (known != m_renames.end()) {
      // Re-created for an earlier page: the cached part is attached again.
      hr = m_cache->BeginResourceDictionary(m_consumer.Get(), oldUri, known->second);
      if (SUCCEEDED(hr)) hr = m_cache->AttachResourceDictionary(page);
    } else {
      std::u16string newName;
      auto planned = m_planned.find(oldUri);
      // A name reserved by ProcessPage must be used here, because it may already have been looked
      // up; otherwise a new one is made.
      if (planned != m_planned.end()) newName = planned->second;
      else hr = MakeDictionaryPartName(m_tag.c_str(), &newName);
      if (SUCCEEDED(hr)) hr = m_cache->BeginResourceDictionary(m_consumer.Get(), oldUri, newName);
      if (SUCCEEDED(hr)) {
        IPrintWriteStream* target = m_cache->CurrentDictionaryStream();
        hr = target ? RewritePart(dictionary, target, pageUri, oldUri) : E_FAIL;
        // Gives up the part begun above, so that half-written markup is not attached.
        if (FAILED(hr)) m_cache->AbandonResourceDictionary();
      }
      if (SUCCEEDED(hr)) hr = m_cache->AttachResourceDictionary(page);
      if (SUCCEEDED(hr)) {
        // Entered only after the part is written and attached, so a later page never reuses a
        // dictionary that failed.
        m_renames[oldUri] = newName;
        m_planned.erase(oldUri);
      }
    }
    if (FAILED(hr)) return hr;
    // Only successful replacements are queued, so a dictionary that failed stays attached to the
    // page.
    m_replaced.push_back(oldUri);
    return S_OK;
  });
}

HRESULT CPageRewriteProcessor::ProcessPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  m_failure.clear();
  return XDBoundary([&]() -> HRESULT {
    // A page that failed midway can leave names here, which must not be detached from the next
    // page.
    m_replaced.clear();
    std::u16string pageUri;
    HRESULT hr = AbsolutePartName(page, &pageUri);
    if (FAILED(hr)) return hr;

    // The page's dictionaries, gathered first: attaching new parts changes the page's resources.
    std::vector<ComRef<IPartBase>> dictionaries;
    hr = PageResourceDictionaries(page, &dictionaries);
    if (FAILED(hr)) return hr;
    m_kept.clear();
    // When failed dictionaries are kept, all new names are fixed before the first rewrite. A name
    // already used or reserved is not made again, so it stays the same over later pages.
    if (m_keepFailed) {
      for (auto& d : dictionaries) {
        std::u16string oldUri, name;
        if (FAILED(AbsolutePartName(d.Get(), &oldUri)) || m_renames.count(oldUri) || m_planned.count(oldUri)) continue;
        if (SUCCEEDED(MakeDictionaryPartName(m_tag.c_str(), &name))) m_planned[oldUri] = name;
      }
    }
    for (auto& d : dictionaries) {
      hr = ReplaceDictionary(page, d.Get(), pageUri);
      // Without m_keepFailed one bad dictionary fails the page. With it, the old name is noted in
      // m_kept, the failure text is dropped and the work goes on.
      if (FAILED(hr) && !m_keepFailed) return hr;
      if (FAILED(hr)) {
        std::u16string oldUri;
        if (SUCCEEDED(AbsolutePartName(d.Get(), &oldUri))) m_kept.push_back(oldUri);
        m_failure.clear();
      }
    }

    ComRef<IPrintWriteStream> out;
    hr = page->GetWriteStream(out.Out());
    if (FAILED(hr)) return hr;
    if (!out) return E_FAIL;
    ComRef<IPartBase> pageBase;
    hr = page->QueryInterface(IID_IPartBase, pageBase.OutVoid());
    if (SUCCEEDED(hr)) hr = RewritePart(pageBase.Get(), out.Get(), pageUri, pageUri);
    // A failed rewrite leaves the page markup as it was: its stream is not closed.
    if (FAILED(hr)) return hr;
    out->Close();
    // Comes last: the old dictionaries go only after the new page markup is complete, and an
    // earlier failure leaves them attached.
    return DeleteReplacedDictionaries(page);
  });
}

HRESULT CPageRewriteProcessor::DeleteReplacedDictionaries(IFixedPage* page) {
  if (!page) return E_POINTER;
  HRESULT hr = S_OK;
  while (!m_replaced.empty()) {
    std::u16string uri = std::move(m_replaced.back());
    // Taken off before the attempt, so a name that fails is not tried twice.
    m_replaced.pop_back();
    hr = page->DeleteResource(uri.c_str());
    if (FAILED(hr)) {
      m_failure = uri + u": the old resource dictionary cannot be detached from the page";
      break;
    }
  }
  // After a failure the remaining names are dropped too, rather than carried over to another page.
  m_replaced.clear();
  return hr;
}
