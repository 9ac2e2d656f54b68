// Every keyword of the shipped model read and written through the context, and the filter
// keywords written into a ticket and into the capabilities.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "contextfixture.h"
#include "featurefixture.h"
#include "fixture.h"
#include "oleauto.h"
#include "ptfeaturemodel.h"

namespace {

// Keywords whose write looks a record up in a store (nothing to find here, so the record is
// cleared and the store's failure answered).
const std::set<std::string> kStoreLookups = {"PageZVdmPaperProfile", "JobZVdmFrontCoverPaperProfileID",
                                             "JobZVdmBackCoverPaperProfileID", "JobZVdmPerfectBindingCoverSize"};

// Walks the type map and sends each keyword through size, read, write and, where it applies,
// option name and back. Derived keywords stop after the read. The block is shared by all rounds,
// so a keyword sees what earlier ones wrote.
TEST(ShippedModel, EveryKeywordReadsAndWritesThroughTheContext) {
  auto model = ShippedModel();
  CDriverContext context(model.get());
  ASSERT_GT(context.TypeMap().size(), 400u);
  Blocks b;
  std::memcpy(b.bytes.data(), &DefaultDocDMode(), kDocDModeSize);
  b.Bind(context);
  size_t located = 0, named = 0;
  for (const auto& [keyword, entry] : context.TypeMap()) {
    const char* k = keyword.data();  // the keys view terminated texts
    LONG size = 0;
    ASSERT_EQ(context.GetKeywordSize(k, &size), S_OK) << keyword;
    // Four spare bytes follow the value, and a keyword of size 0 still gets a valid buffer.
    std::vector<BYTE> value(size > 0 ? size_t(size) + 4 : 4, 0);
    // Goes in as the buffer's capacity and comes back as the bytes used, which must equal the
    // keyword's size for located keywords.
    LONG got = LONG(value.size());
    const HRESULT read = context.GetKeywordValue(k, value.data(), &got);
    if (entry.kind == KEYWORD_KIND_DERIVED) {
      // Derived values come from stores of a bound printer; unbound, the sizes still answer.
      if (SUCCEEDED(read) && size > 0) {
        EXPECT_LE(got, size) << keyword;
      }
      continue;
    }
    ASSERT_EQ(read, S_OK) << keyword;
    ASSERT_EQ(got, size) << keyword;
    ++located;
    // Taken anew for each keyword, so a record cleared by an earlier store lookup does not count
    // as a difference here.
    const std::vector<BYTE> before(b.bytes);
    std::vector<BYTE> again(value);
    const HRESULT written = context.SetKeywordValue(k, again.data(), size, 0);
    // The write above is still made for these, but neither its result nor the bytes are checked,
    // since the failed lookup clears the record.
    if (kStoreLookups.count(std::string(keyword))) continue;
    ASSERT_EQ(written, S_OK) << keyword;
    // What was read writes back to the same bytes.
    LONG offset = 0;
    context.GetKeywordOffset(k, &offset);
    // Only the keyword's own bytes are compared; a change elsewhere in the block would not show
    // here.
    EXPECT_EQ(std::memcmp(before.data() + offset, b.bytes.data() + offset, size_t(size)), 0) << keyword;
    if (entry.type >= 0 && size <= 4) {
      // A stored option converts to its name and back.
      LONG number = 0;
      LONG four = 4;
      int32_t wide = 0;
      ASSERT_EQ(context.GetKeywordValue(k, &wide, &four), S_OK);
      // A one-byte option is taken straight from the block. Wider ones come from the zeroed local,
      // so a two-byte value does not pick up stray upper bytes.
      number = size == 1 ? LONG(b.bytes[size_t(offset)]) : wide;
      const std::string name = NameOf(context, k, number);
      if (name.empty()) continue;
      // The marker tells a call that succeeded without setting a number from one that really
      // converted the name.
      LONG back = -12345;
      if (SUCCEEDED(context.OptionNameToValue(k, name.c_str(), &back)) && back != -12345) {
        ++named;
        LONG holder = 0;
        EXPECT_EQ(context.SetKeywordFromOption(&holder, k, name.c_str()), S_OK) << keyword << " " << name;
      }
    }
  }
  // An exact count: adding or removing a keyword with a place in the block changes it. The two
  // counters also keep the test from passing when the loop skips nearly everything.
  EXPECT_EQ(located, 450u);
  EXPECT_GT(named, 200u);
  // Availability answers for every keyword.
  for (const auto& [keyword, entry] : context.TypeMap()) {
    // Starts outside 0 and 1, so a call that succeeds without setting the answer fails the check
    // below.
    LONG applies = -1;
    EXPECT_TRUE(SUCCEEDED(context.IsKeywordAvailable(keyword.data(), &applies))) << keyword;
    EXPECT_TRUE(applies == 0 || applies == 1) << keyword;
  }
}

// The root has no children, so a feature found later was put there by the test. It declares the
// prefixes that the searches rely on, such as zvdm in "zvdm:ON".
const char kTicket[] =
    "<?xml version=\"1.0\"?>"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:zvdm=\"urn:qxv:printschema:device:1\" xmlns:zv=\"urn:qxv:printschema:keywords:1\" version=\"1\"/>";
const char kCapabilities[] =
    "<?xml version=\"1.0\"?>"
    "<psf:PrintCapabilities xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:zvdm=\"urn:qxv:printschema:device:1\" xmlns:zv=\"urn:qxv:printschema:keywords:1\" version=\"1\"/>";

// Uses EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
// value. The markup is widened byte by byte, so it has to stay ASCII.
ComRef<IXMLDOMDocument2> Load(const char* markup) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ComRef<IXMLDOMDocument2> doc;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, doc.OutVoid()), S_OK);
  std::string m = markup;
  Bstr text(std::u16string(m.begin(), m.end()).c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(doc->loadXML(text.Get(), &ok), S_OK);
  return doc;
}

