/*
 * Writes page markup to a print stream, and rewrites the FixedPage tags of a page so that its
 * sides fit a wanted orientation. The SAX callbacks of CFixedPageRewriter build each tag as UTF-16
 * and pass it to WriteText, which converts it to UTF-8 for WriteUtf8. That gathers small pieces in
 * one buffer, tied to one stream at a time. Flush has to be called after the last write, since the
 * tail otherwise stays in the buffer.
 */
#include "markupwriter.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "utf8text.h"
#include "wstr.h"
#include "xdexception.h"

// Copies unchanged runs whole: start marks the first character not yet copied, and each special
// character first appends the run before it, then its entity. For a<b that is a, then the entity,
// then b by the final append.
void AppendEscapedXml(std::u16string* out, std::u16string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t* entity;
    switch (text[i]) {
      case u'&': entity = u"&amp;"; break;
      case u'<': entity = u"&lt;"; break;
      case u'>': entity = u"&gt;"; break;
      case u'"': entity = u"&quot;"; break;
      case u'\'': entity = u"&apos;"; break;
      default: continue;
    }
    out->append(text.substr(start, i - start)).append(entity);
    start = i + 1;
  }
  out->append(text.substr(start));
}

HRESULT EscapeXml(std::u16string* text) {
  if (!text) return E_POINTER;
  // Text with nothing to escape is left as it is, without an allocation.
  if (text->find_first_of(u"&<>\"'") == std::u16string::npos) return S_OK;
  std::u16string out;
  out.reserve(text->size() + 16);
  AppendEscapedXml(&out, *text);
  *text = std::move(out);
  return S_OK;
}

namespace {
// All bytes or a failure: a short write would lose markup.
HRESULT WriteAll(IPrintWriteStream* stream, const BYTE* bytes, ULONG count) {
  ULONG written = 0;
  HRESULT hr = stream->WriteBytes(bytes, count, &written);
  if (SUCCEEDED(hr) && written != count) hr = E_FAIL;
  return hr;
}
}  // namespace

namespace {
// The bytes AppendEscapedXml replaces; every other byte (all of a multi-byte character's among
// them) is copied as it is.
constexpr std::array<bool, 256> kEscapedBytes = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("&<>\"'")) table[c] = true;
  return table;
}();
}  // namespace

void AppendEscapedXml(std::string* out, std::string_view text) {
  // Page markup values seldom hold a special character: runs between them go out in one append.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise give a negative
    // index.
    if (!kEscapedBytes[static_cast<unsigned char>(text[i])]) continue;
    std::string_view entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      // The table lets just five characters through, so what remains here is the apostrophe.
      default: entity = "&apos;"; break;
    }
    out->append(text.substr(start, i - start)).append(entity);
    start = i + 1;
  }
  out->append(text.substr(start));
}

// --- CMarkupOutput --------------------------------------------------------------------------

CMarkupOutput::CMarkupOutput() : m_buffer(new (std::nothrow) BYTE[kBufferSize]) {}

// Frees the buffer without flushing it.
CMarkupOutput::~CMarkupOutput() { delete[] m_buffer; }

// Sends the gathered bytes to m_stream, the stream they were written for, and does nothing when
// the buffer is empty.
HRESULT CMarkupOutput::Flush() {
  if (!m_used) return S_OK;
  HRESULT hr = WriteAll(m_stream, m_buffer, m_used);
  m_used = 0;  // after a failed write the bytes are dropped; the parse stops on the failure
  return hr;
}

// Bytes reach a stream in call order, but mostly later than the call, so a write error can surface
// in a later WriteUtf8 or in Flush. Empty text is an error here, not a no-op.
HRESULT CMarkupOutput::WriteUtf8(std::string_view text, IPrintWriteStream* stream) {
  if (!stream) return E_POINTER;
  if (text.empty()) return E_FAIL;
  if (text.size() > 0xFFFFFFFFu) return E_INVALIDARG;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text.data());
  ULONG count = static_cast<ULONG>(text.size());
  // The constructor allocates without throwing; with no buffer each text goes straight to the
  // stream.
  if (!m_buffer) return WriteAll(stream, bytes, count);
  HRESULT hr;
  // What the buffer holds belongs to the stream it was written for.
  if (m_stream != stream) {
    // Flush has to run before m_stream changes, or the old stream's bytes would land in the new
    // one.
    hr = Flush();
    m_stream = stream;
    if (FAILED(hr)) return hr;
  }
  if (count <= kBufferSize) {
    // A text that fills the buffer exactly still fits; it goes out with the next Flush.
    if (m_used + count > kBufferSize) {
      hr = Flush();
      if (FAILED(hr)) return hr;
    }
    memcpy(m_buffer + m_used, bytes, count);
    m_used += count;
    return S_OK;
  }
  // Larger than the buffer: never split, written after what came before it.
  hr = Flush();
  // Writing on after a failed flush would leave a gap in the markup.
  if (FAILED(hr)) return hr;
  return WriteAll(stream, bytes, count);
}

