/*
 * Builds the XPS markup of a separator sheet and writes it into a fixed page. The constructor adds
 * the text lines to the run store, EmbedFonts then records the font part name of each line, and
 * BuildMarkup composes a Canvas and loads it into the DOM document for GetXml. WriteSheetPage
 * parses the source page with SAX, and its handler runs those last two steps when it meets
 * FixedPage. EmbedFonts has to come before that, because the glyph markup takes its font names
 * from m_fontParts. A non-empty entry in m_keys marks a line that has a run in the store.
 */
#include <cstdio>
#include <string_view>

#include "formatdouble.h"
#include "glyphrunwriter.h"
#include "objbase.h"
#include "printreadsequentialstream.h"
#include "separatorsheet.h"
#include "xdexception.h"

namespace {

// The length comes from the BSTR and not from a terminator, so embedded nulls are kept; a null
// BSTR gives an empty string.
std::u16string Str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// The caller's copy of an array the text-run store hands out.
template <class T>
struct TaskMem {
  T* p = nullptr;
  UINT n = 0;
  // CoTaskMemFree accepts null, so a holder that was never filled needs no test.
  ~TaskMem() { CoTaskMemFree(p); }
};

}  // namespace

CSheetMarkup::CSheetMarkup(const SeparatorSheetLayout& layout, CTextRunStore* runs) : m_layout(layout), m_runs(runs) {
  // A constructor has no HRESULT to return, so failures here and below are thrown.
  if (!runs) ThrowXD(E_INVALIDARG);
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                m_document.OutVoid());
  if (FAILED(hr)) ThrowXD(hr);
  LONG enabled = 0;
  hr = m_layout.GetEnabled(&enabled);
  if (FAILED(hr)) ThrowXD(hr);
  if (enabled != 1) ThrowXD(E_INVALIDARG);
  // Only the lines with text are set: the store refuses an empty text, and an empty line has
  // nothing to show. A line without a font name fails the sheet.
  for (int i = 0; i < 4; ++i) {
    SeparatorTextItem item;
    hr = m_layout.GetTextItem(i, &item);
    if (FAILED(hr)) ThrowXD(hr);
    if (item.text.Empty()) continue;
    const std::u16string key(1, static_cast<char16_t>(u'0' + i));
    hr = m_runs->AddRun(key.c_str(), item.text.Get(), item.fontName.Get() ? item.fontName.Get() : u"",
                        static_cast<int>(item.size), 0, false);
    if (FAILED(hr)) ThrowXD(hr);
    // Stored only after AddRun succeeded, so a failed line never looks as if it had a run.
    m_keys[i] = key;
  }
}

// Each line's font goes through the cache, and the part name is then looked up by the font's key.
// A failure stops the loop, and names recorded for earlier lines stay in m_fontParts.
HRESULT CSheetMarkup::EmbedFonts(IXpsDocumentConsumer* writer, IFixedPage* page, CFontPartCache* cache) {
  if (!writer || !page || !cache) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    for (int i = 0; i < 4; ++i) {
      if (m_keys[i].empty()) continue;
      CFontEmbedder* font = nullptr;
      HRESULT hr = m_runs->GetRunFont(m_keys[i].c_str(), &font);
      if (SUCCEEDED(hr)) hr = cache->AddFontPart(writer, page, font);
      Bstr key, name;
      if (SUCCEEDED(hr)) hr = font->GetFontKey(key.Out());
      if (SUCCEEDED(hr)) hr = cache->GetPartName(key.Get(), name.Out());
      if (FAILED(hr)) return hr;
      m_fontParts[i] = Str(name.Get());
    }
    return S_OK;
  });
}

// The figure has a start point and three more; IsClosed draws the fourth side. A frame at (1, 2)
// of 10 x 20 starts at 1,2 and runs through 11,2 and 11,22 to 1,22.
HRESULT CSheetMarkup::MakeFrameMarkup(std::u16string* frame) {
  if (!frame) return E_POINTER;
  SheetRect r;
  HRESULT hr = m_layout.GetFrameRectPx(&r);
  if (FAILED(hr)) return hr;
  auto point = [](double x, double y) { return FormatDouble6(x) + u"," + FormatDouble6(y); };
  *frame = u"<Path Stroke=\"#000000\" StrokeThickness=\"" + FormatDouble6(0.64) +
           u"\" StrokeLineJoin=\"Miter\" StrokeMiterLimit=\"2.0\"><Path.Data><PathGeometry><PathFigure StartPoint=\"" +
           point(r.x, r.y) + u"\" IsClosed=\"true\"><PolyLineSegment Points=\"" + point(r.x + r.width, r.y) + u" " +
           point(r.x + r.width, r.y + r.height) + u" " + point(r.x, r.y + r.height) +
           u"\" /></PathFigure></PathGeometry></Path.Data></Path>";
  return S_OK;
}