// A null BSTR counts as empty text. Each UTF-16 unit is cut to one byte, which is enough for
// searching ASCII names.
std::string Xml(IXMLDOMDocument2* doc) {
  Bstr xml;
  doc->get_xml(xml.Out());
  std::u16string w(xml.Get() ? xml.Get() : u"");
  return std::string(w.begin(), w.end());
}

// The search moves on by one character, so overlapping matches count too. A feature name also
// matches inside a longer one, which is why some callers end theirs with the closing quote.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(FilterKeywords, WrittenTwiceIntoATicketLeavesOneOfEach) {
  auto model = ShippedModel();
  CDriverContext context(model.get());
  Blocks b;
  b.bytes[806] = 1;    // collate ON in the private block, while the DEVMODE says no
  b.bytes[3147] = 1;   // binding on the right long edge
  b.bytes[5481] = 1;   // grayscale
  b.bytes[5562] = 1;   // print with black
  b.bytes[5563] = 1;
  b.bytes[4650] = 4;   // overlay being created, shared
  LONG res = 0;
  ASSERT_EQ(context.OptionNameToValue("JobZVdmPrintQualityResolution", "Resolution600dpi8bit", &res), S_OK);
  // The number is looked up by name above and kept in one byte, so the test does not depend on the
  // model's order of resolutions.
  b.bytes[5541] = BYTE(res);
  b.Bind(context);
  auto dom = Load(kTicket);
  CPTDocument ticket(dom.Get());
  ASSERT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_TICKET, &ticket, &b.devMode, b.block()), S_OK);
  const std::string once = Xml(dom.Get());
  // Writes into the ticket that already holds the features. The equal text below shows that they
  // are replaced or kept, not added again.
  ASSERT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_TICKET, &ticket, &b.devMode, b.block()), S_OK);
  const std::string twice = Xml(dom.Get());
  EXPECT_EQ(once, twice);
  for (const char* feature : {"JobZVdmCollateForFilter", "PageZVdmBindingForFilter", "JobZVdmOverlayCreate\"",
                              "JobZVdmPrintWithBlackForFilter", "JobZVdmPrintWithBlackTargetForFilter",
                              "JobZVdmPrintQualityResolutionForFilter"})
    EXPECT_EQ(Count(twice, feature), 1u) << feature << "\n" << twice;
  // The closing quote matters: Resolution600dpi8bit is reduced to its class, and the longer name
  // would not match.
  EXPECT_NE(twice.find(":Resolution600dpi\""), std::string::npos) << twice;
  EXPECT_NE(twice.find("LongedgeRight\""), std::string::npos) << twice;
  // A binding the model does not offer writes no binding feature.
  b.bytes[3147] = 16;
  auto other = Load(kTicket);
  CPTDocument otherTicket(other.Get());
  ASSERT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_TICKET, &otherTicket, &b.devMode, b.block()), S_OK);
  EXPECT_EQ(Count(Xml(other.Get()), "PageZVdmBindingForFilter"), 0u);
  // The block is reused below, so the binding goes back to one the model offers.
  b.bytes[3147] = 1;
  // Ticket mode needs both the DEVMODE and the document. In capabilities mode, further down, a
  // null DEVMODE and block are accepted.
  EXPECT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_TICKET, &ticket, nullptr, b.block()), E_INVALIDARG);
  EXPECT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_TICKET, nullptr, &b.devMode, b.block()), E_INVALIDARG);

  // Full colour: print with black stays as chosen, with its target; 300 dpi has no resolution
  // class. Print with black off: OFF, without a target.
  b.bytes[5481] = 0;
  ASSERT_EQ(context.OptionNameToValue("JobZVdmPrintQualityResolution", "Resolution300dpi", &res), S_OK);
  b.bytes[5541] = BYTE(res);
  auto colour = Load(kTicket);
  CPTDocument colourTicket(colour.Get());
  ASSERT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_TICKET, &colourTicket, &b.devMode, b.block()), S_OK);
  const std::string text = Xml(colour.Get());
  // The search spans the feature's end and its first option, so it ties the value to this feature.
  // It relies on the XML being saved without white space between elements.
  EXPECT_NE(text.find("JobZVdmPrintWithBlackForFilter\"><psf:Option name=\"zvdm:ON\""), std::string::npos) << text;
  EXPECT_NE(text.find("JobZVdmPrintWithBlackTargetForFilter\"><psf:Option name=\"zvdm:All\""), std::string::npos)
      << text;
  EXPECT_EQ(Count(text, "JobZVdmPrintQualityResolutionForFilter"), 0u);
  // -1 is the answer for a resolution without a class, the same case in which the feature is left
  // out.
  EXPECT_EQ(context.GetResolution(b.block()), -1);
  b.bytes[5562] = 0;
  auto off = Load(kTicket);
  CPTDocument offTicket(off.Get());
  ASSERT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_TICKET, &offTicket, &b.devMode, b.block()), S_OK);
  const std::string offText = Xml(off.Get());
  EXPECT_NE(offText.find("JobZVdmPrintWithBlackForFilter\"><psf:Option name=\"zvdm:OFF\""), std::string::npos)
      << offText;
  EXPECT_EQ(Count(offText, "JobZVdmPrintWithBlackTargetForFilter"), 0u);
}

