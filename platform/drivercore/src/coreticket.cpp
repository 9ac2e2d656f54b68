// The core's part of PrintTickets and PrintCapabilities: the standard Print Schema features it
// keeps in the public DEVMODE, and the ticket calls of the provider over DOM documents and streams.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "comref.h"
#include "qxvdrivercore.h"
#include "corepapers.h"
#include "ticketnames.h"
#include "wstr.h"

namespace {

// Carries the core's settings between the public DEVMODE and Print Schema documents. Writing
// assembles the XML as text and loads it into a DOM document; reading gathers the features and
// parameters under the ticket root once and then looks each up by keyword. The same tables serve
// tickets in both directions and the capabilities, so the names agree. In the provider calls the
// core does its part first and the plug-in, when it has a ticket provider, then works on the same
// document or DEVMODE. The stream calls wrap these with loading and saving.
constexpr char kPsf[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
constexpr char kPsk[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
constexpr char kXsi[] = "http://www.w3.org/2001/XMLSchema-instance";
constexpr char kXsd[] = "http://www.w3.org/2001/XMLSchema";

using corepapers::MediaSize;
using corepapers::kMediaSizes;

// One pair of a keyword without its prefix and the DEVMODE value it stands for. The first row of a
// table is also what NameOf falls back to, so row order matters.
struct NamedValue {
  const char* name;
  short value;
};
const NamedValue kOrientations[] = {{"Portrait", DMORIENT_PORTRAIT}, {"Landscape", DMORIENT_LANDSCAPE}};
const NamedValue kDuplexes[] = {
    {"OneSided", DMDUP_SIMPLEX}, {"TwoSidedLongEdge", DMDUP_VERTICAL}, {"TwoSidedShortEdge", DMDUP_HORIZONTAL}};
const NamedValue kCollations[] = {{"Uncollated", DMCOLLATE_FALSE}, {"Collated", DMCOLLATE_TRUE}};
const NamedValue kColors[] = {{"Monochrome", DMCOLOR_MONOCHROME}, {"Color", DMCOLOR_COLOR}};
const NamedValue kBins[] = {{"AutoSelect", DMBIN_AUTO}, {"Manual", DMBIN_MANUAL}, {"Cassette", DMBIN_CASSETTE}};

// A value without a row gets the first name, so a ticket names an option the table has:
// DMBIN_LOWER is not in kBins and is written as "AutoSelect".
template <size_t N>
const char* NameOf(const NamedValue (&table)[N], short value) {
  for (const NamedValue& n : table) {
    if (n.value == value) return n.name;
  }
  return table[0].name;
}

// Returns the opening tag of the root, and the caller has to append the closing one. The prefixes
// declared here are those the helper functions below write without declaring them again.
std::string Head(const char* root, const std::vector<std::u16string>& namespaces) {
  std::string head = std::string("<psf:") + root + " xmlns:psf=\"" + kPsf + "\" xmlns:psk=\"" + kPsk +
                     "\" xmlns:xsi=\"" + kXsi + "\" xmlns:xsd=\"" + kXsd + "\"";
  for (size_t i = 0; i < namespaces.size(); ++i) {
    char prefix[16];
    // The prefix comes from the position in the list: the first namespace is ns0000, the second
    // ns0001.
    snprintf(prefix, sizeof(prefix), "ns%04u", (unsigned)i);
    head += std::string(" xmlns:") + prefix + "=\"" + coreticket::Escaped(namespaces[i], true) + "\"";
  }
  return head + " version=\"1\">";
}

std::string Feature(const char* name, const std::string& options) {
  return std::string("<psf:Feature name=\"psk:") + name + "\">" + options + "</psf:Feature>";
}

// A null name makes an option without a name attribute, as the resolutions need, which are
// described by their scored properties alone.
std::string Option(const char* name, const std::string& body = {}) {
  if (!name) return "<psf:Option>" + body + "</psf:Option>";
  return std::string("<psf:Option name=\"psk:") + name + "\">" + body + "</psf:Option>";
}

std::string Integer(LONG v) {
  return "<psf:Value xsi:type=\"xsd:integer\">" + std::to_string(v) + "</psf:Value>";
}

std::string Scored(const char* name, const std::string& value) {
  return std::string("<psf:ScoredProperty name=\"psk:") + name + "\">" + value + "</psf:ScoredProperty>";
}

// Stands in place of a value and refers to the ParameterInit or ParameterDef of the same name,
// which the caller has to write under the root.
std::string ParameterRef(const char* name) {
  return std::string("<psf:ParameterRef name=\"psk:") + name + "\"/>";
}

std::string ParameterInit(const char* name, LONG value) {
  return std::string("<psf:ParameterInit name=\"psk:") + name + "\">" + Integer(value) + "</psf:ParameterInit>";
}

HRESULT LoadText(const std::string& xml, IXMLDOMDocument2* doc) {
  std::u16string wide(xml.begin(), xml.end());  // the core's own texts are ASCII
  Bstr text(wide.c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->loadXML(text, &ok);
  // Badly formed text makes loadXML answer with S_FALSE, which is no failure code, so the separate
  // flag decides.
  return FAILED(hr) ? hr : ok ? S_OK : E_FAIL;
}

// XPath knows no prefixes of its own. This binds psf and psk for selections on the document,
// whatever prefixes the ticket itself uses, and must therefore run before CoreTicketNodes::Gather.
HRESULT SetSelectionNamespaces(IXMLDOMDocument2* doc) {
  std::string ns = std::string("xmlns:psf='") + kPsf + "' xmlns:psk='" + kPsk + "'";
  std::u16string wide(ns.begin(), ns.end());
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(wide.c_str());
  Bstr name(u"SelectionNamespaces");
  HRESULT hr = doc->setProperty(name, v);
  // The string was allocated here and is freed on success and failure alike.
  SysFreeString(v.bstrVal);
  return hr;
}

// The public features and parameters the core reads, by their name attribute, in document order.
// They stand directly under the ticket root; one selection gathers them all, and each is then
// read inside its own element instead of searching the whole ticket once per value. Names are
// compared by namespace and local name: a ticket may give the keywords any prefix, declare them
// on any element, or make the framework its default namespace.
const char* const kCoreFeatures[] = {"PageOrientation", "PageMediaSize", "JobInputBin", "DocumentCollate",
                                     "JobDuplexAllDocumentsContiguously", "PageOutputColor", "PageResolution"};
const char* const kCoreParameters[] = {"PageMediaSizeMediaSizeWidth", "PageMediaSizeMediaSizeHeight",
                                       "JobCopiesAllDocuments"};

// The name attribute of an element; false when it has none.
bool NameAttribute(IXMLDOMNode* node, std::u16string* qname) {
  ComRef<IXMLDOMElement> element;
  if (FAILED(node->QueryInterface(IID_IXMLDOMElement, element.OutVoid()))) return false;
  VARIANT v;
  VariantInit(&v);
  Bstr nameAttribute(u"name");
  // A missing attribute gives S_FALSE, so the test is for S_OK and not for success in general.
  const bool found = element->getAttribute(nameAttribute, &v) == S_OK && v.vt == VT_BSTR && v.bstrVal;
  // The text is copied before VariantClear frees it; qname is left alone when there is no name.
  if (found) *qname = v.bstrVal;
  VariantClear(&v);
  return found;
}

// The local name of a keyword of that namespace that the qualified name `qname` on `node` gives;
// empty for a name in another namespace.
std::string KeywordOf(IXMLDOMNode* node, const std::u16string& qname) {
  std::u16string uri, name;
  if (coreticket::ResolveQName(node, qname, &uri, &name) && uri == Utf8ToUtf16(kPsk)) return Utf16ToUtf8(name);
  return {};
}

// The local name of a Print Schema keyword that `node`'s name attribute gives; empty for a name in
// another namespace or none.
std::string KeywordName(IXMLDOMNode* node) {
  std::u16string qname;
  return NameAttribute(node, &qname) ? KeywordOf(node, qname) : std::string();
}

// An index over the ticket's public elements, filled once by Gather and then only read. The key is
// the element kind, a line break and the keyword, as in "Feature" and "PageMediaSize"; a line
// break cannot occur in an element name, so two keys cannot run together. The references keep the
// nodes alive.
class CoreTicketNodes {
 public:
  HRESULT Gather(IXMLDOMDocument2* doc) {
    const std::string query = "/psf:PrintTicket/psf:Feature | /psf:PrintTicket/psf:ParameterInit";
    ComRef<IXMLDOMNodeList> list;
    Bstr path(Utf8ToUtf16(query).c_str());
    HRESULT hr = doc->selectNodes(path, list.Out());
    if (FAILED(hr)) return hr;
    if (!list) return E_FAIL;
    for (;;) {
      ComRef<IXMLDOMNode> node;
      // nextNode answers S_FALSE with no node at the end of the list, which ends the loop.
      if (list->nextNode(node.Out()) != S_OK || !node) break;
      Bstr kind;
      if (FAILED(node->get_baseName(kind.Out())) || !kind.Get()) continue;
      // Only a name whose local part the core reads has its prefix looked up (a walk up the
      // ticket for the declaration): most features of a ticket are not among them.
      std::u16string qname;
      if (!NameAttribute(node.Get(), &qname)) continue;
      const std::string element = Utf16ToUtf8(kind.Get());
      const size_t colon = qname.find(u':');
      // For "psk:PageMediaSize" the colon is at 3 and the part from 4 on is tested. The prefix is
      // not judged here; a matching local name in a foreign namespace is dropped by KeywordOf
      // below.
      if (!Wanted(element, Utf16ToUtf8(colon == std::u16string::npos ? qname : qname.substr(colon + 1)))) continue;
      std::string name = KeywordOf(node.Get(), qname);
      // Repeated elements are all kept, in the order of the document, so that a lookup can go on
      // to the next when the first lacks what it wants.
      if (!name.empty()) byName_[element + "\n" + name].push_back(node);
    }
    return S_OK;
  }

  // The elements of that kind and keyword, in document order.
  const std::vector<ComRef<IXMLDOMNode>>& Elements(const char* element, const char* name) const {
    // The function returns a reference, so an unknown key needs an empty list that outlives the
    // call.
    static const std::vector<ComRef<IXMLDOMNode>> none;
    auto found = byName_.find(std::string(element) + "\n" + name);
    return found == byName_.end() ? none : found->second;
  }

  // The text of the first node the relative path selects inside the elements of that kind and
  // keyword, tried in document order; empty when none.
  std::u16string Text(const char* element, const char* name, const char* inside) const {
    Bstr path(Utf8ToUtf16(inside).c_str());
    for (const ComRef<IXMLDOMNode>& node : Elements(element, name)) {
      ComRef<IXMLDOMNode> hit;
      // An element without such a child is passed over for the next of the same keyword.
      if (node->selectSingleNode(path, hit.Out()) != S_OK || !hit) continue;
      Bstr text;
      if (FAILED(hit->get_text(text.Out())) || !text.Get()) return {};
      return text.Get();
    }
    return {};
  }

 private:
  // Whether the core reads the element of that kind and keyword.
  static bool Wanted(const std::string& kind, const std::string& name) {
    // Takes either array of names, whatever its length, and compares with regard to case.
    auto among = [&name](const auto& names) {
      for (const char* n : names)
        if (name == n) return true;
      return false;
    };
    return (kind == "Feature" && among(kCoreFeatures)) || (kind == "ParameterInit" && among(kCoreParameters));
  }

  std::map<std::string, std::vector<ComRef<IXMLDOMNode>>> byName_;
};

// Anything outside ASCII becomes a question mark instead of being cut to its low byte; U+0131 cut
// that way would turn into the digit 1.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 128 ? (char)c : '?');
  return out;
}

// The keyword of the first option of a public feature that names one ("psk:X", or X under any
// prefix of the keywords' namespace, gives "X"); empty when none does.
std::string SelectedOption(const CoreTicketNodes& nodes, const char* feature) {
  Bstr path(u"psf:Option");
  for (const ComRef<IXMLDOMNode>& node : nodes.Elements("Feature", feature)) {
    ComRef<IXMLDOMNode> option;
    // A feature element without an option does not end the search; the next one of the same name
    // is tried.
    if (node->selectSingleNode(path, option.Out()) != S_OK || !option) continue;
    return KeywordName(option.Get());
  }
  return {};
}

// The value of a scored property of the first option of a public feature, by the property's keyword.
std::u16string ScoredValue(const CoreTicketNodes& nodes, const char* feature, const char* property) {
  Bstr path(u"psf:Option/psf:ScoredProperty"), value(u"psf:Value");
  for (const ComRef<IXMLDOMNode>& node : nodes.Elements("Feature", feature)) {
    ComRef<IXMLDOMNodeList> list;
    if (FAILED(node->selectNodes(path, list.Out())) || !list) continue;
    for (;;) {
      ComRef<IXMLDOMNode> scored;
      if (list->nextNode(scored.Out()) != S_OK || !scored) break;
      // Compared by resolved keyword, so the property may carry any prefix bound to the keywords'
      // namespace.
      if (KeywordName(scored.Get()) != property) continue;
      ComRef<IXMLDOMNode> hit;
      Bstr text;
      // The first property that matches and has a readable value wins; one without a value lets
      // the search go on.
      if (scored->selectSingleNode(value, hit.Out()) == S_OK && hit && SUCCEEDED(hit->get_text(text.Out())) &&
          text.Get())
        return text.Get();
    }
  }
  return {};
}

// Reads a decimal number from the start of the text; what follows the digits is ignored, so
// "600.5" gives 600. Returns false and leaves out alone for text without a number or one beyond 32
// bits: 3000000000 is refused.
bool NumberOf(const std::u16string& text, LONG* out) {
  if (text.empty()) return false;
  std::string narrow = Narrow(text);
  char* end = nullptr;
  // A number too long even for 64 bits comes back as the type's limit and so fails the range test
  // as well.
  long long v = strtoll(narrow.c_str(), &end, 10);
  if (end == narrow.c_str() || v < INT32_MIN || v > INT32_MAX) return false;
  *out = (LONG)v;
  return true;
}

bool ParameterNumber(const CoreTicketNodes& nodes, const char* name, LONG* out) {
  return NumberOf(nodes.Text("ParameterInit", name, "psf:Value"), out);
}

// The reverse of NameOf, but without a fallback: an empty or unknown name returns false, and the
// caller keeps the value it has.
template <size_t N>
bool ValueOf(const NamedValue (&table)[N], const std::string& name, short* out) {
  for (const NamedValue& n : table) {
    if (name == n.name) {
      *out = n.value;
      return true;
    }
  }
  return false;
}

// Limits before narrowing. 70000 becomes 32767, where a bare cast to 16 bits would give 4464.
short Clamp16(LONG v, short lo, short hi) { return (short)(v < lo ? lo : v > hi ? hi : v); }

}  // namespace

// Replaces the whole content of the document, so it has to run before the plug-in adds its own
// features.
HRESULT WriteCoreTicketFeatures(const DEVMODEW& dm, IXMLDOMDocument2* ticket,
                                const std::vector<std::u16string>& namespaces) {
  if (!ticket) return E_POINTER;
  std::string xml = Head("PrintTicket", namespaces);
  xml += Feature("PageOrientation", Option(NameOf(kOrientations, dm.dmOrientation)));
  const MediaSize* size = nullptr;
  // Looks the paper up by its code alone; the width and length in the DEVMODE are not consulted
  // for a known paper.
  for (const MediaSize& m : kMediaSizes) {
    if (m.paper == dm.dmPaperSize) size = &m;
  }
  if (size) {
    xml += Feature("PageMediaSize", Option(size->name, Scored("MediaSizeWidth", Integer(size->width)) +
                                                           Scored("MediaSizeHeight", Integer(size->height))));
  } else {
    // A paper without a row, the user size among them, is written as a custom size. The option
    // refers to two parameters, which hold the figures.
    xml += Feature("PageMediaSize",
                   Option("CustomMediaSize", Scored("MediaSizeWidth", ParameterRef("PageMediaSizeMediaSizeWidth")) +
                                                 Scored("MediaSizeHeight", ParameterRef("PageMediaSizeMediaSizeHeight"))));
    // From tenths of a millimetre to micrometres: a dmPaperWidth of 2100 is written as 210000.
    xml += ParameterInit("PageMediaSizeMediaSizeWidth", (LONG)dm.dmPaperWidth * 100);
    xml += ParameterInit("PageMediaSizeMediaSizeHeight", (LONG)dm.dmPaperLength * 100);
  }
  xml += Feature("JobInputBin", Option(NameOf(kBins, dm.dmDefaultSource)));
  xml += Feature("DocumentCollate", Option(NameOf(kCollations, dm.dmCollate)));
  xml += Feature("JobDuplexAllDocumentsContiguously", Option(NameOf(kDuplexes, dm.dmDuplex)));
  xml += Feature("PageOutputColor", Option(NameOf(kColors, dm.dmColor)));
  // The resolution is written as two numbers, so a value without a named choice is kept too.
  xml += Feature("PageResolution", Option(nullptr, Scored("ResolutionX", Integer(dm.dmPrintQuality)) +
                                                     Scored("ResolutionY", Integer(dm.dmYResolution))));
  // A count of zero or less is written as 1, the least that the capabilities allow.
  xml += ParameterInit("JobCopiesAllDocuments", dm.dmCopies > 0 ? dm.dmCopies : 1);
  xml += "</psf:PrintTicket>";
  return LoadText(xml, ticket);
}

// Overwrites just those fields for which the ticket has a usable value. The rest keep what the
// caller put in, so dm must be filled beforehand.
HRESULT ReadCoreTicketFeatures(IXMLDOMDocument2* ticket, DEVMODEW* dm) {
  if (!ticket || !dm) return E_POINTER;
  HRESULT hr = SetSelectionNamespaces(ticket);
  if (FAILED(hr)) return hr;
  CoreTicketNodes nodes;
  hr = nodes.Gather(ticket);
  if (FAILED(hr)) return hr;
  short v;
  if (ValueOf(kOrientations, SelectedOption(nodes, "PageOrientation"), &v)) dm->dmOrientation = v;
  std::string media = SelectedOption(nodes, "PageMediaSize");
  bool known = false;
  for (const MediaSize& m : kMediaSizes) {
    if (media == m.name) {
      dm->dmPaperSize = m.paper;
      // Width and length are set along with the code so that the three agree: ISOA5 gives 1480 by
      // 2100.
      dm->dmPaperWidth = (short)(m.width / 100);
      dm->dmPaperLength = (short)(m.height / 100);
      known = true;
    }
  }
  LONG w = 0, h = 0;
  // A custom size needs both parameters; when one is missing or unreadable, the paper in dm stays
  // as it was.
  if (!known && media == "CustomMediaSize" && ParameterNumber(nodes, "PageMediaSizeMediaSizeWidth", &w) &&
      ParameterNumber(nodes, "PageMediaSizeMediaSizeHeight", &h)) {
    dm->dmPaperSize = DMPAPER_USER;
    // The division comes first and the limit after it: 210000 gives 2100, and a zero or negative
    // width gives 1.
    dm->dmPaperWidth = Clamp16(w / 100, 1, SHRT_MAX);
    dm->dmPaperLength = Clamp16(h / 100, 1, SHRT_MAX);
  }
  if (ValueOf(kBins, SelectedOption(nodes, "JobInputBin"), &v)) dm->dmDefaultSource = v;
  if (ValueOf(kCollations, SelectedOption(nodes, "DocumentCollate"), &v)) dm->dmCollate = v;
  if (ValueOf(kDuplexes, SelectedOption(nodes, "JobDuplexAllDocumentsContiguously"), &v)) dm->dmDuplex = v;
  if (ValueOf(kColors, SelectedOption(nodes, "PageOutputColor"), &v)) dm->dmColor = v;
  LONG n = 0;
  // Zero and negative resolutions are ignored, while one too large is lowered to SHRT_MAX.
  if (NumberOf(ScoredValue(nodes, "PageResolution", "ResolutionX"), &n) && n > 0)
    dm->dmPrintQuality = Clamp16(n, 1, SHRT_MAX);
  if (NumberOf(ScoredValue(nodes, "PageResolution", "ResolutionY"), &n) && n > 0)
    dm->dmYResolution = Clamp16(n, 1, SHRT_MAX);
  // In contrast to the resolution, a count of 0 is not ignored but raised to 1.
  if (ParameterNumber(nodes, "JobCopiesAllDocuments", &n)) dm->dmCopies = Clamp16(n, 1, SHRT_MAX);
  return S_OK;
}

// Describes what the core can offer, independent of any DEVMODE. The options come from the tables
// that tickets are read with, so each named option listed here is also understood in a ticket.
HRESULT WriteCoreCapabilities(IXMLDOMDocument2* caps, const std::vector<std::u16string>& namespaces) {
  if (!caps) return E_POINTER;
  auto options = [](const auto& table) {
    std::string s;
    for (const NamedValue& n : table) s += Option(n.name);
    return s;
  };
  std::string media;
  for (const MediaSize& m : kMediaSizes) {
    media += Option(m.name, Scored("MediaSizeWidth", Integer(m.width)) + Scored("MediaSizeHeight", Integer(m.height)));
  }
  // The references need the two size parameters defined near the end of this method.
  media += Option("CustomMediaSize", Scored("MediaSizeWidth", ParameterRef("PageMediaSizeMediaSizeWidth")) +
                                         Scored("MediaSizeHeight", ParameterRef("PageMediaSizeMediaSizeHeight")));
  // The arguments after the name are the default, the least and the greatest value, in that order;
  // the step is fixed at 1.
  auto parameterDef = [](const char* name, LONG def, LONG lo, LONG hi, const char* unit) {
    return std::string("<psf:ParameterDef name=\"psk:") + name + "\">" +
           "<psf:Property name=\"psf:DataType\"><psf:Value xsi:type=\"xsd:QName\">xsd:integer</psf:Value></psf:Property>" +
           "<psf:Property name=\"psf:DefaultValue\">" + Integer(def) + "</psf:Property>" +
           "<psf:Property name=\"psf:MinValue\">" + Integer(lo) + "</psf:Property>" +
           "<psf:Property name=\"psf:MaxValue\">" + Integer(hi) + "</psf:Property>" +
           "<psf:Property name=\"psf:Multiple\">" + Integer(1) + "</psf:Property>" +
           "<psf:Property name=\"psf:Mandatory\"><psf:Value xsi:type=\"xsd:QName\">psk:Unconditional</psf:Value></psf:Property>" +
           "<psf:Property name=\"psf:UnitType\"><psf:Value xsi:type=\"xsd:string\">" + unit + "</psf:Value></psf:Property>" +
           "</psf:ParameterDef>";
  };
  std::string xml = Head("PrintCapabilities", namespaces);
  xml += Feature("PageOrientation", options(kOrientations));
  xml += Feature("PageMediaSize", media);
  xml += Feature("JobInputBin", options(kBins));
  xml += Feature("DocumentCollate", options(kCollations));
  xml += Feature("JobDuplexAllDocumentsContiguously", options(kDuplexes));
  xml += Feature("PageOutputColor", options(kColors));
  xml += Feature("PageResolution", Option(nullptr, Scored("ResolutionX", Integer(600)) + Scored("ResolutionY", Integer(600))) +
                                       Option(nullptr, Scored("ResolutionX", Integer(1200)) + Scored("ResolutionY", Integer(1200))));
  xml += parameterDef("JobCopiesAllDocuments", 1, 1, 9999, "copies");
  // The upper limit is the largest size a DEVMODE can hold: 3276700 micrometres divided by 100 is
  // 32767, or SHRT_MAX.
  xml += parameterDef("PageMediaSizeMediaSizeWidth", 210000, 1000, 3276700, "microns");
  xml += parameterDef("PageMediaSizeMediaSizeHeight", 297000, 1000, 3276700, "microns");
  xml += "</psf:PrintCapabilities>";
  return LoadText(xml, caps);
}

HRESULT QxvDriverCore::NewDocument(IXMLDOMDocument2** out) {
  if (!out) return E_POINTER;
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                reinterpret_cast<void**>(out));
  // Only this error leads to a second attempt; any other failure goes back to the caller.
  if (hr == CO_E_NOTINITIALIZED) {
    // The core works on the caller's thread; a thread that never started COM gets it here and
    // keeps it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                          reinterpret_cast<void**>(out));
  }
  // Loading is made synchronous, so that a document is complete when its load call returns.
  if (SUCCEEDED(hr)) (*out)->put_async(VARIANT_FALSE);
  return hr;
}

// Writes from the stream's current position and does not rewind it; a caller who wants to read the
// text back has to seek first.
HRESULT QxvDriverCore::SaveDocument(IXMLDOMDocument2* document, IStream* stream) {
  if (!document || !stream) return E_POINTER;
  VARIANT destination;
  destination.vt = VT_UNKNOWN;
  // The pointer is lent to the variant without a reference of its own, so the variant must not be
  // cleared.
  destination.punkVal = stream;
  return document->save(destination);
}

HRESULT QxvDriverCore::SaveDocument(IXMLDOMDocument2* document, std::vector<char>* xml) {
  if (!xml) return E_POINTER;
  ComRef<IStream> stream;
  // TRUE ties the memory to the stream, which frees it with its last reference.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
  if (FAILED(hr)) return hr;
  hr = SaveDocument(document, stream.Get());
  if (FAILED(hr)) return hr;
  LARGE_INTEGER zero{};
  // Saving leaves the position at the end, where a read would find nothing.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  // The old content goes only after saving has succeeded; on failure the caller's bytes are
  // untouched.
  xml->clear();
  // The text is appended piece by piece: 150000 bytes arrive as 65536, 65536 and 18928, and a read
  // of 0 ends the loop.
  char chunk[65536];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof(chunk), &got)) && got > 0) xml->insert(xml->end(), chunk, chunk + got);
  return S_OK;
}

