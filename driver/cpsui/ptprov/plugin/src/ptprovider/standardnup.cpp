/*
 * Carries a pages-per-sheet count between the Print Schema's N-up feature and the block's bNup and
 * nNup pair. On the way in, the selected integer value is parsed, turned into a driver code and
 * stored, provided the private features left the pair alone. On the way out, the block's count, or
 * the list of counts on offer, goes through one builder that replaces the feature under the
 * document's root. Both directions measure the block with the same function, so a poster counts as
 * one page in either.
 */
#include "standardnup.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "bindingrules.h"
#include "comref.h"
#include "qxv_namespaces.h"
#include "wstr.h"

namespace {

constexpr WCHAR kNupFeature[] = u"JobNUpAllDocumentsContiguously";
constexpr WCHAR kPagesPerSheet[] = u"PagesPerSheet";
// Posters share nNup with the N-in-1 codes, so a set bNup does not by itself mean several pages
// per sheet.
constexpr BYTE kPosterFirst = 7, kPosterLast = 9;

bool IsPoster(const DocDMode& block) { return block.bNup == 1 && block.nNup >= kPosterFirst && block.nNup <= kPosterLast; }

// The whole decimal number of a ticket's integer value; false for anything else.
bool WholeNumber(const WCHAR* text, LONG* out) {
  if (!text || !*text) return false;
  const std::string narrow = Utf16ToUtf8(text);
  // strtol reports overflow through errno, so errno starts at zero. "4x" stops at the x and is
  // refused, as are "-1" and a number above 0x7FFFFFFF where long is wider than LONG.
  errno = 0;
  char* end = nullptr;
  const long v = strtol(narrow.c_str(), &end, 10);
  if (errno || !end || *end || v < 0 || v > 0x7FFFFFFFL) return false;
  *out = LONG(v);
  return true;
}

// A Feature of the Print Schema's N-up keyword with an option for each count, appended to the
// document's root in place of any such feature there.
HRESULT WriteNupFeature(IXMLDOMDocument2* xml, CPrintSchemaDocument* document, std::initializer_list<LONG> counts) {
  if (!xml || !document) return E_INVALIDARG;
  Bstr psk, psf;
  HRESULT hr = document->GetPskPrefix(psk.Out());
  if (FAILED(hr)) return hr;
  hr = document->GetPrefix(kPrefixFramework, psf.Out());
  if (FAILED(hr)) return hr;
  if (!psk.Get() || !psf.Get()) return S_FALSE;  // a document without the Print Schema's keywords
  const std::u16string k(psk.Get()), f(psf.Get());
  hr = document->RemoveElementsByName(QXV_NS_PSK, kNupFeature, u"Feature");
  if (FAILED(hr)) return hr;
  ComRef<IXMLDOMElement> feature;
  ComRef<IXMLDOMNode> added;
  hr = document->CreateElement((f + u"Feature").c_str(), QXV_NS_PSF, feature.Out());
  if (SUCCEEDED(hr)) hr = document->AddAttribute(feature.Get(), u"name", nullptr, (k + kNupFeature).c_str());
  // A failed step turns the rest of the loop into no-ops, and the feature joins the root after its
  // options are complete, so no partly built one is left there.
  for (LONG count : counts) {
    ComRef<IXMLDOMElement> option, property, value;
    if (SUCCEEDED(hr)) hr = document->CreateElement((f + u"Option").c_str(), QXV_NS_PSF, option.Out());
    if (SUCCEEDED(hr)) hr = document->CreateElement((f + u"ScoredProperty").c_str(), QXV_NS_PSF, property.Out());
    if (SUCCEEDED(hr)) hr = document->AddAttribute(property.Get(), u"name", nullptr, (k + kPagesPerSheet).c_str());
    if (SUCCEEDED(hr)) hr = document->CreateIntegerValue(count, value.Out());
    if (SUCCEEDED(hr)) hr = property->appendChild(value.Get(), added.Out());
    if (SUCCEEDED(hr)) hr = option->appendChild(property.Get(), added.Out());
    if (SUCCEEDED(hr)) hr = feature->appendChild(option.Get(), added.Out());
  }
  if (FAILED(hr)) return hr;
  ComRef<IXMLDOMElement> root;
  hr = xml->get_documentElement(root.Out());
  if (hr != S_OK || !root) return FAILED(hr) ? hr : E_FAIL;
  return root->appendChild(feature.Get(), added.Out());
}

}  // namespace

LONG BlockPagesPerSheet(const DocDMode& block) {
  return block.bNup == 1 && !IsPoster(block) ? GetNupPagesPerSheet(block.nNup) : 1;
}

BOOL ReadStandardNup(CPTDocument* ticket, DEVMODEW* devMode, DocDMode* block, const DocDMode& before) {
  if (!ticket || !block) return FALSE;
  if (block->bNup != before.bNup || block->nNup != before.nNup) return FALSE;
  Bstr text;
  LONG kind = 0, pages = 0;
  if (ticket->GetPublicScoredPropertyValue(kNupFeature, nullptr, kPagesPerSheet, text.Out(), &kind) != S_OK ||
      kind != kValueInteger || !WholeNumber(text.Get(), &pages))
    return FALSE;
  const LONG code = GetNupCodeForPages(pages);
  // A poster measures as 1, so a request for one page leaves it standing and does not switch bNup
  // off.
  if (code < 0 || pages == BlockPagesPerSheet(*block)) return FALSE;
  // nNup keeps its old code here; with bNup at 0 it no longer counts.
  if (code == 0) {
    block->bNup = 0;
  } else {
    block->bNup = 1;
    block->nNup = BYTE(code);
  }
  if (devMode) {
    devMode->dmNup = DMNUP_ONEUP;
    devMode->dmFields |= DM_NUP;
  }
  return TRUE;
}

HRESULT WriteStandardNup(IXMLDOMDocument2* ticket, CPTDocument* document, const DocDMode& block) {
  return WriteNupFeature(ticket, document, {BlockPagesPerSheet(block)});
}

HRESULT WriteStandardNupCapabilities(IXMLDOMDocument2* capabilities, CPCDocument* document) {
  // One page per sheet and each N-in-1 count of the driver's.
  return WriteNupFeature(capabilities, document,
                         {1, GetNupPagesPerSheet(1), GetNupPagesPerSheet(2), GetNupPagesPerSheet(3),
                          GetNupPagesPerSheet(4), GetNupPagesPerSheet(5)});
}