TEST(FilterKeywords, AutomaticBindingNamesTheConcreteEdge) {
  FeatureRecord* record = LoadTestFeatureRecord(std::string(getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT");
  ASSERT_NE(record, nullptr);
  // Runs once with no registered record and once with the loaded one; both must give a concrete
  // edge. The cast gives both list elements the same type, which the deduced list needs.
  for (FeatureRecord* registered : {static_cast<FeatureRecord*>(nullptr), record}) {
    SetTicketFeatureRecord(registered);
    CDriverContext context(nullptr);  // the tables' binding options, with Left and Top
    Blocks b;
    b.bytes[3147] = 14;
    b.bytes[72] = 1;
    b.Bind(context);
    auto dom = Load(kTicket);
    CPTDocument ticket(dom.Get());
    ASSERT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_TICKET, &ticket, &b.devMode, b.block()), S_OK);
    const std::string text = Xml(dom.Get());
    EXPECT_EQ(Count(text, "PageZVdmBindingForFilter"), 1u) << text;
    EXPECT_EQ(Count(text, ":Auto\""), 0u) << text;
    // Either edge passes, since the two runs need not choose the same one.
    EXPECT_TRUE(text.find(":Left\"") != std::string::npos || text.find(":Top\"") != std::string::npos) << text;
  }
  // Unregistered before it is freed, so that the registration does not point at released memory
  // for later tests.
  SetTicketFeatureRecord(nullptr);
  FreeTestFeatureRecord(record);
}