// The buffer is not const because the plug-in may correct it during the conversion, and the caller
// sees the correction. On failure *ticket is null.
HRESULT QxvDriverCore::DevModeToTicket(std::vector<BYTE>& devMode, IXMLDOMDocument2** ticket) {
  if (!ticket) return E_POINTER;
  *ticket = nullptr;
  DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(devMode.data());
  BYTE* block = PluginBlock(dm, devMode.size());
  // Refuses an empty buffer or one of another layout before a field of it is read.
  if (!block) return E_INVALIDARG;
  ComRef<IXMLDOMDocument2> doc;
  HRESULT hr = NewDocument(doc.Out());
  if (SUCCEEDED(hr)) hr = WriteCoreTicketFeatures(*dm, doc.Get(), namespaces_);
  if (FAILED(hr)) return hr;
  if (provider_) {
    // Covers the public structure alone; a change in the private parts does not make the ticket
    // again, as the core writes nothing from them.
    const DEVMODEW before = *dm;
    hr = provider_->ConvertDevModeToPrintTicket((ULONG)devMode.size(), dm, pluginSize_, block, doc.Get());
    if (FAILED(hr)) return hr;
    // The plug-in brings a DEVMODE with values outside its model back inside first; when that
    // changed the public fields the core has written, the ticket is made again from the corrected
    // DEVMODE (the plug-in leaves a DEVMODE inside its model as it is).
    if (std::memcmp(&before, dm, sizeof(before)) != 0) {
      // The first document already holds the plug-in's additions, so a new one is started instead
      // of adding them twice. The DEVMODE is not compared again after the second conversion.
      doc.Reset();
      hr = NewDocument(doc.Out());
      if (SUCCEEDED(hr)) hr = WriteCoreTicketFeatures(*dm, doc.Get(), namespaces_);
      if (SUCCEEDED(hr)) hr = provider_->ConvertDevModeToPrintTicket((ULONG)devMode.size(), dm, pluginSize_, block, doc.Get());
      if (FAILED(hr)) return hr;
    }
  }
  *ticket = doc.Detach();
  return S_OK;
}

