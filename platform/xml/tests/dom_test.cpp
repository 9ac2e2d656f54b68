#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dombuilder.h"
#include "wstr.h"
#include "xmltest_util.h"

namespace {

const char kTicket[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<p1:PrintTicket xmlns:p1=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <p1:Feature name=\"k:JobCopiesAllDocuments\" xmlns:dev=\"urn:example:device\">\n"
    "    <p1:Option name=\"dev:Four\"><p1:ScoredProperty name=\"dev:Count\">"
    "<p1:Value xsi:type=\"xsd:integer\">4</p1:Value></p1:ScoredProperty></p1:Option>\n"
    "  </p1:Feature>\n"
    "  <p1:ParameterInit name=\"k:JobCopies\"><p1:Value xsi:type=\"xsd:string\">a &amp; b</p1:Value></p1:ParameterInit>\n"
    "</p1:PrintTicket>\n";

// The "n" attributes of the elements a query selects from the context, in the order found,
// joined by `separator`; "failed" when the query fails.
std::string SelectedNumbers(IXMLDOMNode* context, const std::u16string& query, const char* separator = "") {
  ComRef<IXMLDOMNodeList> list;
  Bstr q(query.c_str());
  if (FAILED(context->selectNodes(q, list.Out()))) return std::string("failed");
  std::string out;
  for (bool first = true;; first = false) {
    ComRef<IXMLDOMNode> node;
    if (list->nextNode(node.Out()) != S_OK || !node) break;
    ComRef<IXMLDOMElement> e;
    node->QueryInterface(IID_IXMLDOMElement, e.OutVoid());
    VARIANT v;
    VariantInit(&v);
    if (e) e->getAttribute(Bstr(u"n"), &v);
    out += (first ? "" : separator) + (v.vt == VT_BSTR ? Utf8(v.bstrVal) : std::string("?"));
    VariantClear(&v);
  }
  return out;
}

// A path of element steps written so that libxml2 evaluates it: "[true()]" after the first
// step's name (and its predicate, if any).
std::u16string EvaluatedForm(std::u16string query) {
  size_t start = query.find_first_not_of(u"./");
  size_t end = query.find(u'/', start);
  size_t close = query.find(u']', start);
  if (close != std::u16string::npos && (end == std::u16string::npos || close < end)) end = close + 1;
  query.insert(end == std::u16string::npos ? query.size() : end, u"[true()]");
  return query;
}

std::vector<std::string> AttributeNames(IXMLDOMNode* element) {
  std::vector<std::string> names;
  ComRef<IXMLDOMNamedNodeMap> map;
  EXPECT_EQ(element->get_attributes(map.Out()), S_OK);
  LONG n = 0;
  map->get_length(&n);
  for (LONG i = 0; i < n; ++i) {
    ComRef<IXMLDOMNode> a;
    map->get_item(i, a.Out());
    Bstr name;
    a->get_nodeName(name.Out());
    names.push_back(Utf8(name));
  }
  return names;
}

// A query of one child step answers as the same step written so that it must be evaluated
// ("child::"): elements of the bound namespace only, in document order, the last binding of a
// prefix winning, an unbound prefix failing.
TEST(Dom, ChildStepsAnswerAsEvaluatedSteps) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(
      "<r xmlns:a='urn:a' xmlns:b='urn:b'><a:x n='1'/><b:x n='2'/>text<a:x n='3'><a:x n='4'/></a:x>"
      "<a:y n='5'/></r>");
  ASSERT_TRUE(doc);
  SetSelectionNamespaces(doc.Get(), u"xmlns:p='urn:b' xmlns:p='urn:a' xmlns:q='urn:b'");
  ComRef<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.Out()), S_OK);
  auto numbers = [&](const char16_t* query) { return SelectedNumbers(root.Get(), query); };
  const struct {
    const char16_t* step;
    const char16_t* evaluated;
    const char* expected;
  } cases[] = {
      {u"p:x", u"child::p:x", "13"},       {u"./p:x", u"./child::p:x", "13"},
      {u"q:x", u"child::q:x", "2"},        {u"p:z", u"child::p:z", ""},
      {u"./p:y", u"./child::p:y", "5"},    {u"u:x", u"child::u:x", "failed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numbers(c.step), c.expected) << Utf8(Bstr(c.step));
    EXPECT_EQ(numbers(c.evaluated), c.expected) << Utf8(Bstr(c.evaluated));
  }
}

TEST(Dom, LoadsTicketAndSelectsWithSelectionNamespaces) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(kTicket);
  ASSERT_TRUE(doc);
  // The selection prefix need not be the document's own.
  SetSelectionNamespaces(
      doc.Get(), u"xmlns:f='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'");
  ComRef<IXMLDOMNode> value = Select(doc.Get(), u"//f:Feature[@name = \"k:JobCopiesAllDocuments\"]/f:Option/f:ScoredProperty/f:Value");
  ASSERT_TRUE(value);
  VARIANT typed;
  VariantInit(&typed);
  ASSERT_EQ(value->get_nodeTypedValue(&typed), S_OK);
  ASSERT_EQ(typed.vt, VT_BSTR);
  EXPECT_EQ(Text(typed.bstrVal), u"4");
  VariantClear(&typed);

  Bstr name, uri, prefix, base;
  value->get_nodeName(name.Out());
  value->get_namespaceURI(uri.Out());
  value->get_prefix(prefix.Out());
  value->get_baseName(base.Out());
  EXPECT_EQ(Utf8(name), "p1:Value");
  EXPECT_EQ(Utf8(uri), "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework");
  EXPECT_EQ(Utf8(prefix), "p1");
  EXPECT_EQ(Utf8(base), "Value");

  // The document's prefix is not known to XPath unless bound: the expression fails.
  ComRef<IXMLDOMNode> none;
  Bstr unbound(u"//p1:Feature");
  EXPECT_TRUE(FAILED(doc->selectSingleNode(unbound, none.Out())));
  Bstr missing(u"//f:Feature[@name = \"k:Nothing\"]");
  EXPECT_EQ(doc->selectSingleNode(missing, none.Out()), S_FALSE);
  EXPECT_FALSE(none);

  // Entities are decoded in text; white space between elements was dropped at load.
  ComRef<IXMLDOMNode> init = Select(doc.Get(), u"//f:ParameterInit/f:Value");
  ASSERT_TRUE(init);
  Bstr text;
  init->get_text(text.Out());
  EXPECT_EQ(Utf8(text), "a & b");
  ComRef<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.Out()), S_OK);
  ComRef<IXMLDOMNodeList> kids;
  root->get_childNodes(kids.Out());
  LONG count = 0;
  kids->get_length(&count);
  EXPECT_EQ(count, 2);
}

TEST(Dom, AttributesShowDeclarationsAndAreEditable) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(kTicket);
  ASSERT_TRUE(doc);
  ComRef<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.Out()), S_OK);
  EXPECT_EQ(AttributeNames(root.Get()),
            (std::vector<std::string>{"xmlns:p1", "xmlns:k", "xmlns:xsi", "xmlns:xsd", "version"}));

  // A declaration read as an attribute.
  VARIANT v;
  VariantInit(&v);
  Bstr k(u"xmlns:k");
  ASSERT_EQ(root->getAttribute(k, &v), S_OK);
  EXPECT_EQ(Text(v.bstrVal), u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords");
  VariantClear(&v);

  // Declaring, replacing and removing through attributes.
  Bstr zv(u"xmlns:zv"), version(u"version");
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"urn:example:private");
  ASSERT_EQ(root->setAttribute(zv, v), S_OK);
  VariantClear(&v);
  ASSERT_EQ(root->removeAttribute(version), S_OK);
  EXPECT_EQ(root->removeAttribute(version), S_FALSE);
  EXPECT_EQ(AttributeNames(root.Get()),
            (std::vector<std::string>{"xmlns:p1", "xmlns:k", "xmlns:xsi", "xmlns:xsd", "xmlns:zv"}));
  std::string xml = XmlOf(doc.Get());
  EXPECT_NE(xml.find("xmlns:zv=\"urn:example:private\""), std::string::npos);
  EXPECT_EQ(xml.find(" version=\"1\""), std::string::npos);
  EXPECT_EQ(XmllintProblems(xml), "");
  ASSERT_EQ(root->removeAttribute(zv), S_OK);
  EXPECT_EQ(XmlOf(doc.Get()).find("xmlns:zv"), std::string::npos);
}

