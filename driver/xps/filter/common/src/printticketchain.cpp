#include "printticketchain.h"

#include <new>

#include "failuredetail.h"
#include "objbase.h"
#include "printreadistream.h"
#include "printticketaccessor.h"
#include "printticketmerger.h"
#include "xdexception.h"

HRESULT CPrintTicketChain::LoadDocument(IStream* stream, IXMLDOMDocument2** document, bool preserveWhiteSpace) {
  if (!stream || !document) return E_POINTER;
  *document = nullptr;
  ComRef<IXMLDOMDocument2> doc;
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  if (FAILED(hr)) return hr;
  if (preserveWhiteSpace) doc->put_preserveWhiteSpace(VARIANT_TRUE);
  LARGE_INTEGER start{};
  hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream;
  VARIANT_BOOL ok = VARIANT_FALSE;
  hr = doc->load(source, &ok);
  if (FAILED(hr) || ok != VARIANT_TRUE) return E_FAIL;
  *document = doc.Detach();
  return S_OK;
}

HRESULT CPrintTicketChain::LoadDocument(IPrintReadStream* stream, IXMLDOMDocument2** document,
                                        bool preserveWhiteSpace) {
  if (!stream || !document) return E_POINTER;
  *document = nullptr;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IStream> wrapped(new CPrintReadIStream(stream), false);
    return LoadDocument(wrapped.Get(), document, preserveWhiteSpace);
  });
}

HRESULT CPrintTicketChain::CopyDocument(IXMLDOMDocument2* document, IXMLDOMDocument2** copy) {
  if (!document || !copy) return E_POINTER;
  *copy = nullptr;
  // The DOM copies a document whole, as loading its markup would make it, without writing and
  // parsing the markup again; a DOM that does not reads its own markup out through IStream.
  ComRef<IXMLDOMNode> clone;
  if (SUCCEEDED(document->cloneNode(VARIANT_TRUE, clone.Out())) && clone &&
      SUCCEEDED(clone->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(copy))) && *copy)
    return S_OK;
  ComRef<IStream> stream;
  HRESULT hr = document->QueryInterface(IID_IStream, stream.OutVoid());
  if (FAILED(hr)) return hr;
  return LoadDocument(stream.Get(), copy);
}

HRESULT CPrintTicketChain::Initialize(IPrintReadStream* userTicket, LPCWSTR printerName) {
  if (!userTicket) return E_POINTER;
  if (!printerName || !*printerName) return E_INVALIDARG;
  m_base.Reset();
  m_job.Reset();
  m_document.Reset();
  m_page.Reset();
  m_baseGeneration = ++m_lastGeneration;
  return LoadDocument(userTicket, m_base.Out());
}

HRESULT CPrintTicketChain::ResetLevels(int level) {
  if (level >= 0) m_page.Reset();
  if (level >= 1) m_document.Reset();
  if (level >= 2) m_job.Reset();
  return S_OK;
}

HRESULT CPrintTicketChain::EnsureLevel(int level) {
  if (!m_base) return E_UNEXPECTED;
  HRESULT hr = S_OK;
  // A level copied from the one above holds what that one holds.
  if (level <= 2 && !m_job) {
    hr = CopyDocument(m_base.Get(), m_job.Out());
    m_generation[2] = m_baseGeneration;
  }
  if (SUCCEEDED(hr) && level < 2 && !m_document) {
    hr = CopyDocument(m_job.Get(), m_document.Out());
    m_generation[1] = m_generation[2];
  }
  if (SUCCEEDED(hr) && level == 0 && !m_page) {
    hr = CopyDocument(m_document.Get(), m_page.Out());
    m_generation[0] = m_generation[1];
  }
  return hr;
}

HRESULT CPrintTicketChain::MergeLevel(int level, IXMLDOMDocument2* received) {
  if (!received) return E_POINTER;
  IXMLDOMDocument2* upper = level == 0 ? m_document.Get() : level == 1 ? m_job.Get() : level == 2 ? m_base.Get() : nullptr;
  if (level < 0 || level > 2) return E_INVALIDARG;
  if (!upper) return E_UNEXPECTED;
  // The merge works on a copy of the level above and on the received ticket as parsed for it
  // (the caller's, which nobody reads after), and its result becomes the level's ticket.
  ComRef<IXMLDOMDocument2> base, merged;
  HRESULT hr = CopyDocument(upper, base.Out());
  if (FAILED(hr)) return hr;
  hr = PrintTicketMergeDocuments(base.Get(), received, level, merged.Out());
  if (FAILED(hr)) return hr;
  (level == 0 ? m_page : level == 1 ? m_document : m_job) = merged;
  m_generation[level] = ++m_lastGeneration;
  return S_OK;
}

