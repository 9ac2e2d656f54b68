// The clean-up of one ticket: the job-name cut, the settings it reads, what the strip answers.
#include <gtest/gtest.h>

#include "objbase.h"
#include "printticketchain.h"
#include "ticketcleanup.h"

namespace {

struct Cut {
  std::u16string in, out;
};

TEST(TicketCleanUp, JobNameCut) {
  // Each cut case has the offending unit after some good text, except \x01, which stands first and
  // so leaves an empty name. The pair D83D DE00 must survive whole, while D800 or DC00 alone ends
  // the name, also at the very end of the string.
  const Cut cases[] = {
      {u"Report<1>&x", u"Report<1>&x"},
      {u"Invoice\fcopy", u"Invoice"},
      {u"Tab\there", u"Tab\there"},
      {u"Lines\r\nkept", u"Lines\r\nkept"},
      {u"\x01Hidden", u""},
      {u"Esc\x1b", u"Esc"},
      {u"Bad\xFFFEname", u"Bad"},
      {u"Bad\xFFFFname", u"Bad"},
      {u"Lone\xD800x", u"Lone"},
      {u"Lone\xDC00x", u"Lone"},
      {u"Pair\xD83D\xDE00ok", u"Pair\xD83D\xDE00ok"},
      {u"End\xD800", u"End"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    std::u16string name = c.in;
    CutJobName(&name);
    EXPECT_EQ(name, c.out);
  }
}

// Wraps the body in a PrintTicket root with the psf, psk, xsi and xsd prefixes declared. The
// second argument supplies further declarations, so a test can bind the private namespace to other
// prefixes.
ComRef<IXMLDOMDocument2> Load(const std::string& body, const std::string& ns = "xmlns:zvdm=\"urn:qxv:printschema:device:1\"") {
  std::string xml =
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" " +
      ns + " version=\"1\">" + body + "</psf:PrintTicket>";
  ComRef<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
  ULONG written = 0;
  // The write leaves the stream's position at its end, and nothing here seeks back before
  // LoadDocument gets it.
  stream->Write(xml.data(), static_cast<ULONG>(xml.size()), &written);
  ComRef<IXMLDOMDocument2> doc;
  // An ASSERT would not compile in a function that returns a value, so a failed load is reported
  // and the document is returned all the same.
  EXPECT_EQ(CPrintTicketChain::LoadDocument(stream.Get(), doc.Out(), true), S_OK);
  return doc;
}

// The name and value are pasted in unescaped, so callers must pass text that is already valid XML.
std::string Prop(const std::string& name, const std::string& value) {
  return "<psf:Property name=\"" + name + "\"><psf:Value xsi:type=\"xsd:string\">" + value + "</psf:Value></psf:Property>";
}

struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

TEST(TicketCleanUp, EnabledAndNameSettings) {
  // Declared before the COM references, so it is destroyed last and COM is still up when the
  // documents are released.
  Com com;
  struct Case {
    std::string body;
    BOOL enabled;
  };
  // The last case has the right local name under psk, the public keywords namespace, so it must
  // not switch the clean-up off.
  const Case cases[] = {{"", TRUE},
                        {Prop("zvdm:ZVdmDeletePageZVdm", "DISABLE"), FALSE},
                        {Prop("zvdm:ZVdmDeletePageZVdm", "disable"), FALSE},
                        {Prop("zvdm:ZVdmDeletePageZVdm", "DiSaBlE"), FALSE},
                        {Prop("zvdm:ZVdmDeletePageZVdm", "ENABLE"), TRUE},
                        {Prop("psk:ZVdmDeletePageZVdm", "DISABLE"), TRUE}};
  for (const auto& c : cases) {
    auto doc = Load(c.body);
    CPrintTicketAccessor accessor(doc.Get());
    // 7 is neither TRUE nor FALSE, so a read that answers S_OK without setting the value fails the
    // comparison.
    BOOL enabled = 7;
    EXPECT_EQ(ReadCleanUpEnabled(accessor, &enabled), S_OK);
    EXPECT_EQ(enabled, c.enabled) << c.body;
  }
  auto doc = Load("<psf:Feature name=\"zvdm:JobZVdmJobNameMode\"><psf:Option name=\"zvdm:Custom\"/></psf:Feature>"
                  "<psf:Feature name=\"zvdm:JobZVdmPopupDocNameDlg\"><psf:Option name=\"zvdm:Maybe\"/></psf:Feature>");
  CPrintTicketAccessor accessor(doc.Get());
  LONG mode = 0, popup = 0;
  EXPECT_EQ(ReadJobNameMode(accessor, &mode), S_OK);
  EXPECT_EQ(mode, JobNameCustom);
  EXPECT_EQ(ReadPopupDocNameDlg(accessor, &popup), S_OK);
  EXPECT_EQ(popup, 0);  // an option outside the list leaves the value
  auto none = Load("");
  CPrintTicketAccessor empty(none.Get());
  // A missing Feature is reported to the caller, unlike a missing clean-up property, which reads
  // as enabled with S_OK.
  EXPECT_EQ(ReadJobNameMode(empty, &mode), kTicketNotFound);
}

TEST(TicketCleanUp, StripAnswersAndNamespaces) {
  Com com;
  // Private entries under two prefixes bound to the private namespace, and a prefix "zvdm" bound
  // to something else, which stays.
  auto doc = Load("<psf:Feature name=\"a:X\"><psf:Option name=\"a:On\"/></psf:Feature>"
                  "<psf:ParameterInit name=\"b:Y\"><psf:Value xsi:type=\"xsd:integer\">1</psf:Value></psf:ParameterInit>" +
                      Prop("zvdm:Z", "1") + Prop("psk:JobName", "n"),
                  "xmlns:a=\"urn:qxv:printschema:device:1\" xmlns:b=\"urn:qxv:printschema:device:1\" "
                  "xmlns:zvdm=\"urn:example:other\"");
  CPrintTicketAccessor accessor(doc.Get());
  EXPECT_EQ(StripPrivateEntries(accessor), S_OK);
  EXPECT_EQ(StripPrivateEntries(accessor), S_FALSE);  // nothing left to remove
  ASSERT_EQ(DropUnusedPrivateDeclarations(accessor), S_OK);
  Bstr xml;
  ComRef<IXMLDOMElement> root;
  doc->get_documentElement(root.Out());
  root->get_xml(xml.Out());
  std::u16string text(xml.Get(), xml.Length());
  EXPECT_EQ(text.find(u"a:X"), std::u16string::npos);
  EXPECT_EQ(text.find(u"b:Y"), std::u16string::npos);
  EXPECT_NE(text.find(u"zvdm:Z"), std::u16string::npos);
  // Both a and b were bound to this URI. With their entries gone nothing uses either prefix, so
  // both declarations must have left the root.
  EXPECT_EQ(text.find(u"urn:qxv:printschema"), std::u16string::npos);
  EXPECT_NE(text.find(u"urn:example:other"), std::u16string::npos);

  // Many private entries, some holding private entries of their own: every one goes in one call,
  // the public ones stay.
  std::string many;
  // Each Feature holds a private Property inside its Option. Removing the Feature takes that
  // Property with it, so the later Property search no longer meets it.
  for (int i = 0; i < 300; ++i)
    many += "<psf:Feature name=\"a:F" + std::to_string(i) + "\"><psf:Option name=\"a:On\">" +
            Prop("a:Inner" + std::to_string(i), "1") + "</psf:Option></psf:Feature>";
  auto big = Load(many + Prop("psk:JobName", "n"), "xmlns:a=\"urn:qxv:printschema:device:1\"");
  CPrintTicketAccessor bigAccessor(big.Get());
  EXPECT_EQ(StripPrivateEntries(bigAccessor), S_OK);
  EXPECT_EQ(StripPrivateEntries(bigAccessor), S_FALSE);
  ComRef<IXMLDOMElement> bigRoot;
  big->get_documentElement(bigRoot.Out());
  Bstr bigXml;
  bigRoot->get_xml(bigXml.Out());
  std::u16string bigText(bigXml.Get(), bigXml.Length());
  EXPECT_EQ(bigText.find(u"a:F"), std::u16string::npos);
  EXPECT_EQ(bigText.find(u"a:Inner"), std::u16string::npos);
  EXPECT_NE(bigText.find(u"psk:JobName"), std::u16string::npos);

  // The strip kept psk:JobName in this ticket, so there is a Property to replace. The ampersand
  // checks that a name with a markup character is accepted.
  EXPECT_EQ(WriteJobName(accessor, u"A&B"), S_OK);
  EXPECT_EQ(WriteJobName(accessor, u""), E_INVALIDARG);
  auto noName = Load("");
  CPrintTicketAccessor plain(noName.Get());
  EXPECT_EQ(WriteJobName(plain, u"A"), S_FALSE);
}

}  // namespace
