// Node lifetimes, shared namespace records, node text and selections across documents: the
// inside of the DOM that callers only see through names, markup and results.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "xmltest_util.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

ComRef<IXMLDOMNode> Create(IXMLDOMDocument2* doc, DOMNodeType kind, const char16_t* name, const char16_t* uri) {
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = kind;
  Bstr n(name), u(uri ? uri : u"");
  ComRef<IXMLDOMNode> node;
  EXPECT_EQ(doc->createNode(type, n, uri ? u.Get() : nullptr, node.Out()), S_OK) << Utf8(n);
  return node;
}

void SetValue(IXMLDOMNode* node, const std::u16string& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text.c_str());
  EXPECT_EQ(node->put_nodeValue(v), S_OK);
  VariantClear(&v);
}

void Attach(IXMLDOMNode* element, IXMLDOMNode* attribute) {
  ComRef<IXMLDOMElement> e;
  ComRef<IXMLDOMAttribute> a, replaced;
  ASSERT_EQ(element->QueryInterface(IID_IXMLDOMElement, e.OutVoid()), S_OK);
  ASSERT_EQ(attribute->QueryInterface(IID_IXMLDOMAttribute, a.OutVoid()), S_OK);
  ASSERT_EQ(e->setAttributeNode(a.Get(), replaced.Out()), S_OK);
}

std::string NameOf(IXMLDOMNode* node) {
  Bstr name;
  node->get_nodeName(name.Out());
  return Utf8(name);
}

// Many nodes of the same prefix and URI: attached one by one, gathered under a detached holder,
// moved there from the tree, removed and appended again, or never attached. Every one keeps its
// names; the serialised document declares each prefix once where it is first needed and never
// repeats a declaration that is in scope.
TEST(DomLifetime, NodesOfOneNamespaceAttachedMovedAndOrphaned) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument("<p:r xmlns:p=\"urn:a\"/>");
  ASSERT_TRUE(doc);
  ComRef<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.Out()), S_OK);
  ComRef<IXMLDOMNode> holder = Create(doc.Get(), NODE_ELEMENT, u"p:Holder", u"urn:a");
  std::vector<ComRef<IXMLDOMNode>> items, orphans;
  ComRef<IXMLDOMNode> out;
  for (int i = 0; i < 100; ++i) {
    ComRef<IXMLDOMNode> item = Create(doc.Get(), NODE_ELEMENT, u"p:Item", u"urn:a");
    ComRef<IXMLDOMNode> id = Create(doc.Get(), NODE_ATTRIBUTE, u"p:id", u"urn:a");
    ComRef<IXMLDOMNode> x = Create(doc.Get(), NODE_ATTRIBUTE, u"q:x", u"urn:b");
    SetValue(id.Get(), std::u16string(u"n") + char16_t(u'0' + i % 10));
    SetValue(x.Get(), u"v");
    Attach(item.Get(), id.Get());
    Attach(item.Get(), x.Get());
    switch (i % 4) {
      case 0: ASSERT_EQ(root->appendChild(item.Get(), out.Out()), S_OK); break;
      case 1: ASSERT_EQ(holder->appendChild(item.Get(), out.Out()), S_OK); break;
      case 2:
        ASSERT_EQ(root->appendChild(item.Get(), out.Out()), S_OK);
        ASSERT_EQ(holder->appendChild(item.Get(), out.Out()), S_OK);  // moved out of the tree
        break;
      default: orphans.push_back(item); break;
    }
    items.push_back(item);
  }
  // Removed and appended again, twice: it is kept once and freed once.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(root->removeChild(items[0].Get(), out.Out()), S_OK);
    ASSERT_EQ(root->appendChild(items[0].Get(), out.Out()), S_OK);
  }
  ASSERT_EQ(root->appendChild(holder.Get(), out.Out()), S_OK);

  std::string xml = XmlOf(doc.Get());
  EXPECT_EQ(XmllintProblems(xml), "") << xml;
  EXPECT_EQ(Count(xml, "<p:Item "), 75u);
  EXPECT_EQ(Count(xml, "xmlns:p="), 1u) << xml;  // the root's, used by every attached node
  // q is declared on each item attached alone, and once on the holder for all its items.
  EXPECT_EQ(Count(xml, "xmlns:q="), 26u) << xml;
  EXPECT_EQ(Count(xml, "<p:Holder xmlns:q=\"urn:b\"><p:Item p:id=\"n1\" q:x=\"v\"/>"), 1u) << xml;
  EXPECT_NE(xml.find("<p:r xmlns:p=\"urn:a\"><p:Item xmlns:q=\"urn:b\" p:id=\"n4\" q:x=\"v\"/>"), std::string::npos)
      << xml;

  // Orphans keep their names and namespaces, and write out declaring what they use.
  for (const auto& o : orphans) {
    Bstr uri;
    ASSERT_EQ(o->get_namespaceURI(uri.Out()), S_OK);
    EXPECT_EQ(Utf8(uri), "urn:a");
    EXPECT_EQ(NameOf(o.Get()), "p:Item");
  }
  EXPECT_EQ(XmlOf(orphans[0].Get()), "<p:Item xmlns:p=\"urn:a\" xmlns:q=\"urn:b\" p:id=\"n3\" q:x=\"v\"/>");
  // The document goes when the last wrapper does; wrappers outliving the caller's document
  // reference still work.
  doc.Reset();
  root.Reset();
  EXPECT_EQ(NameOf(items[99].Get()), "p:Item");
  ComRef<IXMLDOMNode> parent;
  EXPECT_EQ(items[98].Get()->get_parentNode(parent.Out()), S_OK);
  EXPECT_EQ(NameOf(parent.Get()), "p:Holder");
}

