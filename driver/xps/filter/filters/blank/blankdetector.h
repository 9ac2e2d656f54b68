// The blank-page detector: reads a fixed page, or a resource dictionary it uses, with a SAX reader
// and decides element by element whether anything would leave a mark on the paper. It never
// renders. A page is blank while no element has left a mark; whatever the detector cannot judge
// (an unreadable attribute, a colour profile it cannot read, a resource it cannot find) counts as
// a mark, so that a page is dropped only when it is certainly blank.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "comref.h"
#include "filterpipeline.h"
#include "markupwriter.h"

// Resource key (x:Key text) to whether the keyed resource would leave a mark.
using ResourceKeyTable = std::map<std::u16string, bool>;

// The key tables of one fixed document's resource dictionary parts, by part name (with "/").
class ResourceKeyCache {
 public:
  // The part's table, or null when it was not analysed (or its analysis failed).
  const ResourceKeyTable* Find(const std::u16string& uri) const;
  // A part already present: E_INVALIDARG.
  HRESULT Add(const std::u16string& uri, std::unique_ptr<ResourceKeyTable> table);
  // The part's analysis failed: its keys are found nowhere and count as visible.
  void MarkFailed(const std::u16string& uri) { m_failed.insert(uri); }
  bool Failed(const std::u16string& uri) const { return m_failed.count(uri) != 0; }

 private:
  std::map<std::u16string, std::unique_ptr<ResourceKeyTable>> m_tables;
  std::set<std::u16string> m_failed;
};

enum ResourceScopeKind { InlineDictionaryScope = 0, ReferencedDictionaryScope = 1 };

struct ResourceScope {
  ResourceScopeKind kind = InlineDictionaryScope;
  std::unique_ptr<ResourceKeyTable> owned;  // an inline dictionary's keys
  const ResourceKeyTable* table = nullptr;  // the keys looked up (owned, or borrowed from the cache)
  std::u16string uri;                       // a referenced part
};

// The dictionaries in scope while a page is read: one per nesting depth (the FixedPage is depth 1,
// each Canvas one deeper), the innermost looked up first.
class ResourceScopeStack {
 public:
  // A second scope at a depth already held is not added (false).
  bool Push(int depth, ResourceScope scope);
  // Removes the innermost scope when it lies deeper than the depth.
  void PopDeeperThan(int depth);
  // The resource's visibility from the innermost scope that holds the key. A key found in no
  // scope, or met first in a scope whose keys are unknown, counts as visible.
  bool IsVisible(const std::u16string& key) const;
  bool Empty() const { return m_scopes.empty(); }
  size_t Size() const { return m_scopes.size(); }

 private:
  std::map<int, ResourceScope> m_scopes;
};

// The element tests. Names are element local names and attribute qualified names.
// White or fully transparent colour of (Path, Fill), (Path, Stroke), (Glyphs, Fill),
// (SolidColorBrush, Color), (GradientStop, Color); any other pair, a text that is no colour and
// an empty text give false. A ContextColor is white by its profile's colour space: `profileSpace`
// answers the space signature of a profile reference (false when the profile cannot be read,
// which makes the colour visible); null: every ContextColor counts as visible.
class CBlankPageDetector;
bool IsInvisibleColor(std::u16string_view element, std::u16string_view attribute, const std::u16string& value,
                      CBlankPageDetector* profiles);
// E_INVALIDARG for an empty element, attribute or value; S_OK with the answer otherwise.
HRESULT IsZeroOpacity(std::u16string_view element, std::u16string_view attribute, std::u16string_view value, bool* zero);
// True for Glyphs' UnicodeString when the text is blank. Empty texts: E_INVALIDARG, *blank kept.
HRESULT IsBlankGlyphText(std::u16string_view element, std::u16string_view attribute, std::u16string_view value, bool* blank);
// Empty, or only white space; U+200B (zero-width space) and U+0085 (next line) are marks.
bool IsBlankText(std::u16string_view text);
// Whether a ContextColor's channels are white in a profile of the colour space (the ICC header's
// bytes 16 to 19): 1.0 for every channel in "RGB " and "GRAY", 0 in "CMYK", "CMY " and the
// n-colour spaces; any other space is never white.
bool IsWhiteInColorSpace(DWORD space, const double* channels, size_t count);

enum BlankDetectorMode { BlankPageMode = 0, BlankDictionaryMode = 1 };

// What the page-mode detector answers from the element that leaves the first mark, to end the
// parse there: the page is decided (not blank). AnalyzePage turns it into S_OK.
inline constexpr HRESULT kPageDecided = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0B1A);

class CBlankPageDetector final : public CSaxMarkupWriter {
 public:
  // Page mode: scopes is the page's stack. Dictionary mode: scopes is null and dictionaryUri the
  // part read. page: asked for colour profiles (may be null: ContextColors count as visible).
  CBlankPageDetector(BlankDetectorMode mode, IFixedPage* page, std::u16string pageUri, std::u16string dictionaryUri,
                     ResourceKeyCache* cache, ResourceScopeStack* scopes, bool* blank);

  STDMETHODIMP startElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                            int cchQName, ISAXAttributes* attributes) override;
  STDMETHODIMP endElement(const WCHAR* uri, int cchUri, const WCHAR* localName, int cchLocalName, const WCHAR* qName,
                          int cchQName) override;

  // The colour space signature of the profile a ContextColor names ("ContextColor /x.icc");
  // false when the profile cannot be found or read.
  bool ProfileColorSpace(const std::u16string& profileReference, DWORD* space);

 private:
  HRESULT StartElement(std::u16string_view name, ISAXAttributes* attributes);
  bool ElementLeavesMark(std::u16string_view name, ISAXAttributes* attributes);
  void EndElement(std::u16string_view name);
  void StoreKeyedResource();

  BlankDetectorMode m_mode;
  ComRef<IFixedPage> m_page;
  std::u16string m_pageUri, m_dictionaryUri;
  ResourceKeyCache* m_cache;
  ResourceScopeStack* m_scopes;
  bool* m_blank;
  std::u16string m_current;
  int m_depth = 0;
  bool m_inDictionary = false, m_inKeyed = false;
  std::u16string m_keyedElement, m_key;
  bool m_keyedVisible = false;
  std::unique_ptr<ResourceKeyTable> m_dictionaryKeys;  // dictionary mode
  std::unique_ptr<ResourceScope> m_inlineScope;        // page mode
  bool m_inOpacityMask = false;
  std::u16string m_watched;
  bool m_watchOn = false, m_watchedZero = false;
  std::map<std::u16string, DWORD> m_profileSpaces;  // profile part name to colour space, 0: unreadable
};

// Reads every resource dictionary part of the page not yet in the cache, in dictionary mode; a
// dictionary whose analysis fails is marked so in the cache. Failures of the page's part list are
// returned.
HRESULT AnalyzePageDictionaries(IFixedPage* page, ResourceKeyCache* cache);
// Reads the page's markup in page mode. A failure leaves *blank false.
HRESULT AnalyzePage(IFixedPage* page, ResourceKeyCache* cache, bool* blank);
