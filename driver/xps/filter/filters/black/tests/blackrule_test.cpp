// The print-with-black rule per target, element and attribute, and the settings read from tickets
// as the job-ticket side and applications write them.
#include <gtest/gtest.h>

#include "blackrule.h"
#include "objbase.h"
#include "printticketchain.h"

namespace {

struct Reach {
  PrintWithBlackTarget target;
  const char16_t* element;
  const char16_t* attribute;
  bool reached;
};

// The x:Path row matches because the element's prefix is cut before the lookup, and the lower-case
// fill row does not because attribute names are compared exactly. The rows for All repeat the five
// pairs of TextAndGraphics, so a pair dropped from one target's block in kReached is noticed.
const Reach kReach[] = {
    {PrintWithBlackText, u"Glyphs", u"Fill", true},
    {PrintWithBlackText, u"Path", u"Fill", false},
    {PrintWithBlackText, u"Path", u"Stroke", false},
    {PrintWithBlackText, u"SolidColorBrush", u"Color", false},
    {PrintWithBlackText, u"GradientStop", u"Color", false},
    {PrintWithBlackTextAndGraphics, u"Glyphs", u"Fill", true},
    {PrintWithBlackTextAndGraphics, u"Path", u"Fill", true},
    {PrintWithBlackTextAndGraphics, u"Path", u"Stroke", true},
    {PrintWithBlackTextAndGraphics, u"SolidColorBrush", u"Color", true},
    {PrintWithBlackTextAndGraphics, u"GradientStop", u"Color", true},
    {PrintWithBlackTextAndGraphics, u"x:Path", u"Fill", true},
    {PrintWithBlackTextAndGraphics, u"Path", u"OpacityMask", false},
    {PrintWithBlackTextAndGraphics, u"Path", u"Opacity", false},
    {PrintWithBlackTextAndGraphics, u"ImageBrush", u"ImageSource", false},
    {PrintWithBlackTextAndGraphics, u"Path", u"fill", false},
    {PrintWithBlackTextAndGraphics, u"Canvas", u"Fill", false},
    {PrintWithBlackAll, u"Glyphs", u"Fill", true},
    {PrintWithBlackAll, u"Path", u"Fill", true},
    {PrintWithBlackAll, u"Path", u"Stroke", true},
    {PrintWithBlackAll, u"SolidColorBrush", u"Color", true},
    {PrintWithBlackAll, u"GradientStop", u"Color", true},
    {PrintWithBlackAll, u"ImageBrush", u"ImageSource", false},
    {PrintWithBlackAll, u"Path", u"OpacityMask", false},
};

TEST(BlackRule, WhatEachTargetReaches) {
  for (const auto& r : kReach) {
    // A failing row is named by its element; copying char16_t units into a std::string keeps these
    // names readable because they are plain ASCII.
    EXPECT_EQ(BlackRuleApplies(r.target, r.element, r.attribute), r.reached)
        << r.target << " " << std::string(r.element, r.element + std::char_traits<char16_t>::length(r.element));
  }
}

struct Conversion {
  const char16_t* attribute;
  const char16_t* value;
  HRESULT hr;
  bool changed;
  const char16_t* result;
};

// A changed colour keeps its opacity and loses the rest: #80FF8000 becomes #80000000, so 80 stays
// and the three colour channels go to 00. With four profile channels black is 0,0,0,1, as in the
// cmyk.icc row, while three channels become 0,0,0. Four channels at 0 are no ink and count as
// white, so that row stays as written at opacity 0.5. The sc# and ContextColor forms come back
// with two decimals.
const Conversion kConversions[] = {
    {u"Fill", u"#FF0000FF", S_OK, true, u"#FF000000"},
    {u"Stroke", u"#80FF8000", S_OK, true, u"#80000000"},
    {u"Fill", u"#FFFFFFFF", S_OK, false, nullptr},
    {u"Fill", u"#00FFFFFF", S_OK, false, nullptr},  // white and transparent: kept as written
    {u"Fill", u"#ffffff", S_OK, false, nullptr},
    {u"Color", u"sc#1,0.5,0.5,0.5", S_OK, true, u"sc#1.00,0.00,0.00,0.00"},
    {u"Color", u"sc#1,1,1", S_OK, false, nullptr},
    {u"Fill", u"ContextColor /Resources/cmyk.icc 1,0.2,0.3,0.4,0.1", S_OK, true,
     u"ContextColor /Resources/cmyk.icc 1.00,0.00,0.00,0.00,1.00"},
    {u"Fill", u"ContextColor /Resources/cmyk.icc 0.5,0,0,0,0", S_OK, false, nullptr},
    {u"Fill", u"ContextColor /n.icc 1,0.2,0.3,0.4", S_OK, true, u"ContextColor /n.icc 1.00,0.00,0.00,0.00"},
    {u"Fill", u"{StaticResource RedBrush}", S_OK, false, nullptr},
    {u"Fill", u"#FFF", E_FAIL, false, nullptr},        // unreadable: the caller writes it unchanged
    {u"Fill", u"Red", E_INVALIDARG, false, nullptr},
    {u"Fill", u"", E_INVALIDARG, false, nullptr},
    {u"Opacity", u"0.5", S_OK, false, nullptr},
};

TEST(BlackRule, ConvertColorToBlack) {
  for (const auto& c : kConversions) {
    // Both outputs start with values that expose a mistake: changed begins as true, so a missing
    // reset shows even in the error rows, and the text reveals a write made without a change.
    std::u16string out = u"untouched";
    bool changed = true;
    EXPECT_EQ(ConvertColorToBlack(c.attribute, c.value, &out, &changed), c.hr)
        << std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value));
    EXPECT_EQ(changed, c.changed);
    // The conditional keeps std::u16string from being built from the null result of an unchanged
    // row.
    EXPECT_EQ(out, c.changed ? std::u16string(c.result) : std::u16string(u"untouched"));
  }
}

