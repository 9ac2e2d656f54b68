/*
 * Checks how page markup is written: escaping text, buffering output to a stream, rewriting a
 * FixedPage start tag, formatting numbers and composing affine matrices. The writer tests hand
 * text straight to the buffered writer and look at the separate writes that reach a fake stream.
 * The rewriter and attribute tests run real markup through the SAX reader, so values arrive with
 * their entities already resolved and have to be escaped again on output. Buffered text reaches
 * the stream at the latest in endDocument, so a result is complete only after that call.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "affinematrix.h"
#include "fakeparts.h"
#include "formatdouble.h"
#include "markupwriter.h"
#include "msxml6.h"
#include "objbase.h"
#include "wstr.h"
#include "xdexception.h"

using fakeparts::WriteStream;

namespace {

TEST(EscapeXml, EscapesEachSpecialCharacterOnce) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"", u""},
      {u"plain text", u"plain text"},
      {u"a<b & \"c\"", u"a&lt;b &amp; &quot;c&quot;"},
      {u"it's > 1", u"it&apos;s &gt; 1"},
      // Text that already looks like an entity is escaped as text.
      {u"&amp;", u"&amp;amp;"},
  };
  // Taken by value because EscapeXml changes the string in place, and the table should stay as
  // written.
  for (auto c : cases) {
    EXPECT_EQ(EscapeXml(&c.in), S_OK);
    EXPECT_EQ(c.in, c.out);
  }
  EXPECT_EQ(EscapeXml(nullptr), E_POINTER);
}

TEST(EscapeXml, TheUtf8FormEscapesTheSameAndKeepsOtherBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
      {"it's > 1", "it&apos;s &gt; 1"},
      {"&amp;", "&amp;amp;"},
      // Multi-byte characters pass as the same bytes, next to an escaped one.
      {"caf\xC3\xA9 & \xE2\x82\xAC<", "caf\xC3\xA9 &amp; \xE2\x82\xAC&lt;"},
  };
  for (const Case& c : cases) {
    // The existing text proves that this form appends to its target, unlike the in-place form
    // above.
    std::string out = "kept:";
    AppendEscapedXml(&out, c.in);
    EXPECT_EQ(out, "kept:" + c.out) << c.in;
  }
}

// A writer that writes what it is handed, to reach the base's WriteText from a test.
struct TextWriter : CSaxMarkupWriter {};

TEST(SaxMarkupWriter, GathersSmallPiecesAndKeepsTheOrderAroundLargeOnes) {
  ComRef<WriteStream> out(new WriteStream(), false);
  ComRef<TextWriter> w(new TextWriter(), false);
  ASSERT_EQ(w->WriteText(u"<a>", out.Get()), S_OK);
  ASSERT_EQ(w->WriteText(u"<b/>", out.Get()), S_OK);
  EXPECT_TRUE(out->writes.empty()) << "small pieces wait in the buffer";
  // Larger than the buffer, so it cannot wait there. The seven buffered characters must go out
  // first, or the page's markup would be out of order, and then the large piece follows as a write
  // of its own.
  std::u16string big(70000, u'x');
  ASSERT_EQ(w->WriteText(big, out.Get()), S_OK);
  ASSERT_EQ(out->writes.size(), 2u);
  EXPECT_EQ(out->writes[0], "<a><b/>");
  EXPECT_EQ(out->writes[1].size(), 70000u) << "a piece larger than the buffer is not split";
  // This piece waits again, and endDocument turns it into the third write.
  ASSERT_EQ(w->WriteText(u"</a>", out.Get()), S_OK);
  EXPECT_EQ(w->endDocument(), S_OK);
  EXPECT_EQ(out->All(), "<a><b/>" + std::string(70000, 'x') + "</a>");
  // Ending twice is allowed: the buffer is empty after the first call, so the second adds no
  // write.
  EXPECT_EQ(w->endDocument(), S_OK);
  EXPECT_EQ(out->writes.size(), 3u) << "nothing left to write";
}

TEST(SaxMarkupWriter, WritesTheBufferOutWhenAPieceWouldNotFit) {
  ComRef<WriteStream> out(new WriteStream(), false);
  ComRef<TextWriter> w(new TextWriter(), false);
  std::u16string piece(40000, u'a');
  ASSERT_EQ(w->WriteText(piece, out.Get()), S_OK);
  ASSERT_EQ(w->WriteText(piece, out.Get()), S_OK);
  // Two pieces make 80,000 bytes, which do not fit together. The first is written out alone and
  // the second waits in its place.
  ASSERT_EQ(out->writes.size(), 1u);
  EXPECT_EQ(out->writes[0].size(), 40000u);
  // Multi-byte UTF-8 is counted in bytes: 30,000 three-byte characters are 90,000 bytes.
  ASSERT_EQ(w->WriteText(std::u16string(30000, u'\u20AC'), out.Get()), S_OK);
  // The waiting 40,000 bytes became the second write and the 90,000 the third. Counted in
  // characters, the text would be 30,000 long and would have seemed small enough to buffer.
  ASSERT_EQ(out->writes.size(), 3u);
  EXPECT_EQ(out->writes[2].size(), 90000u);
  EXPECT_EQ(w->endDocument(), S_OK);
  EXPECT_EQ(out->All().size(), 170000u);
}

TEST(SaxMarkupWriter, FailuresAreReturnedAndNothingIsReportedWritten) {
  ComRef<TextWriter> w(new TextWriter(), false);
  ComRef<WriteStream> out(new WriteStream(), false);
  EXPECT_EQ(w->WriteText(u"", out.Get()), E_FAIL) << "an empty text";
  // The cast selects the overload that takes a plain pointer, the only one that can be handed
  // null.
  EXPECT_EQ(w->WriteText(static_cast<LPCWSTR>(nullptr), out.Get()), E_POINTER);
  EXPECT_EQ(w->WriteText(u"x", nullptr), E_POINTER);

  // A failing write of the buffer at the end of the document is the document's failure.
  out->failFrom = 0;
  // Succeeds although the stream is set to fail, since the text only goes into the buffer. The
  // error can first appear when the buffer is written, so callers must check endDocument as well.
  ASSERT_EQ(w->WriteText(u"<page/>", out.Get()), S_OK);
  EXPECT_EQ(w->endDocument(), E_FAIL);

  // A short write of a large piece is a failure, not a silent loss.
  ComRef<WriteStream> shortOut(new WriteStream(), false);
  shortOut->shortWrites = true;
  // A piece this large is written at once, so the short write is reported by this same call.
  EXPECT_EQ(w->WriteText(std::u16string(70000, u'y'), shortOut.Get()), E_FAIL);
}

TEST(SaxMarkupWriter, BufferedBytesGoToTheStreamTheyWereWrittenFor) {
  ComRef<WriteStream> first(new WriteStream(), false), second(new WriteStream(), false);
  ComRef<TextWriter> w(new TextWriter(), false);
  ASSERT_EQ(w->WriteText(u"one", first.Get()), S_OK);
  // endDocument takes no stream, so the writer has to remember which stream its buffer belongs to.
  // Changing streams must not carry "one" over into the second.
  ASSERT_EQ(w->WriteText(u"two", second.Get()), S_OK);
  EXPECT_EQ(w->endDocument(), S_OK);
  EXPECT_EQ(first->All(), "one");
  EXPECT_EQ(second->All(), "two");
}

// --- the FixedPage rewriter through the SAX reader ------------------------------------------

struct Com {
  // Declared first in each test that uses it, so COM is shut down only after the reader and
  // handlers created later are gone.
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

// Parses markup with the rewriter; gives the parse result and what was written.
HRESULT Rewrite(const std::u16string& markup, int orientation, std::string* written) {
  ComRef<ISAXXMLReader> reader;
  HRESULT hr = CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader, reader.OutVoid());
  if (FAILED(hr)) return hr;
  ComRef<WriteStream> out(new WriteStream(), false);
  ComRef<CFixedPageRewriter> rewriter(new CFixedPageRewriter(out.Get(), orientation), false);
  reader->putContentHandler(rewriter.Get());
  VARIANT input;
  VariantInit(&input);
  input.vt = VT_BSTR;
  input.bstrVal = SysAllocString(markup.c_str());
  // The result is kept while the input string is freed and the output copied, so a caller also
  // gets what was written before a failed parse. Only a reader that cannot be created leaves the
  // output text untouched.
  hr = reader->parse(input);
  VariantClear(&input);
  *written = out->All();
  return hr;
}

// Builds a page with some content and a language attribute: the content must disappear and the
// attribute must survive. Width comes before Height here, the reverse of the order the rewriter
// writes.
std::u16string Page(const char16_t* width, const char16_t* height) {
  return std::u16string(u"<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"") + width + u"\" Height=\"" + height +
         u"\" xml:lang=\"en-US\"><Canvas><Path Data=\"M 0,0 L 10,10\" Fill=\"#FF000000\"/></Canvas></FixedPage>";
}

TEST(FixedPageRewriter, KeepsOrTurnsThePageAndDropsItsContent) {
  Com com;
  // The attributes other than the sides come first in the output, in their input order, and the
  // two sides are added at the end once both are known.
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" xml:lang=\"en-US\"";
  struct Case {
    const char* label;
    const char16_t *width, *height;
    int orientation;
    const char* sides;  // as written: Height first, then Width
  } cases[] = {
      {"portrait page, landscape", u"816", u"1056", PageLandscape, " Height=\"816\" Width=\"1056\""},
      {"portrait page, portrait", u"816", u"1056", PagePortrait, " Height=\"1056\" Width=\"816\""},
      {"portrait page, keep", u"816", u"1056", PageKeep, " Height=\"1056\" Width=\"816\""},
      {"landscape page, portrait", u"1056.5", u"816.25", PagePortrait, " Height=\"1056.5\" Width=\"816.25\""},
      {"landscape page, landscape", u"1056.5", u"816.25", PageLandscape, " Height=\"816.25\" Width=\"1056.5\""},
      {"landscape page, keep", u"1056.5", u"816.25", PageKeep, " Height=\"816.25\" Width=\"1056.5\""},
      {"square page, landscape", u"500", u"500", PageLandscape, " Height=\"500\" Width=\"500\""},
  };
  // The sides are exchanged only when the page does not yet have the wanted orientation: 816 by
  // 1056 becomes 1056 by 816 for landscape, while 1056.5 by 816.25 is left alone. A square page
  // has nothing to turn.
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Rewrite(Page(c.width, c.height), c.orientation, &out), S_OK) << c.label;
    // The start tag is followed directly by the end tag, which shows that the canvas and path were
    // left out.
    EXPECT_EQ(out, head + c.sides + "></FixedPage>") << c.label;
  }
}

TEST(FixedPageRewriter, RefusesAPageWithoutAUsableSize) {
  Com com;
  struct Case {
    const char* label;
    std::u16string markup;
  } cases[] = {
      {"zero width", Page(u"0", u"1056")},
      {"not a number", Page(u"wide", u"1056")},
      {"overflowing height", Page(u"816", u"1e999")},
      {"no height", u"<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\"/>"},
  };
  for (const auto& c : cases) {
    std::string out;
    // PageKeep does not turn the page, yet it needs a usable size too. The value 1e999 has valid
    // number syntax but exceeds the range of a double, so checking the syntax is not enough.
    EXPECT_EQ(Rewrite(c.markup, PageKeep, &out), E_FAIL) << c.label;
  }
  // A constructor has no result code to return, so a null stream is reported by an exception.
  EXPECT_THROW(CFixedPageRewriter(nullptr, PageKeep), CXDException);
}

TEST(FixedPageRewriter, AttributeValuesAreWrittenEscaped) {
  Com com;
  std::string out;
  ASSERT_EQ(Rewrite(u"<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Name=\"a&amp;b&lt;&quot;\" Width=\"1\" Height=\"2\"/>",
                    PageKeep, &out),
            S_OK);
  // The reader hands over the plain characters of the name, so finding the entities in the output
  // proves that they were escaped again. Without that, the written page would not be well-formed.
  EXPECT_NE(out.find(" Name=\"a&amp;b&lt;&quot;\""), std::string::npos) << out;
}

// --- numbers and the affine matrix ----------------------------------------------------------

TEST(FormatDouble6, SixDecimalsForEveryValue) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.500000"}, {0, "0.000000"}, {-1.25, "-1.250000"}, {1.0 / 3, "0.333333"}, {2.0 / 3, "0.666667"}, {816, "816.000000"},
      {1e15, "1000000000000000.000000"},
  };
  // The large values must come out in full digits without an exponent: 1e15 gives sixteen digits,
  // the point and six zeros.
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(FormatDouble6(c.value)), c.text) << c.value;
  // The longest text a finite positive value can give: 309 + 1 + 6 = 316 characters. A small fixed
  // buffer would not hold it.
  EXPECT_EQ(FormatDouble6(DBL_MAX).size(), 316u) << "309 digits, the point and six decimals";
}

// A failed ASSERT in here leaves only this helper, and the calling test goes on.
void ExpectElements(AffineMatrix& m, std::initializer_list<double> expected, const char* label) {
  double e[6];
  ASSERT_EQ(m.GetElements(e), AffineOk) << label;
  int i = 0;
  // The index has moved on by the time the message is built, so elements are named from 1: a wrong
  // e[0] is reported as element 1.
  for (double x : expected) EXPECT_NEAR(e[i++], x, 1e-9) << label << " element " << i;
}

TEST(AffineMatrix, ComposesInTheOrderAsked) {
  // Scaling by 2 and moving by (10, 0): moving first gives dx 20, moving after gives dx 10.
  AffineMatrix scale(2, 0, 0, 2, 0, 0), move(1, 0, 0, 1, 10, 0);
  AffineMatrix a = scale;
  ASSERT_EQ(a.Multiply(&move, AffineOtherFirst), AffineOk);
  // For the point (1, 0), moving first gives 11 and doubling gives 22, which is 2 * 1 + 20.
  ExpectElements(a, {2, 0, 0, 2, 20, 0}, "other first");
  AffineMatrix b = scale;
  ASSERT_EQ(b.Multiply(&move, AffineOtherAfter), AffineOk);
  // For the same point, doubling first gives 2 and moving gives 12, which is 2 * 1 + 10.
  ExpectElements(b, {2, 0, 0, 2, 10, 0}, "other after");

  AffineMatrix r;
  ASSERT_EQ(r.RotateAt(90, {100, 0}, AffineOtherFirst), AffineOk);
  // Seen from the centre (100, 0) the point lies at (0, 100). A turn of 90 degrees takes it to
  // (-100, 0), and adding the centre back gives (0, 0). A turn the other way would end at (200,
  // 0), so the direction is checked too.
  AffinePoint p = r.Transform({100, 100});
  EXPECT_NEAR(p.x, 0, 1e-9);
  EXPECT_NEAR(p.y, 0, 1e-9);
  AffineMatrix r1;
  ASSERT_EQ(r1.RotateAt(90, {100, 0}, AffineOtherAfter), AffineOk);
  p = r1.Transform({100, 100});
  EXPECT_NEAR(p.x, 0, 1e-9) << "from the identity both orders give the same turn";
  EXPECT_NEAR(p.y, 0, 1e-9);
}

TEST(AffineMatrix, InvalidArgumentsAndOverflow) {
  AffineMatrix m(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(m.Multiply(nullptr, AffineOtherFirst), AffineInvalidParameter);
  AffineMatrix other;
  // The number 2 names neither of the two orders. It has to be refused before any element is
  // changed, which the next check confirms.
  EXPECT_EQ(m.Multiply(&other, 2), AffineInvalidParameter);
  ExpectElements(m, {1, 2, 3, 4, 5, 6}, "unchanged after a refused product");
  EXPECT_EQ(m.GetElements(nullptr), AffineInvalidParameter);
  // Equals can only answer true or false, so the reason for this false is found in Status, which
  // has to be read before the next operation.
  EXPECT_FALSE(m.Equals(nullptr));
  EXPECT_EQ(m.Status(), AffineInvalidParameter);
  EXPECT_EQ(m.AppendTranslation(1, 1), S_OK);
  // A successful operation replaces the earlier error, so Status describes the latest operation
  // and does not gather failures.
  EXPECT_EQ(m.Status(), AffineOk);

  AffineMatrix huge(DBL_MAX, 0, 0, -DBL_MAX, 0, 0);
  AffineMatrix twice(2, 0, 0, 2, 0, 0);
  // Doubling the largest double would give infinity, which cannot be written as a number in
  // markup. The product is held at the limit with its sign kept, and it still counts as success.
  ASSERT_EQ(huge.Multiply(&twice, AffineOtherAfter), AffineOk);
  double e[6];
  huge.GetElements(e);
  EXPECT_EQ(e[0], DBL_MAX) << "held at the largest double";
  EXPECT_EQ(e[3], -DBL_MAX) << "and at the largest of its sign";
}

TEST(AffineMatrix, RenderTransformText) {
  AffineMatrix m;
  // Filled beforehand to show that the identity clears the text instead of leaving it as it was.
  std::u16string text = u"left over";
  EXPECT_EQ(m.FormatRenderTransform(&text), S_OK);
  EXPECT_EQ(text, u"") << "the identity writes no attribute";
  EXPECT_TRUE(m.IsIdentity());
  ASSERT_EQ(m.AppendTranslation(AffinePoint{10, 20}), S_OK);
  EXPECT_FALSE(m.IsIdentity());
  ASSERT_EQ(m.FormatRenderTransform(&text), S_OK);
  // The four scale and turn elements come first and the movement last, each with six decimals. The
  // text is the whole attribute, name and quotes included.
  EXPECT_EQ(Utf16ToUtf8(text), "RenderTransform=\"1.000000,0.000000,0.000000,1.000000,10.000000,20.000000\"");
  EXPECT_EQ(m.FormatRenderTransform(nullptr), E_POINTER);
}

// --- the attribute visits --------------------------------------------------------------------

TEST(VisitSaxAttributes, HandsOutViewsOfTheReadersTextsInOrderAndStopsOnAFailure) {
  Com com;
  // Records each start tag's attributes and whether each view is the reader's own text.
  struct Visitor : CSaxMarkupWriter {
    std::vector<std::string> seen;
    bool sameTexts = true;
    std::u16string stopAt;
    STDMETHODIMP startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes* a) override {
      // Counts along with the visits so that the reader can be asked for the same attribute. A
      // visit out of order would then show up as different pointers.
      int index = 0;
      return VisitSaxAttributes(a, [&](std::u16string_view name, std::u16string_view value) -> HRESULT {
        const WCHAR* q = nullptr;
        const WCHAR* v = nullptr;
        int cq = 0, cv = 0;
        a->getQName(index, &q, &cq);
        a->getValue(index, &v, &cv);
        ++index;
        // Compares addresses, not contents, since an equal copy would pass a comparison of the
        // text. One mismatch keeps the flag false for the rest of the parse.
        sameTexts = sameTexts && name.data() == q && value.data() == v;
        // The text is copied for the record because a view is only good while the reader's own
        // text exists.
        seen.push_back(Utf16ToUtf8(std::u16string(name)) + "=" + Utf16ToUtf8(std::u16string(value)));
        // An empty stopAt equals no attribute name, so that case visits them all. The failure
        // leaves the visit, becomes the result of startElement and ends the parse with the same
        // code.
        return name == stopAt ? E_ABORT : S_OK;
      });
    }
  };
  // Covers a namespace declaration, which is visited like an attribute, a value with an entity, an
  // empty value and a non-ASCII one. The inner element has no attributes and so adds nothing to
  // the record.
  const std::u16string markup = u"<a xmlns:p=\"urn:p\" p:x=\"1 &amp; 2\" y=\"\" z=\"caf\u00E9\"><b/></a>";
  struct Case {
    const char* what;
    std::u16string stopAt;
    HRESULT result;
    std::vector<std::string> seen;
  } cases[] = {
      {"all attributes", u"", S_OK, {"xmlns:p=urn:p", "p:x=1 & 2", "y=", "z=caf\xC3\xA9"}},
      {"the visit fails at the second", u"p:x", E_ABORT, {"xmlns:p=urn:p", "p:x=1 & 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComRef<ISAXXMLReader> reader;
    ASSERT_EQ(CoCreateInstance(CLSID_SAXXMLReader60, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader, reader.OutVoid()), S_OK);
    ComRef<Visitor> visitor(new Visitor(), false);
    visitor->stopAt = c.stopAt;
    reader->putContentHandler(visitor.Get());
    VARIANT input;
    VariantInit(&input);
    input.vt = VT_BSTR;
    input.bstrVal = SysAllocString(markup.c_str());
    EXPECT_EQ(reader->parse(input), c.result);
    VariantClear(&input);
    EXPECT_EQ(visitor->seen, c.seen);
    EXPECT_TRUE(visitor->sameTexts) << "the values are handed out as views, not copies";
    // Detaches the visitor before it goes out of scope, which happens ahead of the reader because
    // it was declared later.
    reader->putContentHandler(nullptr);
  }
}

TEST(VisitSaxAttributes, TheUtf8AttributesAreVisitedInOrder) {
  // Each row holds a namespace, a local name, a qualified name and a value. The visit hands out
  // the qualified name, so the second row is seen as "p:x" and not "x".
  const SaxUtf8Attribute attributes[] = {
      {"", "xmlns", "xmlns", "urn:d"}, {"urn:p", "x", "p:x", "1 & 2"}, {"", "y", "y", ""}};
  std::vector<std::string> seen;
  auto record = [&](std::string_view name, std::string_view value) -> HRESULT {
    seen.push_back(std::string(name) + "=" + std::string(value));
    return name == "p:x" ? E_ABORT : S_OK;
  };
  // The failure at the second of three attributes comes back unchanged, and "y" is not visited.
  EXPECT_EQ(VisitSaxAttributes(attributes, 3, record), E_ABORT);
  EXPECT_EQ(seen, (std::vector<std::string>{"xmlns=urn:d", "p:x=1 & 2"}));
  seen.clear();
  // The count limits the visit even though the array holds more, so the attribute that would fail
  // is not reached.
  EXPECT_EQ(VisitSaxAttributes(attributes, 1, record), S_OK);
  EXPECT_EQ(seen, std::vector<std::string>{"xmlns=urn:d"});
  // A null array is accepted when the count is 0, as for an element without attributes. With a
  // count above 0 it is an error, reported before the visitor is called.
  EXPECT_EQ(VisitSaxAttributes(static_cast<const SaxUtf8Attribute*>(nullptr), 0, record), S_OK);
  EXPECT_EQ(VisitSaxAttributes(static_cast<const SaxUtf8Attribute*>(nullptr), 2, record), E_POINTER);
}

}  // namespace
