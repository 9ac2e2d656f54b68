// The separator-page settings, the shared job readers and the accessor operations they use,
// over tickets written as the provider and applications write them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "comref.h"
#include "msxml6.h"
#include "objbase.h"
#include "separatortickets.h"
#include "separatorsettings.h"
#include "wstr.h"

namespace {

using namespace septicket;

// Declared first in each test, so it is destroyed last: the ComRef and Bstr objects that follow
// are released while COM is still initialised on this thread.
struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

// Wraps the fragment into a full ticket and parses it. A parse error is a non-fatal failure that
// prints the ticket, and the document is returned all the same, so the checks after it may fail as
// a consequence.
ComRef<IXMLDOMDocument2> Load(const std::string& body) {
  const std::string xml = Wrap(body);
  ComRef<IXMLDOMDocument2> doc;
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2, doc.OutVoid());
  Bstr text(Utf8ToUtf16(xml).c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(doc->loadXML(text, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE) << xml;
  return doc;
}

// A null string becomes an empty one, so a comparison with "" cannot tell the two apart.
std::string U8(const Bstr& s) { return s.Get() ? Utf16ToUtf8(s.Get()) : std::string(); }

// What the readers under test return when a needed feature, property or parameter is absent from
// the ticket, as opposed to present with a value they refuse.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490L);

// Starts from fresh defaults and returns a copy, so a change made for one case does not leak into
// the next.
SeparatorOptions With(std::function<void(SeparatorOptions&)> change) {
  SeparatorOptions o;
  change(o);
  return o;
}

TEST(SeparatorSettings, ReaderCases) {
  Com com;
  struct Case {
    const char* what;
    std::string body;
    HRESULT expected;
    // Left null in the cases that expect a failure; the settings are then not looked at.
    std::function<void(const SeparatorPageSettings&)> check;
  };
  const Case cases[] = {
      {"OFF reads nothing else", Feature("JobZVdmSeparatePage", "OFF"), S_OK,
       [](const SeparatorPageSettings& s) {
         EXPECT_EQ(s.enabled, 0);
         // With the feature OFF the ticket holds no font name, so this is the value a new
         // SeparatorPageSettings starts with.
         EXPECT_EQ(U8(s.texts[0].fontName), "Arial");
       }},
      {"absent", "", kNotFound, nullptr},
      {"ON with everything", SeparatePage({}), S_OK,
       [](const SeparatorPageSettings& s) {
         EXPECT_EQ(s.enabled, 1);
         EXPECT_EQ(s.type, kSeparatorJobHeader);
         for (const auto& t : s.texts) EXPECT_EQ(U8(t.fontName), "DejaVu Sans");
         EXPECT_EQ(U8(s.texts[kSeparatorTitle].text), "Job title");
         // SeparatePage writes a font size for the user line alone (24). The title therefore shows
         // the default 72, and the model line below shows its default 36.
         EXPECT_EQ(s.texts[kSeparatorTitle].size, 72);  // its own default
         EXPECT_EQ(s.texts[kSeparatorUser].size, 24);
         EXPECT_EQ(U8(s.texts[kSeparatorUser].text), "User");
         // The ticket has no subject text for the copy count, so the default text remains.
         EXPECT_EQ(U8(s.texts[kSeparatorCopyCount].text), "Sheets Printed");
         EXPECT_EQ(s.texts[kSeparatorModel].size, 36);
         EXPECT_EQ(s.tray.trayIndex, 0);
         EXPECT_EQ(U8(s.tray.deviceName), "AutoSelect");
         // The kind follows the prefix of the device name, which is cut off the name itself:
         // "k:AutoSelect" gives AutoSelect with kind 1, and "zv:PITRAY1" further down gives
         // PITRAY1 with kind 3.
         EXPECT_EQ(s.tray.optionKind, 1);
         EXPECT_EQ(s.appliedPaper.widthDots, 4958);
         // Not in the ticket but worked out from it: 4958 wide - 100 left margin - 4758 printable
         // = 100.
         EXPECT_EQ(s.appliedPaper.rightMargin, 100);
         EXPECT_EQ(s.appliedPaper.bottomMargin, 100);
       }},
      {"no title text: empty", SeparatePage(With([](SeparatorOptions& o) { o.withTitle = false; })), S_OK,
       [](const SeparatorPageSettings& s) { EXPECT_EQ(U8(s.texts[kSeparatorTitle].text), ""); }},
      {"no model font name fails the read", SeparatePage(With([](SeparatorOptions& o) { o.withModelFont = false; })),
       kNotFound, nullptr},
      {"type CopyTrailer", SeparatePage(With([](SeparatorOptions& o) { o.type = "CopyTrailer"; })), S_OK,
       [](const SeparatorPageSettings& s) { EXPECT_EQ(s.type, kSeparatorCopyTrailer); }},
      {"PITRAY2 without a device name", SeparatePage(With([](SeparatorOptions& o) {
         // PITRAY2 still gets its index without a device name, and the read succeeds with the name
         // empty. TRAY9 below fails in the same situation, so a missing device name is accepted
         // for some trays and not for others.
         o.tray = "PITRAY2";
         o.trayDevice.clear();
       })),
       S_OK,
       [](const SeparatorPageSettings& s) {
         EXPECT_EQ(s.tray.trayIndex, 12);
         EXPECT_TRUE(s.tray.deviceName.Empty());
       }},
      {"PITRAY1 with a second-private device name", SeparatePage(With([](SeparatorOptions& o) {
         o.tray = "PITRAY1";
         o.trayDevice = "zv:PITRAY1";
       })),
       S_OK,
       [](const SeparatorPageSettings& s) {
         EXPECT_EQ(s.tray.trayIndex, 11);
         EXPECT_EQ(U8(s.tray.deviceName), "PITRAY1");
         EXPECT_EQ(s.tray.optionKind, 3);
       }},
      {"TRAY9 without a device name", SeparatePage(With([](SeparatorOptions& o) {
         // TRAY9 fails in two ways, and the result tells which: without a device name the read
         // ends in kNotFound, with one it gets as far as E_INVALIDARG.
         o.tray = "TRAY9";
         o.trayDevice.clear();
       })),
       kNotFound, nullptr},
      {"TRAY9 with a device name", SeparatePage(With([](SeparatorOptions& o) { o.tray = "TRAY9"; })), E_INVALIDARG,
       nullptr},
      {"applied paper margins derived", SeparatePage(With([](SeparatorOptions& o) {
         // Near and far margins differ here, so a reader that copied the left and top margins to
         // the other sides would be caught.
         o.applied = {21000, 29700, 5000, 7017, 120, 90, 4800, 6800};
       })),
       S_OK,
       [](const SeparatorPageSettings& s) {
         // 5000 - 120 - 4800 = 80 dots on the right, and 7017 - 90 - 6800 = 127 at the bottom.
         EXPECT_EQ(s.appliedPaper.rightMargin, 80);
         EXPECT_EQ(s.appliedPaper.bottomMargin, 127);
       }},
      {"applied paper incomplete", SeparatePage(With([](SeparatorOptions& o) { o.applied.resize(7); })), kNotFound,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComRef<IXMLDOMDocument2> doc = Load(c.body);
    CPrintTicketAccessor a(doc.Get());
    // New for each case, so the defaults expected above cannot be values left by an earlier
    // ticket.
    SeparatorPageSettings s;
    EXPECT_EQ(ReadSeparatorPageSettings(&a, &s), c.expected);
    // Runs even when the result above was wrong, since EXPECT_EQ does not stop the test.
    if (c.check) c.check(s);
  }
}

TEST(SeparatorSettings, SizesAndTextsFromTheTicket) {
  Com com;
  // All four font names are present because the read of the texts needs them; ReaderCases shows it
  // failing when the model's is missing. The user size and most subject texts are left out.
  std::string body = Sp("JobZVdmSeparatePageTitleFontName", "A", "string") +
                     Sp("JobZVdmSeparatePageUserFontName", "B", "string") +
                     Sp("JobZVdmSeparatePageCopyCountFontName", "C", "string") +
                     Sp("JobZVdmSeparatePageModelFontName", "D", "string") +
                     Sp("JobZVdmSeparatePageTitleFontSizePoint", 48) +
                     Sp("JobZVdmSeparatePageCopyCountFontSizePoint", 20) +
                     Sp("JobZVdmSeparatePageModelFontSizePoint", 12) +
                     Sp("JobZVdmSeparatePageCopyCountSubjectText", "Copies &amp; sheets &lt;b&gt;", "string");
  ComRef<IXMLDOMDocument2> doc = Load(Feature("JobZVdmSeparatePage", "ON", body));
  CPrintTicketAccessor a(doc.Get());
  SeparatorPageSettings s;
  ASSERT_EQ(ReadSeparatorTexts(&a, &s), S_OK);
  EXPECT_EQ(U8(s.texts[3].fontName), "D");
  EXPECT_EQ(s.texts[0].size, 48);
  // The user size is the one missing from this ticket, so the default 36 stands between the three
  // sizes that were read.
  EXPECT_EQ(s.texts[1].size, 36);
  EXPECT_EQ(s.texts[2].size, 20);
  EXPECT_EQ(s.texts[3].size, 12);
  // The XML parser has resolved the entities, so the setting holds plain text that must be escaped
  // again before it goes into markup.
  EXPECT_EQ(U8(s.texts[2].text), "Copies & sheets <b>");
  // The ticket has no type sub-feature. ReadSeparatorTexts succeeded on the same ticket, so the
  // type is not one of its conditions.
  EXPECT_EQ(ReadSeparatorType(&a, &s), kNotFound);
}

TEST(SeparatorSettings, NupAndDuplexKind) {
  Com com;
  auto nin1 = [](const std::string& option, const std::string& subs) { return Feature("PageZVdmNin1", option, "", subs); };
  struct Case {
    const char* what;
    std::string body;
    HRESULT expected;
    NupSettings want;
  };
  // The expected values are in the field order spelled out in want[] below, and fields left out
  // keep their defaults. S_FALSE marks a usable result with a part missing: 4in1 without an order
  // gives order 4, a booklet without a binding gives binding 0. A missing or unknown type is
  // E_FAIL and leaves the settings at their defaults, with "on" not set either.
  const Case cases[] = {
      {"absent", "", kNotFound, {}},
      {"OFF", nin1("OFF", Feature("PageZVdmNin1Type", "4in1")), S_OK, {}},
      {"Poster33 without margin line", nin1("ON", Feature("PageZVdmNin1Type", "Poster33")), S_OK, {1, 6}},
      {"Poster22 with margin line",
       nin1("ON", Feature("PageZVdmNin1Type", "Poster22") + Feature("PageZVdmNin1PosterMarginLine", "ON")), S_OK,
       {1, 5, 0, 0, 0, 1}},
      {"4in1 without order", nin1("ON", Feature("PageZVdmNin1Type", "4in1")), S_FALSE, {1, 1, 4}},
      {"2in1 with order and a line border",
       nin1("ON", Feature("PageZVdmNin1Type", "2in1") + Feature("PageZVdmNin1OrderType", "RightToLeft") +
                      Feature("PageZVdmNin1Border", "ON", "", Feature("PageZVdmNin1BorderType", "Line"))),
       S_OK, {1, 0, 1, 1, 1}},
      {"no type", nin1("ON", ""), E_FAIL, {}},
      {"unknown type", nin1("ON", Feature("PageZVdmNin1Type", "3in1")), E_FAIL, {}},
      {"booklet right with border",
       nin1("ON", Feature("PageZVdmNin1Type", "Booklet") + Feature("PageZVdmBookletBindingType", "Right") +
                      Feature("PageZVdmBookletBorder", "ON")),
       S_OK, {1, 8, 0, 0, 0, 0, 1, 1}},
      {"booklet without binding", nin1("ON", Feature("PageZVdmNin1Type", "Booklet")), S_FALSE, {1, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComRef<IXMLDOMDocument2> doc = Load(c.body);
    CPrintTicketAccessor a(doc.Get());
    NupSettings n;
    EXPECT_EQ(ReadNupSettings(&a, &n), c.expected);
    // Both arrays must list the fields in the same order, as a mismatch is reported by index
    // alone.
    const LONG got[8] = {n.on, n.type, n.order, n.border, n.borderType, n.posterMarginLine, n.bookletBinding, n.bookletBorder};
    const LONG want[8] = {c.want.on, c.want.type, c.want.order, c.want.border, c.want.borderType,
                          c.want.posterMarginLine, c.want.bookletBinding, c.want.bookletBorder};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
  }

  // Two features decide the kind. Duplex alone is 1, and becomes 2 when the Nin1 feature is a
  // booklet but stays 1 for 4in1; BookletNoreduction is 3 by itself. A missing duplex feature
  // counts as simplex, 0.
  const struct {
    std::string body;
    LONG kind;
  } kinds[] = {
      {"", 0},
      {Feature("PageZVdmDuplexType", "Simplex"), 0},
      {Feature("PageZVdmDuplexType", "Duplex"), 1},
      {Feature("PageZVdmDuplexType", "Duplex") + nin1("ON", Feature("PageZVdmNin1Type", "Booklet")), 2},
      {Feature("PageZVdmDuplexType", "Duplex") + nin1("ON", Feature("PageZVdmNin1Type", "4in1")), 1},
      {Feature("PageZVdmDuplexType", "BookletNoreduction"), 3},
  };
  for (const auto& k : kinds) {
    ComRef<IXMLDOMDocument2> doc = Load(k.body);
    CPrintTicketAccessor a(doc.Get());
    // Starts at -1, which no case expects, so the 0 for an empty ticket must have been stored by
    // the reader.
    LONG kind = -1;
    EXPECT_EQ(ReadDuplexKind(&a, &kind), S_OK) << k.body;
    EXPECT_EQ(kind, k.kind) << k.body;
  }
}

TEST(SeparatorSettings, JobValues) {
  Com com;
  ComRef<IXMLDOMDocument2> empty = Load("");
  CPrintTicketAccessor none(empty.Get());
  // A value that none of the readers should return, so the 0 below shows that the reader stores
  // its default. Missing collation is S_OK with 0, whereas missing copies and resolution are
  // kNotFound.
  LONG value = 7;
  EXPECT_EQ(ReadCollateForFilter(&none, &value), S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ReadCopiesAllDocuments(&none, &value), kNotFound);
  EXPECT_EQ(none.ReadResolutionForFilter(&value), kNotFound);
  // Filled beforehand so that the empty result shows the old text was dropped. An absent owner is
  // S_OK with an empty string, and that counts as "not Printer".
  Bstr owner(u"x");
  EXPECT_EQ(ReadSeparatePagePrintOwner(&none, owner.Out()), S_OK);
  EXPECT_TRUE(owner.Empty());
  EXPECT_TRUE(IsFeatureOwnerNotPrinter(owner.Get()));
  Bstr printer;
  EXPECT_EQ(ReadPrinterNameProperty(&none, printer.Out()), kNotFound);

  ComRef<IXMLDOMDocument2> doc =
      Load(Feature("JobZVdmCollateForFilter", "ON") + Feature("JobZVdmPrintQualityResolutionForFilter", "1200dpi") +
           Copies(3) + Property("ZVdmSeparatePagePrint", "Printer") + Property("ZVdmPrinterName", "Floor 3 &amp; &lt;east&gt;"));
  CPrintTicketAccessor a(doc.Get());
  EXPECT_EQ(ReadCollateForFilter(&a, &value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(a.ReadResolutionForFilter(&value), S_OK);
  // The resolution comes back as a code and not as dpi: 1200dpi reads as 1.
  EXPECT_EQ(value, 1);
  EXPECT_EQ(ReadCopiesAllDocuments(&a, &value), S_OK);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(ReadSeparatePagePrintOwner(&a, owner.Out()), S_OK);
  EXPECT_EQ(U8(owner), "Printer");
  EXPECT_FALSE(IsFeatureOwnerNotPrinter(owner.Get()));
  EXPECT_TRUE(IsFeatureOwnerNotPrinter(u"Driver"));
  EXPECT_EQ(ReadPrinterNameProperty(&a, printer.Out()), S_OK);
  EXPECT_EQ(U8(printer), "Floor 3 & <east>");

  // The accessor operations' argument checks.
  EXPECT_EQ(a.GetPropertyValue(2, u"", printer.Out()), E_INVALIDARG);
  // The name is valid here and the output pointer is null, so the pointer check alone can cause
  // the failure.
  EXPECT_EQ(a.GetPropertyValue(2, u"ZVdmPrinterName", nullptr), E_POINTER);
  EXPECT_EQ(a.GetIntegerParameter(u"", 1, &value), E_INVALIDARG);
  EXPECT_EQ(a.GetIntegerParameter(u"JobCopiesAllDocuments", 1, nullptr), E_POINTER);
  // Kind 1 stands for the k prefix and kind 2 for dm. Copies writes k:JobCopiesAllDocuments, so a
  // search for the same name under kind 2 finds nothing.
  EXPECT_EQ(a.GetIntegerParameter(u"JobCopiesAllDocuments", 2, &value), kNotFound);  // not a Devmode name
  // The value was 3 before these calls, so a failed read clears its output instead of leaving the
  // old number there.
  EXPECT_EQ(value, 0);
  Bstr option;
  EXPECT_EQ(a.GetOptionName(2, u"JobZVdmCollateForFilter", option.Out()), S_OK);
  EXPECT_EQ(U8(option), "ON");
  // The feature and its option both carry the dm prefix, so asking for kind 2 in both places finds
  // the same ON.
  EXPECT_EQ(a.GetOptionNameOfKind(2, u"JobZVdmCollateForFilter", 2, option.Out()), S_OK);
  EXPECT_EQ(U8(option), "ON");
  EXPECT_EQ(a.GetOptionName(2, u"", option.Out()), E_INVALIDARG);
}

TEST(SeparatorSettings, JobWithHeaderPageWriter) {
  Com com;
  // Starts with the feature twice and set to OFF, so the writer has to deal with duplicates as
  // well as with the old option.
  ComRef<IXMLDOMDocument2> doc = Load(Feature("JobWITHHEADERPAGE", "OFF") + Feature("JobWITHHEADERPAGE", "OFF"));
  CPrintTicketAccessor a(doc.Get());
  EXPECT_EQ(WriteJobWithHeaderPage(&a, 2), E_INVALIDARG);
  EXPECT_EQ(WriteJobWithHeaderPage(&a, -1), E_INVALIDARG);
  ASSERT_EQ(WriteJobWithHeaderPage(&a, 1), S_OK);
  Bstr xml;
  doc->get_xml(xml.Out());
  const std::string text = U8(xml);
  size_t n = 0;
  // A feature's name stands once in its markup, so the number of matches is the number of
  // features. Exactly one may remain after the write.
  for (size_t at = text.find("JobWITHHEADERPAGE"); at != std::string::npos; at = text.find("JobWITHHEADERPAGE", at + 1)) ++n;
  EXPECT_EQ(n, 1u) << text;
  Bstr option;
  EXPECT_EQ(a.GetPrivateOptionName(u"JobWITHHEADERPAGE", option.Out()), S_OK);
  EXPECT_EQ(U8(option), "ON");
  // The new feature has to use the prefix the ticket already binds to the Devmode namespace, here
  // dm.
  EXPECT_NE(text.find("name=\"dm:JobWITHHEADERPAGE\""), std::string::npos) << text;
}

}  // namespace
