// The bidirectional device information through the loaded library and the stand-in QXVLIBWB,
// answering from descriptions the tests write under the system root.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ddproclib.h"
#include "devicerecords.h"
#include "qxvroot.h"

namespace {

// The arguments are the mask of question groups, the flag that skips the model check, the device
// address, the found flag, and then a count and array each for options and trays.
typedef BOOL (*Mib2Proc)(LONG, LONG, LPCSTR, DWORD*, LONG, OptionRequestEntry*, LONG, InputTrayRecord*);
typedef BOOL (*EnableProc)();
typedef BOOL (*EntryProc)(LPCSTR, LONG*, EntryPaperNameRecord*);
typedef BOOL (*ProfileProc)(LPCSTR, LONG*, PaperProfileRecord*);
typedef BOOL (*CustomProc)(LPCSTR, LONG*, CustomPaperRecord*);
typedef BOOL (*PostCardProc)(LPCSTR);
typedef BOOL (*ColorProc)(LPCSTR, ColorConfigBlock*);

const char* kBit1Model = "1.3.6.1.4.1.47152.1.2.1.2.1.67.3.1";

// Writes devices/<address>.ini: the device section and the given further lines.
void Describe(const std::string& address, const std::string& objectId, const std::string& rest) {
  std::filesystem::path dir = std::filesystem::path(QxvRootDir()) / "devices";
  std::filesystem::create_directories(dir);
  // An old call log is deleted along with the old description, so Calls does not return lines from
  // an earlier run.
  std::filesystem::remove(dir / (address + ".log"));
  std::ofstream f(dir / (address + ".ini"));
  f << "[Device]\nObjectId=" << objectId << "\nCommunication=3\n" << rest;
}

// Returns the logged calls in file order; a missing log gives an empty list.
std::vector<std::string> Calls(const std::string& address) {
  std::ifstream in(std::filesystem::path(QxvRootDir()) / "devices" / (address + ".log"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class Bidi : public ::testing::Test {
 protected:
  // The library must stay the first member, because the initializer of mib2 below already looks up
  // an export through it.
  DDProcLibrary lib;
  Mib2Proc mib2 = lib.Get<Mib2Proc>("DDProc_GetPrinterInfo_MIB2");
  Mib2Proc mib = nullptr;
  // A fatal failure here keeps the test body from running, so no test calls through a null
  // pointer.
  void SetUp() override { ASSERT_NE(mib2, nullptr); }

  // The value keyword of each feature after a full question.
  std::vector<std::string> Options(const std::string& address, const std::vector<std::string>& features,
                                   DWORD* found, LONG mask = 1023, LONG skip = 0) {
    std::vector<OptionRequestEntry> e(features.size());
    for (size_t i = 0; i < e.size(); ++i) {
      std::strcpy(e[i].feature, features[i].c_str());
      // The seed tells a value the library cleared, which reads as empty, from one it never wrote,
      // which still reads "untouched".
      std::strcpy(e[i].value, "untouched");
    }
    // The helper expects a TRUE answer, so questions that should fail call mib2 directly.
    EXPECT_TRUE(mib2(mask, skip, address.c_str(), found, static_cast<LONG>(e.size()), e.data(), 0, nullptr));
    std::vector<std::string> values;
    for (const auto& x : e) values.push_back(x.value);
    return values;
  }
};

}  // namespace

TEST_F(Bidi, TheOfficeDeviceInTheDriversWords) {
  // Option rows hold code, class and name. The large capacity tray gives OpInTrayUnit2 alone and
  // the bypass tray OpInTrayUnit3, while both together give OpInTrayUnit4. The lower-case
  // "bypasstray" also shows that names match regardless of case.
  Describe("office-a", kBit1Model,
           "[Options]\n1=1|3|Large Capacity Tray\n2=3|3|bypasstray\n3=7|5|Stapler\n4=5|5|Stacker\n"
           "[Finishers]\n1=0x30\n[Memory]\n1=1|2|3\n[Answers]\nBdcGetDevMediaPathInfo=0|1\n");
  // Starting from 9 proves that the 1 checked below was written by the call.
  DWORD found = 9;
  std::vector<std::string> v = Options("office-a",
                                       {"OpMachine", "OpInTrayUnit", "OpStaplerUnit", "OpStacker", "OpPunchKit",
                                        "OpMultiFoldUnit", "OpPIInTrayUnit", "OpRelayUnit", "OpUnknown"},
                                       &found);
  EXPECT_EQ(found, 1u);
  // The finisher value 0x30 includes the 0x20 that a multi folder needs, but no Multi Folder
  // option is listed, so that unit stays "DisOp". A feature without any rule gets an empty string.
  std::vector<std::string> expected = {"OpMachine1",   "OpInTrayUnit4",   "OpStaplerUnit1",
                                       "OpStacker1",   "DisOpPunchKit",   "DisOpMultiFoldUnit",
                                       "DisOpPIInTrayUnit", "DisOpRelayUnit", ""};
  EXPECT_EQ(v, expected);
  std::vector<std::string> calls = Calls("office-a");
  ASSERT_FALSE(calls.empty());
  // The communication check has to be the first question put to the device.
  EXPECT_EQ(calls.front(), "BdcGetDevCommInfo");
}

TEST_F(Bidi, OptionRulesOfTheUnitTable) {
  // Several rules depend on combinations. Stacker code 5 once gives OpStacker1 in the test above,
  // twice gives DisOpStacker, and with code 11 gives OpStacker3. Punch Kit2 becomes OpPunchKit3
  // with finisher 0x40 but OpPunchKit2 with 0x20. Relay Unit2 alone gives OpRelayUnit1, and only
  // both relay units give OpRelayUnit2.
  struct Case {
    const char* options;  // [Options] rows
    const char* finishers;
    const char* feature;
    const char* value;
  } cases[] = {
      {"1=2|3|2 tray PFU\n", "", "OpInTrayUnit", "OpInTrayUnit1"},
      {"1=1|3|Large Capacity Tray\n", "", "OpInTrayUnit", "OpInTrayUnit2"},
      {"1=3|3|BypassTray\n", "", "OpInTrayUnit", "OpInTrayUnit3"},
      {"1=5|5|Stacker\n2=5|5|Stacker\n", "", "OpStacker", "DisOpStacker"},
      {"1=5|5|Stacker\n2=11|5|Stacker\n", "", "OpStacker", "OpStacker3"},
      {"1=17|6|Punch Kit2\n", "1=0x40\n", "OpPunchKit", "OpPunchKit3"},
      {"1=17|6|Punch Kit2\n", "1=0x20\n", "OpPunchKit", "OpPunchKit2"},
      {"1=18|6|Punch Kit3\n", "", "OpPunchKit", "OpPunchKit4"},
      {"1=4|5|Multi Folder\n", "1=0x20\n", "OpMultiFoldUnit", "OpMultiFoldUnit1"},
      {"1=4|5|Multi Folder\n", "", "OpMultiFoldUnit", "DisOpMultiFoldUnit"},
      {"1=14|6|Relay Unit1\n2=15|6|Relay Unit2\n", "", "OpRelayUnit", "OpRelayUnit2"},
      {"1=15|6|Relay Unit2\n", "", "OpRelayUnit", "OpRelayUnit1"},
      {"1=9|5|Booklet Finisher\n", "", "OpStaplerUnit", "OpStaplerUnit2"},
      {"1=8|5|50-Sheet Stapler\n", "", "OpStaplerUnit", "OpStaplerUnit3"},
      {"1=6|5|Saddle Stitcher\n", "", "OpSaddleKit", "SaddleKit1"},
      {"1=10|5|Perfect Binder\n", "", "OpPerfectBinder", "OpPerfectBinder1"},
      {"1=12|6|Multi Puncher\n", "", "OpStreamPunch", "OpStreamPunch1"},
      {"1=13|6|Post Inserter\n", "", "OpCoverSheetUnit", "OpCoverSheetUnit1"},
      {"1=7|4|Stapler\n", "", "OpStaplerUnit", "DisOpStaplerUnit"},  // another class
  };
  int n = 0;
  for (const Case& c : cases) {
    // A separate address for each case keeps one description from affecting the next.
    std::string address = "rules-" + std::to_string(n++);
    Describe(address, kBit1Model, std::string("[Options]\n") + c.options + "[Finishers]\n" + c.finishers);
    DWORD found = 0;
    // The rows are appended to the message because a failure inside the loop would not show which
    // case it was.
    EXPECT_EQ(Options(address, {c.feature}, &found)[0], c.value) << c.options << c.finishers;
  }
}

TEST_F(Bidi, ModelsAndRequiredGroups) {
  Describe("model-2", "1.3.6.1.4.1.47152.1.2.1.2.1.69.2.4", "");
  DWORD found = 0;
  EXPECT_EQ(Options("model-2", {"OpMachine"}, &found)[0], "OpMachine2");
  EXPECT_EQ(found, 1u);

  // Another device: answer 1, not found, nothing filled.
  Describe("stranger", "1.3.6.1.4.1.47152.1.2.1.2.1.67.3.1.9", "");
  // The stranger's id is the first model's id with ".9" added, so a comparison by prefix would
  // wrongly accept it.
  EXPECT_EQ(Options("stranger", {"OpMachine"}, &found)[0], "untouched");
  EXPECT_EQ(found, 0u);

  // The model check skipped over empty lists: the rules' defaults, no machine.
  EXPECT_EQ(Options("stranger", {"OpInTrayUnit", "OpMachine"}, &found, 0x7, 1),
            (std::vector<std::string>{"DisOpInTrayUnit", ""}));
  // Skipping the model check counts as found, even though no machine keyword could be given.
  EXPECT_EQ(found, 1u);

  // A required group that fails ends the question.
  Describe("refusing", kBit1Model, "[Results]\nBdcGetDevNameEx=1\n");
  OptionRequestEntry e{};
  std::strcpy(e.feature, "OpMachine");
  // The nonzero start shows that the found flag is reset even when the call fails.
  found = 5;
  EXPECT_FALSE(mib2(1023, 0, "refusing", &found, 1, &e, 0, nullptr));
  EXPECT_EQ(found, 0u);
  // An optional group that fails leaves its list empty.
  Describe("no-options", kBit1Model, "[Options]\n1=5|5|Stacker\n[Results]\nBdcGetDevOptionInfo=-1\n");
  // The description does list a stacker, which would give OpStacker1 if the failed list were still
  // used.
  EXPECT_EQ(Options("no-options", {"OpStacker"}, &found)[0], "DisOpStacker");

  // No description exists for this address, so the question fails as a whole.
  EXPECT_FALSE(mib2(1023, 0, "unknown-device", &found, 1, &e, 0, nullptr));
  EXPECT_FALSE(mib2(1023, 0, nullptr, &found, 1, &e, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // An address of 64 characters is refused with the same error as a null one.
  std::string longAddress(64, 'a');
  EXPECT_FALSE(mib2(1023, 0, longAddress.c_str(), &found, 1, &e, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Bidi, TraysFromTheDeviceTrayRecords) {
  // number|size|type|state|orientation|weight|colour|hole|third|name|text|unit|profile|profile name
  Describe("trays", kBit1Model,
           "[InputTrays]\n1=1|260|1|1|2|33|1|0|0|Tray 1|TRAY1|0|7|Plain 80\n"
           "2=6|9999|88|3|3|65|15|1|0|||5|9|Coated\n"
           "3=7|2|777|2|1|12|3|7|0|||99|0|\n");
  std::vector<InputTrayRecord> t(5);
  const char* keys[] = {"InTray1", "intray4", "InTrayManual", "InTray3", "InTray7"};
  for (size_t i = 0; i < t.size(); ++i) {
    // The records start as 0x5A bytes, so any field the library fails to set shows up as garbage.
    // The tray key is zeroed again because it is the input.
    std::memset(&t[i], 0x5A, sizeof t[i]);
    std::memset(t[i].tray, 0, sizeof t[i].tray);
    std::strcpy(t[i].tray, keys[i]);
  }
  DWORD found = 0;
  // Trays can be asked for alone, with an option count of 0 and a null option array.
  ASSERT_TRUE(mib2(1023, 0, "trays", &found, 0, nullptr, static_cast<LONG>(t.size()), t.data()));
  // The first record translates size 260 to OutA4, type 1 to Plain, orientation 2 to portrait,
  // weight 33 to Weight72_80, colour 1 to White and hole 0 to Punch_OFF.
  EXPECT_STREQ(t[0].size, "OutA4");
  EXPECT_STREQ(t[0].orientation, "MediaTypeList_Portrait");
  EXPECT_STREQ(t[0].mediaType, "Plain");
  EXPECT_STREQ(t[0].weight, "Weight72_80");
  EXPECT_STREQ(t[0].colour, "White");
  EXPECT_STREQ(t[0].hole, "Punch_OFF");
  EXPECT_EQ(t[0].state, 1);
  // The shipped model has "MediaPaperProfile" on: the profile fields of level 3.
  EXPECT_STREQ(t[0].weightUnit, "WeightUnit_g_m2");
  EXPECT_EQ(t[0].profileNumber, 7);
  EXPECT_EQ(std::u16string(t[0].profileName), u"Plain 80");
  // The device reports "Tray 1" and "TRAY1", yet neither text is passed on in trayName.
  EXPECT_EQ(t[0].trayName[0], 0);
  // Device tray 6 fills InTray4; an unknown size code clears the size.
  EXPECT_STREQ(t[1].size, "");
  // The second record was requested as "intray4", so tray keys match in any case. Its type 88,
  // weight 65 and unit 5 have keywords although its size has none.
  EXPECT_STREQ(t[1].orientation, "MediaTypeList_Landscape");
  EXPECT_STREQ(t[1].mediaType, "CoatedA");
  EXPECT_STREQ(t[1].weight, "Weight245_300");
  EXPECT_STREQ(t[1].colour, "ColorOther");
  EXPECT_STREQ(t[1].hole, "Punch_ON");
  EXPECT_STREQ(t[1].weightUnit, "WeightUnit_Lb_Cvrxl500");
  EXPECT_EQ(t[1].state, 3);
  // Unknown codes clear their fields.
  EXPECT_STREQ(t[2].size, "OutUserPaper");
  EXPECT_STREQ(t[2].mediaType, "");
  EXPECT_STREQ(t[2].weight, "");
  EXPECT_STREQ(t[2].colour, "");
  EXPECT_STREQ(t[2].hole, "");
  EXPECT_STREQ(t[2].weightUnit, "");
  // Orientation code 1 ends as the Unknown keyword, not as an empty string like the other
  // untranslated codes of this record.
  EXPECT_STREQ(t[2].orientation, "MediaTypeList_Orient_Unknown");
  // Trays the device does not report keep the "Unknown" keywords and state 0.
  for (size_t i : {3u, 4u}) {
    EXPECT_STREQ(t[i].size, "MediaTypeList_Size_Unknown");
    EXPECT_STREQ(t[i].hole, "MediaTypeList_Hole_Unknown");
    EXPECT_EQ(t[i].state, 0);
    // This byte was 0x5A before the call, so zero shows that the reset also covers the reserved
    // part.
    EXPECT_EQ(t[i].reserved[0], 0);
  }
}

TEST_F(Bidi, TheLibraryCanBeUsed) {
  auto enable = lib.Get<EnableProc>("DDProc_IsEnableBdcLib");
  ASSERT_NE(enable, nullptr);
  EXPECT_TRUE(enable());
}

TEST_F(Bidi, EntryPapersOnceEachWithinTheRoom) {
  Describe("entries", kBit1Model,
           "[EntryPapers]\n1=4|Letterhead|0|0|0|0\n2=5|Recycled|0|0|0|0\n3=6|Letterhead|0|0|0|0\n4=7|Card|0|0|0|0\n");
  auto entries = lib.Get<EntryProc>("DDProc_EntryPaperNameStatus");
  std::vector<EntryPaperNameRecord> out(4);
  // This export does not fill the keywords, and the seed proves that it leaves the caller's text
  // there.
  std::strcpy(out[0].keywords[0], "kept");
  // Passing 0 does not limit the answer to no records; all three distinct names come back.
  LONG count = 0;
  ASSERT_TRUE(entries("entries", &count, out.data()));
  ASSERT_EQ(count, 3);
  // "Letterhead" is reported under numbers 4 and 6. The first number stays and the repeat is
  // dropped, so Card moves up to the third place.
  EXPECT_STREQ(out[0].number, "4");
  EXPECT_EQ(std::u16string(out[1].name), u"Recycled");
  EXPECT_EQ(std::u16string(out[2].name), u"Card");
  EXPECT_STREQ(out[2].number, "7");
  EXPECT_STREQ(out[0].keywords[0], "kept");
  // A count passed in is the room of the array.
  EntryPaperNameRecord two[3] = {};
  std::strcpy(two[2].number, "guard");
  // Three distinct names meet room for two, so the answer is cut and the third record must keep
  // its "guard" text.
  count = 2;
  ASSERT_TRUE(entries("entries", &count, two));
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(two[2].number, "guard");
  // A second answer reporting more records than the first never writes past the first's room.
  Describe("liar", kBit1Model, "[EntryPapers]\n1=1|One|0|0|0|0\n[Reported]\nBdcGetDevEntryPaperName=40\n");
  count = 0;
  std::vector<EntryPaperNameRecord> wide(256);
  ASSERT_TRUE(entries("liar", &count, wide.data()));
  EXPECT_EQ(count, 1);
  // A failed question answers 1 with count 0; no library session answers 0.
  Describe("empty", kBit1Model, "");
  // The stale 5 must be replaced by 0, because the TRUE result alone does not tell the caller that
  // nothing was read.
  count = 5;
  EXPECT_TRUE(entries("empty", &count, wide.data()));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(entries(nullptr, &count, wide.data()));
}

TEST_F(Bidi, PaperProfilesAreCutAt500) {
  std::string rows = "[PaperProfiles]\n";
  // The 700 rows exceed the limit of 500, and only the first carries size code 260, which has a
  // keyword.
  for (int i = 1; i <= 700; ++i)
    rows += std::to_string(i) + "=" + std::to_string(i) + "|Profile " + std::to_string(i) + "|1|0|33|1|0|" +
            (i == 1 ? "260" : "4") + "|16|64\n";
  Describe("profiles", kBit1Model, rows);
  auto profiles = lib.Get<ProfileProc>("DDProc_PaperProFileStatus");
  // The array holds exactly 500 records, so the export must stop there even though the count
  // passed in is 0.
  auto out = std::make_unique<PaperProfileRecord[]>(500);
  std::strcpy(out[1].size, "caller");
  LONG count = 0;
  ASSERT_TRUE(profiles("profiles", &count, out.get()));
  EXPECT_EQ(count, 500);
  EXPECT_EQ(out[0].number, 1);
  EXPECT_EQ(std::u16string(out[0].name), u"Profile 1");
  EXPECT_STREQ(out[0].size, "OutA4");
  // An unknown size code leaves the caller's text alone here, whereas a tray record has its size
  // cleared.
  EXPECT_STREQ(out[1].size, "caller");  // size code 4 has no row
  EXPECT_STREQ(out[0].mediaType, "Plain");
  EXPECT_STREQ(out[0].weight, "Weight72_80");
  EXPECT_STREQ(out[0].colour, "White");
  EXPECT_EQ(out[0].value160, 16);
  EXPECT_EQ(out[0].value164, 64);
  // The cut keeps the first 500 profiles in the device's order.
  EXPECT_EQ(out[499].number, 500);
}

TEST_F(Bidi, CustomPapersAndPostCards) {
  Describe("custom", kBit1Model,
           "[CustomPapers]\n1=3|Banner|2100|9000\n2=4|Card|1000|1480\n[Answers]\nBdcGetDevFullBleedInfo=0|2\n");
  auto custom = lib.Get<CustomProc>("DDProc_InfinitePaperStatus");
  CustomPaperRecord out[2] = {};
  LONG count = 0;
  ASSERT_TRUE(custom("custom", &count, out));
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(out[0].name, "Banner");
  EXPECT_EQ(out[0].value136, 2100);
  EXPECT_EQ(out[0].value140, 9000);
  // The entry number is the first value of the row, 4, and not the row's own index, 2.
  EXPECT_EQ(out[1].entryNumber, 4);
  auto card = lib.Get<PostCardProc>("DDProc_FBPostCardStatus");
  // The second value of the full-bleed answer decides: 2 means postcards are supported, and the 1
  // described below means they are not.
  EXPECT_TRUE(card("custom"));
  Describe("nocard", kBit1Model, "[Answers]\nBdcGetDevFullBleedInfo=0|1\n");
  EXPECT_FALSE(card("nocard"));
  EXPECT_FALSE(card(nullptr));
}

TEST_F(Bidi, ColourConfiguration) {
  std::string cm = "[CMProfiles]\n";
  // Sixty rows of kind 1|6 overfill the first profile list, which takes 50.
  for (int i = 1; i <= 60; ++i) cm += std::to_string(i) + "=1|6|RGB " + std::to_string(i) + "\n";
  cm += "61=4|6|Wide RGB\n62=3|0|Press CMYK\n63=3|6|Nowhere\n";
  Describe("colour", kBit1Model,
           cm + "[ToneCurves]\n1=11|Standard\n2=12|Bright\n[ColorConfigs]\n1=21|Office\n"
                "[Answers]\nBdcGetDevToneCurveDefInfo=Standard\nBdcGetDevCCDefaultInfo=7|8\n"
                "BdcGetCPDevLinkInfo=Link A|Link B|Link C\nBdcGetDevCPRGBDefProfileInfo=sRGB|1|2|3|4\n"
                "BdcGetDevCPDestProfileInfo=Press CMYK\nBdcGetDevColorConfigDefInfo=Office\n"
                "BdcGetDevEngineScreenInfo=1|2|3|4|5|6|7|8\n");
  auto colour = lib.Get<ColorProc>("DDProc_ColorConfigStatus");
  auto block = std::make_unique<ColorConfigBlock>();
  std::memset(block.get(), 0, sizeof *block);
  ASSERT_TRUE(colour("colour", block.get()));
  EXPECT_EQ(std::u16string(block->defaultToneCurve), u"Standard");
  EXPECT_EQ(block->colorConfigDefaults[0], 7);
  EXPECT_EQ(block->colorConfigDefaults[1], 8);
  EXPECT_EQ(std::u16string(block->deviceLinkProfiles[2]), u"Link C");
  EXPECT_EQ(std::u16string(block->defaultRgbProfile), u"sRGB");
  EXPECT_EQ(block->defaultRgbValues[3], 4);
  EXPECT_EQ(std::u16string(block->destinationProfile), u"Press CMYK");
  EXPECT_EQ(std::u16string(block->defaultColorConfig), u"Office");
  // Of the 63 profile rows only 52 arrive: the first 50 RGB ones, one in the second list, and
  // "Press CMYK" of kind 3|0 in the third. A row whose pair of codes fits no list is dropped.
  EXPECT_EQ(block->profilesA.count, 50);
  EXPECT_EQ(std::u16string(block->profilesA.names[49]), u"RGB 50");
  EXPECT_EQ(block->profilesB.count, 1);
  EXPECT_EQ(block->profilesC.count, 1);
  EXPECT_EQ(std::u16string(block->profilesC.names[0]), u"Press CMYK");
  EXPECT_EQ(block->toneCurveCount, 2);
  EXPECT_EQ(block->toneCurves[1].id, 12);
  EXPECT_EQ(block->colorConfigCount, 1);
  EXPECT_EQ(block->colorConfigs[0].id, 21);
  EXPECT_EQ(block->engineScreen[7], 8);

  // The first step that fails ends the export; what earlier steps wrote stays.
  Describe("colour-part", kBit1Model, "[Answers]\nBdcGetDevToneCurveDefInfo=Soft\nBdcGetDevCCDefaultInfo=1|2\n");
  // The block still holds the first device's answers and must be cleared, or they could pass for
  // results of this call.
  std::memset(block.get(), 0, sizeof *block);
  // Only the first two answers are described, so the call fails at a later step. A caller that
  // gets FALSE may therefore hold a partly filled block.
  EXPECT_FALSE(colour("colour-part", block.get()));
  EXPECT_EQ(std::u16string(block->defaultToneCurve), u"Soft");
  EXPECT_EQ(block->colorConfigDefaults[1], 2);
  EXPECT_EQ(block->profilesA.count, 0);
}