// A shared namespace record stays outside every tree: a prefix bound to another URI where a
// node is attached gets a declaration of its own, and a node of the default namespace is
// declared where it lands.
TEST(DomLifetime, SharedNamespaceRecordsFollowTheScopeTheyLandIn) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument("<r xmlns:p=\"urn:other\"><s/></r>");
  ASSERT_TRUE(doc);
  ComRef<IXMLDOMNode> s = Select(doc.Get(), u"/r/s");
  ComRef<IXMLDOMElement> root;
  doc->get_documentElement(root.Out());
  ComRef<IXMLDOMNode> out;
  for (int i = 0; i < 3; ++i) {
    ComRef<IXMLDOMNode> a = Create(doc.Get(), NODE_ELEMENT, u"p:a", u"urn:a");
    ComRef<IXMLDOMNode> d = Create(doc.Get(), NODE_ELEMENT, u"d", u"urn:d");
    ASSERT_EQ((i ? root.Get() : static_cast<IXMLDOMNode*>(s.Get()))->appendChild(a.Get(), out.Out()), S_OK);
    ASSERT_EQ(a->appendChild(d.Get(), out.Out()), S_OK);
  }
  std::string xml = XmlOf(doc.Get());
  EXPECT_EQ(XmllintProblems(xml), "") << xml;
  EXPECT_EQ(xml,
            "<r xmlns:p=\"urn:other\"><s><p:a xmlns:p=\"urn:a\"><d xmlns=\"urn:d\"/></p:a></s>"
            "<p:a xmlns:p=\"urn:a\"><d xmlns=\"urn:d\"/></p:a><p:a xmlns:p=\"urn:a\"><d xmlns=\"urn:d\"/></p:a></r>");
  // The record shared by the new nodes is not the declaration they were bound to: editing that
  // declaration changes one element only.
  ComRef<IXMLDOMNode> first = Select(s.Get(), u"*");
  ComRef<IXMLDOMElement> fe;
  ASSERT_EQ(first->QueryInterface(IID_IXMLDOMElement, fe.OutVoid()), S_OK);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"urn:changed");
  Bstr decl(u"xmlns:p");
  ASSERT_EQ(fe->setAttribute(decl, v), S_OK);
  VariantClear(&v);
  ComRef<IXMLDOMNode> later = Create(doc.Get(), NODE_ELEMENT, u"p:a", u"urn:a");
  Bstr uri;
  later->get_namespaceURI(uri.Out());
  EXPECT_EQ(Utf8(uri), "urn:a");
  EXPECT_EQ(Count(XmlOf(doc.Get()), "xmlns:p=\"urn:a\""), 2u);
}

// New nodes of many prefix and URI pairs in turn, some sharing a prefix or a URI: each keeps the
// pair it was made with, attached or not.
TEST(DomLifetime, NodesOfManyNamespacesInTurnKeepTheirOwn) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument("<r/>");
  ASSERT_TRUE(doc);
  ComRef<IXMLDOMElement> root;
  doc->get_documentElement(root.Out());
  struct Pair {
    const char16_t* name;
    const char16_t* uri;
    const char* prefix;
  } pairs[] = {
      {u"a:e", u"urn:one", "a"}, {u"b:e", u"urn:one", "b"}, {u"a:e", u"urn:two", "a"},
      {u"e", u"urn:one", ""},    {u"c:e", u"urn:thr\u00e9e", "c"}, {u"d:e", u"urn:four", "d"},
  };
  std::vector<ComRef<IXMLDOMNode>> made;
  ComRef<IXMLDOMNode> out;
  for (int round = 0; round < 3; ++round) {
    for (const Pair& p : pairs) {
      ComRef<IXMLDOMNode> e = Create(doc.Get(), NODE_ELEMENT, p.name, p.uri);
      if (round == 1) {
        ASSERT_EQ(root->appendChild(e.Get(), out.Out()), S_OK);
      }
      made.push_back(e);
    }
  }
  for (size_t i = 0; i < made.size(); ++i) {
    const Pair& p = pairs[i % std::size(pairs)];
    Bstr uri, prefix;
    made[i]->get_namespaceURI(uri.Out());
    made[i]->get_prefix(prefix.Out());
    EXPECT_EQ(Text(uri), p.uri) << i;
    EXPECT_EQ(Utf8(prefix), p.prefix) << i;
  }
  // (xmllint would only object to the URI that is not ASCII.)
  EXPECT_EQ(XmlOf(doc.Get()),
            "<r><a:e xmlns:a=\"urn:one\"/><b:e xmlns:b=\"urn:one\"/><a:e xmlns:a=\"urn:two\"/><e xmlns=\"urn:one\"/>"
            "<c:e xmlns:c=\"urn:thr\xC3\xA9" "e\"/><d:e xmlns:d=\"urn:four\"/></r>");
}