// Places a line within the printable area first, then adds the measured offset and the area's own
// origin. The text's extent across the line is added to y as well, so py is not yet the final
// position.
HRESULT CSheetMarkup::GetTextOrigin(int index, double* x, double* y) {
  if (!x || !y) return E_POINTER;
  if (!HasLine(index)) return E_INVALIDARG;
  SheetRect r;
  LONG em = 0;
  HRESULT hr = m_layout.GetPrintableRectPx(&r);
  if (SUCCEEDED(hr)) hr = m_layout.GetFontSizePx(index, &em);
  TextExtent extent, offset;
  if (SUCCEEDED(hr)) hr = m_runs->MeasureRun(m_keys[index].c_str(), false, &extent, &offset);
  if (FAILED(hr)) return hr;
  // Every line but the title starts 16 pixels in from the left of the printable area.
  double px = 16, py = 0;
  switch (index) {
    case kSeparatorTitle:
      // Centres the title: an area 800 wide and text 200 long give 400 - 100 = 300.
      px = r.width * 0.5 - extent.along * 0.5;
      py = em;
      break;
    case kSeparatorUser:
      py = r.height / 3;
      break;
    case kSeparatorCopyCount: {
      LONG userEm = 0;
      hr = m_layout.GetFontSizePx(kSeparatorUser, &userEm);
      if (FAILED(hr)) return hr;
      // One and a half times the user line's font size below that line's position. A height of 900
      // and a user size of 20 give 30 + 300 = 330. The size is read from the layout, so it works
      // even when the user line is empty.
      py = userEm * 1.5 + r.height / 3;
      break;
    }
    default:
      // Measured up from the bottom edge: a height of 900 and a size of 20 give 860.
      py = r.height - 2.0 * em;
      break;
  }
  *x = px + offset.along + r.x;
  *y = py + extent.across + offset.across + r.y;
  return S_OK;
}

// Gathers what the run store knows about one line and hands it to the glyph writer. The calls are
// chained on hr, so the first failure skips the rest and is returned.
HRESULT CSheetMarkup::MakeGlyphsMarkup(int index, std::u16string* glyphs) {
  if (!glyphs) return E_POINTER;
  if (!HasLine(index)) return E_INVALIDARG;
  const WCHAR* key = m_keys[index].c_str();
  LONG size = 0;
  double x = 0, y = 0;
  Bstr text;
  HRESULT hr = m_layout.GetFontSize(index, &size);
  if (SUCCEEDED(hr)) hr = GetTextOrigin(index, &x, &y);
  if (SUCCEEDED(hr)) hr = m_runs->GetRunText(key, text.Out());
  if (FAILED(hr)) return hr;
  // The writer is given the size in points, while GetTextOrigin works with the same size in
  // pixels.
  CGlyphRunWriter writer(static_cast<int>(size), m_fontParts[index], Str(text.Get()));
  TaskMem<WORD> indices;
  TaskMem<ClusterEntry> clusters;
  bool simulated = false;
  int requested = 0;
  hr = writer.Translate(x, y);
  if (SUCCEEDED(hr)) hr = m_runs->GetRunGlyphIndices(key, &indices.p, &indices.n);
  if (SUCCEEDED(hr)) hr = m_runs->GetRunClusterMap(key, &clusters.p, &clusters.n);
  if (SUCCEEDED(hr)) hr = writer.SetIndices(indices.p, indices.n, clusters.p, clusters.n);
  if (SUCCEEDED(hr)) hr = m_runs->GetRunStyleSimulated(key, &simulated);
  // The requested style matters only when the store reports it as simulated; otherwise no
  // simulation is set on the writer.
  if (SUCCEEDED(hr) && simulated) hr = m_runs->GetRunRequestedStyle(key, &requested);
  if (SUCCEEDED(hr) && simulated) hr = writer.SetStyleSimulations(requested);
  if (SUCCEEDED(hr)) hr = writer.SetFill(u"#000000");
  if (SUCCEEDED(hr)) hr = writer.Write(glyphs);
  return hr;
}

