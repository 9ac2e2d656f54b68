/*
 * Rewrites the Viewport of tiled image brushes when the job's ticket selects the fine pattern
 * quality, and sends pages on without rewriting otherwise. The filter reads the quality at the
 * document sequence, so the sequence has to arrive before the pages. For a fine page it runs the
 * page processor, which creates a rewriter for the markup. The rewriter gathers a brush's
 * attributes one at a time, holds Viewport back, and writes it at the end of the brush, when tile
 * mode and image are both known.
 */
#include "patternfilter.h"

#include <new>

#include "imageheader.h"
#include "partreference.h"
#include "tileviewport.h"
#include "winprocess.h"
#include "xdexception.h"

namespace {

// The position in this array is the number ReadPrintQualityPattern stores, so the order matters.
constexpr std::u16string_view kQualities[] = {u"Coarse", u"Fine"};

// Brushes are matched whatever prefix the markup uses: "x:ImageBrush" and "ImageBrush" both give
// "ImageBrush".
std::u16string_view LocalName(std::u16string_view qName) {
  size_t colon = qName.find(u':');
  return colon == std::u16string_view::npos ? qName : qName.substr(colon + 1);
}

}  // namespace

// An option name that is not in kQualities still returns S_OK and leaves *quality as it was, so
// the caller must set it beforehand.
HRESULT ReadPrintQualityPattern(CPrintTicketAccessor& ticket, LONG* quality) {
  if (!quality) return E_POINTER;
  Bstr option;
  HRESULT hr = ticket.GetPrivateOptionName(kPrintQualityPatternFeature, option.Out());
  if (FAILED(hr)) return hr;
  std::u16string_view name(option.Get() ? option.Get() : u"", option.Length());
  for (size_t i = 0; i < std::size(kQualities); ++i)
    if (name == kQualities[i]) *quality = static_cast<LONG>(i);
  return S_OK;
}

// --- the rewriter -------------------------------------------------------------------------

CPatternTileRewriter::CPatternTileRewriter(IFixedPage* page, IPrintWriteStream* target, const std::u16string& pageUri,
                                           const std::u16string& partUri, DictionaryRenameTable renames)
    : RenameTableCopy(std::move(renames)),
      CPageMarkupRewriter(target, pageUri, partUri, &copy),
      m_page(page),
      m_partUri(partUri) {}

// The attribute name is ignored because TileMode, ImageSource and Viewport of a brush are all
// needed.
bool CPatternTileRewriter::ExaminesAttribute(std::string_view element, std::string_view) {
  const size_t colon = element.find(':');
  return (colon == std::string_view::npos ? element : element.substr(colon + 1)) == "ImageBrush";
}

// Only takes notes for TrailingAttributes and reports every value as unchanged. TileMode values
// other than "Tile" leave the brush unrefined.
HRESULT CPatternTileRewriter::RewriteAttribute(std::u16string_view element, std::u16string_view name, const std::u16string& value,
                                               std::u16string*, bool* changed) {
  *changed = false;
  if (LocalName(element) != u"ImageBrush") return S_OK;
  if (name == u"TileMode") m_tiled = value == u"Tile";
  else if (name == u"ImageSource") m_candidate = CandidateImage(value);
  return S_OK;
}

// TileMode or ImageSource may follow Viewport in the markup, so its new value cannot be settled
// here. Returning true claims the attribute; TrailingAttributes must then write it, or the brush
// would lose its Viewport.
bool CPatternTileRewriter::HoldAttribute(std::u16string_view element, std::u16string_view name, const std::u16string& value) {
  if (LocalName(element) != u"ImageBrush" || name != u"Viewport") return false;
  m_hasViewport = true;
  m_viewport = value;
  return true;
}

// Clears the image of the preceding brush first, so a source that fails to resolve cannot leave
// that one in place. The source is resolved against the part that holds the markup. Just the
// content type is checked here; the header is read later, in RefinedFormat, and only for tiled
// brushes.
bool CPatternTileRewriter::CandidateImage(const std::u16string& source) {
  m_image.Reset();
  m_imageType.clear();
  std::u16string uri;
  if (!m_page || source.empty() || FAILED(ResolvePartUri(m_partUri, source, &uri))) return false;
  ComRef<IUnknown> part;
  ComRef<IPartImage> image;
  if (FAILED(m_page->GetPagePart(uri.c_str(), part.Out())) || !part ||
      FAILED(part->QueryInterface(IID_IPartImage, image.OutVoid())))
    return false;  // names no image part of the page: no candidate
  Bstr type;
  if (FAILED(image->GetImageProperties(type.Out()))) return false;
  m_imageType.assign(type.Get() ? type.Get() : u"", type.Length());
  if (m_imageType != u"image/png" && m_imageType != u"image/tiff") return false;
  return SUCCEEDED(image.As(m_image, IID_IPartBase));
}

