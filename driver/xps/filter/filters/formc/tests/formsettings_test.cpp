// The form-create settings as a ticket carries them (another prefix for the private namespace,
// "Ref" values through their parameters), and the handler results with the setting off.
#include <gtest/gtest.h>

#include "formcreatefilter.h"
#include "objbase.h"
#include "printticketchain.h"

namespace {

// The root element is left open: the test appends a case's body and the closing tag. The device
// namespace is bound to the prefix "d", which the helpers below write into their names.
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:d=\"urn:qxv:printschema:device:1\" version=\"1\">";

// Builds a feature whose value sits behind a parameter: Ref("JobZVdmOverlayFileName", "/f.QFM")
// points d:Ref at d:JobZVdmOverlayFileNameP, and the ParameterInit of that name holds "/f.QFM".
// Text goes in unescaped, so a value must not contain "<" or "&".
std::string Ref(const char* feature, const char* value) {
  return std::string("<psf:Feature name=\"d:") + feature + "\"><psf:Option><psf:ScoredProperty name=\"d:Ref\"><psf:ParameterRef name=\"d:" +
         feature + "P\"/></psf:ScoredProperty></psf:Option></psf:Feature><psf:ParameterInit name=\"d:" + feature +
         "P\"><psf:Value xsi:type=\"xsd:string\">" + value + "</psf:Value></psf:ParameterInit>";
}
// The choice is carried by the option's own name, such as d:ON, with no parameter involved.
std::string Option(const char* feature, const char* option) {
  return std::string("<psf:Feature name=\"d:") + feature + "\"><psf:Option name=\"d:" + option + "\"/></psf:Feature>";
}
std::string Prop(const char* name, const char* value) {
  return std::string("<psf:Property name=\"d:") + name + "\"><psf:Value xsi:type=\"xsd:string\">" + value + "</psf:Value></psf:Property>";
}

// One ticket body and the settings expected from it; an empty string means the ticket gives no
// such value.
struct Case {
  std::string body;
  BOOL create, remove, version12;
  const char16_t* file;
  const char16_t* name;
  const char16_t* parent;
};

TEST(FormCreateSettings, FromTickets) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The first two rows differ in the version: 12.0.6425.1000 sets version12 and 14.0.4760.1000
  // does not. "powerpnt.exe" is expected back in capitals. The last two rows show that a create
  // option of OFF and an absent one read alike.
  const Case cases[] = {
      {Option("JobZVdmOverlayCreate", "ON") + Ref("JobZVdmOverlayFileName", "/home/a/f.QFM") +
           Ref("JobZVdmOverlayOverlayName", "Letter") + Option("JobZVdmOverlayRemoveWBGonPPT", "ON") +
           Prop("ZVdmParentProcessName", "powerpnt.exe") + Prop("ZVdmParentProcessVersion", "12.0.6425.1000"),
       TRUE, TRUE, TRUE, u"/home/a/f.QFM", u"Letter", u"POWERPNT.EXE"},
      {Option("JobZVdmOverlayCreate", "ON") + Ref("JobZVdmOverlayFileName", "/f.QFM") +
           Prop("ZVdmParentProcessName", "POWERPNT.EXE") + Prop("ZVdmParentProcessVersion", "14.0.4760.1000"),
       TRUE, FALSE, FALSE, u"/f.QFM", u"", u"POWERPNT.EXE"},
      {Option("JobZVdmOverlayCreate", "ON") + Prop("ZVdmParentProcessName", "winword.exe") +
           Prop("ZVdmParentProcessVersion", "12.0.6425.1000"),
       TRUE, FALSE, FALSE, u"", u"", u"WINWORD.EXE"},  // version 12 only for the presentation program
      {Option("JobZVdmOverlayCreate", "OFF"), FALSE, FALSE, FALSE, u"", u"", u""},
      {"", FALSE, FALSE, FALSE, u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::string xml = std::string(kHead) + c.body + "</psf:PrintTicket>";
    ComRef<IXMLDOMDocument2> doc;
    ComRef<IStream> stream;
    // TRUE hands the memory block to the stream, which frees it on its last release.
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
    ULONG written = 0;
    stream->Write(xml.data(), static_cast<ULONG>(xml.size()), &written);
    // The write has left the stream position at the end and nothing here seeks back, so the loader
    // must cope with that.
    ASSERT_EQ(S_OK, CPrintTicketChain::LoadDocument(stream.Get(), doc.Out()));
    CPrintTicketAccessor accessor(doc.Get());
    FormCreateSettings s;
    ASSERT_EQ(S_OK, ReadFormCreateSettings(accessor, &s));
    EXPECT_EQ(c.create, s.create);
    EXPECT_EQ(c.remove, s.removeWhiteBackground);
    EXPECT_EQ(c.version12, s.version12);
    EXPECT_EQ(std::u16string(c.file), s.formFileName);
    EXPECT_EQ(std::u16string(c.name), s.formName);
    EXPECT_EQ(std::u16string(c.parent), s.parentProcessName);
    // Starts non-empty so that the check below proves the call clears it: no ticket here names an
    // owner, and that still counts as S_OK.
    std::u16string owner = u"x";
    EXPECT_EQ(S_OK, ReadOverlayOwner(accessor, &owner));
    EXPECT_EQ(u"", owner);
  }
  // The COM references live inside the loop body, so they are released before this call.
  CoUninitialize();
}

TEST(FormCreateFilter, ResultsWithoutTheCreateSetting) {
  ComRef<CFormCreateFilter> filter(new CFormCreateFilter(), false);
  EXPECT_EQ(S_OK, filter->MapHandlerResult(S_OK));
  // S_FALSE is folded into S_OK, so the caller sees plain success.
  EXPECT_EQ(S_OK, filter->MapHandlerResult(S_FALSE));
  // A failed send is reported, not turned into success.
  EXPECT_EQ(E_FAIL, filter->MapHandlerResult(E_FAIL));
  EXPECT_EQ(E_POINTER, filter->OnFixedPage(nullptr));
  EXPECT_EQ(E_POINTER, filter->OnXpsDocument(nullptr));
  // No ticket has been given to this filter, so this is its initial state.
  EXPECT_FALSE(filter->IsWhiteBackgroundRemovalRequested());
}

}  // namespace
