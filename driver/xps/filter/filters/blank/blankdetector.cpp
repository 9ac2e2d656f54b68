/*
 * Decides from a page's markup alone whether the page would leave anything on paper. ParseMarkup
 * drives startElement and endElement; start tags are judged by their attributes, and a mark either
 * ends the page's blankness or, inside a keyed resource, is stored under that key. Keys of
 * dictionary parts go into the ResourceKeyCache, keys of dictionaries written in the page into the
 * ResourceScopeStack, which answers StaticResource references. AnalyzePageDictionaries has to run
 * before AnalyzePage with the same cache; a dictionary part missing there has unknown keys, and
 * references that reach it count as visible.
 */
#include "blankdetector.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "colorvalue.h"
#include "pageparts.h"
#include "pagerewriter.h"
#include "partreference.h"
#include "xdexception.h"

namespace {

std::u16string_view LocalName(std::u16string_view qName) {
  size_t colon = qName.find(u':');
  return colon == std::u16string_view::npos ? qName : qName.substr(colon + 1);
}

struct ColorPair {
  std::u16string_view element, attribute;
};
constexpr ColorPair kColorPairs[] = {
    {u"Path", u"Fill"}, {u"Path", u"Stroke"}, {u"Glyphs", u"Fill"}, {u"SolidColorBrush", u"Color"}, {u"GradientStop", u"Color"},
};

constexpr std::u16string_view kOpacityElements[] = {
    u"Canvas",         u"Path",        u"Glyphs", u"SolidColorBrush", u"ImageBrush", u"VisualBrush", u"LinearGradientBrush",
    u"RadialGradientBrush",
};

constexpr std::u16string_view kOpacityMasks[] = {u"Canvas.OpacityMask", u"Path.OpacityMask", u"Glyphs.OpacityMask"};

// White space by the wide-character classification; U+0085 and U+200B are left out on purpose:
// they count as marks.
constexpr char16_t kWhiteSpace[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002,
                                    0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F,
                                    0x205F, 0x3000};

template <class Table, class Value>
bool Contains(const Table& table, const Value& name) {
  for (const auto& entry : table)
    if (entry == name) return true;
  return false;
}

// Packs four characters with the first in the highest byte, the same way ProfileColorSpace reads
// the profile header: "GRAY" gives 0x47524159. The array size of 5 admits only literals of four
// characters plus the terminator, so the padding blank in "RGB " is required.
constexpr DWORD Signature(const char (&s)[5]) {
  return static_cast<DWORD>(static_cast<unsigned char>(s[0])) << 24 | static_cast<DWORD>(static_cast<unsigned char>(s[1])) << 16 |
         static_cast<DWORD>(static_cast<unsigned char>(s[2])) << 8 | static_cast<DWORD>(static_cast<unsigned char>(s[3]));
}

// Colour spaces whose white is every channel at 1.0, and those whose white is no ink at all.
constexpr DWORD kFullWhiteSpaces[] = {Signature("RGB "), Signature("GRAY")};
constexpr DWORD kNoInkSpaces[] = {Signature("CMYK"), Signature("CMY "), Signature("2CLR"), Signature("3CLR"), Signature("4CLR"),
                                  Signature("5CLR"), Signature("6CLR"), Signature("7CLR"), Signature("8CLR"), Signature("9CLR"),
                                  Signature("ACLR"), Signature("BCLR"), Signature("CCLR"), Signature("DCLR"), Signature("ECLR"),
                                  Signature("FCLR")};

// A decimal number read as far as it goes ("0.0pt" reads 0); nothing readable gives 0.
double LeadingNumber(std::u16string_view text) {
  std::string narrow;
  for (char16_t c : text) {
    if (c >= 0x80) break;
    narrow += static_cast<char>(c);
  }
  return std::strtod(narrow.c_str(), nullptr);
}

// "{StaticResource key}": the key, or false for any other text.
bool StaticResourceKey(const std::u16string& value, std::u16string* key) {
  // For "{StaticResource RedBrush}" the blank is at 15 and the brace at 24, so the key is the 8
  // characters from 16. Another extension in braces gives false, and the caller then judges the
  // attribute by its name.
  size_t blank = value.find(u' ');
  if (blank == std::u16string::npos || value.compare(0, blank, u"{StaticResource") != 0) return false;
  size_t close = value.find(u'}', blank + 1);
  if (close == std::u16string::npos) return false;
  *key = value.substr(blank + 1, close - blank - 1);
  while (!key->empty() && key->front() == u' ') key->erase(0, 1);
  while (!key->empty() && key->back() == u' ') key->pop_back();
  return true;
}

// The prefix of the key's namespace is the document's choice, so any prefix before :Key is taken,
// but a bare Key is not.
bool IsKeyAttribute(std::u16string_view qName) { return qName == u"x:Key" || (qName.size() > 4 && qName.substr(qName.size() - 4) == u":Key"); }

}  // namespace

