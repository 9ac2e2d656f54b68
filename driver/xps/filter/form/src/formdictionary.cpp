/*
 * Supplies the markup around a form's page content and the names its parts get in the archive. The
 * head leaves ResourceDictionary, VisualBrush, VisualBrush.Visual and Canvas open and the tail
 * closes these four in reverse, so the two must change together.
 */
#include "formatdouble.h"
#include "formfile.h"
#include "partnamer.h"

const char16_t kFormDictionaryTail[] = u"</Canvas></VisualBrush.Visual></VisualBrush></ResourceDictionary>";

std::u16string FormDictionaryHead(double pageWidth, double pageHeight) {
  // Viewbox and Viewport get the same size, so the brush draws the page content unscaled.
  std::u16string size = FormatDouble6(pageWidth) + u"," + FormatDouble6(pageHeight);
  return u"<ResourceDictionary xmlns = \"http://schemas.microsoft.com/xps/2005/06\" "
         u"xmlns:x=\"http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key\"> "
         u"<VisualBrush x:Key=\"" + std::u16string(kFormBrushKey) + u"\" Viewbox=\"0,0," + size + u"\" Viewport=\"0,0," + size +
         u"\" ViewportUnits=\"Absolute\" ViewboxUnits=\"Absolute\" TileMode=\"None\"> <VisualBrush.Visual> <Canvas>";
}

namespace {
// One namer, made on first use, serves both the dictionary and the part names.
const PartNamer& FormNamer() {
  static const PartNamer namer(u"Form");
  return namer;
}
constexpr size_t kMaxSegment = 255;
}  // namespace

HRESULT MakeFormDictionaryName(std::u16string* name) { return FormNamer().MakeXmlPartName(PartKindResourceDictionary, name); }

HRESULT MakeFormPartArchiveName(const std::u16string& uri, FormPartKind kind, std::u16string* name) {
  if (!name) return E_POINTER;
  size_t slash = uri.find_last_of(u'/');
  std::u16string folder = slash == std::u16string::npos ? std::u16string() : uri.substr(0, slash);
  std::u16string file = slash == std::u16string::npos ? uri : uri.substr(slash + 1);
  size_t dot = file.find_last_of(u'.');
  std::u16string extension = dot == std::u16string::npos ? std::u16string() : file.substr(dot);
  std::u16string stem = dot == std::u16string::npos ? file : file.substr(0, dot);
  if (folder.size() > kMaxSegment || stem.size() > kMaxSegment || extension.size() > kMaxSegment) return E_FAIL;
  std::u16string base;
  HRESULT hr = FormNamer().MakeBaseName(PartKindGlyphsPath, &base);
  if (FAILED(hr)) return hr;
  *name = kind == FormPartObfuscatedFont ? base + u"/" + stem + extension : base + extension;
  return S_OK;
}