// Works on the caller's own document, which may therefore differ after the calls that use this,
// even after a mere validation.
HRESULT QxvDriverCore::PrepareTicket(IXMLDOMDocument2* ticket) {
  // The core hands the plug-in its own form of an application's ticket, as it does with the
  // tickets it writes: one prefix per namespace, all declared on the root.
  if (!coreticket::NeedsCanonicalForm(ticket, namespaces_)) return S_OK;
  return coreticket::CanonicalizeTicket(ticket, namespaces_);
}

// The buffer is both base and result: it must already have the core's layout, and settings the
// ticket does not mention stay as they are.
HRESULT QxvDriverCore::TicketToDevMode(IXMLDOMDocument2* ticket, std::vector<BYTE>* devMode) {
  if (!ticket || !devMode) return E_POINTER;
  DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(devMode->data());
  BYTE* block = PluginBlock(dm, devMode->size());
  if (!block) return E_INVALIDARG;
  // A document that is no ticket is refused, not read as one without settings.
  HRESULT hr = CheckTicketRoot(ticket, nullptr);
  if (FAILED(hr)) return hr;
  hr = PrepareTicket(ticket);
  // The core reads its features first, so the plug-in below meets a DEVMODE with the public fields
  // already set. If the plug-in then fails, those changes remain.
  if (SUCCEEDED(hr)) hr = ReadCoreTicketFeatures(ticket, dm);
  if (FAILED(hr)) return hr;
  if (!provider_) return S_OK;
  return provider_->ConvertPrintTicketToDevMode(ticket, (ULONG)devMode->size(), dm, pluginSize_, block);
}

