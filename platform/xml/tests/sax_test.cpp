/*
 * Drives a COM SAX reader over small in-memory documents and checks what it tells its handlers.
 * Recording handlers flatten callbacks into lines of text, so a test can compare a whole parse,
 * order included, with one expected list. CommonRecorder holds the events that both interfaces
 * share, and its subclasses add elements and text as UTF-16 pointers or as UTF-8 views; a further
 * subclass keeps the source text of tags instead. The recorders live on the stack and do not
 * delete themselves on Release, so a test attaches one with putContentHandler, parses, and
 * detaches it with a null handler before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "saxutf8.h"
#include "wstr.h"
#include "xmltest_util.h"

namespace {

// SAX strings come as a pointer and a length, so the conversion takes exactly n units and does not
// look for a terminator.
std::string U8(const WCHAR* p, int n) { return Utf16ToUtf8(std::u16string(p, size_t(n))); }

// Records the events both reader sides share as lines of text; a UTF-8 handler answers for the
// UTF-8 side too.
template <class Handler>
class CommonRecorder : public Handler {
 public:
  std::vector<std::string> events;
  // Qualified name of the element whose start callback returns E_ABORT. The empty default matches
  // no element, so the recorder then accepts the whole document.
  std::string failAt;
  // Starts at 1 to stand for the test's own hold on the object, so a reader that has balanced its
  // calls leaves it at 1 again.
  ULONG refs = 1;

  // The handler type decides the answer at compile time: only a recorder built on
  // ISaxUtf8ContentHandler admits to the UTF-8 interface, while a plain one refuses it with
  // E_NOINTERFACE and a null pointer.
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_ISAXContentHandler ||
        (std::is_same_v<Handler, ISaxUtf8ContentHandler> && riid == IID_ISaxUtf8ContentHandler)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Only counts. Deleting at zero would be wrong for an object on the stack.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP putDocumentLocator(ISAXLocator* l) override {
    events.push_back(l ? "locator" : "no locator");
    return S_OK;
  }
  STDMETHODIMP startDocument() override {
    events.push_back("start");
    return S_OK;
  }
  STDMETHODIMP endDocument() override {
    events.push_back("end");
    return S_OK;
  }
  STDMETHODIMP startPrefixMapping(const WCHAR* p, int cp, const WCHAR* u, int cu) override {
    // A default namespace has an empty prefix and so gives "map =uri", while xmlns:x gives "map
    // x=uri".
    events.push_back("map " + U8(p, cp) + "=" + U8(u, cu));
    return S_OK;
  }
  STDMETHODIMP endPrefixMapping(const WCHAR* p, int cp) override {
    events.push_back("unmap " + U8(p, cp));
    return S_OK;
  }
  STDMETHODIMP processingInstruction(const WCHAR* t, int ct, const WCHAR* d, int cd) override {
    events.push_back("pi " + U8(t, ct) + " " + U8(d, cd));
    return S_OK;
  }
  STDMETHODIMP skippedEntity(const WCHAR* n, int c) override {
    events.push_back("skipped " + U8(n, c));
    return S_OK;
  }
};

// The UTF-16 side's elements and text; can be told to fail at one element.
class Recorder : public CommonRecorder<ISAXContentHandler> {
 public:
  // Writes one line per start tag: qualified name, namespace in braces, local name, then the
  // attributes by index. The reader's attribute order therefore becomes part of what the tests
  // compare.
  STDMETHODIMP startElement(const WCHAR* u, int cu, const WCHAR* l, int cl, const WCHAR* q, int cq,
                            ISAXAttributes* a) override {
    std::string e = "<" + U8(q, cq) + " {" + U8(u, cu) + "}" + U8(l, cl);
    int n = 0;
    a->getLength(&n);
    for (int i = 0; i < n; ++i) {
      const WCHAR *qn, *v;
      int cqn, cv;
      a->getQName(i, &qn, &cqn);
      a->getValue(i, &v, &cv);
      e += " " + U8(qn, cqn) + "=" + U8(v, cv);
    }
    events.push_back(e);
    // The line is already stored at this point, so after a failure the refused element is the last
    // event.
    return U8(q, cq) == failAt ? E_ABORT : S_OK;
  }
  STDMETHODIMP endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* q, int cq) override {
    events.push_back("</" + U8(q, cq));
    return S_OK;
  }
  // A parser may split one run of text over several calls, for instance around a reference.
  // Joining them gives "t&amp;u" the single line "text t&u" however it was cut. The rfind call
  // with position 0 is a plain prefix test.
  STDMETHODIMP characters(const WCHAR* c, int n) override {
    // Adjacent pieces of one text belong together.
    if (!events.empty() && events.back().rfind("text ", 0) == 0)
      events.back() += U8(c, n);
    else
      events.push_back("text " + U8(c, n));
    return S_OK;
  }
  // Recorded as ordinary text, so white space reported this way would still show up in a
  // comparison.
  STDMETHODIMP ignorableWhitespace(const WCHAR* c, int n) override { return characters(c, n); }
};

// Keeps the codes of fatal errors and accepts the other reports without recording them. The
// reference counts are constants because the object belongs to the test's stack frame.
class ErrorRecorder : public ISAXErrorHandler {
 public:
  std::vector<HRESULT> fatal;
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = this;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP error(ISAXLocator*, const WCHAR*, HRESULT) override { return S_OK; }
  STDMETHODIMP fatalError(ISAXLocator*, const WCHAR* message, HRESULT code) override {
    EXPECT_NE(message, nullptr);
    fatal.push_back(code);
    return S_OK;
  }
  STDMETHODIMP ignorableWarning(ISAXLocator*, const WCHAR*, HRESULT) override { return S_OK; }
};

// The UTF-8 side of the reader: the same lines as Recorder, from views of the parser's text.
class Utf8Recorder : public CommonRecorder<ISaxUtf8ContentHandler> {
 public:
  // The UTF-16 element and text events must not come when the UTF-8 side is offered.
  STDMETHODIMP startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes*) override {
    events.push_back("utf-16 start");
    return S_OK;
  }
  STDMETHODIMP endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override {
    events.push_back("utf-16 end");
    return S_OK;
  }
  STDMETHODIMP characters(const WCHAR*, int) override {
    events.push_back("utf-16 text");
    return S_OK;
  }
  STDMETHODIMP ignorableWhitespace(const WCHAR*, int) override { return characters(nullptr, 0); }
  // Writes the same element line as the UTF-16 recorder, then an indented line for each attribute
  // whose namespace or local name that line hides. Views are copied into strings, so the record
  // does not depend on the parser's text after the callback. For x:Key the extra line is "  x:Key
  // is {urn:example:x}Key"; Width has no namespace and equal names, so it gets none.
  STDMETHODIMP startElementUtf8(const SaxUtf8Name& e, const SaxUtf8Attribute* a, int n) override {
    std::string line = "<" + std::string(e.qName) + " {" + std::string(e.uri) + "}" + std::string(e.localName);
    for (int i = 0; i < n; ++i) line += " " + std::string(a[i].qName) + "=" + std::string(a[i].value);
    events.push_back(line);
    // The other parts of each attribute's name, where the line above does not show them.
    for (int i = 0; i < n; ++i)
      if (!a[i].uri.empty() || a[i].localName != a[i].qName)
        events.push_back("  " + std::string(a[i].qName) + " is {" + std::string(a[i].uri) + "}" + std::string(a[i].localName));
    // Decided only after the attribute lines are stored, so the last event of a refused element
    // can be one of those lines rather than the element line.
    return std::string(e.qName) == failAt ? E_ABORT : S_OK;
  }
  STDMETHODIMP endElementUtf8(const SaxUtf8Name& e) override {
    events.push_back("</" + std::string(e.qName));
    return S_OK;
  }
  STDMETHODIMP charactersUtf8(std::string_view text) override {
    if (!events.empty() && events.back().rfind("text ", 0) == 0)
      events.back() += text;
    else
      events.push_back("text " + std::string(text));
    return S_OK;
  }
};

// Mixes predefined and numeric references (&#x43; is "C"), and puts Width between two namespace
// declarations so that the expected lists can show the declarations moved ahead of it. The xml
// prefix is used without being declared, as XML allows.
const char kPage[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\" xmlns:x=\"urn:example:x\" "
    "xml:lang=\"und\"><Glyphs UnicodeString=\"A &amp; B &lt;&#x43;&gt; &quot;q&quot;\" x:Key=\"k\"/>"
    "<?pi some data?><Path>t&amp;u</Path></FixedPage>";

ComRef<ISAXXMLReader> NewReader() {
  NewDocument();  // initialises COM
  ComRef<ISAXXMLReader> reader;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns one.
  EXPECT_EQ(CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, reader.OutVoid()), S_OK);
  return reader;
}

// Copies the bytes into a memory stream that frees its own memory on the last release. Writing
// leaves the position at the end, so without the seek back to the start a reader would find
// nothing.
ComRef<IStream> StreamOf(const std::string& bytes) {
  ComRef<IStream> s;
  CreateStreamOnHGlobal(nullptr, TRUE, s.Out());
  s->Write(bytes.data(), ULONG(bytes.size()), nullptr);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
  return s;
}

TEST(Sax, DeliversDecodedTextAndDeclarationsAsAttributes) {
  ComRef<ISAXXMLReader> reader = NewReader();
  Recorder rec;
  ASSERT_EQ(reader->putContentHandler(&rec), S_OK);
  ComRef<IStream> stream = StreamOf(kPage);
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_UNKNOWN;
  // Borrowed without AddRef: the ComRef keeps the stream alive during the parse. For the same
  // reason there is no VariantClear, which would release a reference the variant does not own.
  input.punkVal = stream.Get();
  ASSERT_EQ(reader->parse(input), S_OK);
  // Mappings come before the element that declares them and end after its end tag, here in
  // declaration order. The same declarations appear again as the first attributes, and the
  // references arrive decoded.
  const std::vector<std::string> expected = {
      "locator",
      "start",
      "map =http://schemas.microsoft.com/xps/2005/06",
      "map x=urn:example:x",
      "<FixedPage {http://schemas.microsoft.com/xps/2005/06}FixedPage xmlns=http://schemas.microsoft.com/xps/2005/06 "
      "xmlns:x=urn:example:x Width=816 xml:lang=und",
      "<Glyphs {http://schemas.microsoft.com/xps/2005/06}Glyphs UnicodeString=A & B <C> \"q\" x:Key=k",
      "</Glyphs",
      "pi pi some data",
      "<Path {http://schemas.microsoft.com/xps/2005/06}Path",
      "text t&u",
      "</Path",
      "</FixedPage",
      "unmap ",
      "unmap x",
      "end",
  };
  EXPECT_EQ(rec.events, expected);
  reader->putContentHandler(nullptr);
  EXPECT_EQ(rec.refs, 1u);  // the reader let go of the handler
}

TEST(Sax, AttributeLookupsByName) {
  ComRef<ISAXXMLReader> reader = NewReader();
  // Replaces the element recording with lookups on the Glyphs element alone. Each successful
  // lookup appends to found, so the final string tells which one failed.
  struct Lookup : Recorder {
    std::string found;
    STDMETHODIMP startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* q, int cq,
                              ISAXAttributes* a) override {
      if (U8(q, cq) != "Glyphs") return S_OK;
      const WCHAR* v;
      int cv, index = -1;
      // The lengths are counted by hand and must match the literals: "x:Key" is 5 units,
      // "urn:example:x" is 13, "Missing" is 7.
      if (a->getValueFromQName(u"x:Key", 5, &v, &cv) == S_OK) found += U8(v, cv);
      if (a->getValueFromName(u"urn:example:x", 13, u"Key", 3, &v, &cv) == S_OK) found += "|" + U8(v, cv);
      // A name that is not there must give E_INVALIDARG and leave -1 in the index, whether the
      // call writes it or does not touch it.
      if (a->getIndexFromQName(u"Missing", 7, &index) == E_INVALIDARG && index == -1) found += "|none";
      const WCHAR* type;
      int ct;
      if (a->getType(0, &type, &ct) == S_OK) found += "|" + U8(type, ct);
      return S_OK;
    }
  } rec;
  reader->putContentHandler(&rec);
  // The prefix-declaring attributes can be switched off.
  ASSERT_EQ(reader->putFeature(u"http://xml.org/sax/features/namespace-prefixes", VARIANT_FALSE), S_OK);
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_BSTR;
  std::u16string wide = Utf8ToUtf16(kPage);
  // The XML declaration in this text still says utf-8 although the string holds UTF-16, and the
  // parse is expected to succeed all the same.
  input.bstrVal = SysAllocStringLen(wide.c_str(), UINT(wide.size()));
  ASSERT_EQ(reader->parse(input), S_OK);
  VariantClear(&input);
  EXPECT_EQ(rec.found, "k|k|none|CDATA");
  reader->putContentHandler(nullptr);
}

// Runs three parses on one reader, so it also shows that a reader stays usable after a handler has
// stopped it and after malformed input.
TEST(Sax, HandlerFailureAndMalformedInputStopTheParse) {
  ComRef<ISAXXMLReader> reader = NewReader();
  Recorder rec;
  rec.failAt = "Glyphs";
  ErrorRecorder errors;
  reader->putContentHandler(&rec);
  reader->putErrorHandler(&errors);
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_BSTR;
  std::u16string wide = Utf8ToUtf16(kPage);
  input.bstrVal = SysAllocStringLen(wide.c_str(), UINT(wide.size()));
  // The handler's own code comes back as the result of parse.
  EXPECT_EQ(reader->parse(input), E_ABORT);
  VariantClear(&input);
  ASSERT_FALSE(rec.events.empty());
  EXPECT_EQ(rec.events.back().rfind("<Glyphs", 0), 0u);  // nothing after the failing handler
  // A stop asked for by the content handler is not reported as a fatal error; only its return code
  // tells of it.
  EXPECT_TRUE(errors.fatal.empty());

  // Drops the first document's events and the failure trigger, so that the checks below concern
  // the malformed text only.
  rec.events.clear();
  rec.failAt.clear();
  // VariantClear has reset the type to VT_EMPTY, so it must be set again before the variant is
  // reused.
  input.vt = VT_BSTR;
  input.bstrVal = SysAllocString(u"<a><b></a>");
  EXPECT_EQ(reader->parse(input), XMLPARSE_E_MALFORMED);
  VariantClear(&input);
  // Comparing the whole list also proves that the error was reported exactly once.
  EXPECT_EQ(errors.fatal, std::vector<HRESULT>{XMLPARSE_E_MALFORMED});
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "end"), 0);

  // An integer is no source of a document and must be turned down by its type alone.
  input.vt = VT_I4;
  EXPECT_EQ(reader->parse(input), E_INVALIDARG);
  reader->putContentHandler(nullptr);
  reader->putErrorHandler(nullptr);
}

// Parses the bytes through a stream that lives until parse returns; the variant only borrows it.
HRESULT ParseBytes(ISAXXMLReader* reader, const std::string& bytes) {
  ComRef<IStream> stream = StreamOf(bytes);
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_UNKNOWN;
  input.punkVal = stream.Get();
  return reader->parse(input);
}

TEST(SaxUtf8, AHandlerWithTheUtf8SideGetsViewsOfTheSameEvents) {
  ComRef<ISAXXMLReader> reader = NewReader();
  Utf8Recorder rec;
  ASSERT_EQ(reader->putContentHandler(&rec), S_OK);
  ASSERT_EQ(ParseBytes(reader.Get(), kPage), S_OK);
  // The same events as in the UTF-16 test, plus the indented attribute lines. A declaration such
  // as xmlns:x has local name x and no namespace, while xml:lang resolves to the fixed XML
  // namespace.
  const std::vector<std::string> expected = {
      "locator",
      "start",
      "map =http://schemas.microsoft.com/xps/2005/06",
      "map x=urn:example:x",
      "<FixedPage {http://schemas.microsoft.com/xps/2005/06}FixedPage xmlns=http://schemas.microsoft.com/xps/2005/06 "
      "xmlns:x=urn:example:x Width=816 xml:lang=und",
      "  xmlns:x is {}x",
      "  xml:lang is {http://www.w3.org/XML/1998/namespace}lang",
      "<Glyphs {http://schemas.microsoft.com/xps/2005/06}Glyphs UnicodeString=A & B <C> \"q\" x:Key=k",
      "  x:Key is {urn:example:x}Key",
      "</Glyphs",
      "pi pi some data",
      "<Path {http://schemas.microsoft.com/xps/2005/06}Path",
      "text t&u",
      "</Path",
      "</FixedPage",
      "unmap ",
      "unmap x",
      "end",
  };
  EXPECT_EQ(rec.events, expected);
  reader->putContentHandler(nullptr);
  EXPECT_EQ(rec.refs, 1u);
}

TEST(SaxUtf8, NamesAndValuesStayWholeAcrossChunksAndManyPrefixes) {
  ComRef<ISAXXMLReader> reader = NewReader();
  struct Case {
    const char* what;
    bool prefixes;
    std::string document;
    std::vector<std::string> expected;
  };
  // Forty prefixed attributes make the reader's name text grow while it is put together; a
  // value longer than the reader's 64 KiB read crosses chunks; non-ASCII text is passed on as
  // the same bytes.
  std::string many = "<r xmlns:p=\"urn:p\"";
  std::string manyLine = "<r {}r xmlns:p=urn:p";
  for (int i = 0; i < 40; ++i) {
    many += " p:attribute" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    manyLine += " p:attribute" + std::to_string(i) + "=" + std::to_string(i);
  }
  many += "/>";
  // 70000 bytes exceed the 65536 of one read. The distinct first and last letters expose a value
  // that lost or shifted an end.
  std::string longValue(70000, 'v');
  longValue[0] = 'a';
  longValue[69999] = 'z';
  // With the declarations left out, names must still resolve: p:r is in urn:p, q takes the default
  // urn:d, and the plain attribute a stays. In the last case &#x20AC; must come out as the UTF-8
  // bytes E2 82 AC.
  const std::vector<Case> cases = {
      {"many prefixed attributes", true, many, {manyLine, "</r"}},
      {"declarations left out", false, "<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\" a=\"1\"><q/></p:r>",
       {"<p:r {urn:p}r a=1", "<q {urn:d}q", "</q", "</p:r"}},
      {"a value longer than a read", true, "<r v=\"" + longValue + "\"/>", {"<r {}r v=" + longValue, "</r"}},
      {"non-ASCII names and values", true, "<r n=\"caf\xC3\xA9 \xE4\xB8\xAD &#x20AC;\">\xC3\x9F</r>",
       {"<r {}r n=caf\xC3\xA9 \xE4\xB8\xAD \xE2\x82\xAC", "text \xC3\x9F", "</r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Utf8Recorder rec;
    // The feature belongs to the reader, which the cases share, so each one sets it explicitly
    // instead of inheriting the previous value.
    ASSERT_EQ(reader->putFeature(u"http://xml.org/sax/features/namespace-prefixes", c.prefixes ? VARIANT_TRUE : VARIANT_FALSE),
              S_OK);
    reader->putContentHandler(&rec);
    ASSERT_EQ(ParseBytes(reader.Get(), c.document), S_OK);
    std::vector<std::string> elements;
    // Keeps elements and text and drops the document, mapping and indented attribute lines. The
    // "utf-16" markers are kept on purpose, so a callback on the wrong side fails the comparison.
    for (const std::string& e : rec.events)
      if (e[0] == '<' || e.rfind("text ", 0) == 0 || e.rfind("utf-16", 0) == 0) elements.push_back(e);
    EXPECT_EQ(elements, c.expected);
    reader->putContentHandler(nullptr);  // the recorder ends with this case
  }
}

TEST(SaxUtf8, AFailingUtf8HandlerStopsTheParse) {
  ComRef<ISAXXMLReader> reader = NewReader();
  Utf8Recorder rec;
  rec.failAt = "Glyphs";
  reader->putContentHandler(&rec);
  EXPECT_EQ(ParseBytes(reader.Get(), kPage), E_ABORT);
  ASSERT_FALSE(rec.events.empty());
  // The last line is the one for x:Key because the recorder stores attribute lines before it
  // returns the failure.
  EXPECT_EQ(rec.events.back(), "  x:Key is {urn:example:x}Key");  // nothing after the failing handler
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "end"), 0);
  // The trigger is still set to Glyphs, but this document has no such element, so the result comes
  // from the mismatched end tag.
  EXPECT_EQ(ParseBytes(reader.Get(), "<a><b></a>"), XMLPARSE_E_MALFORMED);
  reader->putContentHandler(nullptr);
}

// Records, at each element event, the tag's source text as the reader's locator gives it.
class SourceRecorder : public Utf8Recorder {
 public:
  // Not a counted reference: putDocumentLocator releases it at once, and it is used only inside
  // callbacks, while the reader is parsing.
  ISaxSourceText* source = nullptr;
  std::vector<std::string> tags;
  HRESULT outside = S_OK;  // what the source answers outside an element event

  // Must arrive before startDocument, which already calls through the pointer obtained here.
  STDMETHODIMP putDocumentLocator(ISAXLocator* l) override {
    EXPECT_EQ(l->QueryInterface(IID_ISaxSourceText, reinterpret_cast<void**>(&source)), S_OK);
    source->Release();
    return S_OK;
  }
  STDMETHODIMP startDocument() override {
    // Starts from a view that is not empty, so the call has to clear it. If it does not, the
    // stored answer becomes E_FAIL and cannot pass for the expected S_FALSE.
    std::string_view tag = "unchanged";
    outside = source->CurrentTag(&tag);
    if (!tag.empty()) outside = E_FAIL;
    return S_OK;
  }
  STDMETHODIMP startElementUtf8(const SaxUtf8Name&, const SaxUtf8Attribute*, int) override { return Record("start "); }
  STDMETHODIMP endElementUtf8(const SaxUtf8Name&) override { return Record("end "); }

 private:
  // Tells three answers apart: S_OK gives the event and the tag's text, S_FALSE with an empty view
  // gives "no source", and all else gives "bad answer". An empty view with S_OK is valid and
  // leaves just "end ".
  HRESULT Record(const std::string& what) {
    std::string_view tag;
    HRESULT hr = source->CurrentTag(&tag);
    tags.push_back(hr == S_OK ? what + std::string(tag) : hr == S_FALSE && tag.empty() ? "no source" : "bad answer");
    return S_OK;
  }
};

// Markup with what lies between tags as applications write it: a prolog, comments, CDATA and
// processing instructions holding "<", white space inside tags, single quotes, references.
const char kSourceDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <a> -->\n"
    "<r xmlns=\"urn:d\" a='1&amp;2' >\n  <p:e xmlns:p=\"urn:p\" b=\"x\"\t/>text &lt; <![CDATA[ <c> ]]>"
    "<?pi <d>?><!-- <e/> --><f></f ><g\n h=\"i\"\n/></r>\n<!-- tail <z> -->\n";
// A start tag's text stops before its ">" or "/>", keeping white space, quotes and undecoded
// references as written. An end tag is kept whole, as in "</f >". An empty element such as p:e or
// g has no end tag, so its end event has empty text.
const std::vector<std::string> kSourceTags = {
    "start <r xmlns=\"urn:d\" a='1&amp;2' ",
    "start <p:e xmlns:p=\"urn:p\" b=\"x\"\t",
    "end ",
    "start <f",
    "end </f >",
    "start <g\n h=\"i\"\n",
    "end ",
    "end </r>",
};

TEST(SaxSource, TheTagOfEachElementEventAsTheDocumentHasIt) {
  ComRef<ISAXXMLReader> reader = NewReader();
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"as written", kSourceDocument},
      {"after a byte order mark", "\xEF\xBB\xBF" + std::string(kSourceDocument)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SourceRecorder rec;
    reader->putContentHandler(&rec);
    ASSERT_EQ(ParseBytes(reader.Get(), c.bytes), S_OK);
    EXPECT_EQ(rec.tags, kSourceTags);
    EXPECT_EQ(rec.outside, S_FALSE);
    reader->putContentHandler(nullptr);
  }
  // A text given as a string is read as the UTF-8 of its characters.
  SourceRecorder rec;
  reader->putContentHandler(&rec);
  std::u16string wide = Utf8ToUtf16(kSourceDocument);
  // Makes the declaration agree with the UTF-16 string. The first match is the one in the
  // declaration, and the expected tags do not contain it, so the same list applies.
  wide.replace(wide.find(u"UTF-8"), 5, u"UTF-16");
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_BSTR;
  input.bstrVal = SysAllocStringLen(wide.c_str(), UINT(wide.size()));
  ASSERT_EQ(reader->parse(input), S_OK);
  VariantClear(&input);
  EXPECT_EQ(rec.tags, kSourceTags);
  reader->putContentHandler(nullptr);
}

TEST(SaxSource, ADocumentTheParserConvertsHasNoSourceText) {
  ComRef<ISAXXMLReader> reader = NewReader();
  // Byte order mark for little-endian UTF-16; the loop then writes the low byte of each unit
  // first, so "<" becomes 3C 00.
  std::string utf16 = "\xFF\xFE";
  for (char16_t ch : Utf8ToUtf16("<r a=\"1\"><s/></r>")) {
    utf16 += char(ch & 0xFF);
    utf16 += char(ch >> 8);
  }
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"UTF-16", utf16},
      {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"caf\xE9\"><s/></r>"},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    SourceRecorder rec;
    reader->putContentHandler(&rec);
    ASSERT_EQ(ParseBytes(reader.Get(), bytes), S_OK);
    // Two elements with a start and an end each make four events. The parse itself succeeds; only
    // the source text is unavailable.
    EXPECT_EQ(rec.tags, std::vector<std::string>(4, "no source"));
    reader->putContentHandler(nullptr);
  }
}

TEST(SaxSource, TagsStayWholeAcrossReadsOfALongDocument) {
  // Far more than one 64 KiB read, with a value longer than a read and comments holding "<"
  // between elements; every tag is known from how the document was put together.
  std::string doc = "<FixedPage xmlns=\"urn:d\">\n";
  std::vector<std::string> expected = {"start <FixedPage xmlns=\"urn:d\""};
  for (int i = 0; i < 6000; ++i) {
    // The trailing space belongs to the tag's text, since that runs up to the "/>" added on the
    // next line. For i = 2507 the tag begins <Path Fill="#007" Data="M 2507,2.
    std::string path = "<Path Fill=\"#00" + std::to_string(i % 10) + "\" Data=\"M " + std::to_string(i) + ",2 V 3 Z\" ";
    doc += path + "/> <!-- x < " + std::to_string(i) + " -->\n";
    expected.push_back("start " + path);
    expected.push_back("end ");
    // Placed in the middle, so that ordinary tags both before and after the oversized one are
    // checked. Canvas is closed by a written end tag, so its end event has text, unlike those of
    // the Path elements.
    if (i == 2500) {
      std::string big = "<Canvas Tag=\"" + std::string(70000, 'w') + "\"";
      doc += big + "></Canvas>";
      expected.push_back("start " + big);
      expected.push_back("end </Canvas>");
    }
  }
  doc += "</FixedPage>";
  expected.push_back("end </FixedPage>");
  ComRef<ISAXXMLReader> reader = NewReader();
  SourceRecorder rec;
  reader->putContentHandler(&rec);
  ASSERT_EQ(ParseBytes(reader.Get(), doc), S_OK);
  EXPECT_EQ(rec.tags, expected);
  reader->putContentHandler(nullptr);
}

}  // namespace
