// The layout filter's readers over tickets written as the provider writes them (private features
// with sub-features, numbers through "Ref" and ParameterRef), page lists, per-page settings, the
// booklet's padding and order, the scaled output paper, and the part loop's head phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookletcomposer.h"
#include "fakeparts.h"
#include "fakepipeline.h"
#include "layoutfilter.h"
#include "layoutreaders.h"
#include "msxml6.h"
#include "objbase.h"
#include "wstr.h"

namespace {

// Keeps COM initialized for the life of a test. It is declared first in the tests that load
// documents, so that it is destroyed last, after the references to them are released.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

// The Devmode namespace under a prefix of the test's own: readers take the ticket's prefixes.
const std::string kDecls =
    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:d=\"urn:qxv:printschema:device:1\" xmlns:z=\"urn:qxv:printschema:keywords:1\" ";

// Wraps the body in a ticket root with the namespaces and parses it with MSXML. The body goes in
// as raw text, so a mistake in a test's markup shows up here, with the whole ticket printed,
// before a reader is blamed for it.
ComRef<IXMLDOMDocument2> Load(const std::string& body) {
  std::string xml = "<?xml version=\"1.0\"?><psf:PrintTicket " + kDecls + "version=\"1\">" + body + "</psf:PrintTicket>";
  ComRef<IXMLDOMDocument2> doc;
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  Bstr text(Utf8ToUtf16(xml).c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(doc->loadXML(text, &ok), S_OK) << xml;
  EXPECT_EQ(ok, VARIANT_TRUE) << xml;
  return doc;
}

// One feature with one selected option; what is passed as inside becomes a child of the option.
std::string Sub(const std::string& name, const std::string& option, const std::string& inside = "") {
  return "<psf:Feature name=\"d:" + name + "\"><psf:Option name=\"d:" + option + "\">" + inside + "</psf:Option></psf:Feature>";
}
// The last two arguments land in different places: inside goes into the option, while subs follow
// the option as further children of the feature.
std::string Feature(const std::string& name, const std::string& option, const std::string& subs = "", const std::string& inside = "") {
  return "<psf:Feature name=\"d:" + name + "\"><psf:Option name=\"d:" + option + "\">" + inside + "</psf:Option>" + subs +
         "</psf:Feature>";
}
// Holds only the name of a parameter. The number itself is in the ParameterInit of that name, so a
// ticket with the Ref alone gives a reader no value.
std::string Ref(const std::string& param) {
  return "<psf:ScoredProperty name=\"d:Ref\"><psf:ParameterRef name=\"d:" + param + "\"/></psf:ScoredProperty>";
}
// The other half of a Ref. The name must match the one given there, and the tests put it directly
// under the ticket root.
std::string Init(const std::string& param, const std::string& value, const std::string& type = "integer") {
  return "<psf:ParameterInit name=\"d:" + param + "\"><psf:Value xsi:type=\"xsd:" + type + "\">" + value +
         "</psf:Value></psf:ParameterInit>";
}
// Owners are string properties of the ticket root, outside the feature they speak about.
std::string Owner(const std::string& name, const std::string& value) {
  return "<psf:Property name=\"d:" + name + "\"><psf:Value xsi:type=\"xsd:string\">" + value + "</psf:Value></psf:Property>";
}
// A length sub-feature whose value is the ParameterInit of the same name with "Value".
std::string Length(const std::string& name, int value) {
  // Returns the sub-feature and its ParameterInit side by side. The cases below append the text
  // after the main feature, so both stand at the ticket root.
  return Sub(name, "Length", Ref(name + "Value")) + Init(name + "Value", std::to_string(value));
}

// --- readers, as a table of tickets and what each reader gives ---------------------------------

struct ReaderCase {
  const char* what;
  std::string body;
  // An adapter that runs one reader and flattens its output into numbers, so that readers with
  // different result types share one table.
  HRESULT (*read)(CPrintTicketAccessor*, std::vector<LONG>*);
  HRESULT result;
  // What the reader leaves in its output, compared on failures too: callers such as the cover code
  // go on using a partly filled result.
  std::vector<LONG> values;
};

// The adapters fill the values whatever the result is, so the table also pins down what a failed
// read leaves behind.
HRESULT Binding(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  BindingSetting b;
  HRESULT hr = ReadBinding(a, u"PageZVdmBindingForFilter", &b);
  *v = {b.edge, b.kind};
  return hr;
}
HRESULT Rotate(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  LONG r = 0;
  HRESULT hr = ReadRotate180(a, &r);
  *v = {r};
  return hr;
}
HRESULT Scaling(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  // The 7 is a value no ticket gives: automatic scaling has to write 0 over it, and a refused
  // percentage still shows 1 for manual.
  LONG manual = 7, scale = 0;
  HRESULT hr = ReadScaling(a, &manual, &scale);
  *v = {manual, scale};
  return hr;
}
HRESULT BindShift(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  BindShiftSettings s;
  HRESULT hr = ReadBindShift(a, &s);
  *v = {s.on, s.sameLength, s.frontLength, s.backLength, s.mode};
  return hr;
}
HRESULT ImageShift(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  ImageShiftSettings s;
  HRESULT hr = ReadImageShift(a, &s);
  *v = {s.on, s.frontHorizontal, s.frontVertical, s.backHorizontal, s.backVertical};
  return hr;
}
// The device name is represented by its length, 0 for none, as the table holds numbers only.
HRESULT FrontCover(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  CoverSettings c;
  HRESULT hr = ReadFrontCover(a, &c);
  *v = {c.on, c.mode, c.trayIndex, static_cast<LONG>(c.trayDeviceName.Length())};
  return hr;
}
HRESULT InputTray(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  // Starts from tray 0 with an empty name, the same values the table expects when a tray is
  // refused.
  InputBinSelection t{0, kNsKeywords, Bstr()};
  HRESULT hr = ReadInputTray(a, &t);
  *v = {t.trayIndex, static_cast<LONG>(t.deviceName.Length()), t.optionKind};
  return hr;
}
HRESULT OutputTray(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  LONG i = 0;
  HRESULT hr = ReadOutputTray(a, &i);
  *v = {i};
  return hr;
}
HRESULT MediaType(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  LONG i = 0;
  HRESULT hr = ReadMediaType(a, &i);
  *v = {i};
  return hr;
}
HRESULT Combination(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  // Starts at -1, so the unknown type shows that a refused read changes nothing.
  LONG i = -1;
  HRESULT hr = ReadCombinationType(a, &i);
  *v = {i};
  return hr;
}
HRESULT Adhesive(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  // Starts at 5, so the refused option shows that the toggle is set to 0 even when the read fails.
  LONG on = 5;
  HRESULT hr = PrivateToggleFeature(a, u"PageZVdmAdhesiveBind").Read(&on);
  *v = {on};
  return hr;
}
HRESULT HalfPaper(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  // A new PaperSizeInfo is already A4 with margins of 100 dots; the absent half paper must leave
  // these numbers as they are.
  PaperSizeInfo p;
  HRESULT hr = ReadOutputHalfPaperSize(a, &p);
  *v = {p.width, p.rightMarginDots};
  return hr;
}
HRESULT DocumentDuplex(CPrintTicketAccessor* a, std::vector<LONG>* v) {
  // Starts at 9, so the expected 2 can only come from the ticket.
  LONG d = 9;
  HRESULT hr = ReadDocumentDuplex(a, u"DocumentDuplex", &d);
  *v = {d};
  return hr;
}

// The mode is valid and the tray is not. Expected are E_INVALIDARG with the cover on and mode 2
// kept, which lets the filter still use the cover when a device name is given.
const std::string kCoverDuplexStrangeTray =
    Feature("JobZVdmFrontCover", "ON", Sub("JobZVdmFrontCoverMode", "PrintDuplex") + Sub("JobZVdmFrontCoverTray", "TRAY42"));

TEST(LayoutReaders, TicketsAsTheProviderWritesThem) {
  Com com;
  const HRESULT kAbsent = kTicketNotFound;
  // Each row gives a ticket body, the adapter, the result and the values left. Several rows sit at
  // limits: scale 24 is just below the lowest allowed 25, and bind shift lengths are clamped to 0
  // to 1960, so 2500 becomes 1960 and -5 becomes 0. With equal lengths on, the front length is
  // also used for the back. Rotation needs an owner other than the printer, so the option ON alone
  // gives 0. S_FALSE for PITRAY2 is a success, but without a device name.
  const std::vector<ReaderCase> cases = {
      {"ShortedgeTop", Feature("PageZVdmBindingForFilter", "ShortedgeTop"), Binding, S_OK, {3, 2}},
      {"LongedgeRight", Feature("PageZVdmBindingForFilter", "LongedgeRight"), Binding, S_OK, {2, 1}},
      {"Auto", Feature("PageZVdmBindingForFilter", "Auto"), Binding, S_OK, {0, 0}},
      {"binding absent", "", Binding, kAbsent, {0, 0}},
      {"rotation without owner", Feature("PageZVdmRotate180", "ON"), Rotate, S_OK, {0}},
      {"rotation left to the printer", Feature("PageZVdmRotate180", "ON") + Owner("ZVdmRotate180", "Printer"), Rotate, S_OK, {0}},
      {"rotation by the driver", Feature("PageZVdmRotate180", "ON") + Owner("ZVdmRotate180", "Driver"), Rotate, S_OK, {1}},
      {"rotation other option", Feature("PageZVdmRotate180", "HALF") + Owner("ZVdmRotate180", "Driver"), Rotate, E_FAIL, {0}},
      {"manual 150", Feature("PageZVdmScaling", "Manual", "", Ref("PageZVdmScalingScale")) + Init("PageZVdmScalingScale", "150"),
       Scaling, S_OK, {1, 150}},
      {"auto scaling", Feature("PageZVdmScaling", "Auto"), Scaling, S_OK, {0, 0}},
      {"manual without Ref", Feature("PageZVdmScaling", "Manual"), Scaling, E_FAIL, {1, 0}},
      {"manual 2000000000 refused", Feature("PageZVdmScaling", "Manual", "", Ref("PageZVdmScalingScale")) +
                                         Init("PageZVdmScalingScale", "2000000000"),
       Scaling, E_FAIL, {1, 0}},
      {"manual 24 refused", Feature("PageZVdmScaling", "Manual", "", Ref("PageZVdmScalingScale")) + Init("PageZVdmScalingScale", "24"),
       Scaling, E_FAIL, {1, 0}},
      {"bind shift clamped, same length",
       Feature("PageZVdmBindShift", "ON", Sub("PageZVdmBindShiftMode", "Parallel") + Sub("PageZVdmBindShiftLengthSame", "ON")) +
           Length("PageZVdmBindShiftLengthFront", 2500),
       BindShift, S_OK, {1, 1, 1960, 1960, 1}},
      {"bind shift below 0",
       Feature("PageZVdmBindShift", "ON", Sub("PageZVdmBindShiftMode", "Auto") + Sub("PageZVdmBindShiftLengthSame", "OFF")) +
           Length("PageZVdmBindShiftLengthFront", -5) + Length("PageZVdmBindShiftLengthBack", 300),
       BindShift, S_OK, {1, 0, 0, 300, 0}},
      {"bind shift without a back length",
       Feature("PageZVdmBindShift", "ON", Sub("PageZVdmBindShiftLengthSame", "OFF")) + Length("PageZVdmBindShiftLengthFront", 100),
       BindShift, E_FAIL, {1, 0, 100, 0, 0}},
      {"bind shift off", Feature("PageZVdmBindShift", "OFF"), BindShift, S_OK, {0, 0, 0, 0, 0}},
      {"image shift without back vertical",
       Feature("PageZVdmImageShift", "ON") + Length("PageZVdmImageShiftLengthFrontHorizontal", 10) +
           Length("PageZVdmImageShiftLengthFrontVertical", 20) + Length("PageZVdmImageShiftLengthBackHorizontal", 30),
       ImageShift, kAbsent, {1, 10, 20, 30, 0}},
      {"image shift other option", Feature("PageZVdmImageShift", "MAYBE"), ImageShift, E_FAIL, {0, 0, 0, 0, 0}},
      {"cover tray not among the 13", kCoverDuplexStrangeTray, FrontCover, E_INVALIDARG, {1, 2, 0, 0}},
      {"cover simplex from PITRAY1",
       Feature("JobZVdmFrontCover", "ON", Sub("JobZVdmFrontCoverMode", "PrintSimplex") + Sub("JobZVdmFrontCoverTray", "PITRAY1")),
       FrontCover, S_OK, {1, 1, 11, 0}},
      {"cover off", Feature("JobZVdmFrontCover", "OFF"), FrontCover, S_OK, {0, 0, 0, 0}},
      {"cover other mode", Feature("JobZVdmFrontCover", "ON", Sub("JobZVdmFrontCoverMode", "Glossy")), FrontCover, E_FAIL, {1, 0, 0, 0}},
      {"tray PITRAY2", Feature("PageZVdmInputTray", "PITRAY2"), InputTray, S_FALSE, {12, 0, kNsKeywords}},
      {"tray with a device name",
       Feature("PageZVdmInputTray", "TRAY3",
               "", "<psf:ScoredProperty name=\"d:ZVDevicePrintTicketName\"><psf:Value xsi:type=\"xsd:QName\">z:LCT</psf:Value></psf:ScoredProperty>"),
       InputTray, S_OK, {4, 3, kNsSecondPrivate}},
      {"tray not in the list", Feature("PageZVdmInputTray", "TRAY10"), InputTray, E_INVALIDARG, {0, 0, kNsKeywords}},
      {"output tray Bin13", Feature("PageZVdmOutputTray", "Bin13"), OutputTray, S_OK, {15}},
      {"output tray unknown keeps", Feature("PageZVdmOutputTray", "Bin14"), OutputTray, S_OK, {0}},
      {"media Prepunched", Feature("PageZVdmMediaType", "Prepunched"), MediaType, S_OK, {14}},
      {"combination 4Repeat", Feature("JobZVdmCombinationType", "4Repeat"), Combination, S_OK, {6}},
      {"combination unknown", Feature("JobZVdmCombinationType", "8Repeat"), Combination, E_INVALIDARG, {-1}},
      {"adhesive ON", Feature("PageZVdmAdhesiveBind", "ON"), Adhesive, S_OK, {1}},
      {"adhesive other", Feature("PageZVdmAdhesiveBind", "GLUE"), Adhesive, E_INVALIDARG, {0}},
      {"half paper absent", "", HalfPaper, kAbsent, {21000, 100}},
      {"document duplex", "<psf:Feature name=\"k:DocumentDuplex\"><psf:Option name=\"k:TwoSidedLongEdge\"/></psf:Feature>",
       DocumentDuplex, S_OK, {2}},
  };
  // A fresh document and accessor per row keep one ticket from affecting the next.
  for (const ReaderCase& c : cases) {
    ComRef<IXMLDOMDocument2> doc = Load(c.body);
    CPrintTicketAccessor a(doc.Get());
    std::vector<LONG> values;
    EXPECT_EQ(c.read(&a, &values), c.result) << c.what;
    EXPECT_EQ(values, c.values) << c.what;
  }
}

// Checks the order normalizing gives the per-page list, which ApplyPerPageSettings relies on when
// entries overlap, and then the owner readers.
TEST(LayoutReaders, PerPageListOrderAndOwners) {
  Com com;
  PerPageSettingList list;
  // Pairs of element number and page text. Pages 2 and 10 tell an order by number from an order by
  // text, and page 2 comes twice to show how equal pages are ordered.
  const std::pair<LONG, const char16_t*> entries[] = {{1, u"2"}, {2, u"10"}, {3, u"2"}, {4, u"5"}};
  for (const auto& [element, page] : entries) {
    auto e = std::make_unique<PerPageSettingEntry>();
    e->elementNumber = element;
    e->pageNumberText = page;
    // Only element 4 has the mode that normalizing drops, so three of the four entries should
    // remain.
    e->mode = element == 4 ? kPerPageBlankFront : kPerPageBlank;
    list.entries.push_back(std::move(e));
  }
  ASSERT_EQ(NormalizePerPageSettingList(&list), S_OK);
  std::vector<LONG> order;
  for (const auto& e : list.entries) order.push_back(e->elementNumber);
  // Higher pages come first, and for the same page the higher element number: 10, then 2 from
  // element 3, then 2 from element 1.
  EXPECT_EQ(order, (std::vector<LONG>{2, 3, 1})) << "page 10, page 2 (element 3), page 2 (element 1); BlankFront of 5 dropped";

  // The ticket names the booklet owner only, so one document serves for both a present and an
  // absent owner.
  ComRef<IXMLDOMDocument2> doc = Load(Owner("ZVdmFeatureBookletPrint", "Printer"));
  CPrintTicketAccessor a(doc.Get());
  Bstr owner;
  EXPECT_EQ(ReadBookletPrintOwner(&a, owner.Out()), S_OK);
  EXPECT_EQ(std::u16string(owner.Get()), u"Printer");
  // An absent owner is a success, not kTicketNotFound. Code that checks the result before looking
  // at the owner, as the cover reading does, therefore goes on with the empty text.
  EXPECT_EQ(ReadImageShiftPrintOwner(&a, owner.Out()), S_OK);
  EXPECT_EQ(owner.Length(), 0u) << "an absent owner is the empty text";
}

// --- page lists -------------------------------------------------------------------------------

TEST(PageNumberList, AcceptedAndRefusedTexts) {
  // The last text covers the highest number allowed and shows that the parser leaves 2 and 3-4 as
  // separate ranges; joining them is left to PageNumberSet.
  const std::pair<const char16_t*, PageRangeList> accepted[] = {
      {u"1-3,5,8-10", {{1, 3}, {5, 5}, {8, 10}}},
      {u"7", {{7, 7}}},
      {u"1-2000000000", {{1, 2000000000}}},
      {u"2,3-4,2147483647", {{2, 2}, {3, 4}, {2147483647, 2147483647}}},
  };
  for (const auto& [text, ranges] : accepted) {
    PageRangeList got;
    EXPECT_EQ(ParsePageNumberList(text, &got), S_OK) << Utf16ToUtf8(text);
    EXPECT_EQ(got, ranges) << Utf16ToUtf8(text);
  }
  // The refusals come from different checks: characters outside the allowed set, empty tokens, a
  // second dash, numbers that do not rise, and numbers out of range. 2147483648 has the allowed
  // ten digits and is one too high, while 99999999999 already fails on its length.
  const char16_t* refused[] = {u"",    u",1",  u"1,,2", u"3-1", u"2,1", u"2-2", u"1-2-3", u"0",          u"1,",
                               u"1;2", u"a",   u"-3",   u"3-",  u"1,1", u"2147483648", u"99999999999", u" 1"};
  for (const char16_t* text : refused) {
    // Starts with a range in it, so the empty list afterwards shows that a refusal clears old
    // content.
    PageRangeList got{{1, 1}};
    EXPECT_EQ(ParsePageNumberList(text, &got), E_INVALIDARG) << Utf16ToUtf8(text);
    EXPECT_TRUE(got.empty()) << Utf16ToUtf8(text);
  }
}

TEST(PageNumberList, SetsKeepRanges) {
  PageNumberSet s;
  s.AddRange(1, 2000000000);  // costs one range, not two thousand million numbers
  // The number touches the end of the stored range, so that range grows to 2000000001 and no
  // second one appears.
  s.Add(2000000001);
  // Cutting out of the middle splits the range in two, with both ends kept.
  s.RemoveRange(10, 19);
  EXPECT_EQ(s.Ranges(), (PageRangeList{{1, 9}, {20, 2000000001}}));
  EXPECT_TRUE(s.Contains(9));
  EXPECT_FALSE(s.Contains(15));
  EXPECT_TRUE(s.Contains(1999999999));
  // 5-25 overlaps both pieces, 1-9 on the left and the long one on the right, and closes the gap
  // between them to a single range.
  s.AddRange(5, 25);
  EXPECT_EQ(s.Ranges(), (PageRangeList{{1, 2000000001}}));
}

// Runs single entries through ApplyPerPageSettings and compares all three sets, so an entry that
// adds to the wrong set fails as well.
TEST(PerPageSettings, ChapterSimplexAndDuplexPages) {
  struct Case {
    LONG mode;
    const char16_t* pages;
    LONG jobDuplex;
    PageRangeList chapters, simplex, duplex;
  };
  // Chapters are compared as joined ranges: a print entry for page 4 adds 4 and 5, which appear as
  // one range 4-5. The same entry on a simplex job adds nothing.
  const Case cases[] = {
      // Pages 2 to 4 two-sided on a duplex job: 2 and 5 start front sides.
      {kPerPagePrintDuplex, u"2-4", kDuplexKindDuplex, {{2, 2}, {5, 5}}, {}, {{2, 4}}},
      {kPerPagePrintSimplex, u"3,5", kDuplexKindDuplex, {}, {{3, 3}, {5, 5}}, {}},
      // A blank sheet after pages 1 and 6: the pages after them start front sides.
      {kPerPageBlank, u"1,6", kDuplexKindSimplex, {{2, 2}, {7, 7}}, {}, {}},
      {kPerPagePrint, u"4", kDuplexKindDuplex, {{4, 5}}, {}, {}},
      {kPerPagePrint, u"4", kDuplexKindSimplex, {}, {}, {}},
      {kPerPagePrintDuplex, u"3-1", kDuplexKindDuplex, {}, {}, {}},  // an invalid text skips the entry
  };
  for (const Case& c : cases) {
    PerPageSettingList list;
    auto e = std::make_unique<PerPageSettingEntry>();
    e->pageNumberText = c.pages;
    e->mode = c.mode;
    list.entries.push_back(std::move(e));
    // New sets for each case, because ApplyPerPageSettings only adds to what it is given.
    PageNumberSet chapters, simplex, duplex;
    ApplyPerPageSettings(list, c.jobDuplex, &chapters, &simplex, &duplex);
    EXPECT_EQ(chapters.Ranges(), c.chapters) << Utf16ToUtf8(c.pages) << " mode " << c.mode;
    EXPECT_EQ(simplex.Ranges(), c.simplex) << Utf16ToUtf8(c.pages);
    EXPECT_EQ(duplex.Ranges(), c.duplex) << Utf16ToUtf8(c.pages);
  }
  // A tab entry over more than one page is skipped.
  PerPageSettingList list;
  auto e = std::make_unique<PerPageSettingEntry>();
  // The text itself is valid, and as a plain blank entry it would add 3-4 to the chapters. The
  // empty set therefore shows that the tab rule made the entry drop out.
  e->pageNumberText = u"2-3";
  e->mode = kPerPageBlank;
  e->tab = std::make_unique<TabSetting>();
  list.entries.push_back(std::move(e));
  PageNumberSet chapters, simplex, duplex;
  ApplyPerPageSettings(list, kDuplexKindDuplex, &chapters, &simplex, &duplex);
  EXPECT_TRUE(chapters.Empty());
}

// --- settings rules ---------------------------------------------------------------------------

TEST(LayoutRules, ScaledOutputPaperInIntegers) {
  LayoutSettings s;  // A4 at 600 dpi, 100-dot margins
  s.manualScaling = 1;
  s.scale = 150;
  PaperSizeInfo out = ComputeOutputMedia(s, 0, 600);
  EXPECT_EQ(std::u16string(out.optionName.Get()), u"CustomMediaSize");
  // 21000 x 150 / 100, and the height 29700 in the same way.
  EXPECT_EQ(out.width, 31500);
  EXPECT_EQ(out.height, 44550);
  // (size x 100 / 254 x dpi / 100 + 5) / 10, each step truncated.
  EXPECT_EQ(out.widthDots, 7441);   // (12401 x 6 + 5) / 10
  EXPECT_EQ(out.heightDots, 10523);  // (17539 x 6 + 5) / 10
  // Margins stay at 100 dots each whatever the scale: 7441 - 200.
  EXPECT_EQ(out.printableWidthDots, 7241);
  // Twice the dpi is not exactly twice the dots: 12401 x 12 is 148812, plus 5 and divided by 10
  // gives 14881, not 14882.
  EXPECT_EQ(ComputeOutputMedia(s, 0, 1200).widthDots, 14881);
  s.scale = 400;
  s.paper.page.width = 10000000;  // 100 m: width x percentage is past 32 bits
  // 10000000 x 400 is 4000000000, more than a 32-bit LONG holds, while the result after the
  // division by 100 fits again.
  EXPECT_EQ(ComputeOutputMedia(s, 0, 600).width, 40000000);
  EXPECT_EQ(ComputeOutputMedia(s, 0, 600).widthDots, 9448819);
  s.scale = 100;
  // The page paper now differs in width from the output paper, still 21000, so the width alone
  // tells which of the two was returned.
  s.paper.page.width = 14800;
  EXPECT_EQ(ComputeOutputMedia(s, 0, 600).width, 14800) << "at 100 the output is the page paper";
  s.manualScaling = 0;
  EXPECT_EQ(ComputeOutputMedia(s, 0, 600).width, 21000) << "without scaling the output paper stays";
  EXPECT_EQ(ComputeOutputMedia(s, 1, 600).width, 14800) << "full bleed prints on the page paper";
}

TEST(LayoutRules, CoversPairedForBookletsAndDroppedOnSimplex) {
  LayoutSettings s;
  // The booklet owner is left empty, which is not "Printer", so the binding step runs and turns
  // binding 0 into edge 1.
  s.duplex.duplexType = kDuplexKindBooklet;
  s.frontCover.on = 1;
  s.frontCover.mode = 1;
  s.frontCover.trayIndex = 4;
  NormalizeLayoutSettings(&s);
  EXPECT_EQ(s.backCover.on, 1);
  EXPECT_EQ(s.backCover.mode, 0) << "a front cover alone brings a blank back cover";
  EXPECT_EQ(s.backCover.trayIndex, 4);
  EXPECT_EQ(s.bindingForFilter.edge, 1) << "the booklet binding becomes the binding edge";
  LayoutSettings simplex;
  // The duplex type is left at its default, simplex; mode 2 is the two-sided cover.
  simplex.frontCover.on = 1;
  simplex.frontCover.mode = 2;
  NormalizeLayoutSettings(&simplex);
  EXPECT_EQ(simplex.frontCover.on, 0) << "a simplex job has no two-sided cover";
  // Two default settings are equal, so the tray set next is the only difference between them.
  LayoutSettings a, b;
  b.inputTray.trayIndex = 3;
  EXPECT_TRUE(IsSheetBreak(a, b)) << "another tray starts another sheet";
  // Takes the tray difference away again, so that only the N-up order remains to be judged.
  b.inputTray.trayIndex = 0;
  // The fields are on, type and order. The orders differ as stored and become equal only through
  // SheetOrder.
  a.nup = {1, kNup2in1, kOrderTopToBottom};
  b.nup = {1, kNup2in1, kOrderLeftToRight};
  EXPECT_FALSE(IsSheetBreak(a, b)) << "2in1 reads TopToBottom as LeftToRight";
}

// --- the booklet ------------------------------------------------------------------------------

std::vector<LONG> Sides(size_t pages, const CoverSettings& front = {}, const CoverSettings& back = {}) {
  // Builds single-page items with pages counted from 0, pads them with the given covers and lists
  // them in the order the booklet positions take them. Neighbouring results are the two pages that
  // share one side.
  std::vector<BookletItem> items;
  for (size_t i = 0; i < pages; ++i) {
    BookletItem item;
    item.kind = BookletItem::kSinglePage;
    item.page = static_cast<LONG>(i);
    items.push_back(item);
  }
  std::vector<BookletItem> padded = PadBookletItems(items, front, back);
  std::vector<LONG> shown;  // page number (1-based) at each position, 0 for a blank
  // A blank has kind 0 and shows as 0; real pages are shifted by one so that the first page is not
  // mistaken for a blank.
  for (size_t at : BookletPositionOrder(padded.size())) shown.push_back(padded[at].kind ? padded[at].page + 1 : 0);
  return shown;
}

TEST(Booklet, ItemsPaddedAndOrderedForFolding) {
  // Pairs run from the outside in: the first item with the last, the second with the one before
  // it, down to 4 and 5 in the middle.
  EXPECT_EQ(Sides(8), (std::vector<LONG>{1, 8, 2, 7, 3, 6, 4, 5}));
  // Five pages are filled to eight with blanks at the end, in slots 6 to 8, which meet pages 3, 2
  // and 1 across the fold.
  EXPECT_EQ(Sides(5), (std::vector<LONG>{1, 0, 2, 0, 3, 0, 4, 5})) << "three blanks, beside pages 1, 2 and 3";
  // The fields are on, mode, tray index, tray kind and tray name; mode 1 prints the outside only.
  // Six pages and the blank inside make seven items, padded to eight.
  CoverSettings simplexFront{1, 1, 2, 1, Bstr()};
  std::vector<LONG> s = Sides(6, simplexFront);
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0], 1) << "the outside of the cover first";
  // Index 2 in the order is the second slot, right behind the first page, where the inside of the
  // cover is.
  EXPECT_EQ(s[2], 0) << "the inside of the cover is blank";
  // Mode 2 prints both sides of the back cover, so the last two pages, 4 and 5, move to the last
  // two slots. The three blanks go between page 3 and page 4, not to the end.
  CoverSettings duplexBack{1, 2, 0, 1, Bstr()};
  std::vector<LONG> d = Sides(5, {}, duplexBack);
  EXPECT_EQ(d[1], 5) << "the back cover's outside ends on the last slot";
  EXPECT_EQ(d[3], 4) << "and its inside on the slot before it, with blanks before them";
  EXPECT_EQ(d[5], 0);
  // Mode 0 is an unprinted cover. Each takes two blank slots, so four pages become eight items
  // without further padding.
  CoverSettings blank{1, 0, 0, 1, Bstr()};
  std::vector<LONG> b = Sides(4, blank, blank);
  EXPECT_EQ(b.size(), 8u);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[2], 0) << "two blanks at the start for a blank front cover";
  // Six is not a multiple of four and cannot fill folded sheets, so there is no order at all
  // rather than a partial one.
  EXPECT_TRUE(BookletPositionOrder(6).empty());
  // The binding and the flag decide the order together: binding 0 changes direction with the flag,
  // and binding 3 with the flag set gives the same order as binding 2 without it.
  EXPECT_EQ(BookletSideOrder(0, false), kOrderRightToLeft);
  EXPECT_EQ(BookletSideOrder(0, true), kOrderLeftToRight);
  EXPECT_EQ(BookletSideOrder(2, false), kOrderBottomToTop);
  EXPECT_EQ(BookletSideOrder(3, true), kOrderBottomToTop);
}