// Without a ticket the capabilities are made for the default settings. *capabilities is set only
// on success and then belongs to the caller.
HRESULT QxvDriverCore::Capabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2** capabilities) {
  if (!capabilities) return E_POINTER;
  *capabilities = nullptr;
  ComRef<IXMLDOMDocument2> base;
  if (ticket) {
    HRESULT hr = CheckTicketRoot(ticket, nullptr);
    if (SUCCEEDED(hr)) hr = PrepareTicket(ticket);
    if (FAILED(hr)) return hr;
  } else {
    std::vector<BYTE> def;
    HRESULT hr = DefaultDevMode(&def);
    if (SUCCEEDED(hr)) hr = DevModeToTicket(def, base.Out());
    if (FAILED(hr)) return hr;
    // The pointer is borrowed from base, which is declared outside the branch so that the ticket
    // lives until the plug-in is done with it.
    ticket = base.Get();
  }
  ComRef<IXMLDOMDocument2> caps;
  HRESULT hr = NewDocument(caps.Out());
  if (SUCCEEDED(hr)) hr = WriteCoreCapabilities(caps.Get(), namespaces_);
  if (FAILED(hr)) return hr;
  if (provider_) {
    // The plug-in completes a document that already holds the core's features, so the order of the
    // two steps cannot be swapped.
    hr = provider_->CompletePrintCapabilities(ticket, caps.Get());
    if (FAILED(hr)) return hr;
  }
  *capabilities = caps.Detach();
  return S_OK;
}