namespace {

// The private features a ticket sets an option of, as CPrintTicketAccessor::ProbePrivateFeature
// finds them: a Feature named with the document's private prefix that holds an Option, or a
// ScoredProperty "OptionName" of that prefix holding a Value.
HRESULT PrivateFeaturesOf(IXMLDOMDocument2* document, std::set<std::u16string>* features) {
  features->clear();
  return XDBoundary([&]() -> HRESULT {
    CPrintTicketReader reader(document);
    const std::u16string& framework = reader.FrameworkPrefix();
    const std::u16string& devmode = reader.DevmodePrefix();
    const std::u16string option = framework + u"Option", scored = framework + u"ScoredProperty", value = framework + u"Value";
    const std::u16string optionName = devmode + u"OptionName";
    ComRef<IXMLDOMNodeList> list;
    HRESULT hr = reader.SelectNodes(u"Feature", list.Out());
    if (FAILED(hr) || !list) return hr;
    auto nameOf = [](IXMLDOMNode* node) {
      Bstr n;
      node->get_nodeName(n.Out());
      return std::u16string(n.Get() ? n.Get() : u"", n.Length());
    };
    auto firstChildNamed = [&](IXMLDOMNode* node, const std::u16string& name, ComRef<IXMLDOMNode>* found) {
      ComRef<IXMLDOMNode> c;
      node->get_firstChild(c.Out());
      while (c) {
        if (nameOf(c.Get()) == name) {
          *found = c;
          return true;
        }
        ComRef<IXMLDOMNode> next;
        c->get_nextSibling(next.Out());
        c = next;
      }
      return false;
    };
    for (;;) {
      ComRef<IXMLDOMNode> feature;
      if (list->nextNode(feature.Out()) != S_OK || !feature) break;
      Bstr attr;
      if (reader.GetAttributeText(feature.Get(), u"name", attr.Out()) != S_OK) continue;
      std::u16string name(attr.Get() ? attr.Get() : u"", attr.Length());
      if (name.compare(0, devmode.size(), devmode) != 0) continue;
      std::u16string local = name.substr(devmode.size());
      if (local.empty() || features->count(local)) continue;
      ComRef<IXMLDOMNode> found;
      bool set = firstChildNamed(feature.Get(), option, &found);
      // A ScoredProperty "OptionName" holding a Value selects an option too.
      for (ComRef<IXMLDOMNode> c = [&] {
             ComRef<IXMLDOMNode> first;
             feature->get_firstChild(first.Out());
             return first;
           }();
           !set && c;) {
        Bstr scoredName;
        if (nameOf(c.Get()) == scored && reader.GetAttributeText(c.Get(), u"name", scoredName.Out()) == S_OK &&
            std::u16string(scoredName.Get() ? scoredName.Get() : u"", scoredName.Length()) == optionName)
          set = firstChildNamed(c.Get(), value, &found);
        ComRef<IXMLDOMNode> next;
        c->get_nextSibling(next.Out());
        c = next;
      }
      if (set) features->insert(local);
    }
    return S_OK;
  });
}

}  // namespace

namespace {

// The bytes of a ticket stream from its start; false when they cannot be read.
bool ReadAll(IPrintReadStream* stream, std::string* bytes) {
  if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr))) return false;
  return XDBoundary([&]() -> HRESULT {
           bytes->clear();
           char buffer[16384];
           for (;;) {
             ULONG read = 0;
             BOOL end = FALSE;
             HRESULT hr = stream->ReadBytes(buffer, sizeof buffer, &read, &end);
             if (FAILED(hr)) return hr;
             bytes->append(buffer, read);
             if (end || read == 0) return S_OK;
           }
         }) == S_OK;
}

}  // namespace