TEST(Combination, TwoInOneTurnsOnEverySecondPage) {
  CombinationState c;
  // The calls counted below start from an unset flag; this one must not move the count, or the
  // turns would begin with true.
  EXPECT_FALSE(c.Advance()) << "without the flag it does nothing";
  c.flag = true;
  std::vector<bool> turns;
  for (int i = 0; i < 5; ++i) turns.push_back(c.Advance());
  EXPECT_EQ(turns, (std::vector<bool>{false, true, false, true, false}));
  // The five calls leave the state where a sixth would give true, so the false that follows comes
  // from Reset.
  c.Reset();
  EXPECT_FALSE(c.Advance());
}

// --- the part loop ----------------------------------------------------------------------------

// One layout filter object wired to the pipeline fakes, reading the given parts.
struct Harness {
  // The fakes keep a pointer to the log. It is declared first so that it outlives them, and a
  // Harness must not be copied or moved once built.
  Log log;
  ComRef<IInterFilterCommunicator> comm;
  ComRef<IPrintPipelineManagerControl> manager;
  ComRef<IPrintPipelinePropertyBag> bag{new FakeBag(), false};
  ComRef<CLayoutFilter> filter{new CLayoutFilter(), false};

  // Sets up both ends of the filter: the provider hands out the given parts in order, and the
  // consumer records what the filter sends. The communicator joins the two, and the manager writes
  // to the same log.
  explicit Harness(std::vector<ComRef<IUnknown>> parts) {
    auto* provider = new FakeProvider();
    provider->log = &log;
    provider->parts = std::move(parts);
    auto* consumer = new FakeConsumer();
    consumer->log = &log;
    auto* c = new FakeCommunicator();
    c->reader = ComRef<IXpsDocumentProvider>(provider, false);
    c->writer = ComRef<IXpsDocumentConsumer>(consumer, false);
    comm = ComRef<IInterFilterCommunicator>(c, false);
    auto* m = new FakeManager();
    m->log = &log;
    manager = ComRef<IPrintPipelineManagerControl>(m, false);
  }
  // Runs the filter as the pipeline would: initialize, then start. A failed initialization is
  // returned as it is and StartOperation is not called.
  HRESULT Run() {
    HRESULT hr = filter->InitializeFilter(comm.Get(), bag.Get(), manager.Get());
    return FAILED(hr) ? hr : filter->StartOperation();
  }
};

