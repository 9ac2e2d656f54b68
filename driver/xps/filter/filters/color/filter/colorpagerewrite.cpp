/*
 * Rewrites one page's markup so that its colours and images use the converter's target profile.
 * ConvertPageColors sets up a context, one handler each for colours, images and remote
 * dictionaries, and a rewriter that passes attribute values to them while the markup streams
 * through. A handler converts the value itself or gets a converted part through the cache, then
 * puts the new text in the attribute. A dictionary runs through a second rewriter that shares the
 * colour and image handlers. They all report to one PageUsage, whose delete list reaches the
 * caller after a complete rewrite.
 */
#include "colorpagerewrite.h"

#include <charconv>
#include <cstdio>
#include <cwchar>

#include "imagecolorconverter.h"
#include "pagegrowthbound.h"
#include "pagepartaccess.h"
#include "pageparts.h"
#include "partreference.h"
#include "xdexception.h"

namespace {

bool StartsWith(const std::u16string& s, std::u16string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// strtod over the item's ASCII form, so the C locale's decimal point is the one read.
float ReadNumber(const std::u16string& item) {
  std::string narrow;
  // A non-ASCII character becomes a question mark, which strtof cannot read, so the number ends
  // there.
  for (char16_t c : item) narrow.push_back(c < 0x80 ? char(c) : '?');
  return std::strtof(narrow.c_str(), nullptr);
}

}  // namespace

PageConversionContext::PageConversionContext(IXpsDocumentConsumer* consumer_, IFixedPage* page_, ColorConverter* converter_,
                                             ColourSourceSet* sources_, ConvertedPartCache* cache_, PageUsage* usage_,
                                             CRITICAL_SECTION* imageLock_)
    : consumer(consumer_),
      page(page_),
      converter(converter_),
      sources(sources_),
      cache(cache_),
      usage(usage_),
      imageLock(imageLock_) {
  // A constructor has no HRESULT to return, so a null argument is thrown; ConvertPageColors builds
  // the context inside XDBoundary, which turns that into a result.
  if (!consumer_ || !page_ || !converter_ || !sources_ || !cache_ || !usage_ || !imageLock_) ThrowXD(E_POINTER);
}

// --- colours ---------------------------------------------------------------------------------

HRESULT ParseFloatList(const std::u16string& text, ColorChannelData& value) {
  // ParseColor sets the kind before the list is read, so it is carried over the Reset.
  const int kind = value.GetKind();
  value.Reset(ColorChannelData::kFloat);
  value.SetKind(kind);
  std::u16string list = TrimBlanks(text);
  size_t at = 0;
  // For "0.5,,1" the items start at 0, 4 and 5: the empty one is skipped and two floats remain. An
  // empty list yields no channels and S_OK, so callers check the count.
  while (at <= list.size()) {
    size_t comma = list.find(u',', at);
    if (comma == std::u16string::npos) comma = list.size();
    std::u16string item = TrimBlanks(std::u16string_view(list).substr(at, comma - at));
    if (!item.empty()) {
      HRESULT hr = value.AppendFloat(ReadNumber(item));
      if (FAILED(hr)) return hr;
    }
    at = comma + 1;
  }
  return S_OK;
}

// Recognises the syntax by its prefix, fills source with the channels and picks in valueConverter_
// the converter for the profile that syntax means. Handle then converts with that pair. For a
// static resource it sets leave, and valueConverter_ stays null.
HRESULT ColorAttributeHandler::ParseColor(const std::u16string& baseUri, const std::u16string& value,
                                          ColorChannelData& source, bool* leave) {
  *leave = false;
  valueConverter_ = nullptr;
  if (value.empty()) return E_INVALIDARG;
  std::u16string text = TrimBlanks(value);
  HRESULT hr = S_OK;
  if (StartsWith(text, u"sc#")) {
    hr = context_.sources->ForSystemProfile(*context_.converter, kScRgbProfile, &valueConverter_);
    if (FAILED(hr)) return hr;
    source.SetKind(ColorChannelData::kScRgb);
    hr = ParseFloatList(text.substr(3), source);
    if (FAILED(hr)) return hr;
    // R,G,B or A,R,G,B
    return source.GetChannelCount() == 3 || source.GetChannelCount() == 4 ? S_OK : E_FAIL;
  }
  if (StartsWith(text, u"ContextColor")) {
    // 12 is the length of ContextColor. In "ContextColor /p.icc 1,0.2,0.3" the URI runs to the
    // first space and the rest is the list, alpha first, here three channels.
    std::u16string rest = text.substr(12);
    size_t begin = 0;
    while (begin < rest.size() && IsBlankChar(rest[begin])) ++begin;
    rest.erase(0, begin);
    size_t blank = rest.find(u' ');
    std::u16string uri = blank == std::u16string::npos ? std::u16string() : rest.substr(0, blank);
    if (uri.empty()) return E_FAIL;  // no profile part named
    std::u16string absolute;
    hr = ResolvePartUri(baseUri, uri, &absolute);
    if (SUCCEEDED(hr))
      hr = context_.sources->ForPackageProfile(*context_.converter, context_.page.Get(), absolute.c_str(), &valueConverter_);
    if (FAILED(hr)) return hr;
    source.SetKind(ColorChannelData::kContext);
    hr = ParseFloatList(rest.substr(blank + 1), source);
    if (SUCCEEDED(hr) && source.GetChannelCount() < 2) hr = E_FAIL;  // alpha and at least one channel
    // Only this syntax is clamped to 0..1 here; sc# values go on as the text gives them.
    if (SUCCEEDED(hr)) hr = source.Clamp(0.0f, 1.0f);
    if (FAILED(hr)) return hr;
    // The rewritten colour names the target profile instead, so this use of the old profile part
    // is taken off the page.
    context_.usage->Remove(absolute);
    return S_OK;
  }
  if (StartsWith(text, u"#")) {
    const std::u16string hex = text.substr(1);
    if (hex.size() != 6 && hex.size() != 8) return E_FAIL;  // RRGGBB or AARRGGBB
    hr = context_.sources->ForSystemProfile(*context_.converter, kSrgbProfile, &valueConverter_);
    if (FAILED(hr)) return hr;
    source.Reset(ColorChannelData::kByte);
    source.SetKind(ColorChannelData::kSrgb);
    // #80FF0000 gives the bytes 128, 255, 0, 0 with alpha first, as FF is 15 * 16 + 15 = 255;
    // #FF0000 gives three bytes and no alpha.
    for (size_t i = 0; i < hex.size(); i += 2) {
      int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
      if (high < 0 || low < 0) return E_FAIL;
      hr = source.AppendByte(BYTE(high * 16 + low));
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  if (StartsWith(text, u"{StaticResource")) {
    *leave = true;  // converted where the brush is defined
    return S_OK;
  }
  // Any other text, a named colour such as Red included, fails.
  return E_FAIL;
}

HRESULT ColorAttributeHandler::ProfilePartName(std::u16string* name) {
  // The remembered name is not enough while a part's conversion is recorded: the profile then goes
  // through the cache again, together with the usage object, so that its use is recorded for that
  // part.
  if (!profileName_.empty() && !context_.usage->Recording()) {
    *name = profileName_;
    return S_OK;
  }
  ColorConverter* profile = context_.converter;
  HRESULT hr = context_.cache->AddConvertedPart(context_.consumer.Get(), context_.page.Get(), profile,
                                                IID_IPartColorProfile, context_.usage, nullptr, nullptr);
  Bstr key, part;
  if (SUCCEEDED(hr)) hr = profile->GetPartKey(key.Out());
  if (SUCCEEDED(hr)) hr = context_.cache->GetName(std::u16string(key.Get(), key.Length()), part.Out());
  if (FAILED(hr)) return hr;
  profileName_.assign(part.Get(), part.Length());
  *name = profileName_;
  return S_OK;
}

HRESULT ColorAttributeHandler::FormatColor(const ColorChannelData& target, std::u16string* value) {
  std::u16string partName;
  HRESULT hr = ProfilePartName(&partName);
  if (FAILED(hr)) return hr;
  std::u16string text = u"ContextColor " + partName + u" ";
  for (DWORD i = 0; i < target.GetChannelCount(); ++i) {
    // Six decimals, as printf's %f writes them (to_chars rounds the same way, without a locale).
    char number[64];
    // 64 characters are enough: the largest float takes 39 digits, a point and six decimals, with
    // sign and comma 48. That is why only the end pointer of the result is used.
    char* at = number;
    if (i) *at++ = ',';
    at = std::to_chars(at, number + sizeof number, double(target.FloatAt(i)), std::chars_format::fixed, 6).ptr;
    for (const char* p = number; p < at; ++p) text.push_back(char16_t(*p));
  }
  context_.usage->Use(partName);
  *value = std::move(text);
  return S_OK;
}

HRESULT ColorAttributeHandler::Handle(const std::u16string& baseUri, std::u16string* value) {
  if (!value) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    // A colour of the page's own system-profile syntaxes converts the same every time; a value
    // met while a part's conversion is recorded goes the whole way, so that its uses are recorded.
    const bool recording = context_.usage->Recording();
    // The shortcut needs profileName_, since a hit must still report the use of the profile part
    // that its text names.
    if (!recording && !profileName_.empty()) {
      auto known = converted_.find(*value);
      if (known != converted_.end()) {
        context_.usage->Use(profileName_);
        *value = known->second;
        return S_OK;
      }
    }
    bool leave = false;
    HRESULT hr = ParseColor(baseUri, *value, source_, &leave);
    if (FAILED(hr) || leave) return hr;
    // Five channels: alpha, copied from the source, and the four of the CMYK target.
    hr = target_.Initialise(ColorChannelData::kFloat, ColorChannelData::kContext, 5, 0.0f);
    if (SUCCEEDED(hr)) hr = target_.CopyAlphaFrom(source_);
    if (SUCCEEDED(hr)) hr = valueConverter_ ? ConvertColorValue(*valueConverter_, source_, target_) : E_UNEXPECTED;
    if (FAILED(hr)) return hr;
    std::u16string formatted;
    hr = FormatColor(target_, &formatted);
    if (FAILED(hr)) return hr;
    const int kind = source_.GetKind();
    // ContextColor results are not remembered: their URI is resolved against baseUri, so the same
    // text can mean another profile in another part, and each one has an old use to take off.
    if (!recording && (kind == ColorChannelData::kSrgb || kind == ColorChannelData::kScRgb)) converted_.emplace(*value, formatted);
    *value = std::move(formatted);
    return S_OK;
  });
}

// --- images ----------------------------------------------------------------------------------

HRESULT ImageAttributeHandler::Handle(const std::u16string& baseUri, std::u16string* value) {
  if (!value) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    CImageColorConverter image(*value, baseUri, context_.converter, context_.page.Get(), context_.usage,
                               context_.imageLock);
    bool kept = false;
    HRESULT hr = context_.cache->AddConvertedPart(context_.consumer.Get(), context_.page.Get(), &image, IID_IPartImage,
                                                  context_.usage, image.ImageUri().c_str(), &kept);
    if (FAILED(hr)) return hr;
    if (kept) {
      // The page goes on using the image as it is, with the profile it names.
      context_.usage->Use(image.ImageUri());
      context_.usage->Use(image.ProfileUri());
      return S_OK;
    }
    Bstr key, name;
    // The converted image is looked up under the key its converter makes, which gives the name of
    // the new part.
    hr = image.GetPartKey(key.Out());
    if (SUCCEEDED(hr)) hr = context_.cache->GetName(std::u16string(key.Get(), key.Length()), name.Out());
    if (FAILED(hr)) return hr;
    *value = std::u16string(name.Get(), name.Length());
    context_.usage->Use(*value);
    // The page now refers to the new part, so the original no longer counts as used through this
    // reference.
    context_.usage->Remove(image.ImageUri());
    return S_OK;
  });
}