// --- key tables and scopes ----------------------------------------------------------------

const ResourceKeyTable* ResourceKeyCache::Find(const std::u16string& uri) const {
  // The table stays owned by the cache. Page scopes borrow the pointer, which remains valid
  // because the class offers no removal and Add refuses to replace a table.
  auto it = m_tables.find(uri);
  return it == m_tables.end() ? nullptr : it->second.get();
}

HRESULT ResourceKeyCache::Add(const std::u16string& uri, std::unique_ptr<ResourceKeyTable> table) {
  if (!table) return E_POINTER;
  if (m_tables.count(uri)) return E_INVALIDARG;
  m_tables.emplace(uri, std::move(table));
  return S_OK;
}

bool ResourceScopeStack::Push(int depth, ResourceScope scope) {
  if (m_scopes.count(depth)) return false;
  m_scopes.emplace(depth, std::move(scope));
  return true;
}

void ResourceScopeStack::PopDeeperThan(int depth) {
  // The map is ordered by depth, so the last entry is the innermost. One removal is enough because
  // a depth holds at most one scope and EndElement lowers the depth by one before each call.
  if (!m_scopes.empty() && std::prev(m_scopes.end())->first > depth) m_scopes.erase(std::prev(m_scopes.end()));
}

bool ResourceScopeStack::IsVisible(const std::u16string& key) const {
  // Searches from the deepest scope outwards, so an inner key hides an outer one of the same name.
  // An unknown table ends the search at once, since an invisible match further out might not be
  // the one that applies.
  for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
    const ResourceKeyTable* table = it->second.table;
    if (!table) return true;  // a part whose keys are unknown may define it
    auto found = table->find(key);
    if (found != table->end()) return found->second;
  }
  return true;
}

// --- element tests ------------------------------------------------------------------------

bool IsWhiteInColorSpace(DWORD space, const double* channels, size_t count) {
  double white;
  if (Contains(kFullWhiteSpaces, space)) white = 1.0;
  else if (Contains(kNoInkSpaces, space)) white = 0.0;
  else return false;
  for (size_t i = 0; i < count; ++i)
    if (channels[i] != white) return false;
  return true;
}

bool IsInvisibleColor(std::u16string_view element, std::u16string_view attribute, const std::u16string& value,
                      CBlankPageDetector* profiles) {
  bool tested = false;
  for (const auto& p : kColorPairs) tested = tested || (p.element == element && p.attribute == attribute);
  if (!tested || value.empty()) return false;
  CColorValue* made = nullptr;
  CreateColorValue(value.c_str(), &made);
  std::unique_ptr<CColorValue> color(made);
  if (!color || FAILED(color->Parse(value))) return false;
  // Transparency is settled before the profile is looked at, so a fully transparent ContextColor
  // needs no readable profile.
  if (color->IsTransparent()) return true;
  // A ContextColor's channels mean white only in the colour space of its profile.
  std::vector<double> channels;
  const std::u16string* profile = nullptr;
  // Black is tested along with the other inks: 0,0,0,0 is white in CMYK, 0,0,0,1 is not. profile
  // points into color and is valid only while color lives.
  if (auto* cmyk = dynamic_cast<CContextCmykColor*>(color.get())) {
    channels = {cmyk->cyan, cmyk->magenta, cmyk->yellow, cmyk->black};
    profile = &cmyk->profile;
  } else if (auto* n = dynamic_cast<CContextNColor*>(color.get())) {
    channels = n->channels;
    profile = &n->profile;
  }
  if (!profile) return color->IsWhite();
  DWORD space = 0;
  if (!profiles || !profiles->ProfileColorSpace(*profile, &space)) return false;
  return IsWhiteInColorSpace(space, channels.data(), channels.size());
}