HRESULT CPrintTicketChain::SetReceivedTicket(int level, IPrintReadStream* ticket) {
  if (level < 0 || level > 2) return E_INVALIDARG;
  Received& received = m_received[level];
  if (!ticket) {
    // A level without a ticket of its own is a copy of the one above, made when a filter first
    // asks for it (GetEffectiveTicket): a filter that reads only the job's settings holds no copy
    // for each document and page.
    if (level == 0) m_page.Reset();
    else ResetLevels(level);
    return m_base ? S_OK : E_UNEXPECTED;
  }
  // The pages (or documents) of a job often carry tickets that are all alike: one that this level
  // merged last, onto the same settings above, is taken from the copy of what it merged to.
  Merged& last = m_merged[level];
  std::string bytes;
  const bool readable = ReadAll(ticket, &bytes);
  HRESULT hr = EnsureLevel(level + 1 <= 2 ? level + 1 : 2);
  if (FAILED(hr)) return hr;
  const ULONG above = level == 2 ? m_baseGeneration : Generation(level + 1);
  if (readable && last.result && last.above == above && last.bytes == bytes) {
    ComRef<IXMLDOMDocument2> copy;
    if (SUCCEEDED(CopyDocument(last.result.Get(), copy.Out()))) {
      received.present = true;
      received.features = last.features;
      (level == 0 ? m_page : level == 1 ? m_document : m_job) = copy;
      m_generation[level] = last.generation;
      return S_OK;
    }
  }
  // Parsed once: what it names of the private features is noted (all that is ever asked of a
  // received ticket), and the parse itself is merged (which changes it).
  last.result.Reset();
  ComRef<IXMLDOMDocument2> parsed;
  hr = LoadDocument(ticket, parsed.Out());
  if (FAILED(hr)) return E_FAIL;
  received.present = true;
  hr = PrivateFeaturesOf(parsed.Get(), &received.features);
  if (FAILED(hr)) return hr;
  hr = MergeLevel(level, parsed.Get());
  if (FAILED(hr) || !readable) return hr;
  IXMLDOMDocument2* merged = level == 0 ? m_page.Get() : level == 1 ? m_document.Get() : m_job.Get();
  // Kept only when it can be: a failed copy costs the next such ticket a merge, nothing else.
  if (SUCCEEDED(CopyDocument(merged, last.result.Out()))) {
    XDBoundary([&]() -> HRESULT {
      last.bytes = std::move(bytes);
      last.features = received.features;
      last.above = above;
      last.generation = m_generation[level];
      return S_OK;
    });
  }
  return S_OK;
}

namespace {

template <class Part>
HRESULT ReceiveFrom(CPrintTicketChain& chain, int level, Part* part) {
  if (!part) return E_POINTER;
  IPartPrintTicket* raw = nullptr;
  HRESULT hr = part->GetPrintTicket(&raw);
  ComRef<IPartPrintTicket> ticket(raw, false);
  if (hr == XPS_E_NOT_FOUND) return chain.SetReceivedTicket(level, nullptr);
  if (FAILED(hr)) return hr;
  if (!ticket) return E_FAIL;
  ComRef<IPrintReadStream> stream;
  hr = ticket->GetStream(stream.Out());
  if (FAILED(hr)) return hr;
  ClearPostedFailure();
  hr = chain.SetReceivedTicket(level, stream.Get());
  if (FAILED(hr)) {
    // The failure is the ticket's: it names the ticket part, not the part that carries it.
    std::u16string reason = PostedReason();
    const std::u16string markup = u"the markup ";
    if (reason.compare(0, markup.size(), markup) == 0) reason = u"the PrintTicket " + reason.substr(markup.size());
    if (reason.empty()) reason = u"the PrintTicket cannot be read or merged";
    PostPartFailure(hr, ticket.Get(), reason);
  }
  return hr;
}

}  // namespace

HRESULT CPrintTicketChain::SetJobTicket(IFixedDocumentSequence* sequence) { return ReceiveFrom(*this, 2, sequence); }
HRESULT CPrintTicketChain::SetDocumentTicket(IFixedDocument* document) { return ReceiveFrom(*this, 1, document); }
HRESULT CPrintTicketChain::SetPageTicket(IFixedPage* page) { return ReceiveFrom(*this, 0, page); }

HRESULT CPrintTicketChain::GetEffectiveTicket(int level, IXMLDOMDocument2** ticket) {
  if (!ticket) return E_POINTER;
  *ticket = nullptr;
  if (level < 0 || level > 2) return E_FAIL;
  if (FAILED(EnsureLevel(level))) return E_FAIL;
  IXMLDOMDocument2* d = level == 0 ? m_page.Get() : level == 1 ? m_document.Get() : m_job.Get();
  if (!d) return E_FAIL;
  *ticket = d;
  return S_OK;
}

HRESULT CPrintTicketChain::FindFeatureInReceivedTicket(LPCWSTR feature, int level, BOOL* found) {
  if (!feature || !*feature) return S_OK;
  if (level < 0 || level > 2) return E_INVALIDARG;
  ULONG mark = ULONG(level) + 1;
  const Received& received = m_received[level];
  if (mark >= m_highestFound && received.present && received.features.count(feature)) m_highestFound = mark;
  if (found) *found = m_highestFound > 0;
  return S_OK;
}

ULONG CPrintTicketChain::Generation(int level) const {
  if (level < 0 || level > 2) return 0;
  // A level not held yet is copied from the nearest one above when it is asked for.
  const ComRef<IXMLDOMDocument2>* held[3] = {&m_page, &m_document, &m_job};
  for (int l = level; l <= 2; ++l)
    if (*held[l]) return m_generation[l];
  return m_baseGeneration;
}

IXMLDOMDocument2* CPrintTicketChain::ReceivedTicket(int level) const { return level == 3 ? m_base.Get() : nullptr; }