// One attribute map held while its element changes (through the map, the element, other nodes)
// always shows the element's attributes as they are now.
TEST(Dom, AHeldAttributeMapFollowsEveryChange) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument("<r xmlns:a='urn:a' x='1'><c y='2'/></r>");
  ASSERT_TRUE(doc);
  ComRef<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.Out()), S_OK);
  ComRef<IXMLDOMNamedNodeMap> map;
  ASSERT_EQ(root->get_attributes(map.Out()), S_OK);
  auto names = [&] {
    std::vector<std::string> out;
    LONG n = -1;
    map->get_length(&n);
    for (LONG i = 0; i < n; ++i) {
      ComRef<IXMLDOMNode> item;
      EXPECT_EQ(map->get_item(i, item.Out()), S_OK);
      Bstr name;
      item->get_nodeName(name.Out());
      out.push_back(Utf8(name.Get()));
    }
    ComRef<IXMLDOMNode> past;
    EXPECT_EQ(map->get_item(n, past.Out()), S_FALSE);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(), (V{"xmlns:a", "x"}));
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"3");
  Bstr z(u"z"), x(u"x"), b(u"xmlns:b");
  ASSERT_EQ(root->setAttribute(z, v), S_OK);
  EXPECT_EQ(names(), (V{"xmlns:a", "x", "z"}));
  ASSERT_EQ(root->removeAttribute(x), S_OK);
  EXPECT_EQ(names(), (V{"xmlns:a", "z"}));
  VariantClear(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"urn:b");
  ASSERT_EQ(root->setAttribute(b, v), S_OK);
  VariantClear(&v);
  EXPECT_EQ(names(), (V{"xmlns:a", "xmlns:b", "z"}));
  ComRef<IXMLDOMNode> removed;
  ASSERT_EQ(map->removeNamedItem(z, removed.Out()), S_OK);
  EXPECT_EQ(names(), (V{"xmlns:a", "xmlns:b"}));
  // The child's attribute moved onto the root leaves the child and joins the root.
  ComRef<IXMLDOMNode> child = Select(doc.Get(), u"/r/c");
  ASSERT_TRUE(child);
  ComRef<IXMLDOMElement> c;
  ASSERT_EQ(child.As(c, IID_IXMLDOMElement), S_OK);
  ComRef<IXMLDOMAttribute> y, old;
  Bstr yName(u"y");
  ASSERT_EQ(c->getAttributeNode(yName, y.Out()), S_OK);
  ASSERT_EQ(c->removeAttributeNode(y.Get(), nullptr), S_OK);
  ASSERT_EQ(root->setAttributeNode(y.Get(), old.Out()), S_OK);
  EXPECT_EQ(names(), (V{"xmlns:a", "xmlns:b", "y"}));
  // The cursor walk sees the same list.
  map->reset();
  std::vector<std::string> walked;
  for (;;) {
    ComRef<IXMLDOMNode> item;
    if (map->nextNode(item.Out()) != S_OK) break;
    Bstr name;
    item->get_nodeName(name.Out());
    walked.push_back(Utf8(name.Get()));
  }
  EXPECT_EQ(walked, (V{"xmlns:a", "xmlns:b", "y"}));
}

TEST(Dom, CreatedNodesInNamespacesSerialiseWellFormed) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(kTicket);
  ASSERT_TRUE(doc);
  ComRef<IXMLDOMElement> root;
  doc->get_documentElement(root.Out());
  const char16_t* fw = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ELEMENT;
  // Same prefix and URI as in scope: no new declaration. A new prefix: declared where it is used.
  ComRef<IXMLDOMNode> feature, value;
  Bstr fname(u"p1:Feature"), vname(u"q:Value"), fwUri(fw), other(u"urn:example:other");
  ASSERT_EQ(doc->createNode(type, fname, fwUri, feature.Out()), S_OK);
  ASSERT_EQ(doc->createNode(type, vname, other, value.Out()), S_OK);
  type.lVal = NODE_ATTRIBUTE;
  ComRef<IXMLDOMNode> attr, typeAttr;
  Bstr aname(u"name"), tname(u"xsi:type"), xsi(u"http://www.w3.org/2001/XMLSchema-instance");
  ASSERT_EQ(doc->createNode(type, aname, nullptr, attr.Out()), S_OK);
  ASSERT_EQ(doc->createNode(type, tname, xsi, typeAttr.Out()), S_OK);
  StringVariant text(u"zv:Added");
  ASSERT_EQ(attr->put_nodeValue(text), S_OK);
  ComRef<IXMLDOMElement> fe, ve;
  ComRef<IXMLDOMAttribute> fa, ta;
  ASSERT_EQ(feature.As(fe, IID_IXMLDOMElement), S_OK);
  ASSERT_EQ(value.As(ve, IID_IXMLDOMElement), S_OK);
  ASSERT_EQ(attr.As(fa, IID_IXMLDOMAttribute), S_OK);
  ASSERT_EQ(typeAttr.As(ta, IID_IXMLDOMAttribute), S_OK);
  ComRef<IXMLDOMAttribute> replaced;
  ASSERT_EQ(fe->setAttributeNode(fa.Get(), replaced.Out()), S_OK);
  ASSERT_EQ(ve->setAttributeNode(ta.Get(), replaced.Out()), S_OK);
  Bstr four(u"4");
  ASSERT_EQ(ve->put_text(four), S_OK);
  ComRef<IXMLDOMNode> appended;
  ASSERT_EQ(feature->appendChild(value.Get(), appended.Out()), S_OK);
  ASSERT_EQ(root->appendChild(feature.Get(), appended.Out()), S_OK);

  std::string xml = XmlOf(doc.Get());
  EXPECT_EQ(XmllintProblems(xml), "") << xml;
  // The new prefix is declared at the top of the attached subtree; the known ones are not repeated.
  EXPECT_NE(xml.find("<p1:Feature xmlns:q=\"urn:example:other\" name=\"zv:Added\"><q:Value xsi:type=\"\">4</q:Value>"
                     "</p1:Feature>"),
            std::string::npos)
      << xml;
  // xmlns:p1 and xmlns:xsi appear once, on the root.
  EXPECT_EQ(xml.find("xmlns:p1", xml.find("xmlns:p1") + 1), std::string::npos);
  EXPECT_EQ(xml.find("xmlns:xsi", xml.find("xmlns:xsi") + 1), std::string::npos);

  // A prefix without a namespace is refused.
  type.lVal = NODE_ELEMENT;
  ComRef<IXMLDOMNode> bad;
  EXPECT_EQ(doc->createNode(type, fname, nullptr, bad.Out()), E_INVALIDARG);
  Bstr notAName(u"a\"b");
  EXPECT_EQ(doc->createNode(type, notAName, fwUri, bad.Out()), E_INVALIDARG);
}

// The markup written for every kind of node, character by character: references in text and in
// attribute values, namespace URIs quoted as they allow, empty elements closed in place, the
// nodes around the root kept with a line between them.
TEST(Dom, WritesEachKindOfNodeWithItsEscapes) {
  const std::string source =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- head -->\n"
      "<r:Root xmlns:r=\"urn:r\" xmlns=\"urn:d\" "
      "a=\"x&quot;&#10;&#9;&#13;&lt;&amp;&gt;'\" r:u=\"\xC3\xA9\">t&lt;&gt;&amp;&#13;\xC3\xA9\"'<e/>"
      "<?pi some data?><![CDATA[<raw>&]]><!--c--><r:x y=\"1\"></r:x><e2>\n <f/></e2></r:Root>\n"
      "<?tail?>\n";
  ComRef<IXMLDOMDocument2> doc = LoadDocument(source, true);
  ASSERT_TRUE(doc);
  // URIs holding quotes, which the parser refuses, declared by hand.
  ComRef<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.Out()), S_OK);
  for (auto [declaration, target] : {std::pair{u"xmlns:q", u"urn:\"q\""}, std::pair{u"xmlns:b", u"urn:\"b'"}}) {
    StringVariant v(target);
    Bstr n(declaration);
    EXPECT_EQ(root->setAttribute(n, v), S_OK);
  }
  EXPECT_EQ(XmlOf(doc.Get()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!-- head -->\n"
            "<r:Root xmlns:r=\"urn:r\" xmlns=\"urn:d\" xmlns:q='urn:\"q\"' xmlns:b=\"urn:&quot;b'\" "
            "a=\"x&quot;&#10;&#9;&#13;&lt;&amp;&gt;'\" r:u=\"\xC3\xA9\">t&lt;&gt;&amp;&#13;\xC3\xA9\"'<e/>"
            "<?pi some data?><![CDATA[<raw>&]]><!--c--><r:x y=\"1\"/><e2>\n <f/></e2></r:Root>\n"
            "<?tail?>");

  // A document built in memory names no encoding: characters outside ASCII in attribute values
  // are written as character references, in text as they are.
  ComRef<IXMLDOMDocument2> built = NewDocument();
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ELEMENT;
  Bstr name(u"a:R"), uri(u"urn:a");
  ComRef<IXMLDOMNode> node;
  ASSERT_EQ(built->createNode(type, name, uri, node.Out()), S_OK);
  ComRef<IXMLDOMElement> element;
  ASSERT_EQ(node.As(element, IID_IXMLDOMElement), S_OK);
  StringVariant value(u"\u00e9\U0001F600<");
  Bstr attributeName(u"v");
  ASSERT_EQ(element->setAttribute(attributeName, value), S_OK);
  // References met before the first character outside ASCII are not written twice.
  StringVariant escapedFirst(u"a&\"b\u00e9");
  Bstr secondName(u"w");
  ASSERT_EQ(element->setAttribute(secondName, escapedFirst), S_OK);
  Bstr text(u"\u00e9<&\r>");
  ASSERT_EQ(element->put_text(text), S_OK);
  ComRef<IXMLDOMNode> appended;
  ASSERT_EQ(built->appendChild(node.Get(), appended.Out()), S_OK);
  EXPECT_EQ(XmlOf(built.Get()),
            "<a:R xmlns:a=\"urn:a\" v=\"&#xE9;&#x1F600;&lt;\" w=\"a&amp;&quot;b&#xE9;\">\xC3\xA9&lt;&amp;&#13;&gt;</a:R>");
}