// --- dictionaries ----------------------------------------------------------------------------

ResourceDictionaryConverter::ResourceDictionaryConverter(std::u16string uri, IFixedPage* page, ImageAttributeHandler* images,
                                                         ColorAttributeHandler* colors)
    : uri_(std::move(uri)), page_(page), images_(images), colors_(colors) {
  if (uri_.empty()) ThrowXD(E_INVALIDARG);
  if (!page || !images || !colors) ThrowXD(E_POINTER);
}

// The source URI is the key, which is why DictionaryAttributeHandler can look up the new name by
// that URI. The caller owns the returned string.
HRESULT ResourceDictionaryConverter::GetPartKey(BSTR* key) {
  if (!key) return E_POINTER;
  if (uri_.empty()) return E_PENDING;
  *key = SysAllocStringLen(uri_.data(), UINT(uri_.size()));
  return *key ? S_OK : E_OUTOFMEMORY;
}

HRESULT ResourceDictionaryConverter::GetNewPartName(BSTR* name) {
  if (!name) return E_POINTER;
  // The suffix is added, not swapped: /r/a.dict becomes /r/a.dict_01.dict.
  std::u16string n = uri_ + u"_01.dict";
  *name = SysAllocStringLen(n.data(), UINT(n.size()));
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT ResourceDictionaryConverter::WritePartContent(IUnknown* newPart, IPrintWriteStream* stream) {
  if (!newPart || !stream) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    ComRef<IPrintReadStream> read;
    HRESULT hr = OpenPagePartStream(page_.Get(), uri_, IID_IPartResourceDictionary, read.Out());
    if (FAILED(hr)) return hr;
    std::u16string pageUri;
    hr = AbsolutePartName(page_.Get(), &pageUri);
    if (FAILED(hr)) return hr;
    // References in the dictionary are resolved against its own name, not the page's. The null
    // dictionary handler makes a dictionary that names another one fail, which also rules out
    // endless nesting.
    ComRef<CColorPageRewriter> rewriter(new CColorPageRewriter(stream, pageUri, uri_, images_, colors_, nullptr), false);
    return ParseMarkup(read.Get(), rewriter.Get());
  });
}