// One overload for each part interface turns a fake into the IUnknown the provider's list holds,
// so that parts of different kinds fit in one vector.
ComRef<IUnknown> Part(IFixedDocumentSequence* p) { return ComRef<IUnknown>(p, false); }
ComRef<IUnknown> Part(IFixedDocument* p) { return ComRef<IUnknown>(p, false); }
ComRef<IUnknown> Part(IFixedPage* p) { return ComRef<IUnknown>(p, false); }
ComRef<IUnknown> Part(IPartColorProfile* p) { return ComRef<IUnknown>(p, false); }

TEST(LayoutPartLoop, PageBeforeTheSequenceFailsWithNothingSent) {
  // The sequence comes second, so the page is met while the filter has no job settings yet.
  Harness h({Part(new FakePage()), Part(new FakeSequence())});
  EXPECT_EQ(h.Run(), E_FAIL);
  EXPECT_TRUE(h.log.sent.empty());
  // The pipeline is told the same error that the filter returns, exactly once, and finishing
  // happens once even though the job failed.
  EXPECT_EQ(h.log.shutdowns, (std::vector<HRESULT>{E_FAIL}));
  EXPECT_EQ(h.log.finished, 1);
  // A second harness with its own log, so that nothing from the first run is counted here.
  Harness document({Part(new FakeDocument()), Part(new FakeSequence())});
  EXPECT_EQ(document.Run(), E_FAIL) << "a document before the sequence likewise";
  EXPECT_TRUE(document.log.sent.empty());
}

