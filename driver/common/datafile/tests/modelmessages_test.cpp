/*
 * Checks the choice of a message by result code and detail key, and where each version text comes
 * from. The message tests load a small compiled section and query it after its file is closed,
 * which works because the texts are copied. The version test goes from built-in values to a
 * compiled file, a raw header and the shipped files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "modelmessages.h"

namespace {

// Message 426 is left out on purpose of the lookup tests, so that a row can match and still have
// no text.
const char* kMessages =
    "section MessageStr keytext\nMsg420 \"ok\"\nMsg422 \"failed\"\nMsg424 \"cannot check\"\n"
    "Msg425 \"no account\\nretry\"\nMsg433 \"busy\"\nMsg008 \"caption\"\n";

class ModelMessages : public ::testing::Test {
 protected:
  // The rows are global, so texts left behind would show up in the next test.
  void TearDown() override { FreeModelMessageTexts(); }
  void Load(const std::string& src) {
    DriverDataFile* f = OpenFixture("model.qdt", CompileFixture(src));
    ASSERT_NE(f, nullptr);
    loaded_ = LoadModelMessageTexts(f);
    CloseDriverDataFile(f);
  }
  // Starts at -1, which the loader never returns, so a load that did not run can be told from a
  // failed one.
  int loaded_ = -1;
};

TEST_F(ModelMessages, ResultCodesAndDetailKeys) {
  Load(kMessages);
  EXPECT_EQ(loaded_, 1);
  const struct {
    LONG code;
    const char* key;
    const char16_t* text;
  } cases[] = {
      {0, "AuthServerBusy", u"ok"},       {3, "AuthServerBusy", u"busy"}, {3, "authserverbusy", u"busy"},
      {3, "NotInTheTable", u"failed"},    {1, nullptr, u"cannot check"},  {3, nullptr, u"failed"},
      {3, "AuthIllegalAccount", u"no account \nretry"},
      {3, "AuthAccessDenied", u"cannot check"},  // row found, its message 426 absent
  };
  for (const auto& c : cases) {
    LPCWSTR t = GetModelMessage(c.code, c.key);
    ASSERT_NE(t, nullptr) << c.code << " " << (c.key ? c.key : "(null)");
    EXPECT_EQ(std::u16string(t), c.text) << c.code << " " << (c.key ? c.key : "(null)");
  }
  EXPECT_EQ(std::u16string(GetModelMessageById(8)), u"caption");
  EXPECT_EQ(GetModelMessageById(999), nullptr);
}

TEST_F(ModelMessages, WithoutTheSectionNothingIsLoaded) {
  Load("section Other keytext\nA \"b\"\n");
  EXPECT_EQ(loaded_, 0);
  // Even the fallback 424 has no text now, so the answer is null.
  EXPECT_EQ(GetModelMessage(0, nullptr), nullptr);
}

TEST(VersionTexts, SourcesAndBuiltInValues) {
  ResetVersionTexts();
  EXPECT_EQ(std::u16string(GetVersionText(VERSION_DRIVER)), u"1.2.6");
  EXPECT_EQ(std::u16string(GetVersionText(VERSION_CONSTRAINT)), u"5");
  DriverDataFile* f = OpenFixture("versions.qdt", CompileFixture(
      "section Version keytext\nver_basic \"7.1\"\nVer_UISetup \"7.2\"\nVer_Localize \"7.3.EN\"\nVer_Other \"x\"\n"));
  ASSERT_NE(f, nullptr);
  ReadDeviceDataVersions(f);
  CloseDriverDataFile(f);
  EXPECT_EQ(std::u16string(GetVersionText(VERSION_BASIC)), u"7.1");
  EXPECT_EQ(std::u16string(GetVersionText(VERSION_LOCALIZE)), u"7.3.EN");

  BYTE header[240] = {};
  std::memcpy(header + 48, "Ver_Other", 9);
  std::memcpy(header + 112, "9.9", 3);
  ReadConstraintVersion(header);
  EXPECT_EQ(std::u16string(GetVersionText(VERSION_CONSTRAINT)), u"5");
  // Nine bytes, so that the two NULs cover the "er" left over from "Ver_Other".
  std::memcpy(header + 48, "VER_CST\0\0", 9);
  ReadConstraintVersion(header);
  EXPECT_EQ(std::u16string(GetVersionText(VERSION_CONSTRAINT)), u"9.9");

  // The test program lies beside the shipped data files.
  ReadDriverVersion(nullptr);
  ReadCommandVersion(nullptr);
  EXPECT_EQ(std::u16string(GetVersionText(VERSION_DRIVER)), u"1.2.6");
  // Differs from the built-in "6", which shows that the text came from the file.
  EXPECT_EQ(std::u16string(GetVersionText(VERSION_COMMAND)), u"6.20");
  // Puts the built-in values back for tests that run later.
  ResetVersionTexts();
}

}  // namespace
