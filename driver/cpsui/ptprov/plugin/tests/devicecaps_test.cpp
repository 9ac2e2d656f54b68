// DeviceCapabilities as the driver core asks the plug-in, over the printer of the shipped model
// (no device-dependent library beside the driver: the plug-in answers from the model).
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "winbase.h"
#include "winspool.h"
#include "winversion.h"

namespace {

class DeviceCaps : public PluginTest {
 protected:
  void TearDown() override { QxvSetOsVersion(nullptr); }
  HRESULT Ask(WORD capability, void* output, DWORD old, DWORD* result) {
    std::vector<BYTE> dm = Default();
    std::u16string name = kTestPrinter;
    return core->UI()->DeviceCapabilities(nullptr, core->Printer(), name.data(), capability, output, Public(dm),
                                          Block(dm), old, result);
  }
  // The shipped model's paper table (data/model paper.txt): 36 sizes, A3 first.
  static constexpr DWORD kTablePapers = 36;
};

TEST_F(DeviceCaps, ValuesFromTheModel) {
  struct Row {
    DWORD major, minor;
    WORD capability;
    DWORD old;
    HRESULT expected;
    DWORD result;
  };
  const Row rows[] = {
      {6, 1, 1, 0x1, S_OK, 0x21D},         // DC_FIELDS adds length, width, scale and source
      {6, 1, 22, 0, S_OK, 1},              // DC_COLLATE
      {6, 1, 18, 0, S_OK, 9999},           // DC_COPIES: the model's maximum
      {6, 1, 26, 0, S_OK, 65},             // DC_PRINTRATE
      {6, 1, 31, 0, S_OK, 65},             // DC_PRINTRATEPPM
      {6, 1, 27, 0, S_OK, 1},              // DC_PRINTRATEUNIT: pages per minute
      {6, 1, 30, 0, S_OK, 1},              // DC_STAPLE
      {6, 1, 32, 0, S_OK, 1},              // DC_COLORDEVICE
      {6, 1, 13, 7, S_OK, 7},              // DC_ENUMRESOLUTIONS without output: the old answer
      {6, 1, 35, 0, S_OK, 17},             // DC_MEDIATYPES: every media type of the model
      {4, 0, 26, 0, E_NOTIMPL, 0xFFFF},    // the rates and switches need Windows 2000
      {4, 0, 30, 0, E_NOTIMPL, 0xFFFF},
      {4, 0, 22, 0, S_OK, 1},
      {6, 1, 6, 0, E_NOTIMPL, 0xFFFF},     // DC_BINS: the core's
      {6, 1, 7, 0, E_NOTIMPL, 0xFFFF},     // DC_DUPLEX
      {6, 1, 999, 0, E_NOTIMPL, 0xFFFF},
  };
  for (const Row& r : rows) {
    SetOs(r.major, r.minor);
    DWORD result = 0xFFFF;
    EXPECT_EQ(Ask(r.capability, nullptr, r.old, &result), r.expected) << r.capability << " on " << r.major;
    EXPECT_EQ(result, r.result) << r.capability << " on " << r.major;
  }
}

TEST_F(DeviceCaps, CopiesWithAnOutputLeaveTheAnswerToTheCore) {
  DWORD result = 0;
  LONG out[4] = {};
  EXPECT_EQ(Ask(18, out, 0, &result), E_NOTIMPL);
  EXPECT_EQ(result, 9999u);
}

TEST_F(DeviceCaps, ResolutionPairsOnceEach) {
  LONG out[16] = {};
  DWORD result = 0;
  ASSERT_EQ(Ask(13, out, 0, &result), S_OK);
  // quality.txt: 600x600 twice (colour and black and white), 1200x1200, 1200x2400.
  ASSERT_EQ(result, 3u);
  const LONG expected[] = {600, 600, 1200, 1200, 1200, 2400};
  EXPECT_EQ(std::memcmp(out, expected, sizeof expected), 0);
}

// The names and ids pair up, in the model's order (media.txt); its automatic choice has id 0, the
// end mark of a media-type list, and is not among them. Nothing is written past the answer.
TEST_F(DeviceCaps, MediaTypeNamesAndIds) {
  std::vector<WCHAR> names(19 * 64, u'x');
  DWORD result = 0;
  ASSERT_EQ(Ask(34, names.data(), 0, &result), S_OK);
  ASSERT_EQ(result, 17u);
  std::vector<DWORD> ids(19, 0xEEEE);
  ASSERT_EQ(Ask(35, ids.data(), 0, &result), S_OK);
  ASSERT_EQ(result, 17u);
  const struct {
    size_t at;
    DWORD id;
    const char16_t* name;
  } expected[] = {{0, 1, u"Plain"}, {2, 3, u"Bond"}, {9, 10, u"Transparency"}, {16, 17, u"Thin (52-63 g/m2)"}};
  for (const auto& e : expected) {
    EXPECT_EQ(ids[e.at], e.id) << e.at;
    EXPECT_EQ(std::u16string(names.data() + 64 * e.at), e.name) << e.at;
  }
  for (size_t i = 0; i < 17; ++i) EXPECT_NE(ids[i], 0u) << i;
  EXPECT_EQ(ids[17], 0xEEEEu);
  EXPECT_EQ(names[17 * 64], u'x');
}

// The model's papers, then the printer's user forms by their place among all of its forms.
TEST_F(DeviceCaps, PaperListTakesUserForms) {
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kTestPrinter), &admin, &all));
  std::u16string first = u"Caps Form One", second = u"Caps Form Two";
  FORM_INFO_1W one{FORM_USER, first.data(), {200000, 300000}, {0, 0, 200000, 300000}};
  FORM_INFO_1W two{FORM_USER, second.data(), {150000, 250000}, {0, 0, 150000, 250000}};
  ASSERT_TRUE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&one)));
  ASSERT_TRUE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&two)));
  // Where the spooler lists them.
  DWORD needed = 0, count = 0;
  EnumFormsW(admin, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumFormsW(admin, 1, buffer.data(), needed, &needed, &count));
  std::vector<WORD> formIds;
  for (DWORD j = 0; j < count; ++j) {
    const auto& f = reinterpret_cast<const FORM_INFO_1W*>(buffer.data())[j];
    if (f.Flags == FORM_USER) formIds.push_back(WORD((j + 1) | 0x1000));
  }
  ASSERT_EQ(formIds.size(), 2u);

  DWORD result = 0;
  ASSERT_EQ(Ask(2, nullptr, 0, &result), S_OK);
  EXPECT_EQ(result, kTablePapers + 2);
  std::vector<WORD> papers(40, 0xBEEF);
  ASSERT_EQ(Ask(2, papers.data(), 0, &result), S_OK);
  EXPECT_EQ(papers[0], 8);  // A3
  EXPECT_EQ(papers[kTablePapers], formIds[0]);
  EXPECT_EQ(papers[kTablePapers + 1], formIds[1]);
  EXPECT_EQ(papers[kTablePapers + 2], 0xBEEF);
  // An old answer of 40 stands, and all 40 entries are cleared first.
  ASSERT_EQ(Ask(2, papers.data(), 40, &result), S_OK);
  EXPECT_EQ(result, 40u);
  for (DWORD i = kTablePapers + 2; i < 40; ++i) EXPECT_EQ(papers[i], 0) << i;
  // Sizes in tenths of a millimetre, rounded from micrometres.
  std::vector<LONG> sizes(2 * (kTablePapers + 2));
  ASSERT_EQ(Ask(3, sizes.data(), 0, &result), S_OK);
  EXPECT_EQ(sizes[0], 2970);
  EXPECT_EQ(sizes[1], 4200);
  EXPECT_EQ(sizes[2 * kTablePapers], 2000);
  EXPECT_EQ(sizes[2 * kTablePapers + 1], 3000);
  std::vector<WCHAR> names(64 * (kTablePapers + 2), u'x');
  ASSERT_EQ(Ask(16, names.data(), 0, &result), S_OK);
  EXPECT_EQ(std::u16string(names.data()), u"A3");
  EXPECT_EQ(std::u16string(names.data() + 64 * (kTablePapers + 1)), second);

  EXPECT_TRUE(DeleteFormW(admin, first.data()));
  EXPECT_TRUE(DeleteFormW(admin, second.data()));
  ClosePrinter(admin);
}

}  // namespace