// The building interface makes the same tree as the generic calls it stands for: names in and
// out of namespaces, a value replacing one of the same name, a namespace declaration given as an
// attribute, text; and it refuses what they refuse, and nodes of another document.
TEST(Dom, BuildingInterfaceMakesWhatTheGenericCallsMake) {
  const char16_t* fw = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
  const char16_t* xsi = u"http://www.w3.org/2001/XMLSchema-instance";
  auto generic = [&](IXMLDOMDocument2* doc) {
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ELEMENT;
    Bstr fname(u"psf:Feature"), vname(u"psf:Value"), uri(fw);
    ComRef<IXMLDOMNode> f, v;
    EXPECT_EQ(doc->createNode(type, fname, uri, f.Out()), S_OK);
    EXPECT_EQ(doc->createNode(type, vname, uri, v.Out()), S_OK);
    ComRef<IXMLDOMElement> fe, ve;
    EXPECT_EQ(f.As(fe, IID_IXMLDOMElement), S_OK);
    EXPECT_EQ(v.As(ve, IID_IXMLDOMElement), S_OK);
    for (const char16_t* value : {u"first", u"a<\"b\"&\u00e9"}) {
      StringVariant text(value);
      Bstr name(u"name");
      EXPECT_EQ(fe->setAttribute(name, text), S_OK);
    }
    for (auto [qname, ns, value] : {std::tuple{u"xsi:type", xsi, u"xsd:integer"}, std::tuple{u"xmlns:zv", u"", u"urn:zv"},
                                    std::tuple{u"xsi:type", xsi, u"xsd:string"},
                                    // the name and namespace an element was just made with
                                    std::tuple{u"psf:Value", fw, u"v"}}) {
      type.lVal = NODE_ATTRIBUTE;
      Bstr an(qname), au(ns);
      ComRef<IXMLDOMNode> a;
      EXPECT_EQ(doc->createNode(type, an, au, a.Out()), S_OK);
      StringVariant text(value);
      EXPECT_EQ(a->put_nodeValue(text), S_OK);
      ComRef<IXMLDOMAttribute> aa, replaced;
      EXPECT_EQ(a.As(aa, IID_IXMLDOMAttribute), S_OK);
      EXPECT_EQ(ve->setAttributeNode(aa.Get(), replaced.Out()), S_OK);
    }
    Bstr four(u"4 & 5");
    EXPECT_EQ(ve->put_text(four), S_OK);
    ComRef<IXMLDOMNode> appended;
    EXPECT_EQ(f->appendChild(v.Get(), appended.Out()), S_OK);
    EXPECT_EQ(doc->appendChild(f.Get(), appended.Out()), S_OK);
  };
  auto built = [&](IXMLDOMDocument2* doc) {
    ComRef<IQxvDomBuilder> b;
    ASSERT_EQ(doc->QueryInterface(IID_IQxvDomBuilder, b.OutVoid()), S_OK);
    ComRef<IXMLDOMElement> fe, ve;
    ASSERT_EQ(b->CreateElement(u"psf:Feature", fw, fe.Out()), S_OK);
    ASSERT_EQ(b->CreateElement(u"psf:Value", fw, ve.Out()), S_OK);
    EXPECT_EQ(b->SetAttribute(fe.Get(), u"name", nullptr, u"first"), S_OK);
    EXPECT_EQ(b->SetAttribute(fe.Get(), u"name", u"", u"a<\"b\"&\u00e9"), S_OK);
    EXPECT_EQ(b->SetAttribute(ve.Get(), u"xsi:type", xsi, u"xsd:integer"), S_OK);
    EXPECT_EQ(b->SetAttribute(ve.Get(), u"xmlns:zv", u"", u"urn:zv"), S_OK);
    EXPECT_EQ(b->SetAttribute(ve.Get(), u"xsi:type", xsi, u"xsd:string"), S_OK);
    EXPECT_EQ(b->SetAttribute(ve.Get(), u"psf:Value", fw, u"v"), S_OK);
    EXPECT_EQ(b->SetText(ve.Get(), u"4 & 5"), S_OK);
    EXPECT_EQ(b->Append(fe.Get(), ve.Get()), S_OK);
    EXPECT_EQ(b->Append(doc, fe.Get()), S_OK);

    // What the generic calls refuse.
    ComRef<IXMLDOMElement> bad;
    EXPECT_EQ(b->CreateElement(u"psf:Feature", nullptr, bad.Out()), E_INVALIDARG);
    EXPECT_EQ(b->CreateElement(u"a\"b", fw, bad.Out()), E_INVALIDARG);
    EXPECT_EQ(b->CreateElement(nullptr, fw, bad.Out()), E_INVALIDARG);
    EXPECT_EQ(b->SetAttribute(ve.Get(), u"", nullptr, u"x"), E_INVALIDARG);
    EXPECT_EQ(b->Append(ve.Get(), fe.Get()), E_FAIL);  // an ancestor under its own descendant
    // A node of another document is left to the generic calls.
    ComRef<IXMLDOMDocument2> other = NewDocument();
    ComRef<IQxvDomBuilder> ob;
    ASSERT_EQ(other->QueryInterface(IID_IQxvDomBuilder, ob.OutVoid()), S_OK);
    EXPECT_EQ(ob->SetAttribute(fe.Get(), u"name", nullptr, u"x"), E_NOINTERFACE);
    EXPECT_EQ(ob->SetText(ve.Get(), u"x"), E_NOINTERFACE);
    EXPECT_EQ(ob->Append(fe.Get(), ve.Get()), E_NOINTERFACE);
  };
  ComRef<IXMLDOMDocument2> a = NewDocument(), b = NewDocument();
  generic(a.Get());
  built(b.Get());
  const std::string expected =
      "<psf:Feature xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" name=\"a&lt;&quot;b&quot;&amp;&#xE9;\">"
      "<psf:Value xmlns:zv=\"urn:zv\" xsi:type=\"xsd:string\" psf:Value=\"v\">4 &amp; 5</psf:Value></psf:Feature>";
  EXPECT_EQ(XmlOf(a.Get()), expected);
  EXPECT_EQ(XmlOf(b.Get()), expected);
}

