/*
 * Wraps the COM calls of the XML tests in helpers over standard strings and owning references;
 * documents come from NewDocument, which also sets up COM, and LoadDocument builds on it.
 */
#include "xmltest_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "wstr.h"

ComRef<IXMLDOMDocument2> NewDocument() {
  // Runs on the first call only, so COM is set up for the thread that makes that call.
  static bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  EXPECT_TRUE(initialised);
  ComRef<IXMLDOMDocument2> doc;
  // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid()),
            S_OK);
  return doc;
}

ComRef<IXMLDOMDocument2> LoadDocument(const std::string& markup, bool preserveWhiteSpace) {
  ComRef<IXMLDOMDocument2> doc = NewDocument();
  doc->put_preserveWhiteSpace(preserveWhiteSpace ? VARIANT_TRUE : VARIANT_FALSE);
  std::u16string wide = Utf8ToUtf16(markup);
  Bstr text(wide.c_str(), UINT(wide.size()));
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->loadXML(text, &ok);
  if (ok != VARIANT_TRUE) return ComRef<IXMLDOMDocument2>();
  return doc;
}

// The explicit length keeps embedded nulls, and a null BSTR becomes an empty string.
std::u16string Text(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }
std::string Utf8(BSTR s) { return Utf16ToUtf8(Text(s)); }

std::string XmlOf(IXMLDOMNode* node) {
  Bstr xml;
  EXPECT_EQ(node->get_xml(xml.Out()), S_OK);
  return Utf8(xml);
}

void SetSelectionNamespaces(IXMLDOMDocument2* doc, const char16_t* text) {
  StringVariant v(text);
  Bstr name(u"SelectionNamespaces");
  EXPECT_EQ(doc->setProperty(name, v), S_OK);
}

ComRef<IXMLDOMNode> Select(IXMLDOMNode* context, const char16_t* xpath) {
  ComRef<IXMLDOMNode> node;
  Bstr q(xpath);
  context->selectSingleNode(q, node.Out());
  return node;
}