// Two formats qualify, 1bppIndexed and 32bppARGB. A 24 bit RGB PNG does not, but the same image
// with a tRNS chunk does, as it is reported as 32bppARGB.
bool CPatternTileRewriter::RefinedFormat() {
  ComRef<IPrintReadStream> stream;
  if (!m_image || FAILED(m_image->GetStream(stream.Out())) || !stream) return false;
  DWORD format = PixelFormatUnknownImage;
  if (FAILED(ReadImagePixelFormat(stream.Get(), m_imageType, &format))) return false;  // unreadable: unchanged
  return format == PixelFormat1bppIndexed || format == PixelFormat32bppARGB;
}

// Has to run after the brush's other attributes have been seen, since it draws on what
// RewriteAttribute and HoldAttribute recorded.
HRESULT CPatternTileRewriter::TrailingAttributes(std::u16string_view element, std::u16string* text) {
  if (LocalName(element) != u"ImageBrush") return S_OK;
  // The notes move into locals and are cleared before any return below, so the next brush starts
  // with none of this one's state.
  bool hasViewport = m_hasViewport, refine = m_tiled && m_candidate;
  std::u16string viewport = std::move(m_viewport);
  m_hasViewport = m_tiled = m_candidate = false;
  m_viewport.clear();
  // A brush without Viewport is written without one: an empty Viewport would make the page invalid.
  if (!hasViewport) return S_OK;
  if (refine && RefinedFormat()) {
    std::u16string refined;
    // Compared with S_OK exactly, so another success code also keeps the Viewport as it was in the
    // markup.
    if (RefineTileViewport(viewport, &refined) == S_OK) viewport = std::move(refined);
  }
  m_image.Reset();
  text->append(u" Viewport=\"");
  AppendAttributeValue(text, viewport);
  text->append(u"\"");
  return S_OK;
}

// --- the processor and the filter ---------------------------------------------------------

CPatternPageProcessor::CPatternPageProcessor(CFontPartCache* cache, IXpsDocumentConsumer* consumer)
    : CPageRewriteProcessor(u"Pattern", cache, consumer) {
  SetKeepFailedDictionaries(true);
}

CPageMarkupRewriter* CPatternPageProcessor::NewRewriter(IPrintWriteStream* target, const std::u16string& pageUri,
                                                        const std::u16string& partUri) {
  // Dictionaries left as they were keep their names in the page.
  DictionaryRenameTable renames = Renames();
  // Each kept dictionary is entered as renamed to itself.
  for (const auto& kept : KeptOnPage()) renames.emplace(kept, kept);
  return new CPatternTileRewriter(m_page, target, pageUri, partUri, std::move(renames));
}

CPatternFilter::~CPatternFilter() = default;

// The job ticket has to be set before the chain is searched. The received ticket decides whether
// the feature was asked for at all; its value then comes from the effective ticket. On a failure
// the sequence is not sent on.
HRESULT CPatternFilter::OnFixedDocumentSequence(IFixedDocumentSequence* sequence) {
  if (!sequence) return E_POINTER;
  HRESULT hr = m_ticketChain.SetJobTicket(sequence);
  if (FAILED(hr)) return hr;
  hr = XDBoundary([&]() -> HRESULT {
    BOOL named = FALSE;
    HRESULT r = m_ticketChain.FindFeatureInReceivedTicket(kPrintQualityPatternFeature, 2, &named);
    if (FAILED(r) || !named) return r;  // not asked for by the job's own ticket: the quality stays
    IXMLDOMDocument2* ticket = nullptr;
    r = m_ticketChain.GetEffectiveTicket(2, &ticket);
    if (FAILED(r)) return r;
    CPrintTicketAccessor accessor(ticket);
    ReadPrintQualityPattern(accessor, &m_quality);  // an unreadable setting leaves the quality
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return m_writer->SendFixedDocumentSequence(sequence);
}

HRESULT CPatternFilter::OnFixedPage(IFixedPage* page) {
  if (!page) return E_POINTER;
  if (m_quality == PatternFine) {
    HRESULT hr = XDBoundary([&]() -> HRESULT {
      // Created at the first fine page and reused for later ones.
      if (!m_processor) {
        m_processor.reset(new (std::nothrow) CPatternPageProcessor(&m_fontPartCache, m_writer.Get()));
        if (!m_processor) return E_OUTOFMEMORY;
      }
      // Set before ProcessPage because NewRewriter hands the page to the rewriter, which looks up
      // image parts in it. The page belongs to this call, so the pointer is dropped afterwards.
      m_processor->m_page = page;
      HRESULT r = m_processor->ProcessPage(page);
      m_processor->m_page = nullptr;
      // The detail goes to the debug output only; the failure is still returned, and the page is
      // then not sent.
      if (FAILED(r) && !m_processor->FailureDetail().empty()) {
        std::u16string message = u"QXVFLPAT: " + m_processor->FailureDetail() + u"\n";
        OutputDebugStringW(message.c_str());
      }
      return r;
    });
    if (FAILED(hr)) return hr;
  }
  return m_writer->SendFixedPage(page);
}