// A job ticket on the sequence that a pipeline hands over as a stream.
struct StreamTicket final : ComObject<IPartPrintTicket, IID_IPartBase, IID_IPartPrintTicket> {
  std::string content;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/job.xml")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream** s) override {
    // A new stream for each call starts at the beginning, so the ticket can be read more than
    // once.
    auto* stream = new fakeparts::ReadStream();
    stream->data = content;
    *s = stream;
    return S_OK;
  }
};
struct TicketedSequence final : ComObject<IFixedDocumentSequence, IID_IFixedDocumentSequence> {
  // The ticket the filter reads as the job ticket; CopyTo hands it out while the sequence keeps
  // its own reference.
  ComRef<IPartPrintTicket> ticket;
  STDMETHODIMP GetUri(BSTR* u) override { return (*u = SysAllocString(u"/seq.fdseq")) ? S_OK : E_OUTOFMEMORY; }
  STDMETHODIMP GetStream(IPrintReadStream**) override { return E_NOTIMPL; }
  STDMETHODIMP GetPrintTicket(IPartPrintTicket** t) override { return ticket.CopyTo(t); }
  // Accepts a new ticket without storing it, so the failure expected in the test below does not
  // come from this call.
  STDMETHODIMP SetPrintTicket(IPartPrintTicket*) override { return S_OK; }
};

