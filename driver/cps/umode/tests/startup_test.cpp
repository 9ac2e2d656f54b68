// The library as the provider loads it: attach from its own folder, the exports, and the small
// readers of the start-up state.
#include <gtest/gtest.h>


#include <string>

#include "rndmodule.h"
#include "testsupport.h"
#include "winmodule.h"

using namespace jobcmdtest;

namespace {

TEST(Startup, ParseDecimalDigits) {
  const struct {
    const char* text;
    LONG value;
  } cases[] = {{"1", 1}, {"10", 10}, {"1a", 1}, {"12:", 12}, {"", 0}, {"a1", 0}, {"-3", 0}, {" 3", 0},
               {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"99999999999999999999", 2147483647}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseDecimalDigits(c.text), c.value) << (c.text ? c.text : "(null)");
}

TEST(Startup, TheLoadedLibraryRemovesTheEntriesOfItsShippedTemplates) {
  HMODULE lib = LoadLibraryW(u"QXVPSRND.DLL");
  ASSERT_NE(lib, nullptr);
  for (const char* name : {"DllMain", "DeletePrintTicket", "DeleteCapabilities", "SetChildInfo"})
    EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  auto setChildInfo = reinterpret_cast<int (*)()>(GetProcAddress(lib, "SetChildInfo"));
  EXPECT_EQ(setChildInfo(), 0);
  auto deleteTicket = reinterpret_cast<void (*)(IXMLDOMDocument2*)>(GetProcAddress(lib, "DeletePrintTicket"));
  ComRef<IXMLDOMDocument2> doc = LoadDom(
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:zvdm=\"urn:qxv:printschema:device:1\" xmlns:my=\"urn:qxv:printschema:keywords:1\" version=\"1\">"
      "<psf:Feature name=\"my:JobRetention\"><psf:Option name=\"my:SecurePrint\"/></psf:Feature>"
      "<psf:ParameterInit name=\"my:NonUI1UserName\"/>"
      "<psf:ParameterInit name=\"my:PerPageSet3\"/>"
      "<psf:Feature name=\"zvdm:JobZVdmCollate\"/>"
      "<psf:Feature name=\"my:SomethingElse\"/>"
      "</psf:PrintTicket>");
  deleteTicket(doc.Get());
  std::string markup = DomMarkup(doc.Get());
  EXPECT_EQ(markup.find("my:JobRetention"), std::string::npos) << markup;
  EXPECT_EQ(markup.find("my:NonUI1UserName"), std::string::npos) << markup;
  EXPECT_EQ(markup.find("my:PerPageSet3"), std::string::npos) << markup;
  EXPECT_NE(markup.find("zvdm:JobZVdmCollate"), std::string::npos);
  EXPECT_NE(markup.find("my:SomethingElse"), std::string::npos);
  deleteTicket(nullptr);  // nothing happens
  EXPECT_TRUE(FreeLibrary(lib));
}

}  // namespace