// The root is checked before the provider, so a document that is no ticket fails even when there
// is no plug-in provider to judge it. The provider's own success code is passed on, as it tells
// whether there was a conflict.
HRESULT QxvDriverCore::ValidateTicket(IXMLDOMDocument2* ticket) {
  if (!ticket) return E_POINTER;
  HRESULT hr = CheckTicketRoot(ticket, nullptr);
  if (FAILED(hr)) return hr;
  if (!provider_) return S_PT_NO_CONFLICT;
  hr = PrepareTicket(ticket);
  if (FAILED(hr)) return hr;
  return provider_->ValidatePrintTicket(ticket);
}

// The ticket is complete before the first byte is written, so a failed conversion leaves the
// stream alone.
HRESULT QxvDriverCore::DevModeToTicketStream(std::vector<BYTE>& devMode, IStream* out) {
  ComRef<IXMLDOMDocument2> ticket;
  HRESULT hr = DevModeToTicket(devMode, ticket.Out());
  return FAILED(hr) ? hr : SaveDocument(ticket.Get(), out);
}

// Follows TicketToDevMode's rules for the buffer: it must come in filled, and it serves as the
// base.
HRESULT QxvDriverCore::TicketStreamToDevMode(IStream* in, std::vector<BYTE>* devMode) {
  ComRef<IXMLDOMDocument2> ticket;
  HRESULT hr = LoadTicket(in, ticket.Out(), nullptr);
  return FAILED(hr) ? hr : TicketToDevMode(ticket.Get(), devMode);
}

HRESULT QxvDriverCore::CapabilitiesStream(IStream* in, IStream* out) {
  ComRef<IXMLDOMDocument2> ticket, caps;
  // A null input stream is allowed and leaves ticket null, which makes Capabilities fall back to
  // the default settings. A stream that cannot be loaded is an error and gets no such fallback.
  HRESULT hr = in ? LoadTicket(in, ticket.Out(), nullptr) : S_OK;
  if (SUCCEEDED(hr)) hr = Capabilities(ticket.Get(), caps.Out());
  return FAILED(hr) ? hr : SaveDocument(caps.Get(), out);
}