TEST(FilterKeywords, SeparatorPageAppliedPaperCarriesA4Once) {
  CDriverContext context(nullptr);
  Blocks b;
  b.Bind(context);
  auto dom = Load(kTicket);
  CPTDocument ticket(dom.Get());
  ComRef<IXMLDOMElement> root, node;
  ASSERT_EQ(ticket.GetRootElement(root.Out()), S_OK);
  ASSERT_EQ(ticket.CreateFeature(u"JobZVdmSeparatePage", node.Out()), S_OK);
  ComRef<IXMLDOMNode> added;
  // The feature node is put under the root first; the paper size is then written with both nodes
  // passed in.
  ASSERT_EQ(root->appendChild(node.Get(), added.Out()), S_OK);
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(context.WriteDefaultPaperSize("JobZVdmSeparatePageAppliedPaperSize", CONTEXT_MODE_TICKET, &ticket,
                                            root.Get(), node.Get()),
              S_OK);
  const std::string text = Xml(dom.Get());
  EXPECT_EQ(Count(text, "JobZVdmSeparatePageAppliedPaperSize\""), 1u) << text;
  EXPECT_EQ(Count(text, "AppliedPaperSizeWidthDot\""), 1u) << text;
  // The A4 width of 210 mm in hundredths of a millimetre.
  EXPECT_NE(text.find(">21000<"), std::string::npos) << text;
  EXPECT_EQ(context.WriteDefaultPaperSize("JobZVdmSeparatePageAppliedPaperSize", CONTEXT_MODE_TICKET, nullptr,
                                          root.Get(), node.Get()),
            E_INVALIDARG);
  // Capabilities: the table's A4 set.
  auto capsDom = Load(kCapabilities);
  CPCDocument caps(capsDom.Get());
  ComRef<IXMLDOMElement> capsRoot, capsNode;
  ASSERT_EQ(caps.GetRootElement(capsRoot.Out()), S_OK);
  ASSERT_EQ(caps.CreateFeature(u"JobZVdmSeparatePage", capsNode.Out()), S_OK);
  ASSERT_EQ(capsRoot->appendChild(capsNode.Get(), added.Out()), S_OK);
  ASSERT_EQ(context.WriteDefaultPaperSize("JobZVdmSeparatePageAppliedPaperSize", CONTEXT_MODE_CAPABILITIES, &caps,
                                          capsRoot.Get(), capsNode.Get()),
            S_OK);
  // The same width in dots at 600 dpi: 210 / 25.4 * 600 is 4960.6, cut to 4960.
  EXPECT_NE(Xml(capsDom.Get()).find(">4960<"), std::string::npos) << Xml(capsDom.Get());
}