HRESULT IsZeroOpacity(std::u16string_view element, std::u16string_view attribute, std::u16string_view value, bool* zero) {
  if (!zero) return E_POINTER;
  *zero = false;
  if (element.empty() || attribute.empty() || value.empty()) return E_INVALIDARG;
  *zero = Contains(kOpacityElements, element) && attribute == u"Opacity" && LeadingNumber(value) == 0.0;
  return S_OK;
}

bool IsBlankText(std::u16string_view text) {
  for (char16_t c : text)
    if (!Contains(kWhiteSpace, c)) return false;
  return true;
}

HRESULT IsBlankGlyphText(std::u16string_view element, std::u16string_view attribute, std::u16string_view value, bool* blank) {
  if (!blank) return E_POINTER;
  if (element.empty() || attribute.empty() || value.empty()) return E_INVALIDARG;
  *blank = element == u"Glyphs" && attribute == u"UnicodeString" && IsBlankText(value);
  return S_OK;
}

// --- the detector -------------------------------------------------------------------------

CBlankPageDetector::CBlankPageDetector(BlankDetectorMode mode, IFixedPage* page, std::u16string pageUri,
                                       std::u16string dictionaryUri, ResourceKeyCache* cache, ResourceScopeStack* scopes,
                                       bool* blank)
    : m_mode(mode),
      m_page(page),
      m_pageUri(std::move(pageUri)),
      m_dictionaryUri(std::move(dictionaryUri)),
      m_cache(cache),
      m_scopes(scopes),
      m_blank(blank) {
  // Dictionary mode passes no scopes, so code that touches m_scopes must first make sure of page
  // mode.
  if (!cache || !blank || (mode == BlankPageMode && !scopes)) ThrowXD(E_POINTER);
}

bool CBlankPageDetector::ProfileColorSpace(const std::u16string& profileReference, DWORD* space) {
  // "ContextColor <profile>": the part name follows the keyword.
  size_t blank = profileReference.find(u' ');
  if (blank == std::u16string::npos || !m_page) return false;
  std::u16string uri;
  if (FAILED(ResolvePartUri(m_pageUri, profileReference.substr(blank + 1), &uri))) return false;
  // Results are kept per profile part, failures included as 0, so a page with many colours of one
  // profile opens it once.
  auto known = m_profileSpaces.find(uri);
  if (known == m_profileSpaces.end()) {
    DWORD read = 0;
    ComRef<IUnknown> part;
    ComRef<IPartBase> base;
    ComRef<IPrintReadStream> stream;
    if (SUCCEEDED(m_page->GetPagePart(uri.c_str(), part.Out())) && part &&
        SUCCEEDED(part->QueryInterface(IID_IPartBase, base.OutVoid())) && SUCCEEDED(base->GetStream(stream.Out())) && stream) {
      BYTE header[20];
      ULONG got = 0;
      // A read may deliver fewer bytes than asked, so it repeats until the 20 bytes are there. The
      // test for n == 0 keeps a stream that delivers nothing from looping forever, and a shorter
      // part leaves read at 0.
      while (got < sizeof header) {
        ULONG n = 0;
        BOOL eof = FALSE;
        if (FAILED(stream->ReadBytes(header + got, sizeof header - got, &n, &eof)) || n == 0) break;
        got += n;
        if (eof) break;
      }
      if (got == sizeof header)
        read = static_cast<DWORD>(header[16]) << 24 | static_cast<DWORD>(header[17]) << 16 | static_cast<DWORD>(header[18]) << 8 |
               header[19];
    }
    known = m_profileSpaces.emplace(uri, read).first;
  }
  if (known->second == 0) return false;
  *space = known->second;
  return true;
}