DictionaryAttributeHandler::DictionaryAttributeHandler(PageConversionContext& context, ImageAttributeHandler* images,
                                                       ColorAttributeHandler* colors)
    : context_(context), images_(images), colors_(colors) {
  if (!images || !colors) ThrowXD(E_POINTER);
}

HRESULT DictionaryAttributeHandler::Handle(const std::u16string& baseUri, std::u16string* value) {
  if (!value) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    std::u16string uri;
    HRESULT hr = ResolvePartUri(baseUri, TrimBlanks(*value), &uri);
    if (FAILED(hr)) return hr;
    ResourceDictionaryConverter dictionary(uri, context_.page.Get(), images_, colors_);
    hr = context_.cache->AddConvertedPart(context_.consumer.Get(), context_.page.Get(), &dictionary,
                                          IID_IPartResourceDictionary, context_.usage, nullptr, nullptr);
    Bstr name;
    if (SUCCEEDED(hr)) hr = context_.cache->GetName(uri, name.Out());
    if (FAILED(hr)) return hr;
    *value = std::u16string(name.Get(), name.Length());
    context_.usage->Use(*value);
    context_.usage->Remove(uri);
    return S_OK;
  });
}

// --- the rewriter ----------------------------------------------------------------------------

CColorPageRewriter::CColorPageRewriter(IPrintWriteStream* target, std::u16string pageUri, std::u16string partUri,
                                       ImageAttributeHandler* images, ColorAttributeHandler* colors,
                                       DictionaryAttributeHandler* dictionaries)
    : CPageMarkupRewriter(target, std::move(pageUri), std::move(partUri), nullptr),
      images_(images),
      colors_(colors),
      dictionaries_(dictionaries) {
  if (!target || !images || !colors) ThrowXD(E_POINTER);
  SetRewriteFailuresFailElement(true);
}

