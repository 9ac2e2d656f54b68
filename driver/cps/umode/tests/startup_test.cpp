// The library as the provider loads it: attach from its own folder, the exports, and the small
// readers of the start-up state.
#include <gtest/gtest.h>


#include <string>

#include "rndmodule.h"
#include "testsupport.h"
#include "winmodule.h"
#include "wintime.h"
#include <cstdio>

using namespace jobcmdtest;

namespace {

// Only leading digits count: a sign, a blank or a letter in front gives 0, and the first other
// character ends the number. The colon in "12:" is the character right after '9', which catches a
// range check that is one too wide. Larger values stop at 2147483647 instead of wrapping.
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
  // GetProcAddress gives an untyped pointer, so the signatures written here have to be kept equal
  // to those of the exports by hand.
  auto setChildInfo = reinterpret_cast<int (*)()>(GetProcAddress(lib, "SetChildInfo"));
  EXPECT_EQ(setChildInfo(), 0);
  auto deleteTicket = reinterpret_cast<void (*)(IXMLDOMDocument2*)>(GetProcAddress(lib, "DeletePrintTicket"));
  // JobRetention goes with its child option, and PerPageSet3 is covered by a numbered entry.
  // JobZVdmCollate lies in the device namespace and SomethingElse is no entry, so both stay. The
  // prefix my is not the one the templates write, so the match has to go by namespace.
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

namespace {

TEST(Startup, FormatCurrentDateServesTheApiFormOnly) {
  char out[16] = "untouched";
  EXPECT_EQ(FormatCurrentDate(nullptr, FALSE, FALSE, out, sizeof(out)), 0);
  EXPECT_STREQ(out, "untouched");
  // The clock is read before and after the call, and either date is accepted, so the test also
  // holds when midnight falls in between.
  SYSTEMTIME before{}, after{};
  GetLocalTime(&before);
  EXPECT_EQ(FormatCurrentDate(nullptr, TRUE, FALSE, out, sizeof(out)), 1);
  GetLocalTime(&after);
  char expected[2][16];
  std::snprintf(expected[0], 16, "%04d%02d%02d", before.wYear, before.wMonth, before.wDay);
  std::snprintf(expected[1], 16, "%04d%02d%02d", after.wYear, after.wMonth, after.wDay);
  EXPECT_TRUE(std::string(out) == expected[0] || std::string(out) == expected[1]) << out;
  // Cut at the capacity.
  char small[4] = {};
  // The four digits of the year fill the buffer and leave no room for a terminator, so the
  // comparison below has to give the length.
  FormatCurrentDate(nullptr, TRUE, FALSE, small, 4);
  EXPECT_EQ(std::string(small, 4), std::string(expected[1], 4));
}

}  // namespace