STDMETHODIMP CBlankPageDetector::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName,
                                              ISAXAttributes* attributes) {
  if (!qName || cchQName <= 0) return E_INVALIDARG;
  return XDBoundary([&] { return StartElement(std::u16string_view(qName, static_cast<size_t>(cchQName)), attributes); });
}

STDMETHODIMP CBlankPageDetector::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* qName, int cchQName) {
  if (!qName || cchQName <= 0) return E_INVALIDARG;
  return XDBoundary([&] {
    EndElement(LocalName(std::u16string_view(qName, static_cast<size_t>(cchQName))));
    return S_OK;
  });
}

HRESULT CBlankPageDetector::StartElement(std::u16string_view qName, ISAXAttributes* attributes) {
  std::u16string_view name = LocalName(qName);
  m_current.assign(name);
  // The depth is set before the element is judged, so that a dictionary found later is pushed at
  // the depth of the FixedPage or Canvas around it.
  if (name == u"FixedPage") {
    m_depth = 1;
  } else if (name == u"Canvas") {
    ++m_depth;
  } else if (*m_blank) {
    if (name == u"ResourceDictionary") {
      m_inDictionary = true;
      m_inKeyed = false;
    } else if (Contains(kOpacityMasks, name)) {
      m_inOpacityMask = true;
    }
  }
  if (!*m_blank) return S_OK;  // decided: the rest is read, not judged
  if (!ElementLeavesMark(name, attributes)) return S_OK;
  // Judging the element has already set m_inKeyed when it carries the key itself, so the mark of a
  // keyed brush lands here too. The page stays blank: a resource draws only where it is
  // referenced.
  if (m_inKeyed) {
    m_keyedVisible = true;
    return S_OK;
  }
  *m_blank = false;
  // A page that leaves a mark is decided: the rest of its markup is not read (a dictionary's
  // reading goes on, for the keys it records).
  return m_mode == BlankPageMode ? kPageDecided : S_OK;
}

