/*
 * Exercises CPTDocument and CPCDocument, the wrappers that read and change print tickets and print
 * capabilities held in an MSXML DOM. Markup from a literal goes through Load into a fresh DOM, one
 * or more document objects are built over that DOM, and the results are checked through the
 * readers or by serialising with Markup and searching the text. Documents over the same DOM share
 * its tree, so a change made through one shows in the others and in the markup. Elements from the
 * create calls reach the tree through AppendToRoot, and index or names scopes are opened before
 * the documents that work within them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "heapstring.h"
#include "pcdocument.h"
#include "presentnames.h"
#include "ptdocument.h"
#include "qxvtesttool.h"
#include "wstr.h"

namespace {

// Tickets as the driver core and applications hand them over, with varied prefixes.
const std::string kRootAttrs =
    "xmlns:psk=\"" QXV_NS_PSK_A "\" xmlns:xsi=\"" QXV_NS_XSI_A "\" xmlns:xsd=\"" QXV_NS_XSD_A "\"";

// Several entries here are traps that CheckReaders relies on: JobZVdmOrphan refers to a parameter
// that has no initialiser, the option of JobZVdmStaple is named under psk, and the option of
// JobZVdmCopies has no name. Changing one of them changes an expected result there. The literal
// uses kRootAttrs while it is built at start-up, so kRootAttrs must stay defined above it; objects
// in one source file are initialised in the order they are defined.
const std::string kStandardTicket =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<psf:PrintTicket xmlns:psf=\"" QXV_NS_PSF_A "\" " + kRootAttrs +
    " xmlns:zvdm=\"" QXV_NS_ZVDM_A "\" xmlns:zv=\"" QXV_NS_ZV_A "\" version=\"1\">"
    "<psf:Feature name=\"zvdm:JobZVdmCollate\"><psf:Option name=\"zvdm:ON\"/></psf:Feature>"
    "<psf:Feature name=\"zvdm:PageZVdmPaperSize\"><psf:Option name=\"zvdm:A4\">"
    "<psf:ScoredProperty name=\"zvdm:Width\"><psf:Value xsi:type=\"xsd:integer\">21000</psf:Value></psf:ScoredProperty>"
    "<psf:ScoredProperty name=\"zvdm:Glossy\"><psf:Value xsi:type=\"xsd:boolean\">true</psf:Value></psf:ScoredProperty>"
    "</psf:Option></psf:Feature>"
    "<psf:Feature name=\"zvdm:JobZVdmCopies\"><psf:Option><psf:ScoredProperty name=\"zvdm:Ref\">"
    "<psf:ParameterRef name=\"zvdm:JobZVdmCopiesRef\"/></psf:ScoredProperty></psf:Option></psf:Feature>"
    "<psf:ParameterInit name=\"zvdm:JobZVdmCopiesRef\"><psf:Value xsi:type=\"xsd:integer\">3</psf:Value></psf:ParameterInit>"
    "<psf:Feature name=\"zvdm:JobZVdmOrphan\"><psf:Option><psf:ScoredProperty name=\"zvdm:Ref\">"
    "<psf:ParameterRef name=\"zvdm:JobZVdmOrphanRef\"/></psf:ScoredProperty></psf:Option></psf:Feature>"
    "<psf:Feature name=\"zvdm:JobZVdmStaple\"><psf:Option name=\"psk:TopLeft\"/></psf:Feature>"
    "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\">"
    "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">210000</psf:Value>"
    "</psf:ScoredProperty></psf:Option></psf:Feature>"
    "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">2</psf:Value></psf:ParameterInit>"
    "</psf:PrintTicket>";

// The framework under p1, the private device namespace as default namespace, the private
// keyword namespace declared only on a child.
const std::string kOddTicket =
    "<p1:PrintTicket xmlns:p1=\"" QXV_NS_PSF_A "\" " + kRootAttrs + " xmlns=\"" QXV_NS_ZVDM_A "\" version=\"1\">"
    "<p1:Feature name=\"ns0000:JobZVdmCollate\" xmlns:zz=\"" QXV_NS_ZV_A "\"><p1:Option name=\"ns0000:OFF\"/></p1:Feature>"
    "</p1:PrintTicket>";

// Declares neither private namespace, so both private prefixes read as empty and names created in
// it stand bare until DeclareNamespace is called.
const std::string kNoPrivateTicket =
    "<psf:PrintTicket xmlns:psf=\"" QXV_NS_PSF_A "\" " + kRootAttrs + " version=\"1\"/>";

// The framework is the default namespace here, so the root element itself is written without a
// prefix. XPath 1.0 takes an unprefixed name as being in no namespace, which is why such a ticket
// needs a prefix bound before its elements can be searched for.
const std::string kDefaultFrameworkTicket =
    "<PrintTicket xmlns=\"" QXV_NS_PSF_A "\" " + kRootAttrs + " version=\"1\"/>";

// Material for the removal tests: two per-page features, a per-page parameter definition and an
// unrelated feature. A removal that looks at features alone leaves the definition behind, and
// JobZVdmKeep must survive until it is removed by its own name.
const std::string kCapabilities =
    "<psf:PrintCapabilities xmlns:psf=\"" QXV_NS_PSF_A "\" " + kRootAttrs +
    " xmlns:zvdm=\"" QXV_NS_ZVDM_A "\" version=\"1\">"
    "<psf:Feature name=\"zvdm:JobZVdmPerPageSettingListElement1\"/>"
    "<psf:Feature name=\"zvdm:JobZVdmPerPageSettingListElement12\"/>"
    "<psf:ParameterDef name=\"zvdm:JobZVdmPerPageSettingListElement3Ref\"/>"
    "<psf:Feature name=\"zvdm:JobZVdmKeep\"/>"
    "</psf:PrintCapabilities>";

// Parses markup into a new DOM, so a test can change its tree without touching another's. The
// checks are EXPECT and not ASSERT because ASSERT returns without a value, which a function with a
// result cannot do.
ComRef<IXMLDOMDocument2> Load(const std::string& markup) {
  // The function-local static runs CoInitializeEx once, on the first call, and puts that calling
  // thread into a single-threaded apartment. A later call from another thread would not initialise
  // COM there.
  static bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  EXPECT_TRUE(com);
  ComRef<IXMLDOMDocument2> doc;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, doc.OutVoid()), S_OK);
  std::u16string wide = Utf8ToUtf16(markup);
  Bstr text(wide.c_str(), UINT(wide.size()));
  VARIANT_BOOL ok = VARIANT_FALSE;
  // loadXML answers S_FALSE for markup it cannot parse, so comparing with S_OK catches a malformed
  // literal as well as a failed call; the markup is printed to show which one it was.
  EXPECT_EQ(doc->loadXML(text, &ok), S_OK) << markup;
  return doc;
}

// A null BSTR and an empty one both become an empty string, so checks made through this function
// cannot tell them apart. The length comes from SysStringLen, so an embedded null character does
// not cut the text.
std::u16string W(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// Serialises a whole document or a single element. For an element that is not in the tree, MSXML
// writes the namespace declarations it needs into the start tag, so text expected from a detached
// element can differ from the same element's text inside the ticket.
std::string Markup(IXMLDOMNode* node) {
  Bstr xml;
  EXPECT_EQ(node->get_xml(xml.Out()), S_OK);
  return Utf16ToUtf8(W(xml));
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The texts searched for in these tests do not overlap themselves, so there the
// result is the plain number of occurrences.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The prefix comes back with its colon, as in "psf:", ready to stand before a name. A namespace
// the document found no prefix for gives an empty string with S_OK, so emptiness and not the
// result code tells that it is undeclared.
std::u16string PrefixOf(const CPrintSchemaDocument& doc, int kind) {
  Bstr p;
  EXPECT_EQ(doc.GetPrefix(kind, p.Out()), S_OK);
  return W(p);
}

// The selected option of the feature as the document reads it.
std::u16string Selected(CPTDocument& doc, const char16_t* feature) {
  // The reader succeeds for a feature that is not there and leaves the caller's text alone. As the
  // text starts out empty, an empty result here means that no option was found; a failing reader
  // is reported by the check.
  Bstr out;
  EXPECT_EQ(doc.GetSelectedOptionName(u"PrintTicket", feature, out.Out()), S_OK) << Utf16ToUtf8(feature);
  return W(out);
}

TEST(TicketDocument, PrefixesAreLearnedFromTheDocument) {
  struct Case {
    const char* what;
    const std::string* markup;
    // The index in this array is the kind passed to GetPrefix: xsi, xsd, framework, public
    // keywords, private device, private keywords. The odd ticket expects an empty last entry
    // because zz is declared on a child element, and "ns0000:" for the private namespace that the
    // root declares without a prefix.
    const char16_t* prefixes[6];  // by kind
  } cases[] = {
      {"standard", &kStandardTicket, {u"xsi:", u"xsd:", u"psf:", u"psk:", u"zvdm:", u"zv:"}},
      {"framework p1, private default and on a child", &kOddTicket, {u"xsi:", u"xsd:", u"p1:", u"psk:", u"ns0000:", u""}},
      {"no private namespaces", &kNoPrivateTicket, {u"xsi:", u"xsd:", u"psf:", u"psk:", u"", u""}},
  };
  for (const Case& c : cases) {
    ComRef<IXMLDOMDocument2> dom = Load(*c.markup);
    CPTDocument doc(dom.Get());
    for (int kind = 0; kind < 6; ++kind) EXPECT_EQ(PrefixOf(doc, kind), c.prefixes[kind]) << c.what << " " << kind;
    Bstr p;
    // Kinds run from 0 to 5, so 6 is the first one refused. A null output pointer gets its own
    // code, E_POINTER, even with a valid kind.
    EXPECT_EQ(doc.GetPrefix(6, p.Out()), E_FAIL);
    EXPECT_EQ(doc.GetPrefix(0, nullptr), E_POINTER);
  }
  // The framework prefix of the document is bound for XPath beside psf.
  ComRef<IXMLDOMDocument2> dom = Load(kOddTicket);
  CPTDocument doc(dom.Get());
  VARIANT v;
  VariantInit(&v);
  Bstr name(u"SelectionNamespaces");
  // ASSERT stops the test here if the property cannot be read, since the next line takes the
  // string out of the variant. The variant owns that string, so VariantClear must come after its
  // last use.
  ASSERT_EQ(dom->getProperty(name, &v), S_OK);
  EXPECT_NE(Utf16ToUtf8(W(v.bstrVal)).find("xmlns:p1='" QXV_NS_PSF_A "'"), std::string::npos);
  VariantClear(&v);
  Bstr option;
  // The lookup has to find elements written as p1:Feature and p1:Option, then strip "ns0000:" from
  // the option's name, so "ns0000:OFF" is read as "OFF".
  EXPECT_EQ(doc.GetSelectedOptionName(u"PrintTicket", u"JobZVdmCollate", option.Out()), S_OK);
  EXPECT_EQ(W(option), u"OFF");

  // Written into the same ticket: the document's own framework prefix, the fallback device
  // prefix in the names, and a result that is still well-formed with every prefix declared.
  OptionEntryList entries = {{"Level", 2, ""}};
  ComRef<IXMLDOMElement> feature;
  // The scored property's name is the feature's name followed by the entry's key, JobZVdmPunch and
  // Level giving JobZVdmPunchLevel. The entry has no text, so its number 2 becomes an integer
  // value.
  ASSERT_EQ(doc.CreateOptionFeature(u"JobZVdmPunch", u"Two", &entries, feature.Out(), nullptr, nullptr), S_OK);
  ASSERT_EQ(doc.AppendToRoot(feature.Get()), S_OK);
  std::string xml = Markup(dom.Get());
  EXPECT_NE(xml.find("<p1:Feature name=\"ns0000:JobZVdmPunch\"><p1:Option name=\"ns0000:Two\">"
                     "<p1:ScoredProperty name=\"ns0000:JobZVdmPunchLevel\"><p1:Value xsi:type=\"xsd:integer\">2"),
            std::string::npos)
      << xml;
  // One declaration in the whole ticket shows that the appended feature uses the root's p1 and
  // does not carry a declaration of its own.
  EXPECT_EQ(Count(xml, "xmlns:p1="), 1u);
  EXPECT_EQ(XmllintProblems(xml), "");
  Bstr read;
  EXPECT_EQ(doc.GetSelectedOptionName(u"PrintTicket", u"JobZVdmPunch", read.Out()), S_OK);
  EXPECT_EQ(W(read), u"Two");
}

TEST(TicketDocument, PrivateDefaultNamespacesTakeTheFallbackPrefixes) {
  const std::string keywordDefault = "<psf:PrintTicket xmlns:psf=\"" QXV_NS_PSF_A "\" " + kRootAttrs +
                                     " xmlns=\"" QXV_NS_ZV_A "\" version=\"1\"/>";
  ComRef<IXMLDOMDocument2> dom = Load(keywordDefault);
  CPTDocument doc(dom.Get());
  // The fallback is chosen for each private namespace by itself: a default declaration of the
  // keyword namespace gives "zv:", while the device namespace, which is not declared here at all,
  // stays without a prefix instead of getting "ns0000:".
  EXPECT_EQ(PrefixOf(doc, kPrefixPrivateKeyword), u"zv:");
  EXPECT_EQ(PrefixOf(doc, kPrefixPrivateDevice), u"");
}

// A ticket whose framework is its default namespace is a ticket like any other: the root gets
// the prefix "psf" beside its default, and the document finds and writes its elements with it.
TEST(TicketDocument, FrameworkDefaultNamespaceGetsAPrefix) {
  ComRef<IXMLDOMDocument2> dom = Load(kDefaultFrameworkTicket);
  CPTDocument doc(dom.Get());
  EXPECT_EQ(PrefixOf(doc, kPrefixFramework), u"psf:");
  ComRef<IXMLDOMElement> root;
  // The root was written as a bare PrintTicket, so finding it here shows that the prefix taken up
  // at construction works for lookups as well as for names.
  EXPECT_EQ(doc.GetRootElement(root.Out(), false), S_OK);
  EXPECT_TRUE(root);
}

TEST(TicketDocument, ConstructionFailuresAreThrown) {
  // A constructor has no HRESULT to return, so the code travels in a CXDException; a null DOM
  // gives E_PENDING. ADD_FAILURE is reached when nothing is thrown, and an exception of another
  // type is reported by the test framework itself.
  try {
    CPCDocument doc(nullptr);
    ADD_FAILURE();
  } catch (const CXDException& e) {
    EXPECT_EQ(e.GetHResult(), E_PENDING);
  }
}

// The readers answer the same with and without the name index.
void CheckReaders(bool indexed) {
  SCOPED_TRACE(indexed ? "indexed" : "searched");
  ComRef<IXMLDOMDocument2> dom = Load(kStandardTicket);
  CPTDocument doc(dom.Get());
  // The index is a choice made on the document after construction. Everything below runs unchanged
  // for both settings, so the two lookup paths are held to the same result codes as well as to the
  // same texts.
  if (indexed) doc.UseNameIndex();
  struct OptionCase {
    const char16_t* feature;
    HRESULT hr;
    const char16_t* result;  // null: the caller's text stays
  } options[] = {
      {u"JobZVdmCollate", S_OK, u"ON"},
      {u"JobZVdmMissing", S_OK, nullptr},
      {u"JobZVdmStaple", E_FAIL, u"psk:TopLeft"},   // named under another prefix: the whole name
      {u"JobZVdmCopies", E_INVALIDARG, u""},        // an unnamed option
      {u"Job\"] | //psf:*[\"", E_FAIL, nullptr},   // not a name: nothing is selected
  };
  for (const OptionCase& c : options) {
    // Preloading the text separates a reader that leaves it alone from one that writes an empty
    // string: JobZVdmMissing keeps "default", whereas the unnamed option of JobZVdmCopies replaces
    // it with "". Whichever string is in the variable after the call belongs to the caller, who
    // frees it once.
    BSTR out = SysAllocString(u"default");
    EXPECT_EQ(doc.GetSelectedOptionName(u"PrintTicket", c.feature, &out), c.hr) << Utf16ToUtf8(c.feature);
    EXPECT_EQ(W(out), c.result ? c.result : u"default") << Utf16ToUtf8(c.feature);
    SysFreeString(out);
  }
  Bstr qname;
  // This reader takes the prefix to expect and returns the name with it, "psk:ISOA4", where
  // GetSelectedOptionName strips the private prefix and returns the bare name.
  EXPECT_EQ(doc.GetSelectedOptionQName(u"PrintTicket", u"PageMediaSize", u"psk:", qname.Out()), S_OK);
  EXPECT_EQ(W(qname), u"psk:ISOA4");

  // The readers take the kind and the text in different orders, so each row wraps its call in a
  // lambda with one common signature. These lambdas must stay without captures, because a
  // capturing lambda does not convert to the plain function pointer held here.
  struct ValueCase {
    const char* what;
    HRESULT (*read)(CPTDocument&, LONG*, BSTR*);
    HRESULT hr;
    LONG kind;
    const char16_t* text;
  } values[] = {
      {"parameter", [](CPTDocument& d, LONG* k, BSTR* t) { return d.GetParameterValue(u"PrintTicket", u"JobZVdmCopies", k, t); },
       S_OK, kValueInteger, u"3"},
      {"absent parameter", [](CPTDocument& d, LONG* k, BSTR* t) { return d.GetParameterValue(u"PrintTicket", u"JobZVdmNone", k, t); },
       S_FALSE, 99, nullptr},
      {"reference without init", [](CPTDocument& d, LONG* k, BSTR* t) { return d.GetParameterValue(u"PrintTicket", u"JobZVdmOrphan", k, t); },
       E_POINTER, 99, nullptr},
      {"scored parameter", [](CPTDocument& d, LONG* k, BSTR* t) { return d.GetScoredParameterValue(u"Ref", k, t); },
       S_FALSE, 99, nullptr},
      {"scored property", [](CPTDocument& d, LONG* k, BSTR* t) { return d.GetScoredPropertyValue(u"PageZVdmPaperSize", u"A4", u"Width", t, k); },
       S_OK, kValueInteger, u"21000"},
      {"boolean value", [](CPTDocument& d, LONG* k, BSTR* t) { return d.GetScoredPropertyValue(u"PageZVdmPaperSize", u"A4", u"Glossy", t, k); },
       S_OK, kValueOther, nullptr},
      {"absent scored property", [](CPTDocument& d, LONG* k, BSTR* t) { return d.GetScoredPropertyValue(u"PageZVdmPaperSize", u"A3", u"Width", t, k); },
       S_FALSE, 99, nullptr},
      {"public parameter", [](CPTDocument& d, LONG* k, BSTR* t) { return d.GetPublicParameterValue(u"PrintTicket", u"JobCopiesAllDocuments", k, t); },
       S_OK, kValueInteger, u"2"},
      {"public scored property", [](CPTDocument& d, LONG* k, BSTR* t) { return d.GetPublicScoredPropertyValue(u"PageMediaSize", u"ISOA4", u"MediaSizeWidth", t, k); },
       S_OK, kValueInteger, u"210000"},
      {"public scored property, any option", [](CPTDocument& d, LONG* k, BSTR* t) { return d.GetPublicScoredPropertyValue(u"PageMediaSize", nullptr, u"MediaSizeWidth", t, k); },
       S_OK, kValueInteger, u"210000"},
  };
  for (const ValueCase& c : values) {
    // 99 marks an untouched output: it remains where a reader answers S_FALSE for something
    // absent, and in the E_POINTER row, where JobZVdmOrphan has a reference but no initialiser.
    // The boolean row differs from these, as it succeeds, sets kValueOther and gives no text.
    LONG kind = 99;
    Bstr text;
    EXPECT_EQ(c.read(doc, &kind, text.Out()), c.hr) << c.what;
    EXPECT_EQ(kind, c.kind) << c.what;
    EXPECT_EQ(W(text), c.text ? c.text : u"") << c.what;
  }
}

TEST(TicketDocument, Readers) {
  CheckReaders(false);
  // The second run loads its own DOM, so nothing the first run did can help the index find its
  // answers.
  CheckReaders(true);
}

TEST(TicketDocument, IndexedReadersFollowTheDocument) {
  // A name held twice, the second feature inside the first: the option found first in document
  // order is the inner one, as the whole-document search finds it. An option or value is the
  // element's own child in the framework namespace, wherever it stands among its other children.
  const std::string nested =
      "<psf:PrintTicket xmlns:psf=\"" QXV_NS_PSF_A "\" " + kRootAttrs + " xmlns:zvdm=\"" QXV_NS_ZVDM_A "\" version=\"1\">"
      "<psf:Feature name=\"zvdm:JobZVdmTray\"><psf:Feature name=\"zvdm:JobZVdmTray\"><psf:Option name=\"zvdm:INNER\"/>"
      "</psf:Feature><psf:Option name=\"zvdm:OUTER\"/></psf:Feature>"
      "<psf:Feature name=\"zvdm:JobZVdmCollate\"><psf:Option name=\"zvdm:ON\"/></psf:Feature>"
      "<psf:Feature name=\"zvdm:JobZVdmPunch\"><psf:Property name=\"zvdm:Note\"><psf:Option name=\"zvdm:DEEP\"/>"
      "</psf:Property><psf:Option name=\"zvdm:CHILD\"/></psf:Feature>"
      "<psf:Feature name=\"zvdm:JobZVdmFold\"><zvdm:Option name=\"zvdm:FOREIGN\"/><psf:Option name=\"zvdm:OWN\"/>"
      "</psf:Feature>"
      "<psf:Feature name=\"zvdm:JobZVdmSort\">\n  <!-- chosen by the user -->\n  <psf:Option name=\"zvdm:BYPAGE\"/>"
      "</psf:Feature>"
      "<psf:Feature name=\"zvdm:JobZVdmEmpty\"><psf:Property name=\"zvdm:Note\"/></psf:Feature>"
      "<psf:Feature name=\"zvdm:JobZVdmCount\"><psf:Option><psf:ScoredProperty name=\"zvdm:Ref\">"
      "<psf:ParameterRef name=\"zvdm:JobZVdmCountRef\"/></psf:ScoredProperty></psf:Option></psf:Feature>"
      "<psf:ParameterInit name=\"zvdm:JobZVdmCountRef\"><!-- note --><zvdm:Value>9</zvdm:Value>"
      "<psf:Value xsi:type=\"xsd:integer\">4</psf:Value></psf:ParameterInit>"
      "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Property name=\"psk:X\"><psf:Value "
      "xsi:type=\"xsd:integer\">8</psf:Value></psf:Property><psf:Value xsi:type=\"xsd:integer\">5</psf:Value>"
      "</psf:ParameterInit>"
      "</psf:PrintTicket>";
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "searched");
    ComRef<IXMLDOMDocument2> dom = Load(nested);
    CPTDocument doc(dom.Get());
    if (indexed) doc.UseNameIndex();
    EXPECT_EQ(Selected(doc, u"JobZVdmTray"), u"INNER");
    EXPECT_EQ(Selected(doc, u"JobZVdmCollate"), u"ON");
    // The option DEEP comes earlier in document order but is a child of the Property, so the
    // feature's own child CHILD wins. In the same way JobZVdmFold must pass over an element called
    // Option in the private namespace, and JobZVdmSort must step over white space and a comment.
    EXPECT_EQ(Selected(doc, u"JobZVdmPunch"), u"CHILD");
    EXPECT_EQ(Selected(doc, u"JobZVdmFold"), u"OWN");
    EXPECT_EQ(Selected(doc, u"JobZVdmSort"), u"BYPAGE");
    EXPECT_EQ(Selected(doc, u"JobZVdmEmpty"), u"");
    Bstr qname;
    EXPECT_EQ(doc.GetSelectedOptionQName(u"PrintTicket", u"JobZVdmFold", u"zvdm:", qname.Out()), S_OK);
    EXPECT_EQ(W(qname), u"zvdm:OWN");
    LONG kind = 0;
    Bstr text;
    // The initialiser holds a comment and a zvdm:Value of 9 before the framework's psf:Value of 4,
    // so taking the first child, or matching the local name alone, would give the wrong answer.
    // The public parameter below hides an 8 inside a Property before its own value of 5.
    EXPECT_EQ(doc.GetParameterValue(u"PrintTicket", u"JobZVdmCount", &kind, text.Out()), S_OK);
    EXPECT_EQ(kind, kValueInteger);
    EXPECT_EQ(W(text), u"4");
    Bstr copies;
    EXPECT_EQ(doc.GetPublicParameterValue(u"PrintTicket", u"JobCopiesAllDocuments", &kind, copies.Out()), S_OK);
    EXPECT_EQ(W(copies), u"5");
  }

  ComRef<IXMLDOMDocument2> dom = Load(nested);
  CPTDocument doc(dom.Get());
  doc.UseNameIndex();
  // Removed and added through the document: the next lookups see the change.
  EXPECT_EQ(doc.RemoveKeyword(u"JobZVdmCollate"), S_OK);
  // The lookup succeeds and finds nothing. An index that still held the removed element would
  // answer "ON" here.
  EXPECT_EQ(Selected(doc, u"JobZVdmCollate"), u"");
  ComRef<IXMLDOMElement> feature;
  OptionEntryList none;
  // The new feature is detached until AppendToRoot puts it into the tree, so it is the append that
  // the next indexed lookup has to notice.
  ASSERT_EQ(doc.CreateOptionFeature(u"JobZVdmCollate", u"OFF", &none, feature.Out(), nullptr, nullptr), S_OK);
  ASSERT_EQ(doc.AppendToRoot(feature.Get()), S_OK);
  EXPECT_EQ(Selected(doc, u"JobZVdmCollate"), u"OFF");
  ComRef<IXMLDOMElement> param, init;
  LONG copies = 7;
  // A parameter keyword is two elements, the feature holding the reference and the initialiser
  // holding the value 7. Both have to be appended: with the feature alone, reading the parameter
  // would end as it does for JobZVdmOrphan, in E_POINTER.
  ASSERT_EQ(doc.CreateParameterKeyword(u"JobZVdmCopies", kValueInteger, &copies, param.Out(), init.Out()), S_OK);
  ASSERT_EQ(doc.AppendToRoot(param.Get()), S_OK);
  ASSERT_EQ(doc.AppendToRoot(init.Get()), S_OK);
  LONG kind = 0;
  Bstr text;
  EXPECT_EQ(doc.GetParameterValue(u"PrintTicket", u"JobZVdmCopies", &kind, text.Out()), S_OK);
  EXPECT_EQ(kind, kValueInteger);
  EXPECT_EQ(W(text), u"7");
}

TEST(TicketDocument, ReadersInOneScopeShareTheIndexAndSeeChanges) {
  ComRef<IXMLDOMDocument2> dom = Load(kStandardTicket);
  // The scope is tied to the DOM and not to a document, so documents built over the same DOM while
  // it lives share one index through it.
  CTicketNameIndexScope scope(dom.Get());
  CPTDocument first(dom.Get()), second(dom.Get());
  first.UseNameIndex();
  second.UseNameIndex();
  EXPECT_EQ(Selected(first, u"JobZVdmCollate"), u"ON");
  EXPECT_EQ(Selected(second, u"JobZVdmCollate"), u"ON");
  EXPECT_TRUE(scope.index);  // gathered once, held by the scope
  // A third document without the index changes the ticket: both readers see it.
  CPTDocument writer(dom.Get());
  EXPECT_EQ(writer.RemoveKeyword(u"JobZVdmCollate"), S_OK);
  // The writer never asked for an index, yet its change has to empty the scope's one. If the index
  // stayed, both readers would go on finding the removed feature in it.
  EXPECT_FALSE(scope.index);
  EXPECT_EQ(Selected(first, u"JobZVdmCollate"), u"");
  EXPECT_EQ(Selected(second, u"JobZVdmCollate"), u"");
}

// A document that reads until it first changes the ticket: its lookups before the change
// gather the scope's index for the readers after it; its own change drops that index, and its
// later lookups search the ticket without gathering one that its next change would drop again.
TEST(TicketDocument, AReaderUntilChangedStopsGatheringTheIndex) {
  ComRef<IXMLDOMDocument2> dom = Load(kStandardTicket);
  CTicketNameIndexScope scope(dom.Get());
  CPTDocument validating(dom.Get());
  validating.UseNameIndexUntilChanged();
  EXPECT_EQ(Selected(validating, u"JobZVdmCollate"), u"ON");
  EXPECT_TRUE(scope.index);
  EXPECT_EQ(validating.RemoveKeyword(u"JobZVdmCollate"), S_OK);
  EXPECT_FALSE(scope.index);
  ComRef<IXMLDOMElement> feature;
  OptionEntryList none;
  ASSERT_EQ(validating.CreateOptionFeature(u"JobZVdmCollate", u"OFF", &none, feature.Out(), nullptr, nullptr), S_OK);
  ASSERT_EQ(validating.AppendToRoot(feature.Get()), S_OK);
  EXPECT_EQ(Selected(validating, u"JobZVdmCollate"), u"OFF");
  Bstr qname;
  EXPECT_EQ(validating.GetSelectedOptionQName(u"PrintTicket", u"PageMediaSize", u"psk:", qname.Out()), S_OK);
  EXPECT_EQ(W(qname), u"psk:ISOA4");
  // Three lookups have run since the removal, one of them for a feature that was never changed,
  // and none of them has filled the scope again. The setting therefore ends with the document's
  // first change, whatever is looked up afterwards.
  EXPECT_FALSE(scope.index);
  // A reader after it gathers the index of the changed ticket.
  CPTDocument reader(dom.Get());
  reader.UseNameIndex();
  // The scope was empty before this lookup, so the index is built from the ticket as it stands now
  // and gives the option appended last, not the "ON" that was loaded.
  EXPECT_EQ(Selected(reader, u"JobZVdmCollate"), u"OFF");
  EXPECT_TRUE(scope.index);
}

TEST(TicketDocument, OptionKeywordsAreBuiltByRule) {
  ComRef<IXMLDOMDocument2> dom = Load(kStandardTicket);
  CPTDocument doc(dom.Get());
  // Separate pages, option ON: numbers become integers, other texts strings.
  OptionEntryList separate = {{"Count", 0, "12"}, {"Paper", 0, "A4"}};
  ComRef<IXMLDOMElement> feature;
  ASSERT_EQ(doc.CreateOptionFeature(u"JobZVdmSeparatePage", u"ON", &separate, feature.Out(), nullptr, nullptr), S_OK);
  std::string xml = Markup(feature.Get());
  EXPECT_NE(xml.find("<psf:ScoredProperty name=\"zvdm:JobZVdmSeparatePageCount\"><psf:Value xsi:type=\"xsd:integer\">12</psf:Value>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<psf:ScoredProperty name=\"zvdm:JobZVdmSeparatePagePaper\"><psf:Value xsi:type=\"xsd:string\">A4</psf:Value>"), std::string::npos) << xml;
  // Another option: the entries are integers by their numbers.
  ASSERT_EQ(doc.CreateOptionFeature(u"JobZVdmSeparatePage", u"OFF", &separate, feature.Out(), nullptr, nullptr), S_OK);
  // Both entries carry the number 0, and with OFF that number is written instead of the texts "12"
  // and "A4"; hence two integer values of 0.
  EXPECT_EQ(Count(Markup(feature.Get()), "xsd:integer\">0<"), 2u);

  // The custom font colour: references in the option, initialisers handed back in order.
  OptionEntryList rgb = {{"R", 10, ""}, {"G", 20, ""}, {"B", 30, ""}};
  std::vector<ComRef<IXMLDOMElement>> inits;
  // With a vector to receive them, the colour values go into separate initialisers, each named
  // from the feature, the key and "CustomRef", so G gives
  // PageZVdmWatermarkTextFontColorGCustomRef. The last argument is a name with a namespace marker;
  // it expands to "psk:Custom" and is stored as a QName property of the option.
  ASSERT_EQ(doc.CreateOptionFeature(u"PageZVdmWatermarkTextFontColor", u"Custom", &rgb, feature.Out(), &inits,
                                    "%s{NS(mspsk)}Custom"), S_OK);
  xml = Markup(feature.Get());
  EXPECT_NE(xml.find("<psf:ScoredProperty name=\"zvdm:ZVDevicePrintTicketName\"><psf:Value xsi:type=\"xsd:QName\">psk:Custom</psf:Value>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<psf:ParameterRef name=\"zvdm:PageZVdmWatermarkTextFontColorGCustomRef\"/>"), std::string::npos);
  // ASSERT, because the lines below index into the vector up to element 2. The order matters as
  // well: R is first and B, with the value 30, is last.
  ASSERT_EQ(inits.size(), 3u);
  EXPECT_NE(Markup(inits[0].Get()).find("name=\"zvdm:PageZVdmWatermarkTextFontColorRCustomRef\""), std::string::npos);
  EXPECT_NE(Markup(inits[2].Get()).find(">30</psf:Value>"), std::string::npos);

  // Appended to the ticket and removed again: exactly the keyword's elements go.
  ASSERT_EQ(doc.AppendToRoot(feature.Get()), S_OK);
  for (auto& init : inits) ASSERT_EQ(doc.AppendToRoot(init.Get()), S_OK);
  std::string before = Markup(dom.Get());
  EXPECT_EQ(XmllintProblems(before), "") << before;
  // One call takes out the feature and its three initialisers. The search below uses the bare
  // keyword, which is also the beginning of the initialisers' names, so a leftover of either sort
  // would be found.
  EXPECT_EQ(doc.RemoveKeyword(u"PageZVdmWatermarkTextFontColor"), S_OK);
  std::string after = Markup(dom.Get());
  EXPECT_EQ(after.find("PageZVdmWatermarkTextFontColor"), std::string::npos);
  EXPECT_NE(after.find("zvdm:JobZVdmCollate"), std::string::npos);

  // Font names: the key texts become the Text property.
  OptionEntryList fonts = {{"Arial", 1, ""}, {"", 2, ""}, {"Courier", 3, ""}};
  ASSERT_EQ(doc.CreateOptionFeature(u"PageZVdmWatermarkTextFontName", u"Font0001", &fonts, feature.Out(), nullptr, nullptr), S_OK);
  // Three entries give two properties, since the entry with an empty key is left out. The numbers
  // 1 to 3 play no part in this count.
  EXPECT_EQ(Count(Markup(feature.Get()), "PageZVdmWatermarkTextFontNameText"), 2u);
  EXPECT_EQ(doc.CreateOptionFeature(u"", u"X", nullptr, feature.Out(), nullptr, nullptr), E_INVALIDARG);
  // The variable still held the font feature from the call above, so finding it empty shows that a
  // refused call clears its output and does not leave an old element there.
  EXPECT_FALSE(feature);
}

TEST(TicketDocument, ParameterKeywordsRoundTrip) {
  ComRef<IXMLDOMDocument2> dom = Load(kNoPrivateTicket);
  // The namespace is declared through a temporary document before the one used below is built, so
  // that doc finds "zvdm" on the root when it learns its prefixes.
  ASSERT_EQ(CPTDocument(dom.Get()).DeclareNamespace(QXV_NS_ZVDM, u"zvdm"), S_OK);
  CPTDocument doc(dom.Get());
  // The value is an untyped pointer that the kind gives its meaning: -2 points to a LONG, -3 to
  // UTF-16 text and -5 to narrow text. A row with the wrong pairing would compile and then be read
  // as the wrong type.
  struct Case {
    const char16_t* name;
    LONG kind;
    const void* value;
    LONG readKind;
    const char16_t* readText;
  };
  static const LONG kCopies = 5;
  // The single byte E9 at the end is not valid UTF-8, so this value can only come back as U+00E9
  // if it is converted from a one-byte character set.
  static const char kNarrow[] = "Caf\xE9";
  const Case cases[] = {
      {u"JobZVdmCopies", -2, &kCopies, kValueInteger, u"5"},
      {u"JobZVdmUser", -3, u"a & <b>", kValueString, u"a & <b>"},
      {u"JobZVdmNarrow", -5, kNarrow, kValueString, u"Caf\u00e9"},
  };
  for (const Case& c : cases) {
    ComRef<IXMLDOMElement> feature, init;
    ASSERT_EQ(doc.CreateParameterKeyword(c.name, c.kind, c.value, feature.Out(), init.Out()), S_OK);
    ASSERT_EQ(doc.AppendToRoot(feature.Get()), S_OK);
    ASSERT_EQ(doc.AppendToRoot(init.Get()), S_OK);
  }
  // Through the document's stream into a new document, and read back.
  std::string markup = Markup(dom.Get());
  EXPECT_EQ(XmllintProblems(markup), "") << markup;
  // Parsing the serialised ticket into a second DOM shows that the values survive as text,
  // including the escaping of "&" and "<" in the user name, and not merely as nodes of the first
  // tree.
  ComRef<IXMLDOMDocument2> copy = Load(markup);
  CPTDocument reread(copy.Get());
  for (const Case& c : cases) {
    LONG kind = 0;
    Bstr text;
    EXPECT_EQ(reread.GetParameterValue(u"PrintTicket", c.name, &kind, text.Out()), S_OK);
    EXPECT_EQ(kind, c.readKind);
    EXPECT_EQ(W(text), c.readText);
  }
  // The value pointer is valid in these calls, so the kind alone causes the refusal. Neither
  // output may be set, as a caller could otherwise append half a keyword.
  for (LONG bad : {-1, -9, 0}) {
    ComRef<IXMLDOMElement> feature, init;
    EXPECT_EQ(doc.CreateParameterKeyword(u"JobZVdmX", bad, &kCopies, feature.Out(), init.Out()), E_INVALIDARG);
    EXPECT_FALSE(feature);
    EXPECT_FALSE(init);
  }
  ComRef<IXMLDOMElement> feature, init;
  // The reverse case, an accepted kind without a value, is told apart by its own code, E_POINTER.
  EXPECT_EQ(doc.CreateParameterKeyword(u"JobZVdmX", -2, nullptr, feature.Out(), init.Out()), E_POINTER);
  // The keyword goes with its initialiser.
  EXPECT_EQ(reread.RemoveKeyword(u"JobZVdmCopies"), S_OK);
  // The name searched for is also the start of "JobZVdmCopiesRef", so this one check covers the
  // feature, its reference and the initialiser.
  EXPECT_EQ(Markup(copy.Get()).find("JobZVdmCopies"), std::string::npos);
}

TEST(TicketDocument, PrivatePropertiesReplaceEarlierOnes) {
  ComRef<IXMLDOMDocument2> dom = Load(kStandardTicket);
  CPTDocument doc(dom.Get());
  ASSERT_EQ(doc.WritePrivateProperty(u"ZVdmPrinterName", u"First"), S_OK);
  ASSERT_EQ(doc.WritePrivateProperty(u"ZVdmPrinterName", u"Second"), S_OK);
  std::string xml = Markup(dom.Get());
  EXPECT_EQ(Count(xml, "zvdm:ZVdmPrinterName"), 1u);
  // The expected text runs on to the root's closing tag, which pins the position too: the earlier
  // property is gone and the new one stands as the last child of the root.
  const std::string last = "<psf:Property name=\"zvdm:ZVdmPrinterName\"><psf:Value xsi:type=\"xsd:string\">Second"
                           "</psf:Value></psf:Property></psf:PrintTicket>";
  EXPECT_NE(xml.find(last), std::string::npos) << xml;
  // An empty name and an empty value are both refused, so a caller with nothing to write has to
  // leave the call out.
  EXPECT_EQ(doc.WritePrivateProperty(u"", u"x"), E_INVALIDARG);
  EXPECT_EQ(doc.WritePrivateProperty(u"ZVdmX", u""), E_INVALIDARG);
}

// The writers of a conversion within a names scope search for an earlier entry only when one may
// be there: what they write must be what they write without the scope, where every write
// searches. The ticket already holds a property, a keyword with its initialiser and the
// per-page elements; the sequence replaces those, writes new names twice and removes a keyword
// no element is named after.
TEST(TicketDocument, WritersInANamesScopeReplaceAsWithoutIt) {
  const std::string ticket =
      "<psf:PrintTicket xmlns:psf=\"" QXV_NS_PSF_A "\" " + kRootAttrs + " xmlns:zvdm=\"" QXV_NS_ZVDM_A
      "\" version=\"1\">"
      "<psf:Property name=\"zvdm:ZVdmPrinterName\"><psf:Value xsi:type=\"xsd:string\">Old</psf:Value></psf:Property>"
      "<psf:Feature name=\"zvdm:JobZVdmCopies\"><psf:Option><psf:ScoredProperty name=\"zvdm:Ref\">"
      "<psf:ParameterRef name=\"zvdm:JobZVdmCopiesRef\"/></psf:ScoredProperty></psf:Option></psf:Feature>"
      "<psf:ParameterInit name=\"zvdm:JobZVdmCopiesRef\"><psf:Value xsi:type=\"xsd:integer\">3</psf:Value>"
      "</psf:ParameterInit>"
      "<psf:Feature name=\"zvdm:JobZVdmPerPageSettingListElement0001PaperSize\"/>"
      "</psf:PrintTicket>";
  // One lambda runs the same sequence on both tickets, so the two results can differ only through
  // the scope. An ASSERT that fails inside it leaves the lambda and not the test, and the
  // comparison below still runs.
  auto write = [](CPTDocument& doc) {
    EXPECT_EQ(doc.WritePrivateProperty(u"ZVdmPrinterName", u"New"), S_OK);
    for (const char16_t* text : {u"First", u"Second"})
      EXPECT_EQ(doc.WritePrivateProperty(u"ZVdmParentProcessName", text), S_OK);
    EXPECT_EQ(doc.RemoveKeyword(u"JobZVdmCopies"), S_OK);
    // This keyword stands for a family of elements: no element has the plural name, yet the call
    // must remove JobZVdmPerPageSettingListElement0001PaperSize, whose name merely begins with the
    // singular form.
    EXPECT_EQ(doc.RemoveKeyword(u"JobZVdmPerPageSettingListElements"), S_OK);
    EXPECT_EQ(doc.RemoveKeyword(u"JobZVdmNeverWritten"), S_OK);
    // JobZVdmCollate is not in the ticket when it is loaded. The first pass adds it and the second
    // must remove it again, so a scope that knew only the names present at the start would skip
    // the search and leave ON beside OFF.
    for (const char16_t* option : {u"ON", u"OFF"}) {
      EXPECT_EQ(doc.RemoveKeyword(u"JobZVdmCollate"), S_OK);
      ComRef<IXMLDOMElement> feature;
      ASSERT_EQ(doc.CreateOptionFeature(u"JobZVdmCollate", option, nullptr, feature.Out(), nullptr, ""), S_OK);
      ASSERT_EQ(doc.AppendToRoot(feature.Get()), S_OK);
    }
  };
  ComRef<IXMLDOMDocument2> plain = Load(ticket);
  {
    CPTDocument doc(plain.Get());
    write(doc);
  }
  ComRef<IXMLDOMDocument2> scoped = Load(ticket);
  {
    // The scope is opened before the document and, being declared first, is destroyed after it.
    // Both are gone when the markup is compared, so what is compared is what the writers left in
    // the tree.
    PresentNamesScope present(scoped.Get());
    CPTDocument doc(scoped.Get());
    write(doc);
  }
  // Comparing the complete markup also catches a difference in the order of elements, which the
  // counts below would miss.
  const std::string expected = Markup(plain.Get()), got = Markup(scoped.Get());
  EXPECT_EQ(got, expected);
  // The sequence did replace: one entry of each name, the last one written.
  EXPECT_EQ(Count(got, "zvdm:ZVdmPrinterName"), 1u);
  EXPECT_EQ(got.find(">Old<"), std::string::npos) << got;
  EXPECT_EQ(Count(got, "zvdm:ZVdmParentProcessName"), 1u);
  EXPECT_EQ(got.find(">First<"), std::string::npos) << got;
  // The closing quote is part of the searched text, so the full attribute value is counted and a
  // longer name that begins alike would not be.
  EXPECT_EQ(Count(got, "zvdm:JobZVdmCollate\""), 1u);
  EXPECT_NE(got.find("zvdm:OFF"), std::string::npos) << got;
  EXPECT_EQ(got.find("JobZVdmCopies"), std::string::npos) << got;
  EXPECT_EQ(got.find("JobZVdmPerPageSettingListElement"), std::string::npos) << got;
}

TEST(SchemaDocument, FactoriesAndNamespaces) {
  ComRef<IXMLDOMDocument2> dom = Load(kNoPrivateTicket);
  CPTDocument doc(dom.Get());
  // Without private declarations the name stands without prefix.
  ComRef<IXMLDOMElement> e;
  ASSERT_EQ(doc.CreateFeature(u"JobZVdmCollate", e.Out()), S_OK);
  // The element is not in the tree, so its serialised form carries the framework's declaration
  // even though the ticket's root declares it already.
  EXPECT_EQ(Markup(e.Get()), "<psf:Feature xmlns:psf=\"" QXV_NS_PSF_A "\" name=\"JobZVdmCollate\"/>");
  // The last argument is the number of decimal places: 2.5 with 2 places is written as "2.50". A
  // negative number of places is refused, and the refused call empties the element that this one
  // had filled.
  ASSERT_EQ(doc.CreateDecimalValue(2.5f, e.Out(), 2), S_OK);
  EXPECT_NE(Markup(e.Get()).find(">2.50</psf:Value>"), std::string::npos);
  EXPECT_EQ(doc.CreateDecimalValue(2.5f, e.Out(), -1), E_INVALIDARG);
  EXPECT_FALSE(e);
  // The property's own name decides its prefix: DisplayName is placed under psk, DefaultValue
  // under psf.
  ASSERT_EQ(doc.CreateProperty(u"DisplayName", e.Out()), S_OK);
  EXPECT_NE(Markup(e.Get()).find("name=\"psk:DisplayName\""), std::string::npos);
  ASSERT_EQ(doc.CreateProperty(u"DefaultValue", e.Out()), S_OK);
  EXPECT_NE(Markup(e.Get()).find("name=\"psf:DefaultValue\""), std::string::npos);
  EXPECT_EQ(doc.CreateFeature(u"", e.Out()), E_INVALIDARG);
  EXPECT_EQ(doc.CreateFeature(u"X", nullptr), E_POINTER);
  // A missing output is answered with E_INVALIDARG here but with E_POINTER by CreateFeature just
  // above, so callers cannot test for one common code.
  EXPECT_EQ(doc.CreateOption(u"X", nullptr), E_INVALIDARG);

  // Markers: only the first kind found is expanded.
  Bstr expanded;
  // The first marker found is mspsk, so both of its places become "psk:", while the zvpsd marker
  // between them is copied through unchanged. A text that mixes the two kinds therefore keeps one
  // of them after a single call.
  ASSERT_EQ(doc.ExpandNamespaceMarker(u"%s{NS(mspsk)}ISOA4 %s{NS(zvpsd)}X %s{NS(mspsk)}Y", expanded.Out()), S_OK);
  EXPECT_EQ(W(expanded), u"psk:ISOA4 %s{NS(zvpsd)}X psk:Y");
  ASSERT_EQ(doc.ExpandNamespaceMarker("%s{NS(zvpsd)}Job", expanded.Out()), S_OK);
  EXPECT_EQ(W(expanded), u"Job");  // the private device prefix is empty here
  ASSERT_EQ(doc.ExpandNamespaceMarker(u"", expanded.Out()), S_OK);
  EXPECT_EQ(W(expanded), u"");

  // Qualified-name helpers.
  struct Strip {
    // The text is changed in place and must stay as it was when the call fails. A prefix with
    // nothing behind it fails, because the name left over would be empty; a name without a colon
    // counts as already stripped when no particular prefix is asked for, so "integer" gives S_OK.
    const char16_t* text;
    const char16_t* prefix;  // null: StripQNamePrefix
    HRESULT hr;
    const char16_t* result;
  } strips[] = {
      {u"zvdm:A4", u"zvdm:", S_OK, u"A4"},      {u"psk:A4", u"zvdm:", E_FAIL, u"psk:A4"},
      {u"zvdm:", u"zvdm:", E_FAIL, u"zvdm:"},   {u"A4", u"", E_INVALIDARG, u"A4"},
      {u"xsd:integer", nullptr, S_OK, u"integer"}, {u"integer", nullptr, S_OK, u"integer"},
      {u"xsd:", nullptr, E_FAIL, u"xsd:"},      {u"", nullptr, E_INVALIDARG, u""},
  };
  for (const Strip& s : strips) {
    BSTR t = SysAllocString(s.text);
    // The row's prefix picks the function under test, with null meaning the variant that strips
    // any prefix. The string may be replaced by the call, so it is the variable's value afterwards
    // that is compared and freed.
    EXPECT_EQ(s.prefix ? StripNamespacePrefix(&t, s.prefix) : StripQNamePrefix(&t), s.hr) << Utf16ToUtf8(s.text);
    EXPECT_EQ(W(t), s.result);
    SysFreeString(t);
  }
}

TEST(SchemaDocument, DeclaringUnderAnotherPrefixRemovesTheOldNames) {
  // Three features with three outcomes under test: one named under the prefix that is given up,
  // one whose prefix begins with the same letters, and one under a public prefix. Matching has to
  // include the colon, or zvdmx:Other would go with zvdm.
  const std::string ticket = "<psf:PrintTicket xmlns:psf=\"" QXV_NS_PSF_A "\" " + kRootAttrs +
                             " xmlns:zvdm=\"" QXV_NS_ZVDM_A "\">"
                             "<psf:Feature name=\"zvdm:JobZVdmA\"><psf:Option name=\"zvdm:X\"/></psf:Feature>"
                             "<psf:Feature name=\"zvdmx:Other\"/><psf:Feature name=\"psk:JobCollate\"/>"
                             "</psf:PrintTicket>";
  ComRef<IXMLDOMDocument2> dom = Load(ticket);
  {
    CPTDocument doc(dom.Get());
    EXPECT_EQ(doc.DeclareNamespace(QXV_NS_ZVDM, u"zvdm"), S_OK);  // already so: nothing changes
    EXPECT_EQ(Markup(dom.Get()).find("ns0000"), std::string::npos);
    // S_FALSE is not a failure here: the checks after the block find the new declaration in place
    // and the old one gone. Callers should test such a result with SUCCEEDED and not compare it
    // with S_OK.
    EXPECT_EQ(doc.DeclareNamespace(QXV_NS_ZVDM, u"ns0000"), S_FALSE);  // the walk ends with the list
    EXPECT_EQ(doc.DeclareNamespace(nullptr, u"x"), E_POINTER);
    EXPECT_EQ(doc.DeclareNamespace(u"", u""), E_INVALIDARG);
  }
  std::string xml = Markup(dom.Get());
  EXPECT_EQ(xml.find("xmlns:zvdm="), std::string::npos);
  EXPECT_NE(xml.find("xmlns:ns0000=\"" QXV_NS_ZVDM_A "\""), std::string::npos);
  // The feature is removed and not renamed. Its name sits in an attribute value, which the parser
  // does not tie to a declaration, so leaving it would keep a prefix that nothing declares any
  // more.
  EXPECT_EQ(xml.find("zvdm:JobZVdmA"), std::string::npos);
  EXPECT_NE(xml.find("zvdmx:Other"), std::string::npos);  // another prefix that only begins alike
  EXPECT_NE(xml.find("psk:JobCollate"), std::string::npos);
  EXPECT_EQ(XmllintProblems(xml), "");
  CPTDocument after(dom.Get());
  EXPECT_EQ(PrefixOf(after, kPrefixPrivateDevice), u"ns0000:");
}

TEST(CapabilitiesDocument, FeatureCapabilities) {
  ComRef<IXMLDOMDocument2> dom = Load(kCapabilities);
  CPCDocument doc(dom.Get());
  ComRef<IXMLDOMElement> f;
  // Without an option list the feature is described by its display name alone; a selection type is
  // written once there are options to select from.
  ASSERT_EQ(doc.CreateFeatureCapability(u"JobZVdmEmpty", nullptr, nullptr, nullptr, u"Empty one", f.Out()), S_OK);
  std::string xml = Markup(f.Get());
  EXPECT_NE(xml.find("psk:DisplayName"), std::string::npos);
  EXPECT_EQ(xml.find("SelectionType"), std::string::npos);

  // Each record holds the option's name, its display name and a public name with a marker. The
  // middle record has no option name and must be left out completely, its display name included,
  // while an empty public name as in ON does not keep an option out.
  OptionRecordList options = {{"OFF", "Off", "%s{NS(mspsk)}None"}, {"", "skipped", ""}, {"ON", "On", ""}};
  TicketOptionPropertyMap onOnly = {{"ON", {{"Count", 0, "3"}, {"Tray", 0, "Upper"}}}};
  ASSERT_EQ(doc.CreateFeatureCapability(u"JobZVdmSeparatePage", &options, &onOnly, nullptr, nullptr, f.Out()), S_OK);
  xml = Markup(f.Get());
  EXPECT_NE(xml.find("<psf:Option name=\"zvdm:OFF\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<psf:Option name=\"zvdm:ON\">"), std::string::npos);
  EXPECT_EQ(xml.find("skipped"), std::string::npos);
  // No selection type was passed, so a feature with options falls back to PickOne; the paper size
  // below passes PickMany and gets that instead.
  EXPECT_NE(xml.find("psk:PickOne"), std::string::npos);
  EXPECT_NE(xml.find("xsd:QName\">psk:None<"), std::string::npos);
  EXPECT_NE(xml.find("JobZVdmSeparatePageCount\"><psf:Value xsi:type=\"xsd:integer\">3<"), std::string::npos);
  EXPECT_NE(xml.find("JobZVdmSeparatePageTray\"><psf:Value xsi:type=\"xsd:string\">Upper<"), std::string::npos);
  // With properties for OFF as well, the description ends with OFF.
  TicketOptionPropertyMap both = onOnly;
  both["OFF"] = {{"Count", 0, "1"}};
  ASSERT_EQ(doc.CreateFeatureCapability(u"JobZVdmSeparatePage", &options, &both, nullptr, nullptr, f.Out()), S_OK);
  EXPECT_EQ(Markup(f.Get()).find("zvdm:ON"), std::string::npos);

  // These entries have numbers and no texts, so the numbers are written as integers, under names
  // made of the feature and the key: PageZVdmPaperSize with Height holds 29700.
  TicketOptionPropertyMap sizes = {{"A4", {{"Width", 21000, ""}, {"Height", 29700, ""}}}};
  OptionRecordList paper = {{"A4", "A4", "%s{NS(mspsk)}ISOA4"}};
  ASSERT_EQ(doc.CreateFeatureCapability(u"PageZVdmPaperSize", &paper, &sizes, u"PickMany", u"Paper", f.Out()), S_OK);
  xml = Markup(f.Get());
  EXPECT_NE(xml.find("psk:PickMany"), std::string::npos);
  EXPECT_NE(xml.find("PageZVdmPaperSizeHeight\"><psf:Value xsi:type=\"xsd:integer\">29700<"), std::string::npos);
  ASSERT_EQ(doc.AppendToRoot(f.Get()), S_OK);
  EXPECT_EQ(XmllintProblems(Markup(dom.Get())), "");
  EXPECT_EQ(doc.AppendToRoot(nullptr), E_INVALIDARG);
}

TEST(CapabilitiesDocument, ParameterDefinitions) {
  ComRef<IXMLDOMDocument2> dom = Load(kCapabilities);
  CPCDocument doc(dom.Get());
  IntegerParameterDefinition copies{"Copies", 1, 1, 999, "", "", "Unconditional"};
  ComRef<IXMLDOMElement> def;
  ASSERT_EQ(doc.CreateIntegerParameterDef(u"JobZVdmCopies", copies, def.Out()), S_OK);
  std::string xml = Markup(def.Get());
  EXPECT_EQ(xml.find("Multiple"), std::string::npos);
  // rfind with position 0 tests whether the text starts with the tag. The name is looked for
  // separately because MSXML writes the namespace declarations of a detached element between the
  // tag and its attributes.
  EXPECT_EQ(xml.rfind("<psf:ParameterDef ", 0), 0u) << xml;
  EXPECT_NE(xml.find(" name=\"zvdm:JobZVdmCopiesRef\">"), std::string::npos) << xml;
  for (const char* property : {"psf:DataType", "psk:DisplayName", "psf:DefaultValue", "psf:MaxValue", "psf:MinValue",
                               "psf:Mandatory"})
    EXPECT_NE(xml.find(property), std::string::npos) << property;
  // The data type is itself stored as a string whose content is a qualified name, hence
  // "xsd:string" around "xsd:integer". The mandatory setting works the same way, with
  // "Unconditional" becoming "psk:Unconditional".
  EXPECT_NE(xml.find("xsd:string\">xsd:integer<"), std::string::npos);
  EXPECT_NE(xml.find("xsd:string\">psk:Unconditional<"), std::string::npos);
  // While this field was empty, the definition had no Multiple property at all. Set to "10" it is
  // written as an integer, although the field itself is text.
  copies.multiple = "10";
  ASSERT_EQ(doc.CreateIntegerParameterDef(u"JobZVdmCopies", copies, def.Out()), S_OK);
  EXPECT_NE(Markup(def.Get()).find("name=\"psf:Multiple\"><psf:Value xsi:type=\"xsd:integer\">10<"), std::string::npos);

  DecimalParameterDefinition scale{"", 1.5f, 0.25f, 4.0f, "0.5", "", ""};
  ComRef<IXMLDOMElement> feature;
  // The 2 at the end gives the decimal places for the whole definition. The multiple, which
  // arrives as the text "0.5", is formatted with them too and comes out as "0.50". The feature
  // returned beside the definition carries the matching reference.
  ASSERT_EQ(doc.CreateDecimalParameter(u"PageZVdmScale", &scale, feature.Out(), def.Out(), 2), S_OK);
  xml = Markup(def.Get());
  EXPECT_NE(xml.find(">1.50<"), std::string::npos);
  EXPECT_NE(xml.find(">0.25<"), std::string::npos);
  EXPECT_NE(xml.find(">0.50<"), std::string::npos);
  EXPECT_NE(Markup(feature.Get()).find("<psf:ParameterRef name=\"zvdm:PageZVdmScaleRef\"/>"), std::string::npos);

  StringParameterDefinition user{"User", "", 0, 32, "characters", ""};
  ASSERT_EQ(doc.CreateStringParameter(u"JobZVdmUser", &user, feature.Out(), def.Out()), S_OK);
  xml = Markup(def.Get());
  EXPECT_NE(xml.find("psf:MaxLength\"><psf:Value xsi:type=\"xsd:integer\">32<"), std::string::npos);
  EXPECT_NE(xml.find("psf:UnitType"), std::string::npos);
  // The empty default text writes no DefaultValue property, as happens with an empty multiple, so
  // readers must allow for the property being absent.
  EXPECT_EQ(xml.find("psf:DefaultValue"), std::string::npos);
  EXPECT_EQ(doc.CreateStringParameter(u"", &user, feature.Out(), def.Out()), E_INVALIDARG);

  ComRef<IXMLDOMElement> p;
  // An empty selection type is replaced by PickOne, whereas an empty data type has no fallback:
  // the call is refused and the element from this line is cleared from the variable.
  ASSERT_EQ(doc.CreateSelectionTypeProperty(u"", p.Out()), S_OK);
  EXPECT_NE(Markup(p.Get()).find(">psk:PickOne<"), std::string::npos);
  EXPECT_EQ(doc.CreateDataTypeProperty(u"", p.Out()), E_INVALIDARG);
  EXPECT_FALSE(p);
}

TEST(CapabilitiesDocument, DataTypeWithoutSchemaNamespaceHasNoValue) {
  const std::string bare = "<psf:PrintCapabilities xmlns:psf=\"" QXV_NS_PSF_A "\" xmlns:psk=\"" QXV_NS_PSK_A "\"/>";
  ComRef<IXMLDOMDocument2> dom = Load(bare);
  CPCDocument doc(dom.Get());
  ComRef<IXMLDOMElement> p;
  // The root declares no schema namespace, so there is no prefix to write "integer" with. The call
  // still succeeds and returns the property without a Value child; the result code alone does not
  // show that the type is missing.
  ASSERT_EQ(doc.CreateDataTypeProperty(u"integer", p.Out()), S_OK);
  EXPECT_EQ(Markup(p.Get()).find("Value"), std::string::npos);
}

TEST(CapabilitiesDocument, RemovingKeywords) {
  ComRef<IXMLDOMDocument2> dom = Load(kCapabilities);
  CPCDocument doc(dom.Get());
  // The text is matched inside feature names, so Element1 and Element12 both go. The parameter
  // definition Element3Ref stays, as it is not a feature, and S_FALSE is the result although two
  // elements were removed.
  EXPECT_EQ(doc.RemoveFeaturesContaining(u"JobZVdmPerPageSettingListElement"), S_FALSE);
  std::string xml = Markup(dom.Get());
  EXPECT_EQ(Count(xml, "<psf:Feature"), 1u);
  EXPECT_NE(xml.find("ListElement3Ref"), std::string::npos);
  // Removing the family by its plural keyword also takes the parameter definition that the call
  // above had to leave.
  EXPECT_EQ(doc.RemoveKeyword(u"JobZVdmPerPageSettingListElements"), S_OK);
  EXPECT_EQ(Markup(dom.Get()).find("ListElement"), std::string::npos);
  EXPECT_EQ(doc.RemoveKeyword(u"JobZVdmKeep"), S_OK);
  EXPECT_EQ(Markup(dom.Get()).find("JobZVdmKeep"), std::string::npos);
  EXPECT_EQ(doc.RemoveKeyword(u""), E_INVALIDARG);
  // An empty text is contained in any name, so accepting it would remove all features. The code
  // differs from that of RemoveKeyword, E_FAIL against E_INVALIDARG.
  EXPECT_EQ(doc.RemoveFeaturesContaining(u""), E_FAIL);
}

}  // namespace
