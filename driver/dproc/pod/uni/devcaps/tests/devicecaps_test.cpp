// The capability answers of the model itself over the fixture: resolutions, media types, print
// rates by machine, extents and the answers that depend on the system's version.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "caps_fixture.h"
#include "devicecaps.h"
#include "winversion.h"
#include "wstr.h"

namespace {

class ModelCaps : public testing::Test {
 protected:
  void SetUp() override {
    ResetSwitches();
    doc = DefaultDoc();
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = 11328;
    dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = 0x100;
    ResetDevDMode(&dev);
    dev.Option = Model().defaultOption;
  }
  void TearDown() override { QxvSetOsVersion(nullptr); }
  LONG Ask(WORD capability, void* output = nullptr, const DevDMode* device = nullptr) {
    return AnswerDeviceCapability(Model().record, Model().options, &dm, doc.get(), device ? device : &dev,
                                  capability, output, nullptr);
  }
  // Selects a machine of the "OpMachine" device option by its position.
  void SelectMachine(LONG position) {
    LONG row = FindDeviceOptionRow(Model().options, "OpMachine");
    ASSERT_GE(row, 0);
    dev.Option.nDeviceOptionValue[row] = position;
  }
  std::unique_ptr<DocDMode> doc;
  DEVMODEW dm{};
  DevDMode dev{};
};

TEST_F(ModelCaps, ValuesOfTheDevModeAndTheModel) {
  EXPECT_EQ(Ask(DC_FIELDS), static_cast<LONG>(DM_PAPERSIZE | DM_ORIENTATION));
  EXPECT_EQ(Ask(DC_SIZE), static_cast<LONG>(sizeof(DEVMODEW)));
  EXPECT_EQ(Ask(DC_EXTRA), 11328);
  EXPECT_EQ(Ask(DC_VERSION), DM_SPECVERSION);
  EXPECT_EQ(Ask(DC_DRIVER), 0x100);
  EXPECT_EQ(Ask(DC_DUPLEX), 1);
  EXPECT_EQ(Ask(DC_COLLATE), 1);
  EXPECT_EQ(Ask(DC_COPIES), 999);
  doc->bOrientRotate270 = 1;
  EXPECT_EQ(Ask(DC_ORIENTATION), 270);
  doc->bOrientRotate270 = 0;
  EXPECT_EQ(Ask(DC_ORIENTATION), 90);
  struct TrueType {
    BYTE font;
    LONG answer;
  } tt[] = {{0, DCTT_SUBDEV}, {1, DCTT_DOWNLOAD}, {2, 0}};
  for (const TrueType& t : tt) {
    doc->nTTFont = t.font;
    EXPECT_EQ(Ask(DC_TRUETYPE), t.answer);
  }
  for (WORD unanswered : {WORD(DC_BINS), WORD(DC_BINNAMES), WORD(DC_FILEDEPENDENCIES), WORD(DC_NUP), WORD(DC_PRINTERMEM), WORD(99)})
    EXPECT_EQ(Ask(unanswered), -1) << unanswered;
  EXPECT_EQ(AnswerDeviceCapability(Model().record, Model().options, nullptr, doc.get(), &dev, DC_FIELDS, nullptr,
                                   nullptr),
            -1);
}

TEST_F(ModelCaps, ResolutionsAndMediaTypes) {
  LONG pairs[8] = {};
  ASSERT_EQ(Ask(DC_ENUMRESOLUTIONS), 2);  // two rows share 600 x 600
  Ask(DC_ENUMRESOLUTIONS, pairs);
  EXPECT_EQ(pairs[0], 600);
  EXPECT_EQ(pairs[1], 600);
  EXPECT_EQ(pairs[2], 1200);
  EXPECT_EQ(pairs[3], 1200);
  // The automatic choice (value 0) is no media type of a DEVMODE.
  ASSERT_EQ(Ask(DC_MEDIATYPES), 2);
  DWORD values[4] = {};
  Ask(DC_MEDIATYPES, values);
  EXPECT_EQ(values[0], 1u);
  EXPECT_EQ(values[1], 4u);
  std::vector<WCHAR> names(64 * 3, u'#');
  EXPECT_EQ(Ask(DC_MEDIATYPENAMES, names.data()), 2);
  EXPECT_EQ(std::u16string(names.data()), u"Plain");
  EXPECT_EQ(std::u16string(names.data() + 64), u"Thick Paper");
  EXPECT_EQ(names[128], u'#');  // nothing written past the answer
}

TEST_F(ModelCaps, ExtentsOfTheCustomSize) {
  LONG lower[2] = {}, upper[2] = {};
  LONG packed = Ask(DC_MINEXTENT);
  EXPECT_EQ(packed, Ask(DC_MINEXTENT, lower));
  EXPECT_EQ(LOWORD(packed), lower[0]);
  EXPECT_EQ(HIWORD(packed), lower[1]);
  EXPECT_EQ(lower[0], 1000);
  EXPECT_EQ(lower[1], 1480);
  Ask(DC_MAXEXTENT, upper);
  EXPECT_EQ(upper[0], 3300);
  EXPECT_EQ(upper[1], 12000);  // the long-length range is on
}

TEST_F(ModelCaps, PrintRateByMachine) {
  EXPECT_EQ(Ask(DC_PRINTRATE), 40);
  EXPECT_EQ(Ask(DC_PRINTRATEPPM), 41);
  EXPECT_EQ(Ask(DC_PRINTRATEUNIT), 1);
  SelectMachine(1);  // QX-B200: its own rate and unit; the PPM rate stays the data file's
  EXPECT_EQ(Ask(DC_PRINTRATE), 55);
  EXPECT_EQ(Ask(DC_PRINTRATEUNIT), 4);
  EXPECT_EQ(Ask(DC_PRINTRATEPPM), 41);
  SelectMachine(0);  // QX-A100 has no rate items: the search goes on, and no other name matches
  EXPECT_EQ(Ask(DC_PRINTRATE), 40);
  SelectMachine(1);
  EXPECT_EQ(AnswerDeviceCapability(Model().record, Model().options, &dm, doc.get(), nullptr, DC_PRINTRATE, nullptr,
                                   nullptr),
            40);  // without a device block the data file's values
  SelectMachine(7);  // a position the option does not have
  EXPECT_EQ(Ask(DC_PRINTRATE), 40);
}

TEST_F(ModelCaps, AnswersOfOlderSystems) {
  EXPECT_EQ(Ask(DC_STAPLE), 1);
  EXPECT_EQ(Ask(DC_COLORDEVICE), 1);
  OSVERSIONINFOEXW nt4{};
  nt4.dwOSVersionInfoSize = sizeof(nt4);
  nt4.dwMajorVersion = 4, nt4.dwPlatformId = VER_PLATFORM_WIN32_NT;
  QxvSetOsVersion(&nt4);
  EXPECT_EQ(Ask(DC_PRINTRATE), -1);
  EXPECT_EQ(Ask(DC_PRINTRATEPPM), -1);
  EXPECT_EQ(Ask(DC_STAPLE), 0);
  EXPECT_EQ(Ask(DC_COLORDEVICE), 0);
}

TEST_F(ModelCaps, PapersWithoutAPrinter) {
  LONG n = Ask(DC_PAPERS);
  ASSERT_EQ(n, 5);
  std::vector<WORD> ids(n);
  std::vector<LONG> sizes(2 * n);
  Ask(DC_PAPERS, ids.data());
  Ask(DC_PAPERSIZE, sizes.data());
  EXPECT_EQ(ids[0], 9);
  EXPECT_EQ(ids[4], 256);
  doc->sizInUserDefPaperMM_cx = 1234;
  Ask(DC_PAPERSIZE, sizes.data());
  EXPECT_EQ(sizes[8], 1234);  // the user size comes from the document
  // The server-forms switch without a printer adds nothing.
  dev.Option.nUseServerForm = 1;
  EXPECT_EQ(Ask(DC_PAPERS), 5);
}

}  // namespace