// Collects what the attributes say and weighs it after the loop, because their order in the markup
// is free. Besides answering, it changes state: it opens a keyed resource, sets the opacity watch
// and, in page mode, pushes the scope of a referenced dictionary.
bool CBlankPageDetector::ElementLeavesMark(std::u16string_view name, ISAXAttributes* attributes) {
  bool colorSeen = false, allInvisible = true, textSeen = false, textBlank = true;
  bool referenceSeen = false, referenceInvisible = true, imageSeen = false;
  int count = 0;
  if (attributes && FAILED(attributes->getLength(&count))) return true;  // what cannot be read may draw
  bool stopped = false;
  for (int i = 0; i < count; ++i) {
    const WCHAR* n = nullptr;
    const WCHAR* v = nullptr;
    int cchN = 0, cchV = 0;
    if (FAILED(attributes->getQName(i, &n, &cchN)) || FAILED(attributes->getValue(i, &v, &cchV)) || !n) return true;
    std::u16string_view attribute(n, static_cast<size_t>(cchN));
    std::u16string value(v ? v : u"", v ? static_cast<size_t>(cchV) : 0);
    // The key is taken even after the judgement stopped, so that the resource is recorded.
    if (IsKeyAttribute(attribute)) {
      // A key met while m_inKeyed is set is passed over, so marks inside count for the resource
      // already open.
      if (m_inDictionary && !m_inKeyed) {
        m_inKeyed = true;
        m_keyedElement.assign(name);
        m_key = value;
        m_keyedVisible = false;
      }
      continue;
    }
    if (stopped) continue;
    std::u16string key;
    if (!value.empty() && value[0] == u'{' && StaticResourceKey(value, &key)) {
      referenceSeen = true;
      // Dictionary mode has no scopes to look in: such a reference may draw.
      referenceInvisible = m_mode == BlankPageMode ? !m_scopes->IsVisible(key) : false;
      continue;
    }
    if (attribute == u"Opacity") {
      // The watch outlasts this call: while it is on with a zero, the test after the loop returns
      // false for elements inside as well. A Path with Fill #FF000000 in a Canvas with Opacity 0
      // therefore leaves no mark.
      m_watched.assign(name);
      m_watchOn = true;
      bool zero = false;
      IsZeroOpacity(name, attribute, value, &zero);  // an empty value is no zero opacity
      m_watchedZero = zero;
      stopped = zero;
    } else if (attribute == u"Fill" || attribute == u"Stroke" || attribute == u"Color") {
      bool invisible = IsInvisibleColor(name, attribute, value, this);
      if (m_inOpacityMask) {
        stopped = invisible;  // a mask's colours never count as visible
      } else if (!colorSeen) {
        colorSeen = true;
        allInvisible = invisible;
      } else if (allInvisible) {
        // One visible colour is enough: Fill #FFFFFFFF with Stroke #FF000000 goes from true to
        // false, and a later invisible colour cannot turn it back.
        allInvisible = invisible;
      }
    } else if (attribute == u"UnicodeString") {
      textSeen = true;
      IsBlankGlyphText(name, attribute, value, &textBlank);  // an empty text stays blank
      stopped = textBlank;
    } else if (attribute == u"Source" && m_mode == BlankPageMode) {
      std::u16string uri;
      // The keys come from another part, so the inline state is cleared; otherwise the end tag
      // would handle this as a dictionary written in the page.
      m_inDictionary = m_inKeyed = false;
      ResourceScope scope;
      scope.kind = ReferencedDictionaryScope;
      if (SUCCEEDED(ResolvePartUri(m_pageUri, value, &uri))) {
        scope.uri = uri;
        if (!m_cache->Failed(uri)) scope.table = m_cache->Find(uri);
      }
      m_scopes->Push(m_depth, std::move(scope));
    } else if (attribute == u"ImageSource") {
      imageSeen = true;
    }
  }
  if (m_watchOn && m_watchedZero) return false;
  if (colorSeen) {
    // A brush reference beside white or transparent colours still draws with that brush.
    if (allInvisible) return referenceSeen && !referenceInvisible;
    // Text outranks the colour: Glyphs with a black Fill and a UnicodeString of two spaces leave
    // no mark, whichever attribute comes first.
    if (textSeen) return !textBlank;
    return !(referenceSeen && referenceInvisible);
  }
  if (textSeen) return !textBlank;
  return imageSeen || (referenceSeen && !referenceInvisible);
}

void CBlankPageDetector::StoreKeyedResource() {
  if (m_mode == BlankDictionaryMode) {
    if (!m_dictionaryKeys) m_dictionaryKeys.reset(new ResourceKeyTable());
    (*m_dictionaryKeys)[m_key] = m_keyedVisible;
  } else {
    if (!m_inlineScope) {
      m_inlineScope.reset(new ResourceScope());
      m_inlineScope->owned.reset(new ResourceKeyTable());
      // table points at the heap object behind owned, so it stays right when EndElement moves the
      // scope into the stack.
      m_inlineScope->table = m_inlineScope->owned.get();
    }
    (*m_inlineScope->owned)[m_key] = m_keyedVisible;
  }
}