struct Settings {
  const char* body;
  BOOL enabled;
  PrintWithBlackTarget target;
  const char16_t* owner;
};

// Opens the root element and binds the prefixes the bodies use; the test appends the closing tag
// after each body.
const char kHead[] =
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:d=\"urn:qxv:printschema:device:1\" version=\"1\">";

// Rows without a usable target expect PrintWithBlackTextAndGraphics, the value the test presets,
// which shows that the reader left it alone. The OFF row expects PrintWithBlackText, since the
// target is stored even when the switch is off.
const Settings kSettings[] = {
    {"<psf:Feature name=\"d:JobZVdmPrintWithBlackForFilter\"><psf:Option name=\"d:ON\"/>"
     "<psf:Feature name=\"d:JobZVdmPrintWithBlackTargetForFilter\"><psf:Option name=\"d:Text\"/></psf:Feature></psf:Feature>",
     TRUE, PrintWithBlackText, u""},
    {"<psf:Feature name=\"d:JobZVdmPrintWithBlackForFilter\"><psf:Option name=\"d:ON\"/>"
     "<psf:Feature name=\"d:JobZVdmPrintWithBlackTargetForFilter\"><psf:Option name=\"d:All\"/></psf:Feature></psf:Feature>"
     "<psf:Property name=\"d:ZVdmPrintWithBlack\"><psf:Value xsi:type=\"xsd:string\">Printer</psf:Value></psf:Property>",
     TRUE, PrintWithBlackAll, u"Printer"},
    {"<psf:Feature name=\"d:JobZVdmPrintWithBlackForFilter\"><psf:Option name=\"d:OFF\"/>"
     "<psf:Feature name=\"d:JobZVdmPrintWithBlackTargetForFilter\"><psf:Option name=\"d:Text\"/></psf:Feature></psf:Feature>",
     FALSE, PrintWithBlackText, u""},
    // ON without its target, and a target outside the list: disabled.
    {"<psf:Feature name=\"d:JobZVdmPrintWithBlackForFilter\"><psf:Option name=\"d:ON\"/></psf:Feature>", FALSE,
     PrintWithBlackTextAndGraphics, u""},
    {"<psf:Feature name=\"d:JobZVdmPrintWithBlackForFilter\"><psf:Option name=\"d:ON\"/>"
     "<psf:Feature name=\"d:JobZVdmPrintWithBlackTargetForFilter\"><psf:Option name=\"d:Images\"/></psf:Feature></psf:Feature>",
     FALSE, PrintWithBlackTextAndGraphics, u""},
    {"", FALSE, PrintWithBlackTextAndGraphics, u""},
};

TEST(BlackRule, SettingsFromTickets) {
  // COM has to be up before the XML document is created, and the references declared inside the
  // loop are gone at the end of each pass, before CoUninitialize.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  for (const auto& s : kSettings) {
    SCOPED_TRACE(s.body);
    std::string xml = std::string(kHead) + s.body + "</psf:PrintTicket>";
    ComRef<IXMLDOMDocument2> doc;
    ComRef<IStream> stream;
    // A null handle with TRUE makes the stream allocate its own memory and free it with the last
    // release.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
    ULONG written = 0;
    stream->Write(xml.data(), static_cast<ULONG>(xml.size()), &written);
    ASSERT_EQ(CPrintTicketChain::LoadDocument(stream.Get(), doc.Out()), S_OK);
    CPrintTicketAccessor accessor(doc.Get());
    // In the rows that expect FALSE or no owner, a value that was never written cannot pass: TRUE
    // must become FALSE and x must become an empty text.
    BOOL enabled = TRUE;
    PrintWithBlackTarget target = PrintWithBlackTextAndGraphics;
    std::u16string owner = u"x";
    ASSERT_EQ(ReadPrintWithBlackSettings(accessor, &enabled, &target), S_OK);
    ASSERT_EQ(ReadPrintWithBlackOwner(accessor, &owner), S_OK);
    EXPECT_EQ(enabled, s.enabled);
    EXPECT_EQ(target, s.target);
    EXPECT_EQ(owner, s.owner);
  }
  CoUninitialize();
}

}  // namespace