// The one-call named element is CreateElement and SetAttribute("name") of the joined parts:
// names met again (checked once, then kept), names in another namespace or none, texts that are
// not ASCII or too long for a short buffer, a surrogate pair split over the two parts, no name;
// and what CreateElement refuses is refused, whether the name was accepted before or not.
TEST(Dom, NamedElementIsTheElementAndItsNameAttribute) {
  const char16_t* fw = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
  const std::u16string longName(300, u'x');
  struct Case {
    const char16_t *qnameStart, *qnameEnd, *uri, *nameStart, *nameEnd;
  };
  const Case cases[] = {
      {u"psf:", u"Feature", fw, u"ns0000:", u"JobZVdmCopies"},
      {u"psf:", u"Feature", fw, u"ns0000:", u"PageZVdmPaperSize"},  // the same element name again
      {u"psf:", u"Option", fw, u"ns0000:", nullptr},                 // no name attribute
      {u"psf:", u"Option", fw, u"ns0000:", u""},
      {u"q:", u"Feature", u"urn:q", nullptr, u"plain"},              // same local name, other namespace
      {nullptr, u"Bare", nullptr, u"a<\"b\"&", u"\u00e9"},          // no namespace; text to escape
      {u"psf:", u"\u00c9l\u00e9ment", fw, u"\U0001F600", u"\u00e9"}, // names that are not ASCII
      {u"psf:", u"Feature", fw, u"\xd83d", u"\xde00"},                // a pair split over the parts
      {u"psf:", u"Feature", fw, longName.c_str(), longName.c_str()},
  };
  for (const Case& c : cases) {
    ComRef<IXMLDOMDocument2> generic = NewDocument(), built = NewDocument();
    ComRef<IQxvDomBuilder> g, b;
    ASSERT_EQ(generic->QueryInterface(IID_IQxvDomBuilder, g.OutVoid()), S_OK);
    ASSERT_EQ(built->QueryInterface(IID_IQxvDomBuilder, b.OutVoid()), S_OK);
    auto join = [](const char16_t* x, const char16_t* y) {
      return std::u16string(x ? x : u"") + std::u16string(y ? y : u"");
    };
    const std::u16string qname = join(c.qnameStart, c.qnameEnd), name = join(c.nameStart, c.nameEnd);
    // Twice each: the second time the element name was checked before.
    for (int round = 0; round < 2; ++round) {
      ComRef<IXMLDOMElement> ge, be;
      ASSERT_EQ(g->CreateElement(qname.c_str(), c.uri, ge.Out()), S_OK) << Utf16ToUtf8(qname);
      if (c.nameEnd && *c.nameEnd) {
        ASSERT_EQ(g->SetAttribute(ge.Get(), u"name", nullptr, name.c_str()), S_OK);
      }
      ASSERT_EQ(b->CreateNamedElement(c.qnameStart, c.qnameEnd, c.uri, c.nameStart, c.nameEnd, be.Out()), S_OK)
          << Utf16ToUtf8(qname);
      ASSERT_EQ(g->Append(generic.Get(), ge.Get()), S_OK);
      ASSERT_EQ(b->Append(built.Get(), be.Get()), S_OK);
      EXPECT_EQ(XmlOf(be.Get()), XmlOf(ge.Get())) << Utf16ToUtf8(qname) << " round " << round;
      EXPECT_EQ(XmlOf(be.Get()).find(" name=\"") != std::string::npos, c.nameEnd && *c.nameEnd);
      ComRef<IXMLDOMNode> removed;
      ASSERT_EQ(generic->removeChild(ge.Get(), removed.Out()), S_OK);
      ASSERT_EQ(built->removeChild(be.Get(), removed.Out()), S_OK);
    }
  }
  ComRef<IXMLDOMDocument2> doc = NewDocument();
  ComRef<IQxvDomBuilder> b;
  ASSERT_EQ(doc->QueryInterface(IID_IQxvDomBuilder, b.OutVoid()), S_OK);
  ComRef<IXMLDOMElement> e;
  ASSERT_EQ(b->CreateNamedElement(u"psf:", u"Feature", fw, u"p:", u"n", e.Out()), S_OK);
  EXPECT_EQ(XmlOf(e.Get()), "<psf:Feature xmlns:psf=\"" + Utf16ToUtf8(fw) + "\" name=\"p:n\"/>");
  // Refused as CreateElement refuses them, also for a name accepted before in another namespace.
  for (auto [start, end, uri] : {std::tuple{u"psf:", u"Feature", (const char16_t*)nullptr},
                                 std::tuple{u"a\"", u"b", fw}, std::tuple{(const char16_t*)nullptr, (const char16_t*)nullptr, fw},
                                 std::tuple{u"psf:", u"", fw}, std::tuple{u"1:", u"x", fw}}) {
    ComRef<IXMLDOMElement> bad;
    EXPECT_EQ(b->CreateNamedElement(start, end, uri, nullptr, u"n", bad.Out()), E_INVALIDARG);
    EXPECT_FALSE(bad);
  }
  EXPECT_EQ(b->CreateNamedElement(u"psf:", u"Feature", fw, nullptr, u"n", nullptr), E_INVALIDARG);
}

// The first attribute holding a value is the one a walk over get_attributes finds: declarations
// before attributes, the default declaration, a prefixed attribute, an attribute whose text is
// made of several pieces, the first of two holding it; none holding it is S_FALSE; a value that is
// not ASCII and an element of another document are left to the generic calls.
TEST(Dom, FirstAttributeHoldingAValueIsWhatTheAttributeMapShows) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(
      "<r x=\"urn:x\" xmlns:b=\"urn:b\" y=\"urn:a\" xmlns=\"urn:d\" xmlns:a=\"urn:a\" b:z=\"urn:z\" "
      "w=\"u&amp;v\" v=\"\" t=\"urn:b\"/>");
  ASSERT_TRUE(doc);
  ComRef<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.Out()), S_OK);
  ComRef<IQxvDomBuilder> b;
  ASSERT_EQ(doc->QueryInterface(IID_IQxvDomBuilder, b.OutVoid()), S_OK);
  auto generic = [&](const std::u16string& value) -> std::string {
    for (const std::string& name : AttributeNames(root.Get())) {
      Bstr n(Utf8ToUtf16(name).c_str());
      VARIANT v;
      VariantInit(&v);
      root->getAttribute(n, &v);
      const bool same = v.vt == VT_BSTR && std::u16string(v.bstrVal) == value;
      VariantClear(&v);
      if (same) return name;
    }
    return "(none)";
  };
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"urn:b", "xmlns:b"}, {u"urn:d", "xmlns"}, {u"urn:a", "xmlns:a"}, {u"urn:x", "x"},
      {u"urn:z", "b:z"},     {u"u&v", "w"},       {u"", "v"},             {u"urn:none", "(none)"}};
  for (auto [value, expected] : cases) {
    Bstr name;
    HRESULT hr = b->FindAttributeHolding(root.Get(), value, name.Out());
    const std::string found = hr == S_OK ? Utf16ToUtf8(name.Get()) : hr == S_FALSE ? "(none)" : "(failed)";
    EXPECT_EQ(found, expected) << Utf16ToUtf8(value);
    EXPECT_EQ(found, generic(value)) << Utf16ToUtf8(value);
  }
  Bstr name;
  EXPECT_EQ(b->FindAttributeHolding(root.Get(), u"urn:\u00e9", name.Out()), E_NOINTERFACE);
  ComRef<IXMLDOMDocument2> other = NewDocument();
  ComRef<IQxvDomBuilder> ob;
  ASSERT_EQ(other->QueryInterface(IID_IQxvDomBuilder, ob.OutVoid()), S_OK);
  EXPECT_EQ(ob->FindAttributeHolding(root.Get(), u"urn:b", name.Out()), E_NOINTERFACE);
  EXPECT_EQ(b->FindAttributeHolding(root.Get(), u"urn:b", nullptr), E_POINTER);
}

// The document element asked for by namespace and local name answers as its get_namespaceURI
// and get_baseName compare: a prefixed root, the default namespace, no namespace, a name beyond
// ASCII, a name only the beginning of the root's, and a document without an element.
TEST(Dom, DocumentElementNamedAnswersAsItsNamesCompare) {
  struct Case {
    const char* xml;
    const char16_t* uri;
    const char16_t* local;
  };
  const Case cases[] = {
      {"<p:T xmlns:p=\"urn:f\"/>", u"urn:f", u"T"},       {"<p:T xmlns:p=\"urn:f\"/>", u"urn:f", u"Ticket"},
      {"<p:T xmlns:p=\"urn:f\"/>", u"urn:g", u"T"},       {"<p:T xmlns:p=\"urn:f\"/>", u"urn:", u"T"},
      {"<T xmlns=\"urn:f\"/>", u"urn:f", u"T"},           {"<T/>", u"", u"T"},
      {"<T/>", nullptr, u"T"},                             {"<T/>", u"urn:f", u"T"},
      {"<p:\xc3\xa9 xmlns:p=\"urn:f\"/>", u"urn:f", u"\u00e9"},
      {"<p:\xc3\xa9 xmlns:p=\"urn:f\"/>", u"urn:f", u"\u00e8"},
      {"<p:\xc3\xa9 xmlns:p=\"urn:f\"/>", u"urn:f", u"e"},
      {"<p:Tx xmlns:p=\"urn:f\"/>", u"urn:f", u"T"},
  };
  for (const Case& c : cases) {
    ComRef<IXMLDOMDocument2> doc = LoadDocument(c.xml);
    ASSERT_TRUE(doc) << c.xml;
    ComRef<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(root.Out()), S_OK);
    Bstr uri, local;
    ASSERT_EQ(root->get_namespaceURI(uri.Out()), S_OK);
    ASSERT_EQ(root->get_baseName(local.Out()), S_OK);
    const bool same = std::u16string(uri.Get() ? uri.Get() : u"") == std::u16string(c.uri ? c.uri : u"") &&
                      std::u16string(local.Get() ? local.Get() : u"") == std::u16string(c.local);
    ComRef<IQxvDomBuilder> b;
    ASSERT_EQ(doc->QueryInterface(IID_IQxvDomBuilder, b.OutVoid()), S_OK);
    ComRef<IXMLDOMElement> found;
    EXPECT_EQ(b->DocumentElementNamed(c.uri, c.local, found.Out()), same ? S_OK : S_FALSE) << c.xml;
    EXPECT_EQ(bool(found), same) << c.xml;
    if (found) {
      Bstr name;
      ASSERT_EQ(found->get_nodeName(name.Out()), S_OK);
      Bstr rootName;
      ASSERT_EQ(root->get_nodeName(rootName.Out()), S_OK);
      EXPECT_EQ(std::u16string(name.Get()), std::u16string(rootName.Get()));
    }
  }
  ComRef<IXMLDOMDocument2> empty = NewDocument();
  ComRef<IQxvDomBuilder> b;
  ASSERT_EQ(empty->QueryInterface(IID_IQxvDomBuilder, b.OutVoid()), S_OK);
  ComRef<IXMLDOMElement> none;
  EXPECT_EQ(b->DocumentElementNamed(u"urn:f", u"T", none.Out()), S_FALSE);
  EXPECT_FALSE(none);
  EXPECT_EQ(b->DocumentElementNamed(u"urn:f", u"T", nullptr), E_INVALIDARG);
}