HRESULT CMarkupOutput::WriteText(LPCWSTR text, IPrintWriteStream* stream) {
  if (!stream) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    // Owns the converted bytes and must outlive the WriteUtf8 call that reads them.
    Utf8Buffer utf8(text);
    const BYTE* bytes;
    ULONG count;
    HRESULT hr = utf8.Convert(&bytes, &count);
    if (FAILED(hr)) return hr;
    return WriteUtf8(std::string_view(reinterpret_cast<const char*>(bytes), count), stream);
  });
}

// --- CFixedPageRewriter ---------------------------------------------------------------------

CFixedPageRewriter::CFixedPageRewriter(IPrintWriteStream* target, int orientation)
    : m_orientation(orientation), m_turn(orientation == PageLandscape || orientation == PagePortrait) {
  if (!target) ThrowXD(E_POINTER);
  m_target = ComRef<IPrintWriteStream>(target);
}

STDMETHODIMP CFixedPageRewriter::startDocument() {
  if (!m_target) return E_FAIL;
  return WriteText(kXmlDeclaration, m_target.Get());
}

namespace {
// Compares the full qualified name by its given length, case included, so a prefixed name does not
// match.
bool IsFixedPage(const WCHAR* qName, int cch) {
  static constexpr std::u16string_view kName = u"FixedPage";
  return qName && std::u16string_view(qName, static_cast<size_t>(cch)) == kName;
}

// A page side as the reader gave it; 0, no number at all and an overflow are refused.
HRESULT ParseSide(const std::u16string& text, double* value) {
  *value = wcstod(text.c_str(), nullptr);
  if (*value == 0 || *value == HUGE_VAL || *value == -HUGE_VAL) return E_FAIL;
  return S_OK;
}

// Each value is escaped again, because a SAX reader delivers attribute values with their entities
// already resolved.
void AppendAttribute(std::u16string* out, std::u16string_view name, std::u16string_view value) {
  out->append(u" ").append(name).append(u"=\"");
  AppendEscapedXml(out, value);
  out->append(u"\"");
}
}  // namespace

STDMETHODIMP CFixedPageRewriter::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName,
                                              ISAXAttributes* attributes) {
  // Other elements are skipped with success and produce no output.
  if (!IsFixedPage(qName, cchQName)) return S_OK;
  return XDBoundary([&]() -> HRESULT {
    // The tag is built in full before anything is written, so a page with a missing or unusable
    // side leaves no partial tag behind.
    std::u16string text = u"<";
    text.append(qName, static_cast<size_t>(cchQName));
    std::u16string width, height;
    bool haveWidth = false, haveHeight = false;
    HRESULT hr = VisitSaxAttributes(attributes, [&](std::u16string_view n, std::u16string_view v) -> HRESULT {
      // The sides are held back until both are known; other attributes are copied at once, so
      // Height and Width end up last.
      if (n == u"Width") {
        width.assign(v);
        haveWidth = true;
      } else if (n == u"Height") {
        height.assign(v);
        haveHeight = true;
      } else {
        AppendAttribute(&text, n, v);
      }
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    // A page without both sides has no size to keep.
    if (!haveWidth || !haveHeight) return E_FAIL;
    double w, h;
    if (FAILED(ParseSide(width, &w)) || FAILED(ParseSide(height, &h))) return E_FAIL;
    // Swaps only when the sides contradict the wanted orientation: a page 816 wide and 1056 high
    // becomes 1056 by 816 for landscape and stays as it is for portrait. A square page is not
    // swapped.
    bool swap = m_turn && ((m_orientation == PageLandscape && h > w) || (m_orientation == PagePortrait && h < w));
    // Writes the original strings, so the numbers keep the form they came in.
    AppendAttribute(&text, u"Height", swap ? width : height);
    AppendAttribute(&text, u"Width", swap ? height : width);
    text += u">";
    return WriteText(text, m_target.Get());
  });
}

// Closes the tag startElement left open, using the same name test so that the two stay paired.
STDMETHODIMP CFixedPageRewriter::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName) {
  if (!IsFixedPage(qName, cchQName)) return S_OK;
  return XDBoundary([&]() -> HRESULT {
    std::u16string text = u"</";
    text.append(qName, static_cast<size_t>(cchQName)).append(u">");
    return WriteText(text, m_target.Get());
  });
}