// A newly handled attribute belongs both here and in RewriteAttribute, which leaves names it does
// not know unchanged.
bool CColorPageRewriter::ExaminesAttribute(std::string_view, std::string_view name) {
  return name == "Color" || name == "Fill" || name == "Stroke" || name == "ImageSource";
}

HRESULT CColorPageRewriter::RewriteAttribute(std::u16string_view, std::u16string_view name, const std::u16string& value,
                                             std::u16string* newValue, bool* changed) {
  *changed = false;
  HRESULT hr = S_OK;
  // The handlers edit in place, so they get a copy. Comparing it with the original tells whether
  // anything changed; a static resource reference comes back the same, and newValue is then not
  // written.
  std::u16string v = value;
  if (name == u"Color" || name == u"Fill" || name == u"Stroke") {
    hr = colors_->Handle(PartUri(), &v);
  } else if (name == u"ImageSource") {
    hr = images_->Handle(PartUri(), &v);
  } else {
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  *changed = v != value;
  if (*changed) *newValue = std::move(v);
  return S_OK;
}

HRESULT CColorPageRewriter::RewriteDictionarySource(const std::u16string& value, std::u16string* newValue) {
  if (!dictionaries_) return E_FAIL;  // a dictionary naming another remote dictionary
  std::u16string v = value;
  // Only the page's own rewriter gets here, so the page's URI is the right base for the reference.
  HRESULT hr = dictionaries_->Handle(PageUri(), &v);
  if (SUCCEEDED(hr)) *newValue = std::move(v);
  return hr;
}

// --- one page --------------------------------------------------------------------------------

HRESULT ConvertPageColors(IXpsDocumentConsumer* consumer, IFixedPage* page, ColorConverter* converter,
                          ColourSourceSet* sources, ConvertedPartCache* cache, CRITICAL_SECTION* imageLock,
                          std::vector<Bstr>* deleteList) {
  if (!page || !deleteList) return E_POINTER;
  return XDBoundary([&]() -> HRESULT {
    std::u16string pageUri;
    // Each step runs only if the ones before it succeeded, so the first failure is the one
    // returned at the end of the chain.
    HRESULT hr = AbsolutePartName(page, &pageUri);
    ComRef<IPrintReadStream> read;
    if (SUCCEEDED(hr)) hr = page->GetStream(read.Out());
    if (SUCCEEDED(hr) && !read) hr = E_FAIL;
    ComRef<IPrintWriteStream> write;
    if (SUCCEEDED(hr)) hr = page->GetWriteStream(write.Out());
    if (SUCCEEDED(hr) && !write) hr = E_FAIL;
    // A rewrite that could not fit in memory fails before any of it is done.
    if (SUCCEEDED(hr)) hr = CheckPageRewriteFits(page, pageUri, *converter);
    if (FAILED(hr)) return hr;
    // Made anew for each page. The usage, context and handlers are declared before the rewriter,
    // which holds pointers to the handlers, so they are destroyed after its reference is released.
    PageUsage usage;
    PageConversionContext context(consumer, page, converter, sources, cache, &usage, imageLock);
    ImageAttributeHandler images(context);
    ColorAttributeHandler colors(context);
    DictionaryAttributeHandler dictionaries(context, &images, &colors);
    ComRef<CColorPageRewriter> rewriter(new CColorPageRewriter(write.Get(), pageUri, pageUri, &images, &colors, &dictionaries),
                                        false);
    hr = ParseMarkup(read.Get(), rewriter.Get());
    // Closed before the result is looked at, so the stream is closed after a failed parse too.
    write->Close();
    if (FAILED(hr)) return hr;
    // Filled only after a full rewrite: the part loop deletes these resources from the page before
    // sending it, so a page that failed must not list any.
    for (const std::u16string& uri : usage.DeleteList()) deleteList->emplace_back(uri.c_str(), UINT(uri.size()));
    return S_OK;
  });
}