// Which of a list of names a node is answers as its type, namespace and local name compare, for
// every node of a document (elements of the namespace under any prefix or as the default one,
// of another namespace or none, a longer name, text, comments, attributes and declarations);
// a node of another document is left to the generic calls.
TEST(Dom, ElementNameIndexAnswersAsItsNamesCompare) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(
      "<p:T xmlns:p='urn:f' xmlns:q='urn:g' a='1'><p:Option/><q:Option/><Option/><p:Optional/>"
      "<o:Value xmlns:o='urn:f'>text<!--c--></o:Value><Value xmlns='urn:f'/><p:\xc3\xa9/></p:T>");
  ASSERT_TRUE(doc);
  ComRef<IQxvDomBuilder> b;
  ASSERT_EQ(doc->QueryInterface(IID_IQxvDomBuilder, b.OutVoid()), S_OK);
  const WCHAR* const names[] = {u"Feature", u"Option", u"Value", u"\u00e9", u"T"};
  std::vector<ComRef<IXMLDOMNode>> nodes;
  std::vector<ComRef<IXMLDOMNode>> pending{ComRef<IXMLDOMNode>(doc.Get())};
  while (!pending.empty()) {
    ComRef<IXMLDOMNode> n = pending.back();
    pending.pop_back();
    nodes.push_back(n);
    ComRef<IXMLDOMNamedNodeMap> attributes;
    if (n->get_attributes(attributes.Out()) == S_OK && attributes) {
      LONG count = 0;
      attributes->get_length(&count);
      for (LONG i = 0; i < count; ++i) {
        ComRef<IXMLDOMNode> a;
        if (attributes->get_item(i, a.Out()) == S_OK) nodes.push_back(a);
      }
    }
    ComRef<IXMLDOMNode> c;
    n->get_firstChild(c.Out());
    while (c) {
      pending.push_back(c);
      ComRef<IXMLDOMNode> next;
      c->get_nextSibling(next.Out());
      c = next;
    }
  }
  ASSERT_GT(nodes.size(), 14u);
  int found = 0;
  for (const auto& n : nodes) {
    DOMNodeType type = NODE_INVALID;
    n->get_nodeType(&type);
    Bstr uri, local, name;
    n->get_namespaceURI(uri.Out());
    n->get_baseName(local.Out());
    n->get_nodeName(name.Out());
    int expected = -1;
    if (type == NODE_ELEMENT && std::u16string(uri.Get() ? uri.Get() : u"") == u"urn:f")
      for (int i = 0; i < 5; ++i)
        if (std::u16string(local.Get() ? local.Get() : u"") == names[i]) expected = i;
    int index = 7;
    EXPECT_EQ(b->ElementNameIndex(n.Get(), u"urn:f", names, 5, &index), expected >= 0 ? S_OK : S_FALSE)
        << Utf16ToUtf8(name.Get() ? name.Get() : u"");
    EXPECT_EQ(index, expected) << Utf16ToUtf8(name.Get() ? name.Get() : u"");
    found += expected >= 0;
  }
  EXPECT_EQ(found, 5);  // T, p:Option, o:Value, the default-namespace Value, p:é
  ComRef<IXMLDOMDocument2> other = LoadDocument("<p:Option xmlns:p='urn:f'/>");
  ComRef<IXMLDOMElement> foreign;
  ASSERT_EQ(other->get_documentElement(foreign.Out()), S_OK);
  int index = 0;
  EXPECT_EQ(b->ElementNameIndex(foreign.Get(), u"urn:f", names, 5, &index), E_NOINTERFACE);
  EXPECT_EQ(b->ElementNameIndex(foreign.Get(), u"urn:f", names, 5, nullptr), E_POINTER);
}

// A search of the whole document for the elements of one name and name attribute, answered
// without the evaluator, finds what the evaluator finds for the same query written otherwise:
// in document order, at any depth, from any context node (even a detached one), never an
// element of another namespace, one whose name attribute is in a namespace, or one outside the
// document; an unbound prefix is refused both ways.
TEST(Dom, NamedSearchOfTheDocumentFindsWhatTheEvaluatorFinds) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(
      "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" xmlns:c=\"urn:a\">"
      "<a:E name=\"v\" n=\"1\"/><b:E name=\"v\" n=\"2\"/><a:E b:name=\"v\" n=\"3\"/>"
      "<a:F name=\"v\" n=\"4\"><c:E name=\"v\" n=\"5\"><a:E name=\"v\" n=\"6\"/></c:E></a:F>"
      "<a:E name=\"w\" n=\"7\"/><a:E name=\"x&amp;y\" n=\"8\"/><a:E name=\"\" n=\"9\"/>"
      "<a:E n=\"10\"/><!-- <a:E name=\"v\"/> --><a:E name=\"v\" n=\"11\">text</a:E></r>");
  ASSERT_TRUE(doc);
  SetSelectionNamespaces(doc.Get(), u"xmlns:p='urn:a' xmlns:q='urn:b' xmlns:p2='urn:none'");
  ComRef<IXMLDOMNode> inner = Select(doc.Get(), u"/r/*[4]");
  ASSERT_TRUE(inner);
  // A detached element holding a match: never found by a search of the document.
  ComRef<IXMLDOMNode> detached;
  {
    ComRef<IXMLDOMNode> original = Select(doc.Get(), u"/r/*[1]");
    ASSERT_TRUE(original);
    ASSERT_EQ(original->cloneNode(VARIANT_TRUE, detached.Out()), S_OK);
  }
  auto found = [](IXMLDOMNode* context, const std::u16string& query, std::vector<std::string>* out) {
    ComRef<IXMLDOMNodeList> list;
    Bstr q(query.c_str());
    HRESULT hr = context->selectNodes(q, list.Out());
    if (FAILED(hr)) return hr;
    for (;;) {
      ComRef<IXMLDOMNode> n;
      if (list->nextNode(n.Out()) != S_OK || !n) break;
      out->push_back(XmlOf(n.Get()));
    }
    return hr;
  };
  struct Case {
    const char16_t* step;
    const char16_t* value;
    size_t expected;
  };
  const Case cases[] = {{u"p:E", u"v", 4},  {u"q:E", u"v", 1},   {u"p:F", u"v", 1}, {u"p:E", u"w", 1},
                        {u"p:E", u"x&y", 1}, {u"p:E", u"", 1},   {u"p:E", u"none", 0}, {u"p2:E", u"v", 0},
                        {u"p:G", u"v", 0}};
  for (IXMLDOMNode* context : {static_cast<IXMLDOMNode*>(doc.Get()), inner.Get(), detached.Get()}) {
    for (const Case& c : cases) {
      const std::u16string value(c.value);
      const std::u16string fast = u"//" + std::u16string(c.step) + u"[@name = \"" + value + u"\"]";
      const std::u16string evaluated = u"//" + std::u16string(c.step) + u"[@name=\"" + value + u"\"]";
      std::vector<std::string> a, b;
      ASSERT_EQ(found(context, fast, &a), S_OK) << Utf16ToUtf8(fast);
      ASSERT_EQ(found(context, evaluated, &b), S_OK) << Utf16ToUtf8(evaluated);
      EXPECT_EQ(a, b) << Utf16ToUtf8(fast);
      EXPECT_EQ(a.size(), c.expected) << Utf16ToUtf8(fast);
    }
  }
  std::vector<std::string> a;
  ASSERT_EQ(found(doc.Get(), u"//p:E[@name = \"v\"]", &a), S_OK);
  ASSERT_EQ(a.size(), 4u);
  const char* const order[] = {" n=\"1\"", " n=\"5\"", " n=\"6\"", " n=\"11\""};  // document order
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NE(a[i].find(order[i]), std::string::npos) << i;
  std::vector<std::string> none;
  EXPECT_TRUE(FAILED(found(doc.Get(), u"//z:E[@name = \"v\"]", &none)));
  EXPECT_TRUE(FAILED(found(doc.Get(), u"//z:E[@name=\"v\"]", &none)));
  EXPECT_TRUE(none.empty());
}