HRESULT CSheetMarkup::ComposeSheetCanvas(std::u16string* canvas) {
  if (!canvas) return E_POINTER;
  LONG type = 0;
  std::u16string text = u"<Canvas>", part;
  HRESULT hr = m_layout.GetType(&type);
  if (SUCCEEDED(hr)) hr = MakeFrameMarkup(&part);
  if (FAILED(hr)) return hr;
  text += part;
  for (int i = 0; i < 4; ++i) {
    if (!HasLine(i)) continue;
    // The copy count is shown on a trailer only; a header leaves the line out even if it has text.
    if (i == kSeparatorCopyCount && type != kSeparatorCopyTrailer) continue;
    part.clear();
    hr = MakeGlyphsMarkup(i, &part);
    if (FAILED(hr)) return hr;
    text += part;
  }
  *canvas = text + u"</Canvas>";
  return S_OK;
}

HRESULT CSheetMarkup::BuildMarkup() {
  if (!m_document) return E_PENDING;
  return XDBoundary([&]() -> HRESULT {
    std::u16string canvas;
    HRESULT hr = ComposeSheetCanvas(&canvas);
    if (FAILED(hr)) return hr;
    if (canvas.empty()) return E_OUTOFMEMORY;
    Bstr xml(canvas.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    hr = m_document->loadXML(xml.Get(), &loaded);
    if (FAILED(hr)) return hr;
    // loadXML reports malformed markup with S_FALSE, which FAILED does not catch, so the flag has
    // to be tested too.
    if (loaded != VARIANT_TRUE) return E_FAIL;
    return m_document->get_documentElement(m_element.Out());
  });
}

HRESULT CSheetMarkup::GetXml(BSTR* xml) {
  if (!xml) return E_POINTER;
  // There is no element until BuildMarkup has succeeded.
  if (!m_element) return E_PENDING;
  return m_element->get_xml(xml);
}

CSeparatorPageWriter::CSeparatorPageWriter(IPrintWriteStream* target, CSheetMarkup* markup)
    : CFixedPageRewriter(target, PagePortrait), m_markup(markup) {
  if (!markup) ThrowXD(E_POINTER);
}

STDMETHODIMP CSeparatorPageWriter::startElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName,
                                                const WCHAR* qName, int cchQName, ISAXAttributes* attributes) {
  // SAX names come with a length and need not be terminated, so the view is built from both.
  const std::u16string_view name(qName ? qName : u"", qName ? static_cast<size_t>(cchQName) : 0);
  // Other elements are accepted but not handed to the base class, so their start tags are not
  // passed on to the sheet.
  if (name != u"FixedPage") return S_OK;
  // The base class handles the FixedPage tag first, so that the sheet's markup follows it in the
  // target.
  HRESULT hr = CFixedPageRewriter::startElement(uri, cchUri, localName, cchLocalName, qName, cchQName, attributes);
  if (FAILED(hr)) return hr;
  return XDBoundary([&]() -> HRESULT {
    HRESULT r = m_markup->BuildMarkup();
    Bstr xml;
    if (SUCCEEDED(r)) r = m_markup->GetXml(xml.Out());
    if (FAILED(r)) return r;
    r = WriteText(Str(xml.Get()), m_target.Get());
    if (SUCCEEDED(r)) r = Flush();
    return r;
  });
}

HRESULT WriteSheetPage(IFixedPage* source, IPrintWriteStream* target, CSheetMarkup* markup) {
  if (!source || !target || !markup) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<ISAXXMLReader> reader;
    HRESULT hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader,
                                  reader.OutVoid());
    ComRef<IPrintReadStream> in;
    if (SUCCEEDED(hr)) hr = source->GetStream(in.Out());
    if (SUCCEEDED(hr) && !in) hr = E_FAIL;
    // The stream may already have been read, so parsing starts again from the beginning.
    if (SUCCEEDED(hr)) hr = in->Seek(0, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) {
      // The target is closed on this path as well as after the parse.
      target->Close();
      return hr;
    }
    ComRef<CSeparatorPageWriter> writer(new CSeparatorPageWriter(target, markup), false);
    ComRef<CPrintReadSequentialStream> markupStream(new CPrintReadSequentialStream(in.Get()), false);
    hr = reader->putContentHandler(writer.Get());
    if (SUCCEEDED(hr)) {
      VARIANT input;
      VariantInit(&input);
      input.vt = VT_UNKNOWN;
      // The variant only borrows the stream: there is no AddRef and no VariantClear, and
      // markupStream keeps it alive until parse returns.
      input.punkVal = static_cast<ISequentialStream*>(markupStream.Get());
      hr = reader->parse(input);
    }
    target->Close();
    return hr;
  });
}
