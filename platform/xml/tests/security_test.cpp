#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "xmltest_util.h"

namespace {

struct Hostile {
  const char* what;
  std::string markup;
  HRESULT code;
};

std::vector<Hostile> HostileDocuments() {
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
      // An external DTD is never read, so what it would declare stays undeclared.
      {"external DTD", "<!DOCTYPE r SYSTEM \"file:///tmp/qxv-secret.txt\"><r>&e;</r>", XMLPARSE_E_MALFORMED},
      {"undeclared entity", "<r>&nothing;</r>", XMLPARSE_E_MALFORMED},
  };
}

TEST(SecureParsing, DomRefusesEntitiesAndNeverReadsOutside) {
  for (const Hostile& h : HostileDocuments()) {
    ComRef<IXMLDOMDocument2> doc = NewDocument();
    std::u16string wide(h.markup.begin(), h.markup.end());
    Bstr text(wide.c_str(), UINT(wide.size()));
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

TEST(SecureParsing, PlainDoctypeAndSafeSettings) {
  // A document type without declarations is harmless and loads.
  ComRef<IXMLDOMDocument2> doc = LoadDocument("<!DOCTYPE r><r>x</r>");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->put_resolveExternals(VARIANT_TRUE), E_INVALIDARG);
  VARIANT on;
  VariantInit(&on);
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  Bstr resolve(u"ResolveExternals");
  EXPECT_EQ(doc->setProperty(resolve, on), E_INVALIDARG);
  ComRef<ISAXXMLReader> reader;
  ASSERT_EQ(CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, reader.OutVoid()), S_OK);
  EXPECT_EQ(reader->putFeature(u"http://xml.org/sax/features/external-general-entities", VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(reader->putFeature(u"http://xml.org/sax/features/external-parameter-entities", VARIANT_TRUE),
            E_INVALIDARG);
  // Turning DTD prohibition off still refuses entity declarations.
  ASSERT_EQ(reader->putFeature(u"prohibit-dtd", VARIANT_FALSE), S_OK);
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_BSTR;
  input.bstrVal = SysAllocString(u"<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>");
  EXPECT_EQ(reader->parse(input), XMLPARSE_E_DTD_PROHIBITED);
  VariantClear(&input);
}

}  // namespace
