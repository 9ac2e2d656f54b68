// The ticket accessor, the paper-size records and their writers, and the page-setting readers
// and writers, over tickets written as the provider and applications write them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "comref.h"
#include "msxml6.h"
#include "objbase.h"
#include "pagesettings.h"
#include "papersizeinfo.h"
#include "printticketaccessor.h"
#include "wstr.h"

namespace {

// Drives the print-ticket readers and writers over small hand-written XML tickets and compares
// return codes, filled structs and the serialized ticket. A test that needs a ticket creates Com
// first, lets Load parse a body into an MSXML document, then wraps that document in a reader or an
// accessor. Reader, accessor and document share one DOM, so a write shows up in the document's XML
// and in a later read. Com has to be the first local: locals are destroyed in reverse order, so
// CoUninitialize then runs after the document references are released.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

const std::string kPsf = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
// The string ends in a space because Load and the tests append further declarations or the version
// attribute directly behind it. Without the space two attributes would run together and the XML
// would not parse.
const std::string kDecls =
    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" ";
// The private namespaces as the provider declares them (the Devmode one under ns0000).
const std::string kPrivate = "xmlns:ns0000=\"urn:qxv:printschema:device:1\" xmlns:zv=\"urn:qxv:printschema:keywords:1\" ";

// Wraps the body in a PrintTicket root and parses it. A test passes its own decls, which replace
// the default ones, to bind a private namespace to another prefix or to leave it undeclared.
// Load("") gives a root with no children. The checks are EXPECT rather than ASSERT because gtest's
// ASSERT macros need a function that returns void.
ComRef<IXMLDOMDocument2> Load(const std::string& body, const std::string& decls = kDecls + kPrivate) {
  std::string xml = "<?xml version=\"1.0\"?><psf:PrintTicket " + decls + "version=\"1\">" + body + "</psf:PrintTicket>";
  ComRef<IXMLDOMDocument2> doc;
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  Bstr text(Utf8ToUtf16(xml).c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  // loadXML reports malformed XML through both its return value (S_FALSE) and the flag, so both
  // are checked. The XML is printed on failure because a typing slip in a test body shows up here
  // first.
  EXPECT_EQ(doc->loadXML(text, &ok), S_OK) << xml;
  EXPECT_EQ(ok, VARIANT_TRUE) << xml;
  return doc;
}

// Serializes the node with its subtree. A null string from get_xml becomes an empty std::string,
// since one cannot be built from a null pointer.
std::string Xml(IXMLDOMNode* node) {
  Bstr xml;
  node->get_xml(xml.Out());
  return xml.Get() ? Utf16ToUtf8(xml.Get()) : std::string();
}

// Counts overlapping matches, because the search resumes one character after the last hit: "aa" in
// "aaa" gives 2. Matches are plain substrings, so the tests add quotes or markup to the searched
// text where a longer name begins the same way.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A null string becomes "<null>", so a check against "" passes only for a string that exists and
// is empty.
std::string U8(BSTR s) { return s ? Utf16ToUtf8(s) : std::string("<null>"); }

// Builds one Feature with one Option. The numbers are matched to the property suffixes by
// position, so a shorter list drops the properties at the end, and a list may hold at most eight
// numbers. The prefix is put before each built name, while deviceName must bring its own prefix,
// as in "psk:ISOA3". An empty deviceName leaves its property out.
std::string PaperFeature(const std::string& prefix, const std::string& stem, const std::string& option,
                         const std::vector<int>& numbers, const std::string& deviceName) {
  // The order is a contract with the number lists in the tests: size, size in dots, printable area
  // in dots, then the left and top margins.
  static const char* const kSuffixes[8] = {"Width",      "Height",          "WidthDot",           "HeightDot",
                                           "PrintableWidthDot", "PrintableHeightDot", "MarginDotX", "MarginDotY"};
  std::string s = "<psf:Feature name=\"" + prefix + stem + "\"><psf:Option name=\"" + prefix + option + "\">";
  for (size_t i = 0; i < numbers.size(); ++i)
    s += "<psf:ScoredProperty name=\"" + prefix + stem + kSuffixes[i] + "\"><psf:Value xsi:type=\"xsd:integer\">" +
         std::to_string(numbers[i]) + "</psf:Value></psf:ScoredProperty>";
  if (!deviceName.empty())
    s += "<psf:ScoredProperty name=\"" + prefix + "ZVDevicePrintTicketName\"><psf:Value xsi:type=\"xsd:QName\">" +
         deviceName + "</psf:Value></psf:ScoredProperty>";
  return s + "</psf:Option></psf:Feature>";
}

// A3 in hundredths of a millimetre, then in dots at about 600 dpi: 29700 / 2540 * 600 is roughly
// 7015. The right margin follows as 7015 - 100 - 6815 = 100 and the bottom one as 9920 - 100 -
// 9720 = 100.
const std::vector<int> kA3 = {29700, 42000, 7015, 9920, 6815, 9720, 100, 100};

TEST(TicketAccessor, PrivateOptionsUnderAnyDevmodePrefix) {
  Com com;
  // The Devmode namespace under "dm", the option given as an Option or as OptionName.
  auto doc = Load("<psf:Feature name=\"dm:PageZVdmPaperOrientation\"><psf:Option name=\"dm:Portrait\"/></psf:Feature>"
                  "<psf:Feature name=\"dm:JobZVdmPrintQualityResolutionForFilter\"><psf:ScoredProperty "
                  "name=\"dm:OptionName\"><psf:Value xsi:type=\"xsd:string\">1200dpi</psf:Value></psf:ScoredProperty>"
                  "</psf:Feature>",
                  kDecls + "xmlns:dm=\"urn:qxv:printschema:device:1\" ");
  CPrintTicketReader r(doc.Get());
  // The prefix is found through the namespace URI and is returned with its colon, so it can be put
  // straight before a local name.
  EXPECT_EQ(r.DevmodePrefix(), u"dm:");
  Bstr name;
  ASSERT_EQ(r.GetPrivateOptionName(u"PageZVdmPaperOrientation", name.Out()), S_OK);
  EXPECT_EQ(U8(name), "Portrait");
  // This Feature has no Option element; the name comes from the text of its OptionName property.
  // Callers get the same kind of result from both forms.
  ASSERT_EQ(r.GetPrivateOptionName(u"JobZVdmPrintQualityResolutionForFilter", name.Out()), S_OK);
  EXPECT_EQ(U8(name), "1200dpi");
  LONG orientation = 0, resolution = 0;
  EXPECT_EQ(r.ReadPaperOrientation(&orientation), S_OK);
  EXPECT_EQ(orientation, 1);
  EXPECT_EQ(r.ReadResolutionForFilter(&resolution), S_OK);
  EXPECT_EQ(resolution, 1);
  // The probe tells presence from absence by its return code alone, without handing out an option
  // name.
  EXPECT_EQ(r.ProbePrivateFeature(u"PageZVdmPaperOrientation"), S_OK);
  EXPECT_EQ(r.ProbePrivateFeature(u"PageZVdmDuplexType"), kTicketNotFound);
}

// The caller's value doubles as the fallback, so it must be set before the call. An unknown option
// leaves it alone, and the outcome then depends on that value: with "Square", a preset of 0 or 1
// gives S_OK, while 7 gives E_FAIL and stays 7. A missing Feature gives kTicketNotFound, also
// without touching the value.
TEST(TicketAccessor, TwoOptionReadersKeepTheCallersValueForOtherOptions) {
  Com com;
  struct Row {
    const char* option;  // null: no Feature
    // For the two known options the preset is the opposite of the expected result, so a reader
    // that returned S_OK without storing anything would fail the row.
    LONG preset;
    HRESULT hr;
    LONG value;
  } rows[] = {
      {"Landscape", 1, S_OK, 0}, {"Portrait", 0, S_OK, 1}, {nullptr, 1, kTicketNotFound, 1},
      {"Square", 1, S_OK, 1},    {"Square", 0, S_OK, 0},   {"Square", 7, E_FAIL, 7},
  };
  for (const Row& row : rows) {
    std::string body = row.option ? std::string("<psf:Feature name=\"ns0000:PageZVdmPaperOrientation\"><psf:Option "
                                                "name=\"ns0000:") + row.option + "\"/></psf:Feature>"
                                  : std::string();
    auto doc = Load(body);
    CPrintTicketReader r(doc.Get());
    LONG value = row.preset;
    EXPECT_EQ(r.ReadPaperOrientation(&value), row.hr) << (row.option ? row.option : "absent");
    EXPECT_EQ(value, row.value) << (row.option ? row.option : "absent");
  }
}

// The job's resolution: the filter keyword by its name (and by the digit-led names of older
// tickets); without it, the resolution the page paper's dots are counted at, never a guess.
TEST(TicketAccessor, ResolutionFromTheFilterKeywordElseFromThePaper) {
  Com com;
  // The two papers have the same physical size and differ only in dots: 21000 / 2540 * 600 is
  // about 4960, and at 1200 dpi it is about 9920. The dot count is thus the only thing that can
  // tell the resolutions apart.
  const std::string a4At600 =
      PaperFeature("ns0000:", "PageZVdmPaperSize", "ISOA4", {21000, 29700, 4960, 7015, 4760, 6815, 100, 100}, "");
  const std::string a4At1200 =
      PaperFeature("ns0000:", "PageZVdmPaperSize", "ISOA4", {21000, 29700, 9920, 14030, 9520, 13630, 200, 200}, "");
  auto feature = [](const char* option) {
    return std::string("<psf:Feature name=\"ns0000:JobZVdmPrintQualityResolutionForFilter\"><psf:Option name=\"ns0000:") +
           option + "\"/></psf:Feature>";
  };
  // The first two rows pair the keyword with a paper counted at the other resolution, which proves
  // that the keyword wins. An unknown keyword keeps the preset. Dot counts of zero are treated
  // like a missing paper and give kTicketNotFound, not a resolution.
  struct Row {
    const char* what;
    std::string body;
    LONG preset;
    HRESULT hr;
    LONG value;
  } rows[] = {
      {"600 by name", feature("Resolution600dpi") + a4At1200, 1, S_OK, 0},
      {"1200 by name", feature("Resolution1200dpi") + a4At600, 0, S_OK, 1},
      {"older 1200 name", feature("1200dpi"), 0, S_OK, 1},
      {"96 keeps the value", feature("Resolution96dpi"), 1, S_OK, 1},
      {"paper at 1200", a4At1200, 0, S_OK, 1},
      {"paper at 600", a4At600, 1, S_OK, 0},
      {"nothing", "", 1, kTicketNotFound, 1},
      {"paper without dots", PaperFeature("ns0000:", "PageZVdmPaperSize", "ISOA4", {21000, 29700, 0, 0, 0, 0, 0, 0}, ""),
       1, kTicketNotFound, 1},
  };
  for (const Row& row : rows) {
    auto doc = Load(row.body);
    CPrintTicketReader r(doc.Get());
    LONG value = row.preset;
    EXPECT_EQ(r.ReadResolutionForFilter(&value), row.hr) << row.what;
    EXPECT_EQ(value, row.value) << row.what;
  }
}

// Using a reader can change the ticket: a private namespace the root does not declare is added to
// the document itself. Code that compares serialized tickets must therefore take its snapshot with
// this in mind. The declaration adds no Feature, so looking up a private option still gives
// kTicketNotFound.
TEST(TicketAccessor, MissingPrivateNamespacesAreDeclared) {
  Com com;
  auto doc = Load("<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>", kDecls);
  CPrintTicketReader r(doc.Get());
  EXPECT_EQ(r.DevmodePrefix(), u"zvdm:");
  EXPECT_EQ(r.SecondPrivatePrefix(), u"zv:");
  std::string xml = Xml(doc.Get());
  EXPECT_NE(xml.find("xmlns:zvdm=\"urn:qxv:printschema:device:1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("xmlns:zv=\"urn:qxv:printschema:keywords:1\""), std::string::npos) << xml;
  Bstr name;
  EXPECT_EQ(r.GetPrivateOptionName(u"PageZVdmPaperSize", name.Out()), kTicketNotFound);
}

TEST(TicketAccessor, AForeignZvPrefixIsLeftToItsNamespace) {
  Com com;
  auto doc = Load("<psf:Feature name=\"zv:Foreign\"><psf:Option name=\"zv:A\"/></psf:Feature>",
                  kDecls + "xmlns:zv=\"urn:example:other\" ");
  CPrintTicketReader r(doc.Get());
  // The usual prefix is taken by another URI, so the keywords namespace gets ns0000 instead.
  // Elsewhere in these tests ns0000 stands for the Devmode namespace, which is why code must ask
  // for a prefix and not assume one.
  EXPECT_EQ(r.SecondPrivatePrefix(), u"ns0000:");
  std::string xml = Xml(doc.Get());
  EXPECT_NE(xml.find("xmlns:zv=\"urn:example:other\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("xmlns:ns0000=\"urn:qxv:printschema:keywords:1\""), std::string::npos) << xml;
}

// The width property holds only a ParameterRef; its value sits in the ParameterInit of the same
// name directly under the root. The reader follows that reference, so callers need not know which
// form a ticket uses.
TEST(TicketAccessor, PropertyValuesThroughParameterReferences) {
  Com com;
  auto doc = Load(
      "<psf:Feature name=\"ns0000:PageZVdmPaperSize\"><psf:Option name=\"ns0000:UserPaper1\">"
      "<psf:ScoredProperty name=\"ns0000:PageZVdmPaperSizeWidth\"><psf:ParameterRef name=\"ns0000:PaperWidth\"/>"
      "</psf:ScoredProperty><psf:ScoredProperty name=\"ns0000:PageZVdmPaperSizeHeight\"><psf:Value "
      "xsi:type=\"xsd:integer\"> 12345x</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>"
      "<psf:ParameterInit name=\"ns0000:PaperWidth\"><psf:Value xsi:type=\"xsd:integer\">-250</psf:Value>"
      "</psf:ParameterInit>");
  CPrintTicketReader r(doc.Get());
  Bstr text;
  ASSERT_EQ(r.GetOptionPropertyValue(u"PageZVdmPaperSize", u"PageZVdmPaperSizeWidth", text.Out()), S_OK);
  EXPECT_EQ(U8(text), "-250");
  LONG width = 0, height = 0;
  EXPECT_EQ(r.GetOptionPropertyInt(u"PageZVdmPaperSize", u"PageZVdmPaperSizeWidth", &width), S_OK);
  EXPECT_EQ(width, -250);
  // Integer parsing skips leading blanks and stops at the first character that is not a digit, so
  // " 12345x" reads as 12345 with S_OK.
  EXPECT_EQ(r.GetOptionPropertyInt(u"PageZVdmPaperSize", u"PageZVdmPaperSizeHeight", &height), S_OK);
  EXPECT_EQ(height, 12345);
  // The Feature and its Option exist here and only the property is missing; that is reported with
  // the same code as a missing Feature.
  EXPECT_EQ(r.GetOptionPropertyValue(u"PageZVdmPaperSize", u"PageZVdmPaperSizeMarginDotX", text.Out()),
            kTicketNotFound);
}

// A name must be a plain name before it may take part in a lookup or a removal. Quotes, brackets,
// blanks and extra colons give E_INVALIDARG, which callers can tell from kTicketNotFound. The
// first string, placed inside a quoted XPath predicate, would end it and select a different
// Feature.
TEST(TicketAccessor, NamesThatAreNotQNamesSelectNothing) {
  Com com;
  auto doc = Load("<psf:Feature name=\"ns0000:PageZVdmPaperOrientation\"><psf:Option name=\"ns0000:Portrait\"/>"
                  "</psf:Feature><psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>");
  CPrintTicketAccessor a(doc.Get());
  const char16_t* hostile[] = {u"X\"] | //psf:Feature[@name=\"ns0000:PageZVdmPaperOrientation",
                               u"PageZVdmPaperOrientation\" or \"1\"=\"1", u"A]", u"A B", u"'", u"a:b:c"};
  for (const char16_t* name : hostile) {
    Bstr text;
    EXPECT_EQ(a.GetPrivateOptionName(name, text.Out()), E_INVALIDARG) << Utf16ToUtf8(name);
    EXPECT_EQ(a.RemoveFeatures(a.KeywordsPrefix().c_str(), name), E_INVALIDARG) << Utf16ToUtf8(name);
    EXPECT_EQ(a.RemoveParameterInit(kNsKeywords, name), E_INVALIDARG) << Utf16ToUtf8(name);
  }
  // Both Features must still be there, which shows that the refused removals took nothing out.
  std::string xml = Xml(doc.Get());
  EXPECT_EQ(Count(xml, "<psf:Feature "), 2u) << xml;
}

TEST(TicketAccessor, PrefixesAndKinds) {
  Com com;
  auto doc = Load("");
  CPrintTicketAccessor a(doc.Get());
  // Kinds 0 to 3 have a prefix. Kind 4 fails with E_FAIL, while numbers outside the range, such as
  // 5 and -1, give E_INVALIDARG.
  struct Row {
    int kind;
    HRESULT hr;
    const char16_t* prefix;
  } rows[] = {{0, S_OK, u"psf:"}, {1, S_OK, u"psk:"}, {2, S_OK, u"ns0000:"}, {3, S_OK, u"zv:"}, {4, E_FAIL, nullptr},
              {5, E_INVALIDARG, nullptr}, {-1, E_INVALIDARG, nullptr}};
  for (const Row& row : rows) {
    Bstr p;
    EXPECT_EQ(a.GetNamespacePrefix(row.kind, p.Out()), row.hr) << row.kind;
    // The failing rows have a null prefix, and comparing a string with a null pointer is
    // undefined, so only the return code is checked for them.
    if (row.prefix) {
      EXPECT_EQ(std::u16string(p.Get()), row.prefix);
    }
  }
  // The reverse direction never fails for these names: an unknown prefix, or none, counts as kind
  // 1, the same as psk.
  struct KindRow {
    const char16_t* name;
    int kind;
  } kinds[] = {{u"psf:Feature", 0}, {u"psk:ISOA4", 1}, {u"ns0000:FBA4TAB", 2}, {u"zv:TRAY1", 3}, {u"other:X", 1},
               {u"ISOA4", 1}};
  for (const KindRow& row : kinds) {
    int kind = -1;
    EXPECT_EQ(a.GetNamespaceKind(row.name, &kind), S_OK);
    EXPECT_EQ(kind, row.kind) << Utf16ToUtf8(row.name);
  }
}

// The two copies stand on either side of an unrelated Feature, so a remover that stopped at the
// first match, or that took neighbours along, would be caught.
TEST(TicketAccessor, RemoveFeaturesTakesEveryCopy) {
  Com com;
  auto doc = Load("<psf:Feature name=\"zv:PageFilterInsertPageType\"><psf:Option name=\"zv:BlankPage\"/></psf:Feature>"
                  "<psf:Feature name=\"psk:PageMediaSize\"/>"
                  "<psf:Feature name=\"zv:PageFilterInsertPageType\"><psf:Option name=\"zv:CoverPage\"/></psf:Feature>");
  CPrintTicketAccessor a(doc.Get());
  EXPECT_EQ(RemoveInsertPageType(&a), S_OK);
  std::string xml = Xml(doc.Get());
  EXPECT_EQ(xml.find("PageFilterInsertPageType"), std::string::npos) << xml;
  EXPECT_NE(xml.find("psk:PageMediaSize"), std::string::npos);
  EXPECT_EQ(RemoveInsertPageType(&a), S_OK);  // nothing left: still success
}

// ---- paper sizes ----

TEST(PaperSizes, ReadThePageAndOutputPaper) {
  Com com;
  // The output paper has unequal margins, 120 and 80, so mixed-up axes or a margin left at its
  // default of 100 would show in the checks below.
  auto doc = Load(PaperFeature("ns0000:", "PageZVdmPaperSize", "A3", kA3, "psk:ISOA3") +
                  PaperFeature("ns0000:", "PageZVdmOutputPaperSize", "FBA4TAB",
                               {22300, 29700, 5267, 7015, 5067, 6815, 120, 80}, "zv:FBA4TAB"));
  CPrintTicketReader r(doc.Get());
  PaperSizePair pair;
  ASSERT_EQ(ReadPaperSizes(&r, &pair), S_OK);
  EXPECT_EQ(U8(pair.page.optionName), "A3");
  // The qualified name "psk:ISOA3" is split on reading: the local part goes into deviceName and
  // the prefix into deviceNameKind. Both are needed to write the name back.
  EXPECT_EQ(U8(pair.page.deviceName), "ISOA3");
  EXPECT_EQ(pair.page.deviceNameKind, kNsKeywords);
  EXPECT_EQ(pair.page.width, 29700);
  EXPECT_EQ(pair.page.height, 42000);
  EXPECT_EQ(pair.page.rightMarginDots, 7015 - 100 - 6815);
  EXPECT_EQ(pair.page.bottomMarginDots, 9920 - 100 - 9720);
  EXPECT_EQ(U8(pair.output.optionName), "FBA4TAB");
  EXPECT_EQ(U8(pair.output.deviceName), "FBA4TAB");
  EXPECT_EQ(pair.output.deviceNameKind, kNsSecondPrivate);
  EXPECT_EQ(pair.output.leftMarginDots, 120);
  // The ticket stores only the left and top margins; the others are what remains of the sheet.
  // Here that is 5267 - 120 - 5067 = 80 on the right and 7015 - 80 - 6815 = 120 at the bottom.
  EXPECT_EQ(pair.output.rightMarginDots, 5267 - 120 - 5067);
  EXPECT_EQ(pair.output.bottomMarginDots, 7015 - 80 - 6815);
  EXPECT_EQ(pair.outputIsPageSize, 0);
  EXPECT_EQ(pair.outputIsTwicePageSize, 0);
  // With 1 as the second argument the output paper is chosen, not the page. The size is scaled by
  // ten, from hundredths of a millimetre to microns: 22300 becomes 223000.
  MediaSizeOption media = MakeMediaSizeOptionFromPair(pair, 1);
  EXPECT_EQ(U8(media.optionName), "FBA4TAB");
  EXPECT_EQ(media.optionKind, kNsSecondPrivate);
  EXPECT_EQ(media.width, 223000);
}

TEST(PaperSizes, AMissingNumberStopsTheReadBeforeTheMargins) {
  Com com;
  // Dropping the last number leaves out MarginDotY, the final property in the helper's order.
  std::vector<int> seven(kA3.begin(), kA3.end() - 1);
  auto doc = Load(PaperFeature("ns0000:", "PageZVdmPaperSize", "A3", seven, "psk:ISOA3"));
  CPrintTicketReader r(doc.Get());
  PaperSizeInfo page;
  // A failed read does not roll back: fields read before the gap keep their new values and the
  // others keep their defaults. Callers have to go by the return code before they use the struct.
  EXPECT_EQ(ReadPagePaperSize(&r, &page), kTicketNotFound);
  EXPECT_EQ(page.width, 29700);           // read before the gap
  EXPECT_EQ(page.topMarginDots, 100);     // the default stays
  EXPECT_EQ(page.rightMarginDots, 100);   // not computed
  EXPECT_EQ(page.bottomMarginDots, 100);
}

// Neither option names a paper of its own, so the output becomes a copy of the page and a flag
// records the relation. For "UsePaperSize" the call returns kTicketNotFound although the pair is
// filled in, so that code alone does not mean the output is unusable.
TEST(PaperSizes, OutputOptionsThatFollowThePagePaper) {
  Com com;
  struct Row {
    const char* option;
    HRESULT hr;
    LONG same, twice;
  } rows[] = {{"PaperSizeTwice", S_OK, 0, 1}, {"UsePaperSize", kTicketNotFound, 1, 0}};
  for (const Row& row : rows) {
    auto doc = Load(PaperFeature("ns0000:", "PageZVdmPaperSize", "A3", kA3, "") +
                    "<psf:Feature name=\"ns0000:PageZVdmOutputPaperSize\"><psf:Option name=\"ns0000:" + row.option +
                    "\"/></psf:Feature>");
    CPrintTicketReader r(doc.Get());
    PaperSizePair pair;
    EXPECT_EQ(ReadPaperSizes(&r, &pair), row.hr) << row.option;
    EXPECT_EQ(pair.outputIsPageSize, row.same) << row.option;
    EXPECT_EQ(pair.outputIsTwicePageSize, row.twice) << row.option;
    EXPECT_EQ(pair.output.width, 29700) << row.option;  // a copy of the page, not doubled
    EXPECT_EQ(U8(pair.output.optionName), "A3") << row.option;
    // The page paper has no device name: empty, kind 1, and the media size uses the option.
    EXPECT_EQ(U8(pair.page.deviceName), "");
    EXPECT_EQ(pair.page.deviceNameKind, kNsKeywords);
    EXPECT_EQ(U8(MakeMediaSizeOption(pair.page).optionName), "A3");
  }
}

// A device name that is not empty takes precedence over the option name. Names starting with
// UserPaper, in either field, become CustomMediaSize, and then the device kind is ignored: the
// last row goes in as second private and comes out as keywords. The FB...TAB names move to the
// second private kind.
TEST(PaperSizes, MediaSizeOptionNamesAndKinds) {
  struct Row {
    const char16_t* option;
    const char16_t* device;
    LONG deviceKind;
    const char* name;
    LONG kind;
  } rows[] = {
      {u"A3", u"ISOA3", kNsKeywords, "ISOA3", kNsKeywords},
      {u"FBA4TAB", u"", kNsKeywords, "FBA4TAB", kNsSecondPrivate},
      {u"FBLETTERTAB", u"", kNsKeywords, "FBLETTERTAB", kNsSecondPrivate},
      {u"UserPaper3", u"", kNsKeywords, "CustomMediaSize", kNsKeywords},
      {u"A3", u"UserPaperX", kNsSecondPrivate, "CustomMediaSize", kNsKeywords},
      {u"Legal", u"", kNsKeywords, "Legal", kNsKeywords},
  };
  for (const Row& row : rows) {
    PaperSizeInfo p;
    p.optionName = Bstr(row.option);
    p.deviceName = Bstr(row.device);
    p.deviceNameKind = row.deviceKind;
    MediaSizeOption m = MakeMediaSizeOption(p);
    EXPECT_EQ(U8(m.optionName), row.name) << Utf16ToUtf8(row.option);
    EXPECT_EQ(m.optionKind, row.kind) << Utf16ToUtf8(row.option);
    // No row sets a size, so these are the defaults of PaperSizeInfo, 21000 by 29700, times ten.
    EXPECT_EQ(m.width, 210000);
    EXPECT_EQ(m.height, 297000);
  }
}

TEST(PaperSizes, WrittenFragmentHasTheDocumentedForm) {
  Com com;
  auto doc = Load(PaperFeature("ns0000:", "PageZVdmPaperSize", "A3", kA3, "psk:ISOA3"));
  CPrintTicketAccessor a(doc.Get());
  PaperSizeInfo p;  // the A4 defaults
  p.optionName = Bstr(u"A4");
  // The kind is left at its default, which the writer turns into the psk: prefix of the expected
  // name.
  p.deviceName = Bstr(u"ISOA4");
  ASSERT_EQ(WritePagePaperSize(&a, &p), S_OK);
  ComRef<IXMLDOMNode> feature;
  ASSERT_EQ(a.SelectNode(u"//psf:Feature[@name='ns0000:PageZVdmPaperSize']", feature.Out()), S_OK);
  // Transcribed from the documented fragment, with P = ns0000:, K = psk:, S = xsd:.
  std::string expected = "<psf:Feature name=\"ns0000:PageZVdmPaperSize\"><psf:Option name=\"ns0000:A4\">";
  // The whole fragment is compared as one string, so the order of these properties is part of what
  // is checked, not only their values.
  const std::pair<const char*, int> props[] = {
      {"PageZVdmPaperSizeWidth", 21000},          {"PageZVdmPaperSizeHeight", 29700},
      {"PageZVdmPaperSizeWidthDot", 4960},        {"PageZVdmPaperSizeHeightDot", 7015},
      {"PageZVdmPaperSizePrintableWidthDot", 4760}, {"PageZVdmPaperSizePrintableHeightDot", 6815},
      {"PageZVdmPaperSizeMarginDotX", 100},        {"PageZVdmPaperSizeMarginDotY", 100}};
  for (const auto& [name, value] : props)
    expected += std::string("<psf:ScoredProperty name=\"ns0000:") + name +
                "\"><psf:Value xsi:type=\"xsd:integer\">" + std::to_string(value) + "</psf:Value></psf:ScoredProperty>";
  expected += "<psf:ScoredProperty name=\"ns0000:ZVDevicePrintTicketName\"><psf:Value xsi:type=\"xsd:QName\">"
              "psk:ISOA4</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>";
  // The fragment's own markup names the namespaces it uses; the structure is what is compared.
  std::string written = std::regex_replace(Xml(feature.Get()), std::regex(" xmlns:[A-Za-z0-9]+=\"[^\"]*\""), "");
  EXPECT_EQ(written, expected);
  // The text searched for ends the name with its quote and goes on to the Option, so property
  // names such as PageZVdmPaperSizeWidth are not counted. A result of 1 means the new Feature
  // replaced the old one.
  EXPECT_EQ(Count(Xml(doc.Get()), "PageZVdmPaperSize\"><psf:Option"), 1u);  // the A3 Feature went
}

TEST(PaperSizes, APaperWithoutDeviceNameKeepsItsFeature) {
  Com com;
  auto doc = Load(PaperFeature("ns0000:", "PageZVdmPaperSize", "A3", kA3, "psk:ISOA3"));
  CPrintTicketAccessor a(doc.Get());
  PaperSizeInfo p;
  p.optionName = Bstr(u"UserPaper1");
  // Only the width differs from the A4 defaults, which lets the read at the end prove that this
  // value made the round trip.
  p.width = 10000;
  ASSERT_EQ(WritePagePaperSize(&a, &p), S_OK);
  std::string xml = Xml(doc.Get());
  EXPECT_NE(xml.find("<psf:Option name=\"ns0000:UserPaper1\">"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("ZVDevicePrintTicketName"), std::string::npos) << xml;
  // Later filters read the sizes back.
  CPrintTicketReader r(doc.Get());
  PaperSizeInfo back;
  EXPECT_EQ(ReadPagePaperSize(&r, &back), S_OK);
  EXPECT_EQ(back.width, 10000);
  EXPECT_EQ(U8(back.optionName), "UserPaper1");
}

// A writer replaces a Feature by removing the old one, so it has to check its input before it
// touches the document. Otherwise a refused call would lose the paper or tray that was there.
TEST(PaperSizes, AFailingWriterLeavesTheTicketAsItWas) {
  Com com;
  auto doc = Load(PaperFeature("ns0000:", "PageZVdmPaperSize", "A3", kA3, "psk:ISOA3") +
                  "<psf:Feature name=\"psk:PageInputBin\"><psf:Option name=\"psk:Manual\"/></psf:Feature>");
  std::string before = Xml(doc.Get());
  CPrintTicketAccessor a(doc.Get());
  std::string declared = Xml(doc.Get());  // the accessor declares nothing here: both private ones are there
  EXPECT_EQ(declared, before);
  PaperSizeInfo noName;  // no option name
  EXPECT_EQ(WritePagePaperSize(&a, &noName), E_INVALIDARG);
  // Tray indexes run from 0 to 13, so 14 is the first one past the end. No device name is given
  // that could stand in for the index, and it is the writer that refuses it.
  InputBinSelection tray = MakeInputBinSelection(14, kNsKeywords, nullptr);
  EXPECT_EQ(WriteInputBin(&a, &tray), E_INVALIDARG);
  MediaSizeOption media;
  media.optionName.Reset();
  EXPECT_EQ(WritePageMediaSize(&a, &media), E_INVALIDARG);
  // One comparison covers all three refused writes, since a trace left by an earlier one would
  // still be there.
  EXPECT_EQ(Xml(doc.Get()), before);
}

// A custom size is written in two places: the properties hold only ParameterRefs, and the numbers
// go into ParameterInits under the root, 15000 becoming 150000. The ticket starts with a width
// ParameterInit of 1, which has to go, or two initializers would share a name.
TEST(PaperSizes, CustomMediaSizeWithParameters) {
  Com com;
  auto doc = Load("<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>"
                  "<psf:ParameterInit name=\"psk:PageMediaSizeMediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">1"
                  "</psf:Value></psf:ParameterInit>");
  CPrintTicketAccessor a(doc.Get());
  PaperSizeInfo p;
  p.optionName = Bstr(u"UserPaper2");
  p.width = 15000;
  p.height = 20000;
  MediaSizeOption m = MakeMediaSizeOption(p);
  ASSERT_EQ(WritePageMediaSize(&a, &m), S_OK);
  std::string xml = Xml(doc.Get());
  EXPECT_NE(xml.find("<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:CustomMediaSize\">"
                     "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:ParameterRef "
                     "name=\"psk:PageMediaSizeMediaSizeWidth\"/></psf:ScoredProperty><psf:ScoredProperty "
                     "name=\"psk:MediaSizeHeight\"><psf:ParameterRef name=\"psk:PageMediaSizeMediaSizeHeight\"/>"
                     "</psf:ScoredProperty></psf:Option></psf:Feature>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<psf:ParameterInit name=\"psk:PageMediaSizeMediaSizeWidth\"><psf:Value "
                     "xsi:type=\"xsd:integer\">150000</psf:Value></psf:ParameterInit><psf:ParameterInit "
                     "name=\"psk:PageMediaSizeMediaSizeHeight\"><psf:Value xsi:type=\"xsd:integer\">200000</psf:Value>"
                     "</psf:ParameterInit>"),
            std::string::npos)
      << xml;
  // The parameter's name also occurs in the ParameterRef. Including the Value tag in the search
  // counts only the initializers.
  EXPECT_EQ(Count(xml, "PageMediaSizeMediaSizeWidth\"><psf:Value"), 1u) << xml;  // the old one went
  EXPECT_EQ(xml.find("ISOA4"), std::string::npos) << xml;
}

TEST(PaperSizes, PlainMediaSizeAndTrays) {
  Com com;
  auto doc = Load("");
  CPrintTicketAccessor a(doc.Get());
  PaperSizeInfo p;
  p.optionName = Bstr(u"FBLETTERTAB");
  MediaSizeOption m = MakeMediaSizeOption(p);
  ASSERT_EQ(WritePageMediaSize(&a, &m), S_OK);
  std::string xml = Xml(doc.Get());
  // A named size carries its numbers directly in the properties, with no ParameterRef as for a
  // custom size.
  EXPECT_NE(xml.find("<psf:Option name=\"zv:FBLETTERTAB\"><psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value "
                     "xsi:type=\"xsd:integer\">210000</psf:Value>"),
            std::string::npos)
      << xml;
  // The tray list as documented, written without a device name.
  const char* const trays[14] = {"psk:AutoSelect", "psk:Manual", "zv:TRAY1", "zv:TRAY2",   "zv:TRAY3",
                                 "zv:TRAY4",       "zv:TRAY5",   "zv:TRAY6", "zv:TRAY7",   "zv:TRAY8",
                                 "zv:TRAY9",       "zv:PITRAY1", "zv:PITRAY2", "zv:ManualDuplex"};
  // The loop keeps writing to the same document, so every pass after the first also checks that
  // the previous tray is replaced. The count of 1 would become 2 if a writer only appended.
  for (int i = 0; i < 14; ++i) {
    InputBinSelection s = MakeInputBinSelection(i, kNsKeywords, u"");
    ASSERT_EQ(WriteInputBin(&a, &s), S_OK);
    xml = Xml(doc.Get());
    EXPECT_EQ(Count(xml, "psk:PageInputBin"), 1u);
    EXPECT_NE(xml.find(std::string("<psf:Feature name=\"psk:PageInputBin\"><psf:Option name=\"") + trays[i] + "\"/>"),
              std::string::npos)
        << xml;
    LONG index = -1;
    EXPECT_EQ(ReadPageInputBin(&a, &index), S_OK);
    EXPECT_EQ(index, i);
  }
  // A device name overrides the index: index 0 alone would have written psk:AutoSelect, but the
  // ticket gets LCT under the prefix of the given kind.
  InputBinSelection own = MakeInputBinSelection(0, kNsSecondPrivate, u"LCT");
  ASSERT_EQ(WriteInputBin(&a, &own), S_OK);
  EXPECT_NE(Xml(doc.Get()).find("<psf:Option name=\"zv:LCT\"/>"), std::string::npos);
}

// A ticket without the Feature is valid and reads as type 0. Binding and border are read only for
// Booklet, from Features nested inside the duplex Feature. If those are missing, both become 0 and
// the result is S_FALSE, which SUCCEEDED accepts but a comparison with S_OK does not. An unknown
// type gives E_FAIL and changes nothing.
TEST(PaperSizes, DuplexSettings) {
  Com com;
  struct Row {
    const char* body;
    HRESULT hr;
    LONG type, binding, border;
  } rows[] = {
      {"", S_OK, 0, 9, 9},
      {"<psf:Feature name=\"ns0000:PageZVdmDuplexType\"><psf:Option name=\"ns0000:Duplex\"/></psf:Feature>", S_OK, 1, 9,
       9},
      {"<psf:Feature name=\"ns0000:PageZVdmDuplexType\"><psf:Option name=\"ns0000:BookletNoreduction\"/></psf:Feature>",
       S_OK, 3, 9, 9},
      {"<psf:Feature name=\"ns0000:PageZVdmDuplexType\"><psf:Option name=\"ns0000:Booklet\"/>"
       "<psf:Feature name=\"ns0000:PageZVdmBookletBindingType\"><psf:Option name=\"ns0000:Right\"/></psf:Feature>"
       "<psf:Feature name=\"ns0000:PageZVdmBookletBorder\"><psf:Option name=\"ns0000:ON\"/></psf:Feature></psf:Feature>",
       S_OK, 2, 1, 1},
      {"<psf:Feature name=\"ns0000:PageZVdmDuplexType\"><psf:Option name=\"ns0000:Booklet\"/></psf:Feature>", S_FALSE,
       2, 0, 0},
      {"<psf:Feature name=\"ns0000:PageZVdmDuplexType\"><psf:Option name=\"ns0000:Triplex\"/></psf:Feature>", E_FAIL, 9,
       9, 9},
  };
  for (const Row& row : rows) {
    auto doc = Load(row.body);
    CPrintTicketReader r(doc.Get());
    // 9 is not a value the reader produces in these rows, so a field that still holds 9 was not
    // written.
    DuplexSettings d{9, 9, 9};
    EXPECT_EQ(ReadDuplexSettings(&r, &d), row.hr) << row.body;
    EXPECT_EQ(d.duplexType, row.type == 9 ? 9 : row.type) << row.body;
    EXPECT_EQ(d.bookletBinding, row.binding) << row.body;
    EXPECT_EQ(d.bookletBorder, row.border) << row.body;
  }
}

// ---- page settings ----

TEST(PageSettings, ListsRoundTripThroughTheirReaders) {
  Com com;
  // Pairs each option list with its writer and reader, so one loop can check them all. The names
  // are spelled out here again, so a changed or reordered entry in the shared list is noticed.
  struct List {
    const PageOptionList& list;
    HRESULT (*write)(CPrintTicketAccessor*, LONG);
    HRESULT (*read)(CPrintTicketAccessor*, LONG*);
    const char* optionPrefix;
    std::vector<const char*> options;  // transcribed from the documented lists
  } lists[] = {
      {kPageOutputBinList, WritePageOutputBin, ReadPageOutputBin, "zv:",
       {"Auto", "MAIN", "SUB", "Bin1", "Bin2", "Bin3", "Bin4", "Bin5", "Bin6", "Bin7", "Bin8", "Bin9", "Bin10", "Bin11",
        "Bin12", "Bin13"}},
      {kPageMediaTypeList, WritePageMediaType, ReadPageMediaType, "psk:",
       {"Any", "Plain", "Recycled", "Thick1", "Thick2", "Label", "Transparency", "Envelope", "Postcard", "Letterhead",
        "Gloss", "Special", "SingleSidedOnly", "Preprinted", "Prepunched"}},
  };
  for (const List& l : lists) {
    // This has to be an ASSERT: the loop below indexes the names with the list's count, and a
    // longer list would read past the end of the vector.
    ASSERT_EQ(l.list.count, int(l.options.size()));
    for (int i = 0; i < l.list.count; ++i) {
      // A fresh document for each index ensures that the reader sees only the option just written.
      // Starting from -1, which is no valid index, shows that the reader really stored a result.
      auto doc = Load("");
      CPrintTicketAccessor a(doc.Get());
      ASSERT_EQ(l.write(&a, i), S_OK);
      std::string xml = Xml(doc.Get());
      EXPECT_NE(xml.find(std::string("<psf:Option name=\"") + l.optionPrefix + l.options[i] + "\"/>"),
                std::string::npos)
          << xml;
      LONG index = -1;
      EXPECT_EQ(l.read(&a, &index), S_OK);
      EXPECT_EQ(index, i) << l.options[i];
    }
    auto doc = Load("");
    CPrintTicketAccessor a(doc.Get());
    // The count itself is the first index past the end, so this and -1 check both borders of the
    // accepted range.
    EXPECT_EQ(l.write(&a, l.list.count), E_INVALIDARG);
    EXPECT_EQ(l.write(&a, -1), E_INVALIDARG);
  }
}

TEST(PageSettings, ReadersOnAbsentAndUnknownOptions) {
  Com com;
  auto none = Load("");
  CPrintTicketAccessor empty(none.Get());
  // Here a missing Feature is not an error, unlike with ReadPaperOrientation: the reader returns
  // S_OK and replaces the caller's 5 with 0, the first entry of the list.
  LONG index = 5;
  EXPECT_EQ(ReadPageMediaType(&empty, &index), S_OK);
  EXPECT_EQ(index, 0);
  auto doc = Load("<psf:Feature name=\"psk:PageOutputBin\"><psf:Option name=\"zv:Bin99\"/></psf:Feature>"
                  "<psf:Feature name=\"psk:PageInputBin\"><psf:Option name=\"zv:TRAY42\"/></psf:Feature>");
  CPrintTicketAccessor a(doc.Get());
  // An unknown option keeps the caller's index and succeeds only if that index lies within the
  // list. The output bins have 16 entries, so 4 passes and 16 fails; the input bins have 14, so 13
  // passes and 14 fails.
  index = 4;
  EXPECT_EQ(ReadPageOutputBin(&a, &index), S_OK);
  EXPECT_EQ(index, 4);
  index = 16;
  EXPECT_EQ(ReadPageOutputBin(&a, &index), E_FAIL);
  index = 13;
  EXPECT_EQ(ReadPageInputBin(&a, &index), S_OK);
  EXPECT_EQ(index, 13);
  index = 14;
  EXPECT_EQ(ReadPageInputBin(&a, &index), E_FAIL);
}

TEST(PageSettings, WritersReplaceWhatIsThere) {
  Com com;
  auto doc = Load("<psf:Feature name=\"zv:PageDuplex\"><psf:Option name=\"zv:OneSided\"/></psf:Feature>"
                  "<psf:ParameterInit name=\"psk:PageCopies\"><psf:Value xsi:type=\"xsd:integer\">3</psf:Value>"
                  "</psf:ParameterInit>");
  CPrintTicketAccessor a(doc.Get());
  std::string before = Xml(doc.Get());
  // 3 is refused while 2 is accepted below, and the old zv:PageDuplex must survive the refusal.
  EXPECT_EQ(WritePageDuplex(&a, 3), E_INVALIDARG);
  EXPECT_EQ(Xml(doc.Get()), before);
  // Orientation and copies are written twice to check that a writer also replaces its own earlier
  // output, not just what the ticket came with. The last value wins: portrait, and 5 copies.
  ASSERT_EQ(WritePageOrientation(&a, 0), S_OK);
  ASSERT_EQ(WritePageOrientation(&a, 1), S_OK);
  ASSERT_EQ(WritePageDuplex(&a, 2), S_OK);
  // The duplex choice exists twice in a ticket, as zv:PageDuplex and as the private
  // PageZVdmDuplexType. Each has its own writer and its own numbering, so 2 means long edge in the
  // first while 1 means Duplex in the second.
  ASSERT_EQ(WriteDuplexType(&a, 1), S_OK);
  ASSERT_EQ(WriteInsertPageType(&a, 1), S_OK);
  ASSERT_EQ(WritePageCopies(&a, 2), S_OK);
  ASSERT_EQ(WritePageCopies(&a, 5), S_OK);
  std::string xml = Xml(doc.Get());
  EXPECT_EQ(Count(xml, "psk:PageOrientation"), 1u) << xml;
  EXPECT_NE(xml.find("<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<psf:Feature name=\"zv:PageDuplex\"><psf:Option name=\"zv:TwoSidedLongEdge\"/>"),
            std::string::npos);
  EXPECT_EQ(Count(xml, "zv:PageDuplex"), 1u);
  EXPECT_NE(xml.find("<psf:Feature name=\"ns0000:PageZVdmDuplexType\"><psf:Option name=\"ns0000:Duplex\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<psf:Feature name=\"zv:PageFilterInsertPageType\"><psf:Option name=\"zv:BlankPage\"/>"),
            std::string::npos);
  // Copies are kept in a ParameterInit, not in a Feature, so replacing them takes a different
  // removal. The initial 3 and the intermediate 2 must both be gone.
  EXPECT_EQ(Count(xml, "psk:PageCopies"), 1u) << xml;
  EXPECT_NE(xml.find("<psf:ParameterInit name=\"psk:PageCopies\"><psf:Value xsi:type=\"xsd:integer\">5</psf:Value>"),
            std::string::npos)
      << xml;
}

}  // namespace