// Builds a paper feature with the numbers of A4 at 600 dpi: 21000 hundredths of a millimetre are
// 4960 dots, less two margins of 100 leaves 4760. Property names are the stem followed by the
// suffix, so the same function serves for the page paper and the output paper.
std::string Paper(const std::string& stem, const std::string& option) {
  const std::pair<const char*, int> numbers[] = {{"Width", 21000},           {"Height", 29700},
                                                 {"WidthDot", 4960},         {"HeightDot", 7015},
                                                 {"PrintableWidthDot", 4760}, {"PrintableHeightDot", 6815},
                                                 {"MarginDotX", 100},        {"MarginDotY", 100}};
  std::string inside;
  for (const auto& [suffix, value] : numbers)
    inside += "<psf:ScoredProperty name=\"d:" + stem + suffix + "\"><psf:Value xsi:type=\"xsd:integer\">" +
              std::to_string(value) + "</psf:Value></psf:ScoredProperty>";
  // The device name has to be there: a paper without one, other than the tab papers, makes
  // ReadPageLayoutSettings give kTicketNotFound, and the test would fail for another reason.
  inside += "<psf:ScoredProperty name=\"d:ZVDevicePrintTicketName\"><psf:Value xsi:type=\"xsd:QName\">k:ISOA4</psf:Value>"
            "</psf:ScoredProperty>";
  return Feature(stem, option, "", inside);
}