// Paths of several element steps answer as the evaluator answers them (the same path with an
// always-true predicate after its first step, which only the evaluator takes): document order
// when the steps pass through nested elements of one name (children of an inner element before
// the later children of an outer one), each node once when nested elements are searched below,
// the name predicate on any step, from the document, from an element inside it and from a
// detached copy.
TEST(Dom, ElementPathsAnswerAsEvaluatedPaths) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(
      "<r xmlns:a='urn:a' xmlns:b='urn:b' xmlns:c='urn:a'>"
      "<a:F name='x' n='1'><a:O n='2'><a:S name='r' n='3'><a:P name='p' n='4'/></a:S></a:O>"
      "<a:F name='y' n='5'><a:O n='6'><a:S name='r' n='7'><a:P name='p' n='8'/></a:S></a:O></a:F>"
      "<a:O n='9'/></a:F>"
      "<b:F name='x' n='10'><a:O n='11'/></b:F><c:F name='x' n='12'>text<a:O n='13'/></c:F>"
      "<a:P name='p' n='14'/><a:P name='q' n='15'/></r>");
  ASSERT_TRUE(doc);
  SetSelectionNamespaces(doc.Get(), u"xmlns:p='urn:a' xmlns:q='urn:b'");
  ComRef<IXMLDOMNode> inner = Select(doc.Get(), u"/r/*[1]/*[2]");  // a:F n=5
  ComRef<IXMLDOMNode> detached;
  {
    ComRef<IXMLDOMNode> first = Select(doc.Get(), u"/r/*[1]");
    ASSERT_TRUE(inner && first);
    ASSERT_EQ(first->cloneNode(VARIANT_TRUE, detached.Out()), S_OK);
  }
  auto numbers = [](IXMLDOMNode* context, const std::u16string& query) { return SelectedNumbers(context, query, ","); };
  const struct {
    const char16_t* query;
    const char* fromDocument;
    const char* fromInner;
  } cases[] = {
      {u"//p:F/p:O", "2,6,9,13", "2,6,9,13"},
      {u"//p:F//p:P", "4,8", "4,8"},
      {u"//p:F//p:F", "5", "5"},
      {u"//p:F[@name = \"x\"]/p:O", "2,9,13", "2,9,13"},
      {u"//p:F[@name = \"x\"]/p:O//p:S[@name = \"r\"]//p:P[@name = \"p\"]", "4", "4"},
      {u"//p:F[@name = \"y\"]/p:O/p:S/p:P", "8", "8"},
      {u"//q:F/p:O", "11", "11"},
      {u"//p:P", "4,8,14,15", "4,8,14,15"},
      {u"//p:P[@name = \"q\"]", "15", "15"},
      {u"//p:F[@name = \"none\"]/p:O", "", ""},
      {u"/p:F", "", ""},
      {u"./p:O", "", "6"},
      {u"p:O//p:P", "", "8"},
      {u".//p:P[@name = \"p\"]", "4,8,14", "8"},
      {u".//p:S/p:P", "4,8", "8"},
      {u"//u:F/p:O", "failed", "failed"},
  };
  for (const auto& c : cases) {
    const std::u16string fast = c.query, slow = EvaluatedForm(fast);
    EXPECT_EQ(numbers(doc.Get(), fast), c.fromDocument) << Utf16ToUtf8(fast);
    EXPECT_EQ(numbers(inner.Get(), fast), c.fromInner) << Utf16ToUtf8(fast);
    for (IXMLDOMNode* context : {static_cast<IXMLDOMNode*>(doc.Get()), inner.Get(), detached.Get()})
      EXPECT_EQ(numbers(context, fast), numbers(context, slow)) << Utf16ToUtf8(fast) << " / " << Utf16ToUtf8(slow);
  }
}

// A union of element paths (the ticket code asks for an option as an Option element or as the
// value of its OptionName property) answers as libxml2's evaluation of the same union: the nodes
// of every branch in document order whatever the order of the branches, each node once, a bar
// inside a literal no branch separator, any failing branch failing the whole.
TEST(Dom, UnionsOfElementPathsAnswerAsEvaluatedUnions) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(
      "<r xmlns:a='urn:a'><a:F name='x' n='1'><a:O n='2'/><a:S name='OptionName' n='3'><a:V n='4'/></a:S></a:F>"
      "<a:F name='y' n='5'><a:S name='OptionName' n='6'><a:V n='7'/></a:S></a:F>"
      "<a:F name='x|y' n='8'><a:O n='9'/></a:F></r>");
  ASSERT_TRUE(doc);
  SetSelectionNamespaces(doc.Get(), u"xmlns:p='urn:a'");
  const std::u16string optionX = u"//p:F[@name = \"x\"]/p:O", optionY = u"//p:F[@name = \"y\"]/p:O";
  const std::u16string valueX = u"//p:F[@name = \"x\"]/p:S[@name = \"OptionName\"]/p:V";
  const std::u16string valueY = u"//p:F[@name = \"y\"]/p:S[@name = \"OptionName\"]/p:V";
  const struct {
    std::vector<std::u16string> branches;
    const char16_t* bar;
    const char* selected;
  } cases[] = {
      {{optionX, valueX}, u" | ", "2,4"},
      {{optionY, valueY}, u" | ", "7"},  // the first branch finds nothing
      {{valueY, optionX}, u" | ", "2,7"},
      {{u"//p:O", optionX}, u" | ", "2,9"},
      {{u"//p:F[@name = \"x|y\"]/p:O", optionX}, u"|", "2,9"},
      {{u"//p:F[@name = \"x|y\"]/p:O"}, u"", "9"},
      {{u"//p:O", u"//u:O"}, u" | ", "failed"},
  };
  for (const auto& c : cases) {
    std::u16string fast, slow;
    for (size_t i = 0; i < c.branches.size(); ++i) {
      fast += (i ? c.bar : u"") + c.branches[i];
      slow += (i ? u" | " : u"") + EvaluatedForm(c.branches[i]);
    }
    EXPECT_EQ(SelectedNumbers(doc.Get(), fast, ","), c.selected) << Utf16ToUtf8(fast);
    EXPECT_EQ(SelectedNumbers(doc.Get(), fast, ","), SelectedNumbers(doc.Get(), slow, ",")) << Utf16ToUtf8(slow);
  }
  // The single node of a union is the first in document order.
  ComRef<IXMLDOMNode> first;
  Bstr q((valueY + u" | " + optionX).c_str());
  ASSERT_EQ(doc->selectSingleNode(q, first.Out()), S_OK);
  ComRef<IXMLDOMElement> e;
  ASSERT_EQ(first->QueryInterface(IID_IXMLDOMElement, e.OutVoid()), S_OK);
  VARIANT v;
  VariantInit(&v);
  e->getAttribute(Bstr(u"n"), &v);
  EXPECT_EQ(v.vt == VT_BSTR ? Utf16ToUtf8(v.bstrVal) : std::string("?"), "2");
  VariantClear(&v);
  Bstr empty(u"//p:O | ");
  EXPECT_TRUE(FAILED(doc->selectSingleNode(empty, first.Out())));
}

