// One page converted in place: its markup re-read and every colour written as a context colour of
// the printer profile, every image re-encoded into it and every remote resource dictionary
// rewritten the same way into a part of its own. The parts made are shared across the job
// through the converted-part cache; what the rewritten page no longer references is listed for
// deletion from the page before it is sent.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "colorchanneldata.h"
#include "colorconverter.h"
#include "coloursourceset.h"
#include "convertedpartcache.h"
#include "pagerewriter.h"
#include "winsync.h"

// The system profiles the colour syntaxes of page markup are authored in.
inline constexpr const WCHAR* kSrgbProfile = u"sRGB Color Space Profile.icm";
inline constexpr const WCHAR* kScRgbProfile = u"xdwscRGB.icc";

// What the handlers of one page share. Every member is required (E_POINTER, thrown).
struct PageConversionContext {
  PageConversionContext(IXpsDocumentConsumer* consumer, IFixedPage* page, ColorConverter* converter,
                        ColourSourceSet* sources, ConvertedPartCache* cache, PageUsage* usage,
                        CRITICAL_SECTION* imageLock);
  ComRef<IXpsDocumentConsumer> consumer;
  ComRef<IFixedPage> page;
  ColorConverter* converter;  // the worker's: images and the printer profile part
  ColourSourceSet* sources;   // the worker's converters of colour values
  ConvertedPartCache* cache;
  PageUsage* usage;
  CRITICAL_SECTION* imageLock;
};

// Fill, Stroke and Color values: "#RRGGBB" or "#AARRGGBB" (sRGB), "sc#R,G,B" or "sc#A,R,G,B"
// (scRGB), "ContextColor PROFILE A,C1,..." (a profile part of the package); a "{StaticResource"
// reference is left to where the brush is defined. Anything else fails with E_FAIL.
class ColorAttributeHandler {
 public:
  explicit ColorAttributeHandler(PageConversionContext& context) : context_(context) {}
  // Replaces the value by "ContextColor /<printer profile part> a,c,m,y,k" (six decimals each);
  // baseUri is the part holding the value. A failure leaves the value.
  HRESULT Handle(const std::u16string& baseUri, std::u16string* value);
  // Reads a value into the source and opens its profile (in the converter of that source, which
  // converts the value); *leave when it references a brush defined elsewhere.
  HRESULT ParseColor(const std::u16string& baseUri, const std::u16string& value, ColorChannelData& source, bool* leave);
  HRESULT FormatColor(const ColorChannelData& target, std::u16string* value);

 private:
  // The printer profile's part name on this page: the part is added to the page by the first
  // colour, and again by every colour of a part whose conversion is being recorded.
  HRESULT ProfilePartName(std::u16string* name);

  PageConversionContext& context_;
  ColorChannelData source_, target_;
  ColorConverter* valueConverter_ = nullptr;  // of the value last parsed
  std::u16string profileName_;                // once the page holds the profile part
  // The page's "#..." and "sc#..." values as read, with what each was converted to: a colour a
  // page repeats thousands of times (its text's black) is converted and formatted once.
  std::unordered_map<std::u16string, std::u16string> converted_;
};

// "a,b,c" read as floats into the value (reset to float samples, its kind kept): blanks around the
// list and empty items are skipped, an item that is no number reads as 0.
HRESULT ParseFloatList(const std::u16string& text, ColorChannelData& value);

class ImageAttributeHandler {
 public:
  explicit ImageAttributeHandler(PageConversionContext& context) : context_(context) {}
  // Replaces the value by the converted image's part name; an image kept unconverted keeps it.
  HRESULT Handle(const std::u16string& baseUri, std::u16string* value);

 private:
  PageConversionContext& context_;
};

class CColorPageRewriter;

// A remote resource dictionary rewritten like a page (its colours and images) into a new part.
class ResourceDictionaryConverter final : public PartConverter {
 public:
  ResourceDictionaryConverter(std::u16string uri, IFixedPage* page, ImageAttributeHandler* images,
                              ColorAttributeHandler* colors);
  HRESULT WritePartContent(IUnknown* newPart, IPrintWriteStream* stream) override;
  HRESULT GetPartKey(BSTR* key) override;
  // "<uri>_01.dict".
  HRESULT GetNewPartName(BSTR* name) override;

 private:
  std::u16string uri_;
  ComRef<IFixedPage> page_;
  ImageAttributeHandler* images_;
  ColorAttributeHandler* colors_;
};

class DictionaryAttributeHandler {
 public:
  DictionaryAttributeHandler(PageConversionContext& context, ImageAttributeHandler* images, ColorAttributeHandler* colors);
  // Replaces a ResourceDictionary's Source (resolved against baseUri) by the converted part's name.
  HRESULT Handle(const std::u16string& baseUri, std::u16string* value);

 private:
  PageConversionContext& context_;
  ImageAttributeHandler* images_;
  ColorAttributeHandler* colors_;
};

// The markup copy with the colour, image and dictionary handlers; any handler failure fails the
// element and so the parse. Without a dictionary handler (inside a dictionary) a Source fails.
class CColorPageRewriter final : public CPageMarkupRewriter {
 public:
  CColorPageRewriter(IPrintWriteStream* target, std::u16string pageUri, std::u16string partUri,
                     ImageAttributeHandler* images, ColorAttributeHandler* colors, DictionaryAttributeHandler* dictionaries);

 protected:
  // Colours and image sources; every other attribute is copied as it is.
  bool ExaminesAttribute(std::string_view element, std::string_view name) override;
  HRESULT RewriteAttribute(std::u16string_view element, std::u16string_view name, const std::u16string& value,
                           std::u16string* newValue, bool* changed) override;
  HRESULT RewriteDictionarySource(const std::u16string& value, std::u16string* newValue) override;

 private:
  ImageAttributeHandler* images_;
  ColorAttributeHandler* colors_;
  DictionaryAttributeHandler* dictionaries_;
};

// Converts the page in place and appends what it no longer uses to `deleteList`.
HRESULT ConvertPageColors(IXpsDocumentConsumer* consumer, IFixedPage* page, ColorConverter* converter,
                          ColourSourceSet* sources, ConvertedPartCache* cache, CRITICAL_SECTION* imageLock, std::vector<Bstr>* deleteList);