TEST(LayoutPartLoop, AJobTicketThatCannotBeRewrittenFailsTheJob) {
  // The 4in1 job's ticket must be rewritten (its output paper is the page's); the writer refuses
  // the new ticket part, and the job ends with that failure instead of going on with the old
  // ticket under pages laid out for the new one.
  auto* ticket = new StreamTicket();
  // Holds orientation, page paper and output paper, the three things a read cannot do without, and
  // then the 4in1 setting that makes the rewriting necessary.
  ticket->content = "<?xml version=\"1.0\"?><psf:PrintTicket " + kDecls + "version=\"1\">" +
                    Feature("PageZVdmPaperOrientation", "Portrait") + Paper("PageZVdmPaperSize", "A4") +
                    Paper("PageZVdmOutputPaperSize", "UsePaperSize") +
                    Feature("PageZVdmNin1", "ON", Sub("PageZVdmNin1Type", "4in1")) + "</psf:PrintTicket>";
  auto* sequence = new TicketedSequence();
  sequence->ticket = ComRef<IPartPrintTicket>(ticket, false);
  // A document and a page follow the sequence, so a filter that went on after the failure would
  // show up in the log.
  Harness h({Part(sequence), Part(new FakeDocument()), Part(new FakePage())});
  EXPECT_EQ(h.Run(), E_NOTIMPL);
  EXPECT_TRUE(h.log.sent.empty()) << "the sequence does not go on with its old ticket";
  // The writer's own error reaches the pipeline unchanged, not replaced by a general failure.
  EXPECT_EQ(h.log.shutdowns, (std::vector<HRESULT>{E_NOTIMPL}));
}

TEST(LayoutPartLoop, JobWithoutLayoutKeywordsPassesPartForPart) {
  // The resource stands between two pages to show that it keeps its place in the stream.
  Harness h({Part(new FakeSequence()), Part(new FakeDocument()), Part(new FakePage()), Part(new FakeResource()),
             Part(new FakePage())});
  EXPECT_EQ(h.Run(), S_OK);
  // The log names the resource "unknown". The order must match the input exactly, with nothing
  // added, held back or sent twice.
  EXPECT_EQ(h.log.sent, (std::vector<std::string>{"sequence", "document", "page", "unknown", "page"}));
}

}  // namespace