// The text of nodes read in place and gathered: the same as the markup says, for every kind.
TEST(DomLifetime, NodeTextOfEveryKind) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(
      "<r a=\"one &amp; two\" e=\"\"><t>caf\xC3\xA9</t><m>x<i>y</i><![CDATA[<z>]]></m><c><![CDATA[only]]></c>"
      "<n/><!--note--><?pi data?></r>");
  ASSERT_TRUE(doc);
  struct Case {
    const char16_t* query;
    const char* text;
    bool hasValue;  // nodeValue is the text (else null)
  } cases[] = {
      {u"/r/@a", "one & two", true}, {u"/r/@e", "", true},        {u"/r/t", "caf\xC3\xA9", false},
      {u"/r/t/text()", "caf\xC3\xA9", true}, {u"/r/m", "xy<z>", false}, {u"/r/c", "only", false},
      {u"/r/n", "", false},          {u"/r/comment()", "note", true}, {u"/r/processing-instruction()", "data", true},
      {u"/r", "caf\xC3\xA9xy<z>only", false},
  };
  for (const auto& c : cases) {
    ComRef<IXMLDOMNode> node = Select(doc.Get(), c.query);
    ASSERT_TRUE(node) << Utf8(Bstr(c.query));
    Bstr text;
    ASSERT_EQ(node->get_text(text.Out()), S_OK);
    EXPECT_EQ(Utf8(text), c.text) << Utf8(Bstr(c.query));
    VARIANT v;
    VariantInit(&v);
    node->get_nodeValue(&v);
    if (c.hasValue) {
      ASSERT_EQ(v.vt, VT_BSTR);
      EXPECT_EQ(Utf8(v.bstrVal), c.text) << Utf8(Bstr(c.query));
    } else {
      EXPECT_EQ(v.vt, VT_NULL);
    }
    VariantClear(&v);
  }
  // An attribute given a value, then another, then none.
  ComRef<IXMLDOMNode> a = Create(doc.Get(), NODE_ATTRIBUTE, u"k", nullptr);
  for (const char16_t* value : {u"first", u"second \u00e9", u""}) {
    SetValue(a.Get(), value);
    Bstr text;
    a->get_text(text.Out());
    EXPECT_EQ(Text(text), value);
  }
}

// One query asked of documents that bind its prefix to different URIs, or not at all, from two
// threads: each answer comes from the document's own bindings.
TEST(DomLifetime, SelectionsOfOneQueryAcrossDocumentsAndThreads) {
  ComRef<IXMLDOMDocument2> a = LoadDocument("<r xmlns=\"urn:a\"><x n=\"a1\"/><x n=\"a2\"/></r>");
  ComRef<IXMLDOMDocument2> b = LoadDocument("<r xmlns:b=\"urn:b\"><b:x n=\"b1\"/><x n=\"none\"/></r>");
  ComRef<IXMLDOMDocument2> unbound = LoadDocument("<r><x n=\"u\"/></r>");
  ASSERT_TRUE(a && b && unbound);
  SetSelectionNamespaces(a.Get(), u"xmlns:f='urn:a'");
  SetSelectionNamespaces(b.Get(), u"xmlns:f='urn:b'");
  auto names = [](IXMLDOMDocument2* doc, const char16_t* query) {
    std::vector<std::string> found;
    ComRef<IXMLDOMNodeList> list;
    Bstr q(query);
    if (FAILED(doc->selectNodes(q, list.Out()))) return std::vector<std::string>{"error"};
    LONG n = 0;
    list->get_length(&n);
    for (LONG i = 0; i < n; ++i) {
      ComRef<IXMLDOMNode> item;
      list->get_item(i, item.Out());
      ComRef<IXMLDOMElement> e;
      item->QueryInterface(IID_IXMLDOMElement, e.OutVoid());
      VARIANT v;
      VariantInit(&v);
      Bstr attr(u"n");
      e->getAttribute(attr, &v);
      found.push_back(Utf8(v.bstrVal));
      VariantClear(&v);
    }
    return found;
  };
  const char16_t* query = u"//f:x[@n]";
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(names(a.Get(), query), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(names(b.Get(), query), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(names(unbound.Get(), query), (std::vector<std::string>{"error"}));
  }
  // Rebinding the prefix of a document changes its answers to the query it asked before.
  SetSelectionNamespaces(b.Get(), u"xmlns:f='urn:none'");
  EXPECT_EQ(names(b.Get(), query), (std::vector<std::string>{}));
  SetSelectionNamespaces(b.Get(), u"xmlns:f='urn:b'");
  std::vector<std::string> fromThread;
  std::thread([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    fromThread = names(b.Get(), query);
    CoUninitialize();
  }).join();
  EXPECT_EQ(fromThread, (std::vector<std::string>{"b1"}));
}

}  // namespace