TEST(FilterKeywords, CapabilitiesListTheOptions) {
  auto model = ShippedModel();
  CDriverContext context(model.get());
  auto dom = Load(kCapabilities);
  CPCDocument caps(dom.Get());
  // Capabilities describe what the model offers, not a job, so no DEVMODE or block is needed. The
  // second call checks again that nothing is doubled.
  ASSERT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_CAPABILITIES, &caps, nullptr, nullptr), S_OK);
  ASSERT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_CAPABILITIES, &caps, nullptr, nullptr), S_OK);
  const std::string text = Xml(dom.Get());
  for (const char* option : {"Resolution96dpi", "Resolution600dpi", "Resolution1200dpi"})
    EXPECT_EQ(Count(text, std::string(":") + option + "\""), 1u);
  EXPECT_EQ(Count(text, "JobZVdmCollateForFilter"), 1u);
  EXPECT_EQ(Count(text, "JobZVdmPrintWithBlackTargetForFilter"), 1u);
  EXPECT_EQ(context.WriteFilterKeywords(7, &caps, nullptr, nullptr), S_OK);
}

}  // namespace
namespace {
// The papers' dots are at the resolution the filter keyword names: every dots-to-page conversion
// of the filters divides by it. The block's number selects one of the model's resolutions (600,
// 1200, 1200 x 2400, 600 black and white); a number beyond them is named by the table's options.
TEST(FilterKeywords, PaperDotsAtTheJobsResolution) {
  auto model = ShippedModel();
  CDriverContext context(model.get());
  Blocks b;
  std::memcpy(b.bytes.data(), &DefaultDocDMode(), kDocDModeSize);
  ASSERT_EQ(b.bytes[5541], 0) << "the model's default resolution is its first";
  // The printable width is the width less two margins: 4960 - 2 * 99 = 4762. A4 at 1200 dpi is
  // exactly twice the 600 dpi figure, 9920, while the custom 150 mm is worked out at 1200 dpi:
  // 7086.6 gives 7087, not 2 * 3543. At 1200 x 2400 both directions use 1200.
  const struct {
    const char* resolution;  // what the number names
    BYTE number;
    const char* filterOption;
    LONG widthDot, heightDot, marginX, printableWidth;
    LONG userWidthDot, userPrintableWidth;  // a 150 x 250 mm custom paper
  } cases[] = {{"600 dpi", 0, ":Resolution600dpi\"", 4960, 7015, 99, 4762, 3543, 3345},
               {"1200 dpi", 1, ":Resolution1200dpi\"", 9920, 14030, 198, 9524, 7087, 6691},
               {"1200 x 2400 dpi", 2, ":Resolution1200dpi\"", 9920, 14030, 198, 9524, 7087, 6691},
               {"600 dpi black and white", 3, ":Resolution600dpi\"", 4960, 7015, 99, 4762, 3543, 3345},
               {"table's Resolution1200dpi1bit", 4, ":Resolution1200dpi\"", 9920, 14030, 198, 9524, 7087, 6691},
               {"table's Resolution600dpi8bit", 5, ":Resolution600dpi\"", 4960, 7015, 99, 4762, 3543, 3345}};
  // The custom size in tenths of a millimetre, as the paper dialog stores it; the DEVMODE's
  // print quality stays at 600 whatever the block's resolution.
  const int16_t userSize[2] = {1500, 2500};
  // 1500 tenths are 150 mm, which the derived Width gives as 15000 hundredths. Both numbers are
  // copied at once from cx onwards.
  std::memcpy(b.bytes.data() + offsetof(DocDMode, sizInUserDefPaperMM_cx), userSize, sizeof(userSize));
  LONG res = 0;
  ASSERT_EQ(context.OptionNameToValue("JobZVdmPrintQualityResolution", "Resolution600dpi8bit", &res), S_OK);
  // Ties the last row of the table to its name; if the options were renumbered, this fails before
  // the dots do.
  ASSERT_EQ(res, 5);
  for (const auto& c : cases) {
    b.bytes[5541] = c.number;
    // Bound again in each round, after the resolution number has changed.
    b.Bind(context);
    auto dom = Load(kTicket);
    CPTDocument ticket(dom.Get());
    ASSERT_EQ(context.WriteFilterKeywords(CONTEXT_MODE_TICKET, &ticket, &b.devMode, b.block()), S_OK);
    EXPECT_NE(Xml(dom.Get()).find(c.filterOption), std::string::npos) << c.resolution;
    OptionEntryList list;
    LONG n = 0;
    ASSERT_EQ(context.GetDerivedOptionProperties("PageZVdmPaperSize", "ISOA4", &list, &n), S_OK) << c.resolution;
    std::map<std::string, LONG> got;
    for (const auto& e : list) got[e.key] = e.value;
    EXPECT_EQ(got["Width"], 21000) << c.resolution;
    // A missing key reads as 0 from the map, and none of the expected values is 0, so a property
    // that was left out fails.
    EXPECT_EQ(got["WidthDot"], c.widthDot) << c.resolution;
    EXPECT_EQ(got["HeightDot"], c.heightDot) << c.resolution;
    EXPECT_EQ(got["MarginDotX"], c.marginX) << c.resolution;
    EXPECT_EQ(got["PrintableWidthDot"], c.printableWidth) << c.resolution;
    ASSERT_EQ(context.GetDerivedOptionProperties("PageZVdmPaperSize", "UserPaper", &list, &n), S_OK) << c.resolution;
    // Cleared so that an A4 value can't stand in for one that the custom paper lacks.
    got.clear();
    for (const auto& e : list) got[e.key] = e.value;
    EXPECT_EQ(got["Width"], 15000) << c.resolution;
    EXPECT_EQ(got["WidthDot"], c.userWidthDot) << c.resolution;
    EXPECT_EQ(got["MarginDotX"], c.marginX) << c.resolution;
    EXPECT_EQ(got["PrintableWidthDot"], c.userPrintableWidth) << c.resolution;
  }
}
}  // namespace