// Selections repeated over a document that stands still answer from what was gathered for it;
// any change made in between must be seen at once. Each case changes the document one way after
// the selections were made twice (the second time from what was kept), and every selection made
// after it, the first and the repeated one, must answer as libxml2's evaluation of the path does,
// from the document and from an element, and differently from before the change. The markup
// names one namespace by the default declaration and by two prefixes.
TEST(Dom, ElementPathsSeeEveryChangeBetweenSelections) {
  const char kMarkup[] =
      "<r xmlns='urn:a' xmlns:a='urn:a' xmlns:c='urn:a' xmlns:b='urn:b'>"
      "<F name='x' n='1'><a:O n='2'><S name='r' n='3'/></a:O><c:O n='4'><c:S name='r' n='5'/><S name='s' n='6'/></c:O></F>"
      "<a:F name='y' n='7'><O n='8'><S name='r' n='9'/></O></a:F>"
      "<b:F name='x' n='10'><O n='11'/></b:F><c:F name='z' n='12'/></r>";
  const char16_t* const kQueries[] = {
      u"//p:F", u"//p:F[@name = \"x\"]", u"//p:S[@name = \"r\"]", u"//p:F[@name = \"x\"]/p:O//p:S[@name = \"r\"]",
      u"//p:O", u"//p:O[@name = \"x\"]", u"//q:F", u".//p:S[@name = \"r\"]", u".//p:O"};
  using Change = void (*)(IXMLDOMDocument2* doc);
  // The element of an "n" attribute, found by an evaluated path.
  static auto byN = [](IXMLDOMDocument2* doc, const char16_t* n) {
    ComRef<IXMLDOMElement> e;
    ComRef<IXMLDOMNode> node = Select(doc, (u"//*[@n = '" + std::u16string(n) + u"']").c_str());
    if (node) node.As(e, IID_IXMLDOMElement);
    return e;
  };
  static auto newElement = [](IXMLDOMDocument2* doc, const char16_t* qname, const char16_t* uri, const char16_t* name,
                              const char16_t* n) {
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ELEMENT;
    ComRef<IXMLDOMNode> node;
    ComRef<IXMLDOMElement> e;
    if (FAILED(doc->createNode(type, Bstr(qname), Bstr(uri), node.Out())) || FAILED(node.As(e, IID_IXMLDOMElement)))
      return e;
    if (name) e->setAttribute(Bstr(u"name"), StringVariant(name));
    e->setAttribute(Bstr(u"n"), StringVariant(n));
    return e;
  };
  static auto setAttribute = [](IXMLDOMElement* e, const char16_t* name, const char16_t* value) {
    return e ? e->setAttribute(Bstr(name), StringVariant(value)) : E_POINTER;
  };
  const struct {
    const char* what;
    Change change;
  } cases[] = {
      {"an element appended",
       [](IXMLDOMDocument2* doc) {
         ComRef<IXMLDOMElement> s = newElement(doc, u"c:S", u"urn:a", u"r", u"20");
         ASSERT_TRUE(s);
         ASSERT_EQ(byN(doc, u"2")->appendChild(s.Get(), nullptr), S_OK);
       }},
      {"an element removed",
       [](IXMLDOMDocument2* doc) { ASSERT_EQ(byN(doc, u"1")->removeChild(byN(doc, u"4").Get(), nullptr), S_OK); }},
      {"an element replaced",
       [](IXMLDOMDocument2* doc) {
         ComRef<IXMLDOMElement> f = newElement(doc, u"F", u"urn:a", u"x", u"21"), root;
         ASSERT_TRUE(f);
         doc->get_documentElement(root.Out());
         ASSERT_EQ(root->replaceChild(f.Get(), byN(doc, u"7").Get(), nullptr), S_OK);
       }},
      {"an element moved ahead",
       [](IXMLDOMDocument2* doc) {
         ComRef<IXMLDOMElement> root;
         doc->get_documentElement(root.Out());
         VARIANT ref;
         VariantInit(&ref);
         ref.vt = VT_UNKNOWN;
         ComRef<IXMLDOMElement> first = byN(doc, u"1");
         ref.punkVal = first.Get();
         ASSERT_EQ(root->insertBefore(byN(doc, u"12").Get(), ref, nullptr), S_OK);
       }},
      {"an element moved below another",
       [](IXMLDOMDocument2* doc) { ASSERT_EQ(byN(doc, u"11")->appendChild(byN(doc, u"3").Get(), nullptr), S_OK); }},
      {"a name attribute set",
       [](IXMLDOMDocument2* doc) { ASSERT_EQ(setAttribute(byN(doc, u"7").Get(), u"name", u"x"), S_OK); }},
      {"a name attribute added",
       [](IXMLDOMDocument2* doc) { ASSERT_EQ(setAttribute(byN(doc, u"8").Get(), u"name", u"x"), S_OK); }},
      {"a name attribute removed",
       [](IXMLDOMDocument2* doc) { ASSERT_EQ(byN(doc, u"5")->removeAttribute(Bstr(u"name")), S_OK); }},
      {"a name attribute's node given another value",
       [](IXMLDOMDocument2* doc) {
         ComRef<IXMLDOMAttribute> name;
         ASSERT_EQ(byN(doc, u"3")->getAttributeNode(Bstr(u"name"), name.Out()), S_OK);
         ASSERT_EQ(name->put_nodeValue(StringVariant(u"s")), S_OK);
       }},
      {"a name attribute node attached",
       [](IXMLDOMDocument2* doc) {
         ComRef<IXMLDOMAttribute> name;
         ASSERT_EQ(doc->createAttribute(Bstr(u"name"), name.Out()), S_OK);
         ASSERT_EQ(name->put_text(Bstr(u"x")), S_OK);
         ASSERT_EQ(byN(doc, u"12")->setAttributeNode(name.Get(), nullptr), S_OK);
       }},
      {"an element's text set over its children",
       [](IXMLDOMDocument2* doc) { ASSERT_EQ(byN(doc, u"4")->put_text(Bstr(u"none")), S_OK); }},
      {"a prefix declared again with another namespace",
       [](IXMLDOMDocument2* doc) {
         ComRef<IXMLDOMElement> root;
         doc->get_documentElement(root.Out());
         ASSERT_EQ(setAttribute(root.Get(), u"xmlns:c", u"urn:b"), S_OK);
       }},
      {"the default namespace declared again",
       [](IXMLDOMDocument2* doc) {
         ComRef<IXMLDOMElement> root;
         doc->get_documentElement(root.Out());
         ASSERT_EQ(setAttribute(root.Get(), u"xmlns", u"urn:b"), S_OK);
       }},
      {"a declaration's node given another namespace",
       [](IXMLDOMDocument2* doc) {
         ComRef<IXMLDOMElement> root;
         doc->get_documentElement(root.Out());
         ComRef<IXMLDOMAttribute> declaration;
         ASSERT_EQ(root->getAttributeNode(Bstr(u"xmlns:a"), declaration.Out()), S_OK);
         ASSERT_EQ(declaration->put_nodeValue(StringVariant(u"urn:b")), S_OK);
       }},
      {"a copy of a subtree appended",
       [](IXMLDOMDocument2* doc) {
         ComRef<IXMLDOMNode> copy;
         ASSERT_EQ(byN(doc, u"1")->cloneNode(VARIANT_TRUE, copy.Out()), S_OK);
         ASSERT_EQ(byN(doc, u"7")->appendChild(copy.Get(), nullptr), S_OK);
       }},
      {"a fragment's children inserted",
       [](IXMLDOMDocument2* doc) {
         ComRef<IXMLDOMDocumentFragment> fragment;
         ASSERT_EQ(doc->createDocumentFragment(fragment.Out()), S_OK);
         ComRef<IXMLDOMElement> o = newElement(doc, u"a:O", u"urn:a", nullptr, u"22");
         ComRef<IXMLDOMElement> s = newElement(doc, u"S", u"urn:a", u"r", u"23");
         ASSERT_TRUE(o && s);
         ASSERT_EQ(o->appendChild(s.Get(), nullptr), S_OK);
         ASSERT_EQ(fragment->appendChild(o.Get(), nullptr), S_OK);
         ASSERT_EQ(byN(doc, u"7")->appendChild(fragment.Get(), nullptr), S_OK);
       }},
      {"other markup loaded",
       [](IXMLDOMDocument2* doc) {
         VARIANT_BOOL ok = VARIANT_FALSE;
         ASSERT_EQ(doc->loadXML(Bstr(u"<F xmlns='urn:a' name='x' n='30'><O n='31'><S name='r' n='32'/></O></F>"), &ok),
                   S_OK);
       }},
      {"the selection prefixes bound to other namespaces",
       [](IXMLDOMDocument2* doc) { SetSelectionNamespaces(doc, u"xmlns:p='urn:b' xmlns:q='urn:a'"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ComRef<IXMLDOMDocument2> doc = LoadDocument(kMarkup);
    ASSERT_TRUE(doc);
    SetSelectionNamespaces(doc.Get(), u"xmlns:p='urn:a' xmlns:q='urn:b'");
    ComRef<IXMLDOMElement> inner = byN(doc.Get(), u"1");
    ASSERT_TRUE(inner);
    const std::vector<IXMLDOMNode*> contexts{doc.Get(), inner.Get()};
    auto answers = [&] {
      std::string all;
      for (IXMLDOMNode* context : contexts)
        for (const char16_t* query : kQueries) {
          // The first answer is found by walking the tree, the repeated one from what was kept.
          const std::string first = SelectedNumbers(context, query, ","), again = SelectedNumbers(context, query, ",");
          const std::string evaluated = SelectedNumbers(context, EvaluatedForm(query), ",");
          EXPECT_EQ(first, evaluated) << Utf16ToUtf8(query);
          EXPECT_EQ(again, evaluated) << Utf16ToUtf8(query);
          all += again + ";";
        }
      return all;
    };
    const std::string before = answers();
    c.change(doc.Get());
    if (HasFatalFailure()) return;
    EXPECT_NE(answers(), before);
  }
}

// A subtree attached below many declarations (a few, and more than the fix-up keeps in a plain
// list) reuses those in scope and declares again only a prefix rebound on the way.
TEST(Dom, AttachedSubtreeReusesDeclarationsInScope) {
  for (int declared : {3, 40}) {
    std::string markup = "<r";
    for (int i = 0; i < declared; ++i) markup += " xmlns:n" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
    markup += "><inner xmlns:n1=\"urn:other\"/></r>";
    ComRef<IXMLDOMDocument2> doc = LoadDocument(markup);
    ASSERT_TRUE(doc) << declared;
    ComRef<IXMLDOMNode> inner = Select(doc.Get(), u"/r/inner");
    ASSERT_TRUE(inner) << declared;
    const std::string last = std::to_string(declared - 1);
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ELEMENT;
    Bstr aName(Utf8ToUtf16("n" + last + ":A").c_str()), aUri(Utf8ToUtf16("urn:" + last).c_str());
    Bstr bName(u"n1:B"), bUri(u"urn:1"), cName(u"n0:C"), cUri(u"urn:0");
    ComRef<IXMLDOMNode> a, b, c, appended;
    ASSERT_EQ(doc->createNode(type, aName, aUri, a.Out()), S_OK);
    ASSERT_EQ(doc->createNode(type, bName, bUri, b.Out()), S_OK);
    ASSERT_EQ(doc->createNode(type, cName, cUri, c.Out()), S_OK);
    ASSERT_EQ(a->appendChild(b.Get(), appended.Out()), S_OK);
    ASSERT_EQ(a->appendChild(c.Get(), appended.Out()), S_OK);
    ASSERT_EQ(inner->appendChild(a.Get(), appended.Out()), S_OK);
    const std::string xml = XmlOf(doc.Get());
    EXPECT_EQ(XmllintProblems(xml), "") << xml;
    EXPECT_NE(xml.find("<inner xmlns:n1=\"urn:other\"><n" + last + ":A><n1:B xmlns:n1=\"urn:1\"/><n0:C/></n" + last +
                       ":A></inner>"),
              std::string::npos)
        << declared << ": " << xml;
  }
}

TEST(Dom, TreeEditing) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument("<r><a/><b/><c/></r>");
  ASSERT_TRUE(doc);
  ComRef<IXMLDOMElement> root;
  doc->get_documentElement(root.Out());
  ComRef<IXMLDOMNode> a = Select(doc.Get(), u"/r/a"), b = Select(doc.Get(), u"/r/b"), c = Select(doc.Get(), u"/r/c");
  ASSERT_TRUE(a && b && c);

  // Moving c before a, removing b, and walking what is left.
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_UNKNOWN;
  ref.punkVal = a.Get();
  ComRef<IXMLDOMNode> out;
  ASSERT_EQ(root->insertBefore(c.Get(), ref, out.Out()), S_OK);
  ASSERT_EQ(root->removeChild(b.Get(), out.Out()), S_OK);
  EXPECT_EQ(XmlOf(root.Get()), "<r><c/><a/></r>");
  ComRef<IXMLDOMNode> parent;
  EXPECT_EQ(b->get_parentNode(parent.Out()), S_FALSE);
  EXPECT_EQ(root->removeChild(b.Get(), out.Out()), E_INVALIDARG);  // no longer a child

  // A removed node can be appended again; a node cannot go under itself.
  ASSERT_EQ(a->appendChild(b.Get(), out.Out()), S_OK);
  EXPECT_EQ(b->appendChild(a.Get(), out.Out()), E_FAIL);
  EXPECT_EQ(XmlOf(root.Get()), "<r><c/><a><b/></a></r>");
  ComRef<IXMLDOMNode> next, first;
  ASSERT_EQ(c->get_nextSibling(next.Out()), S_OK);
  Bstr name;
  next->get_nodeName(name.Out());
  EXPECT_EQ(Utf8(name), "a");
  ASSERT_EQ(root->get_firstChild(first.Out()), S_OK);
  first->get_nodeName(name.Out());
  EXPECT_EQ(Utf8(name), "c");
  ASSERT_EQ(b->get_parentNode(parent.Out()), S_OK);
  parent->get_nodeName(name.Out());
  EXPECT_EQ(Utf8(name), "a");

  // A second root element is refused; a node of another document is refused.
  ComRef<IXMLDOMElement> extra;
  Bstr tag(u"x");
  ASSERT_EQ(doc->createElement(tag, extra.Out()), S_OK);
  EXPECT_EQ(doc->appendChild(extra.Get(), out.Out()), E_FAIL);
  ComRef<IXMLDOMDocument2> other = LoadDocument("<o/>");
  ComRef<IXMLDOMElement> foreign;
  other->get_documentElement(foreign.Out());
  EXPECT_EQ(root->appendChild(foreign.Get(), out.Out()), E_INVALIDARG);

  // Replacing the text of an element keeps earlier wrappers of its children valid.
  ComRef<IXMLDOMNode> kept = Select(doc.Get(), u"/r/c");
  Bstr t(u"plain");
  ASSERT_EQ(root->put_text(t), S_OK);
  EXPECT_EQ(XmlOf(root.Get()), "<r>plain</r>");
  kept->get_nodeName(name.Out());
  EXPECT_EQ(Utf8(name), "c");
}

TEST(Dom, StreamRoundTripAndRewriteThroughTheDocumentStream) {
  ComRef<IXMLDOMDocument2> doc = LoadDocument(kTicket, true);
  ASSERT_TRUE(doc);
  // The document read through its stream.
  ComRef<IStream> stream;
  ASSERT_EQ(doc->QueryInterface(IID_IStream, stream.OutVoid()), S_OK);
  std::string bytes;
  char buf[100];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got) bytes.append(buf, got);
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p1:PrintTicket", 0), 0u) << bytes;
  EXPECT_EQ(XmllintProblems(bytes), "");

  // Into a memory stream, and loaded back: the same markup.
  ComRef<IStream> mem;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, mem.Out()), S_OK);
  VARIANT dest;
  VariantInit(&dest);
  dest.vt = VT_UNKNOWN;
  dest.punkVal = mem.Get();
  ASSERT_EQ(doc->save(dest), S_OK);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  mem->Seek(zero, STREAM_SEEK_SET, nullptr);
  ComRef<IXMLDOMDocument2> copy = NewDocument();
  copy->put_preserveWhiteSpace(VARIANT_TRUE);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(copy->load(dest, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(XmlOf(copy.Get()), XmlOf(doc.Get()));

  // Markup written to the document's stream from the start replaces the document on release.
  const char replacement[] = "<psf:PrintTicket xmlns:psf=\"urn:x\"><psf:Feature/></psf:PrintTicket>";
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(stream->Write(replacement, sizeof replacement - 1, nullptr), S_OK);
  stream.Reset();
  std::string now = XmlOf(doc.Get());
  EXPECT_NE(now.find("<psf:Feature/>"), std::string::npos) << now;
}

TEST(Dom, WhiteSpaceAndParseErrors) {
  const char markup[] = "<r>\n  <a> x </a>\n</r>";
  ComRef<IXMLDOMDocument2> dropped = LoadDocument(markup, false), kept = LoadDocument(markup, true);
  ASSERT_TRUE(dropped && kept);
  EXPECT_EQ(XmlOf(dropped.Get()), "<r><a> x </a></r>");
  EXPECT_EQ(XmlOf(kept.Get()), "<r>\n  <a> x </a>\n</r>");

  ComRef<IXMLDOMDocument2> doc = NewDocument();
  Bstr broken(u"<r><a></r>");
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(doc->loadXML(broken, &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  ComRef<IXMLDOMParseError> error;
  ASSERT_EQ(doc->get_parseError(error.Out()), S_OK);
  LONG code = 0, line = 0;
  error->get_errorCode(&code);
  error->get_line(&line);
  EXPECT_EQ(HRESULT(code), XMLPARSE_E_MALFORMED);
  EXPECT_EQ(line, 1);
  Bstr reason;
  error->get_reason(reason.Out());
  EXPECT_FALSE(reason.Empty());

  // Bad XPath is an error, not an empty result; bad selection namespaces are refused.
  ComRef<IXMLDOMNode> node;
  Bstr q(u"//a[@name = \"x]");
  EXPECT_EQ(dropped->selectSingleNode(q, node.Out()), XPATH_E_INVALID);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"xmlns:p=urn:unquoted");
  Bstr prop(u"SelectionNamespaces");
  EXPECT_EQ(dropped->setProperty(prop, v), E_FAIL);
  VariantClear(&v);
  Bstr unknown(u"NoSuchProperty");
  EXPECT_EQ(dropped->setProperty(unknown, v), E_INVALIDARG);
}

}  // namespace
