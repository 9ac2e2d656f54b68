/*
 * Checks that the DOM document and the SAX reader hold the same limits on markup: document type
 * declarations, undeclared entities and elements with too many attributes are refused, and the
 * settings that would admit declarations cannot be relaxed. One table of refused documents feeds
 * both parsers. The DOM reports a refusal as S_FALSE plus a parse error object, while SAX returns
 * the code straight from parse, so the outcome is read differently for each.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "xmlsecureparse.h"
#include "xmltest_util.h"

namespace {

struct Hostile {
  const char* what;
  std::string markup;
  HRESULT code;
};

std::vector<Hostile> HostileDocuments() {
  // Several external references in the table name this file, so it has to exist: without it, the
  // later search for its text would pass even if a parser had followed the reference. The
  // temporary stream closes at the end of the statement, before a parser runs. Each call rewrites
  // the file.
  std::ofstream("/tmp/qxv-secret.txt") << "secret";
  return {
      {"internal entity", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", XMLPARSE_E_DTD_PROHIBITED},
      {"entity expansion bomb",
       "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><r>&c;&c;&c;&c;</r>",
       XMLPARSE_E_DTD_PROHIBITED},
      {"external entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///tmp/qxv-secret.txt\">]><r>&e;</r>",
       XMLPARSE_E_DTD_PROHIBITED},
      {"parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///tmp/qxv-secret.txt\"> %p;]><r/>",
       XMLPARSE_E_DTD_PROHIBITED},
      {"unparsed entity", "<!DOCTYPE r [<!NOTATION n SYSTEM \"x\"><!ENTITY u SYSTEM \"y\" NDATA n>]><r/>",
       XMLPARSE_E_DTD_PROHIBITED},
      // A document type declaration of any form is refused before anything it names is read.
      {"external DTD", "<!DOCTYPE r SYSTEM \"file:///tmp/qxv-secret.txt\"><r>&e;</r>", XMLPARSE_E_DTD_PROHIBITED},
      {"external DTD, no reference", "<!DOCTYPE r SYSTEM \"file:///tmp/qxv-secret.txt\"><r/>", XMLPARSE_E_DTD_PROHIBITED},
      {"public DTD over the network",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE r PUBLIC \"-//X//DTD X//EN\" \"http://127.0.0.1:9/x.dtd\"><r/>",
       XMLPARSE_E_DTD_PROHIBITED},
      {"plain DOCTYPE", "<!DOCTYPE r><r>x</r>", XMLPARSE_E_DTD_PROHIBITED},
      {"empty internal subset", "<!DOCTYPE r []><r/>", XMLPARSE_E_DTD_PROHIBITED},
      {"attribute defaults", "<!DOCTYPE r [<!ATTLIST r a CDATA \"x\">]><r/>", XMLPARSE_E_DTD_PROHIBITED},
      {"undeclared entity", "<r>&nothing;</r>", XMLPARSE_E_MALFORMED},
  };
}

TEST(SecureParsing, DomRefusesEntitiesAndNeverReadsOutside) {
  for (const Hostile& h : HostileDocuments()) {
    ComRef<IXMLDOMDocument2> doc = NewDocument();
    // Widens byte by byte, which gives correct UTF-16 only while the table stays plain ASCII;
    // other text would need Utf8ToUtf16, as in LoadDocument.
    std::u16string wide(h.markup.begin(), h.markup.end());
    Bstr text(wide.c_str(), UINT(wide.size()));
    // Starts as true so that the check below proves loadXML wrote false. S_FALSE is itself a
    // success code, so a SUCCEEDED test would miss the refusal.
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(doc->loadXML(text, &ok), S_FALSE) << h.what;
    EXPECT_EQ(ok, VARIANT_FALSE) << h.what;
    ComRef<IXMLDOMParseError> error;
    doc->get_parseError(error.Out());
    LONG code = 0;
    error->get_errorCode(&code);
    EXPECT_EQ(HRESULT(code), h.code) << h.what;
    // The failed load left the (empty) document as it was.
    Bstr xml;
    doc->get_xml(xml.Out());
    EXPECT_EQ(Utf8(xml).find("secret"), std::string::npos) << h.what;
  }
}

TEST(SecureParsing, SaxRefusesTheSame) {
  NewDocument();  // initialises COM
  for (const Hostile& h : HostileDocuments()) {
    ComRef<ISAXXMLReader> reader;
    ASSERT_EQ(CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, reader.OutVoid()), S_OK);
    VARIANT input;
    VariantInit(&input);
    input.vt = VT_BSTR;
    std::u16string wide(h.markup.begin(), h.markup.end());
    input.bstrVal = SysAllocStringLen(wide.c_str(), UINT(wide.size()));
    EXPECT_EQ(reader->parse(input), h.code) << h.what;
    VariantClear(&input);
  }
}

TEST(SecureParsing, UnsafeSettingsCannotBeTurnedOn) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument("<r>x</r>");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->put_resolveExternals(VARIANT_TRUE), E_INVALIDARG);
  VARIANT on, off;
  VariantInit(&on);
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  VariantInit(&off);
  off.vt = VT_BOOL;
  off.boolVal = VARIANT_FALSE;
  Bstr resolve(u"ResolveExternals"), prohibit(u"ProhibitDTD");
  EXPECT_EQ(doc->setProperty(resolve, on), E_INVALIDARG);
  EXPECT_EQ(doc->setProperty(prohibit, off), E_INVALIDARG);
  // The value already in force is accepted, which shows that the refusal above concerns the value
  // and not the property name.
  EXPECT_EQ(doc->setProperty(prohibit, on), S_OK);
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(doc->getProperty(prohibit, &value), S_OK);
  EXPECT_EQ(value.boolVal, VARIANT_TRUE);
  // After the refused attempt a DOCTYPE is still refused.
  VARIANT_BOOL ok = VARIANT_TRUE;
  Bstr text(u"<!DOCTYPE r><r/>");
  EXPECT_EQ(doc->loadXML(text, &ok), S_FALSE);
  ComRef<ISAXXMLReader> reader;
  ASSERT_EQ(CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, reader.OutVoid()), S_OK);
  EXPECT_EQ(reader->putFeature(u"http://xml.org/sax/features/external-general-entities", VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(reader->putFeature(u"http://xml.org/sax/features/external-parameter-entities", VARIANT_TRUE),
            E_INVALIDARG);
  EXPECT_EQ(reader->putFeature(u"prohibit-dtd", VARIANT_FALSE), E_INVALIDARG);
  // Starts as the opposite of the expected answer, so a getFeature that wrote nothing would fail
  // the check.
  VARIANT_BOOL prohibited = VARIANT_FALSE;
  ASSERT_EQ(reader->getFeature(u"prohibit-dtd", &prohibited), S_OK);
  EXPECT_EQ(prohibited, VARIANT_TRUE);
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_BSTR;
  input.bstrVal = SysAllocString(u"<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>");
  EXPECT_EQ(reader->parse(input), XMLPARSE_E_DTD_PROHIBITED);
  VariantClear(&input);
}

// An element with more attributes and declarations than the bound is refused before the parser
// compares them with each other; markup that only looks like attributes (in comments, CDATA
// sections, processing instructions and values) does not count.
TEST(SecureParsing, ElementsWithTooManyAttributesAreRefused) {
  // The form must hold exactly two %zu, both filled with the index: attributes(2, " a%zu='%zu'")
  // gives " a0='0' a1='1'". The index keeps the names distinct, because a repeated attribute name
  // is malformed XML in itself and would be refused whatever the bound.
  auto attributes = [](size_t n, const char* form) {
    std::string out;
    char one[64];
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(one, sizeof one, form, i, i);
      out += one;
    }
    return out;
  };
  const size_t bound = qxvxml::kMaxAttributesPerElement;
  // Ten more equals signs than the bound, so a count that took every equals sign for an attribute
  // would refuse the look-alike document.
  std::string lookalikes = std::string(bound + 10, '=');
  // Declarations and ordinary attributes share one count, taken per element. The mixed case
  // exceeds the bound only when the bound is even: a bound of 10 gives 6 + 5 = 11, one too many,
  // but a bound of 11 also gives 6 + 5 = 11, which is allowed.
  struct Case {
    const char* what;
    std::string markup;
    bool loads;
  } cases[] = {
      {"declarations at the bound", "<r" + attributes(bound, " xmlns:p%zu='urn:%zu'") + "/>", true},
      {"declarations above the bound", "<r" + attributes(bound + 1, " xmlns:p%zu='urn:%zu'") + "/>", false},
      {"attributes above the bound", "<r><c" + attributes(bound + 1, " a%zu=\"%zu\"") + "/></r>", false},
      {"both, above the bound", "<r" + attributes(bound / 2 + 1, " xmlns:p%zu='u%zu'") + attributes(bound / 2, " a%zu='%zu'") + "/>",
       false},
      {"look-alikes in a comment, CDATA, a PI and a value",
       "<r a='" + lookalikes + "'><!-- <x " + lookalikes + "> --><![CDATA[<x " + lookalikes + ">]]><?pi <x " + lookalikes +
           "?></r>",
       true},
  };
  for (const Case& c : cases) {
    ComRef<IXMLDOMDocument2> doc = NewDocument();
    std::u16string wide(c.markup.begin(), c.markup.end());
    Bstr text(wide.c_str(), UINT(wide.size()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc->loadXML(text, &ok);
    EXPECT_EQ(ok == VARIANT_TRUE, c.loads) << c.what;
    if (!c.loads) {
      ComRef<IXMLDOMParseError> error;
      doc->get_parseError(error.Out());
      Bstr reason;
      error->get_reason(reason.Out());
      // SAX below yields only the general malformed code, so this reason text is what ties the
      // refusal to the bound rather than to some other error in the markup.
      EXPECT_NE(Utf8(reason.Get()).find("more than " + std::to_string(bound) + " attributes"), std::string::npos) << c.what;
    }
    ComRef<ISAXXMLReader> reader;
    ASSERT_EQ(CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, reader.OutVoid()), S_OK);
    VARIANT input;
    VariantInit(&input);
    input.vt = VT_BSTR;
    input.bstrVal = SysAllocStringLen(wide.c_str(), UINT(wide.size()));
    EXPECT_EQ(reader->parse(input), c.loads ? S_OK : XMLPARSE_E_MALFORMED) << c.what;
    VariantClear(&input);
  }
}

}  // namespace