void CBlankPageDetector::EndElement(std::u16string_view name) {
  if (m_watchOn && name == m_watched) m_watchOn = false;
  if (m_inKeyed && name == m_keyedElement) {
    m_inKeyed = false;
    if (!m_key.empty()) StoreKeyedResource();
  } else if (m_inDictionary && name == u"ResourceDictionary") {
    m_inDictionary = false;
    if (m_mode == BlankDictionaryMode) {
      // A dictionary without keys is stored too: it was read and defines nothing.
      if (!m_dictionaryKeys) m_dictionaryKeys.reset(new ResourceKeyTable());
      HRESULT hr = m_cache->Add(m_dictionaryUri, std::move(m_dictionaryKeys));
      if (FAILED(hr)) ThrowXD(hr);
    } else if (m_inlineScope) {
      // A dictionary that keyed nothing adds no scope.
      m_scopes->Push(m_depth, std::move(*m_inlineScope));
      m_inlineScope.reset();
    }
  } else if (m_mode == BlankDictionaryMode || (name != u"Canvas" && name != u"FixedPage")) {
    if (Contains(kOpacityMasks, name)) m_inOpacityMask = false;
  } else {
    // Lowering comes first: ending a Canvas at depth 3 gives 2, which removes the scope at 3 and
    // keeps the one at 2. Dictionary mode never gets here, as it has no scope stack.
    --m_depth;
    m_scopes->PopDeeperThan(m_depth);
  }
}

// --- page and dictionary analysis ---------------------------------------------------------

HRESULT AnalyzePageDictionaries(IFixedPage* page, ResourceKeyCache* cache) {
  if (!page || !cache) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    std::u16string pageUri;
    HRESULT hr = AbsolutePartName(page, &pageUri);
    if (FAILED(hr)) return hr;
    std::vector<ComRef<IPartBase>> dictionaries;
    hr = PageResourceDictionaries(page, &dictionaries);
    if (FAILED(hr)) return hr;
    for (auto& dictionary : dictionaries) {
      std::u16string uri;
      // A part shared by several pages is read once, and a failure is not tried again.
      if (FAILED(AbsolutePartName(dictionary.Get(), &uri)) || cache->Find(uri) || cache->Failed(uri)) continue;
      bool blank = true;
      ComRef<IPrintReadStream> markup;
      HRESULT r = dictionary->GetStream(markup.Out());
      if (SUCCEEDED(r) && !markup) r = E_FAIL;
      if (SUCCEEDED(r)) {
        ComRef<CBlankPageDetector> detector(
            new CBlankPageDetector(BlankDictionaryMode, page, pageUri, uri, cache, nullptr, &blank), false);
        r = ParseMarkup(markup.Get(), detector.Get());
      }
      if (SUCCEEDED(r) && !cache->Find(uri)) r = E_FAIL;  // no dictionary element in the part
      // One bad dictionary does not fail the call; the mark makes references that reach it count
      // as visible, and the loop goes on.
      if (FAILED(r)) cache->MarkFailed(uri);
    }
    return S_OK;
  });
}

HRESULT AnalyzePage(IFixedPage* page, ResourceKeyCache* cache, bool* blank) {
  if (!page || !cache || !blank) return E_POINTER;
  *blank = false;
  return XDBoundary([&]() -> HRESULT {
    std::u16string pageUri;
    HRESULT hr = AbsolutePartName(page, &pageUri);
    if (FAILED(hr)) return hr;
    ComRef<IPrintReadStream> markup;
    hr = page->GetStream(markup.Out());
    if (FAILED(hr)) return hr;
    if (!markup) return E_FAIL;
    // scopes and result are declared before the detector, which holds bare pointers to them, so
    // they outlive it.
    ResourceScopeStack scopes;
    bool result = true;
    ComRef<CBlankPageDetector> detector(
        new CBlankPageDetector(BlankPageMode, page, pageUri, std::u16string(), cache, &scopes, &result), false);
    hr = ParseMarkup(markup.Get(), detector.Get());
    // kPageDecided is a failure code by its severity, so it has to be tested before FAILED; *blank
    // is still false from the start.
    if (hr == kPageDecided) return S_OK;  // not blank
    if (FAILED(hr)) return hr;
    *blank = result;
    return S_OK;
  });
}
