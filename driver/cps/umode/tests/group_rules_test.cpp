// The group rules over the recording seam: for each group, private-block fields, model switches,
// device options and per-job values in, the keys chosen out, in order. The expected keys are the
// rule tables' own, written out here; the model is the shipped one, changed per case.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "authrecords.h"
#include "rndmodule.h"
#include "rulesupport.h"

using namespace jobcmdtest;

namespace {

// Checks which keys a rule group chooses and in what order, mostly through tables whose rows hold
// a group name, a function that changes the call, and the expected keys separated by spaces. An
// empty string expects no key at all. Tables go through Run; tests that change one call step by
// step, or look at more than its keys, hold a RuleCall themselves. Helpers such as Auth, front, dt
// and cp set a base state and then apply the row's own change, so the row wins. Per-job values
// live behind PerJob(), outside RuleCall, and outlast the case that wrote them.
class GroupRules : public ShippedModelTest {
 protected:
  // A failed ASSERT in SetUp makes googletest skip the test body, so the rows below don't run
  // against a model without its record or templates and fail one by one for the same cause.
  void SetUp() override {
    ASSERT_NE(Render().record, nullptr);
    ASSERT_NE(Render().templates.start, nullptr);
    // Per-job values are shared state, and a test that stops at a failed ASSERT doesn't reach its
    // own reset. Clearing the flag here makes each test of this fixture start from the private
    // block's values instead of another test's record.
    PerJob().loaded = 0;
  }
  void Run(const std::vector<RuleCase>& cases) { RunRuleCases(cases); }
};

// Changes nothing, despite its name. Rows use it where the group's keys are expected from the
// values the call starts with, so such a row depends on the shipped model and on the defaults of
// RuleCall.
void Set(RuleCall&) {}

// JobRetention and OutputMethod read the same nOutputMethod byte but answer for different values.
// Method 5 gives SaveBox in JobRetention and nothing in OutputMethod, while method 7 gives nothing
// in the first and SaveBox in the second. Methods 0 and 3 have keys in both groups. A change to
// one group's list of values therefore has to be checked against the other's rows.
TEST_F(GroupRules, JobIdentityAndOutputMethod) {
  // Captures m by value because the returned function is stored in the table and called after this
  // lambda has returned; a reference to the parameter would dangle by then.
  auto method = [](int m) { return [m](RuleCall& r) { r.doc.nOutputMethod = (uint8_t)m; }; };
  // Several rows show a second condition adding keys to the one the method picks. Method 15 gives
  // SaveHDD; with the HDDSave switch on, bHDDSave 1 adds HDDController, and in the row for method
  // 16 the value 2 adds HDDEngine. BoxHold answers for methods 7 and 8 but not 3, and puts BoxNum
  // first when szBoxNum isn't empty. SecurePrintId 1 brings the id and password keys, while switch
  // 0 together with hardSecurity leaves SecurePrint alone.
  Run({
      {"NonUI1", Set, "StartJob Comment UserName ZVCOE DriverJobId_XPS StringCodeSet DateStamp"},
      {"JobName", Set, "JobNameAuto"},
      {"ZvDriver", [](RuleCall& r) { r.sw.ZVPJLVer = 2; }, "ZvDriver"},
      {"ZvDriver", [](RuleCall& r) { r.sw.ZVPJLVer = 1; }, ""},
      {"JobRetention", method(0), "NormalPrint"},
      {"JobRetention", method(1), "StoreJob"},
      {"JobRetention", method(2), "PrintHold"},
      {"JobRetention", method(3), "SecurePrint SecurePrint2"},
      // The second entry follows the printer's setting, whatever the model's switch says.
      {"JobRetention", [](RuleCall& r) { r.doc.nOutputMethod = 3; r.sw.HardSecurityMode = 1; r.call.devOption.nHardSecurityMode = 1; }, "SecurePrint"},
      {"JobRetention", [](RuleCall& r) { r.doc.nOutputMethod = 3; r.sw.HardSecurityMode = 1; }, "SecurePrint SecurePrint2"},
      {"JobRetention", method(4), "ProofPrint"},
      {"JobRetention", method(5), "SaveBox"},
      {"JobRetention", method(6), "SaveBoxAndPrint"},
      {"JobRetention", method(7), ""},
      {"OutputMethod", method(5), ""},
      {"OutputMethod", method(7), "SaveBox"},
      {"OutputMethod", method(0), "NormalPrint"},
      {"OutputMethod", [](RuleCall& r) { r.doc.nOutputMethod = 3; r.sw.SecurePrintId = 1; }, "SecurePrint SecurePrintId SecPassword"},
      {"OutputMethod", [](RuleCall& r) { r.doc.nOutputMethod = 3; r.sw.SecurePrintId = 0; r.call.hardSecurity = true; }, "SecurePrint"},
      {"OutputMethod", method(8), "SaveBoxAndPrint"},
      {"OutputMethod", method(9), "WaitMode"},
      {"OutputMethod", method(10), "ProofAndPrint"},
      {"OutputMethod", method(11), "TouchAndPrint"},
      {"OutputMethod", method(12), "ProofAndPrint_1stSheet"},
      {"OutputMethod", method(13), "HoldPrint"},
      {"OutputMethod", method(14), "SpoolPrint"},
      {"OutputMethod", [](RuleCall& r) { r.doc.nOutputMethod = 15; r.sw.HDDSave = 0; }, "SaveHDD"},
      {"OutputMethod", [](RuleCall& r) { r.doc.nOutputMethod = 15; r.sw.HDDSave = 1; r.doc.bHDDSave = 1; }, "SaveHDD HDDController"},
      {"OutputMethod", [](RuleCall& r) { r.doc.nOutputMethod = 16; r.sw.HDDSave = 1; r.doc.bHDDSave = 2; }, "SaveHDDAndPrint HDDEngine"},
      {"OutputMethod", method(17), ""},
      {"OutputMethod", method(1), ""},
      {"BoxHold", [](RuleCall& r) { r.doc.nOutputMethod = 8; r.doc.szBoxNum[0] = 0; }, "BoxFileName"},
      {"BoxHold", [](RuleCall& r) { r.doc.nOutputMethod = 7; r.doc.szBoxNum[0] = u'4'; }, "BoxNum BoxFileName"},
      {"BoxHold", [](RuleCall& r) { r.doc.nOutputMethod = 3; r.doc.szBoxNum[0] = u'4'; }, ""},
      {"HostName", Set, "HostName"},
      {"EmailNotify", [](RuleCall& r) { r.doc.bEmailNotify = 1; }, "EmailNotifyON"},
      {"EmailNotify", [](RuleCall& r) { r.doc.bEmailNotify = 0; }, "EmailNotifyOFF"},
      {"AccessNumber", [](RuleCall& r) { r.sw.AccountTrackSetting = 1; r.sw.MultiDepartmentMng = 0; }, "AccessNumber"},
      {"AccessNumber", [](RuleCall& r) { r.sw.AccountTrackSetting = 1; r.sw.MultiDepartmentMng = 1; }, ""},
      {"AccessNumber", [](RuleCall& r) { r.sw.AccountTrackSetting = 0; }, ""},
  });
}

// The device options of authentication and account track, as a model with every value lists them.
const OptionTable& AuthOptions() {
  // Pairs an option name with the value names it can take. The table is a function-local static,
  // so it is built once, on first use, and lives to the end of the program. That matters because
  // Auth and the AccountTrack rows store what Get() returns in a call, which must not outlive the
  // table.
  static OptionTable table({{"DevUserAuthentication",
                             {"DevUserAuthentic_Dis", "DevUserAuthentic_Engin", "DevUserAuthentic_GeneralSV",
                              "DevUserAuthentic_InterSV", "DevUserAuthentic_Dev"}},
                            {"DevAccountTrack", {"DevAccountTrack_Dis", "DevAccountTrack_Ena"}}});
  return table;
}

// Builds the change for an authentication row: value is the device option to select, kind goes
// into bRecipientUser, and more is the row's own adjustment. In the rows below, kind 1 leads to
// the RecipientUser keys and kinds 0 and 2 to the PublicUser keys. The lambda copies its captures;
// value is copied as a pointer, so pass a string literal or something else that lives until the
// row has run.
std::function<void(RuleCall&)> Auth(const char* value, BYTE kind, std::function<void(RuleCall&)> more = nullptr) {
  return [=](RuleCall& r) {
    r.call.options = AuthOptions().Get();
    // Fails the row if the option value can't be selected. Without the check a misspelt value name
    // could leave the device option as it was, and the row would test some other state.
    EXPECT_TRUE(AuthOptions().Select(&r.call.devOption, "DevUserAuthentication", value));
    // Both model switches are on in the base state so that the device option alone decides. Rows
    // about a switch being off clear it through more: DevUserAuthentic_Engin with
    // UserAuthentication_M 0 expects UserAuthenticationOFF instead of the user keys.
    r.sw.UserAuthentication_M = 1;
    r.sw.InterimAuthenticSetting = 1;
    r.doc.bRecipientUser = kind;
    // The output method has a say in whether UserAuthenticationOFF is written, so the base pins
    // it. With DevUserAuthentic_Dis, method 0 expects the OFF key, while the row that changes it
    // to 12 expects nothing.
    r.doc.nOutputMethod = 0;
    // Runs last so that a row can override any field set above. An empty std::function tests
    // false, which makes the default nullptr mean no further change.
    if (more) more(r);
  };
}

// The expected keys come in a fixed order: the kind of user, the name for a recipient, the
// password unless hardSecurity is set, then the server type. DevUserAuthentic_GeneralSV with kind
// 1 and hardSecurity gives RecipientUser and RecipientUserName, skips RecipientPassword, and ends
// with UserAuthSVType_Numb and ServerSetting. DevUserAuthentic_Engin ends with
// UserAuthSVType_None, and DevUserAuthentic_Dev has no server key. AccountTrack drops
// DepartmentPassword under hardSecurity in the same way.
TEST_F(GroupRules, UserAuthenticationAndAccountTrack) {
  // The row that sets PerJob().loaded puts 1 in the block and 0 in userAuth[0], so the two sources
  // disagree and PublicUser can come from the per-job record alone. Its effect isn't undone with
  // the row's RuleCall; authentication rows placed after it would see userAuth[0] as well.
  Run({
      {"UserAuthentication", Auth("DevUserAuthentic_Dis", 1, [](RuleCall& r) { r.doc.nOutputMethod = 12; }), ""},
      {"UserAuthentication", Auth("DevUserAuthentic_Dis", 1), "UserAuthenticationOFF"},
      {"UserAuthentication", Auth("DevUserAuthentic_Engin", 1, [](RuleCall& r) { r.sw.UserAuthentication_M = 0; }),
       "UserAuthenticationOFF"},
      // A middle server without its switch counts as disabled.
      {"UserAuthentication", Auth("DevUserAuthentic_InterSV", 1, [](RuleCall& r) { r.sw.InterimAuthenticSetting = 0; r.doc.nOutputMethod = 9; }), ""},
      {"UserAuthentication", Auth("DevUserAuthentic_Engin", 0), "PublicUser PublicUserPassword UserAuthSVType_None"},
      {"UserAuthentication", Auth("DevUserAuthentic_Engin", 2, [](RuleCall& r) { r.call.hardSecurity = true; }),
       "PublicUser UserAuthSVType_None"},
      {"UserAuthentication", Auth("DevUserAuthentic_Engin", 1),
       "RecipientUser RecipientUserName RecipientPassword UserAuthSVType_None"},
      {"UserAuthentication", Auth("DevUserAuthentic_GeneralSV", 1, [](RuleCall& r) { r.call.hardSecurity = true; }),
       "RecipientUser RecipientUserName UserAuthSVType_Numb ServerSetting"},
      {"UserAuthentication", Auth("DevUserAuthentic_Dev", 1), "RecipientUser RecipientUserName RecipientPassword"},
      // The per-job record's kind wins over the block's.
      {"UserAuthentication", Auth("DevUserAuthentic_Engin", 1, [](RuleCall&) { PerJob().loaded = 1; PerJob().userAuth[0] = 0; }),
       "PublicUser PublicUserPassword UserAuthSVType_None"},
      {"AccountTrack", [](RuleCall& r) { r.call.options = AuthOptions().Get(); AuthOptions().Select(&r.call.devOption, "DevAccountTrack", "DevAccountTrack_Dis"); }, ""},
      {"AccountTrack", [](RuleCall& r) { r.call.options = AuthOptions().Get(); AuthOptions().Select(&r.call.devOption, "DevAccountTrack", "DevAccountTrack_Ena"); },
       "DepartmentName DepartmentPassword"},
      {"AccountTrack", [](RuleCall& r) { r.call.hardSecurity = true; }, "DepartmentName"},
  });
  // Undoes the per-job row above. With loaded still 1, the rows run below would take their user
  // kind from that record and not from the value Auth puts in the block.
  PerJob().loaded = 0;
  // Without authentication the conversion leaves the OFF entry out for the output methods that
  // hold the job at the device; the document-event rewrite only for secure print, wait mode and
  // proof print.
  std::vector<RuleCase> withheld;
  // Seven methods, each with docEvent false and true, give fourteen rows. Methods 0 and 11 are in
  // the list as the counterexamples that keep the OFF key on both paths.
  for (BYTE method : {0, 3, 9, 10, 11, 12, 13})
    for (bool docEvent : {false, true}) {
      // Methods 3, 9 and 10 are withheld on both paths, 12 and 13 just when docEvent is false.
      // Method 12 with docEvent false makes the inner condition true, so off is false and the row
      // expects no key; with docEvent true off is true and the row expects UserAuthenticationOFF.
      // Of the fourteen rows, eight expect nothing and six the OFF key.
      bool off = !(method == 3 || method == 9 || method == 10 || (!docEvent && (method == 12 || method == 13)));
      // Captures by value, since the rows run after both loops have ended. The method is set
      // through Auth's last step because Auth itself writes 0 to the same field first.
      withheld.push_back({"UserAuthentication", Auth("DevUserAuthentic_Dis", 1, [=](RuleCall& r) {
                            r.doc.nOutputMethod = method;
                            r.call.docEvent = docEvent;
                          }),
                          off ? "UserAuthenticationOFF" : ""});
    }
  Run(withheld);
}

// An interim record of the middle server with the given controls (type, date form).
void FillInterim(BYTE* bytes, int count, const std::vector<std::pair<BYTE, BYTE>>& controls) {
  // The bytes are viewed as the record itself, so the caller's buffer must hold at least
  // sizeof(InterimUiRecord) bytes; the clearing below writes that whole size.
  auto* record = reinterpret_cast<InterimUiRecord*>(bytes);
  // The same per-job buffer is filled again for one case after another. Clearing it first keeps
  // the entries of a longer record, such as the one with seven controls, from showing up behind a
  // shorter one.
  std::memset(record, 0, sizeof(*record));
  // The count is written as given and not taken from controls.size(). This lets a test build a
  // record that claims more controls than it holds, such as 12 with ten entries filled.
  record->count = (uint16_t)count;
  // Stops at ten entries so that a longer list can't write beyond the entries this helper fills;
  // controls after the tenth are dropped without a message.
  for (size_t i = 0; i < controls.size() && i < 10; ++i) {
    record->entries[i].kind = controls[i].first;
    // The first value byte is the date form. Among the cases here it changes the keys for kind 4;
    // the other kinds are given 0.
    record->entries[i].value[0] = controls[i].second;
  }
}

// The key list has a fixed frame: three head keys, then a block per control, then
// Interim_ScreenID. A block starts with the control's id and type and may add value keys that
// depend on its kind. The test calls Keys on its own RuleCall instead of using Run, because it
// also inspects the control index left in rc.pdev.
TEST_F(GroupRules, InterimScreenOfTheMiddleServer) {
  const std::string head = "RecipientUser Interim_SelectType_Flex Interim_ControlCount";
  // Starts with a space so that blocks can be appended straight to head or to each other and still
  // match the joined text with single spaces.
  const std::string control = " Interim_ControlID Interim_ControlType";
  // Here count is what the record claims, controls is what it is filled with, and keys is just the
  // part of the expected text between the head and Interim_ScreenID.
  struct InterimCase {
    int count;
    std::vector<std::pair<BYTE, BYTE>> controls;
    std::string keys;
  };
  // Kinds 1, 5, 9 and 10 add Interim_String, 2 adds Interim_Numeric, 3 Interim_Toggle and 6
  // Interim_Select; 7 and 11 add nothing after the id and type. Kind 4 depends on the date form: 1
  // gives date and time, 2 the date, 3 the time, 4 date, time and time zone, and 5 no value key.
  // With no controls the head is followed directly by Interim_ScreenID.
  std::vector<InterimCase> cases = {
      {0, {}, ""},
      {7, {{1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}, {7, 0}, {11, 0}},
       control + " Interim_String" + control + " Interim_Numeric" + control + " Interim_Toggle" + control +
           " Interim_String" + control + " Interim_Select" + control + control},
      {4, {{4, 1}, {4, 2}, {4, 3}, {4, 4}},
       control + " Interim_Year Interim_Month Interim_Day Interim_Hour Interim_Minute" + control +
           " Interim_Year Interim_Month Interim_Day" + control + " Interim_Hour Interim_Minute" + control +
           " Interim_Year Interim_Month Interim_Day Interim_Hour Interim_Minute Interim_TimeZoneHour "
           "Interim_TimeZoneMinute"},
      {1, {{4, 5}}, control},
      {2, {{9, 0}, {10, 0}}, control + " Interim_String" + control + " Interim_String"},
  };
  // A record that counts 12 controls gives the keys of the first 10.
  InterimCase twelve{12, std::vector<std::pair<BYTE, BYTE>>(10, {8, 0}), ""};
  // Kind 8 has no value key, so a control adds just its id and type. Ten repeats, not twelve, are
  // what make this case check the limit.
  for (int i = 0; i < 10; ++i) twelve.keys += control;
  cases.push_back(twelve);
  for (const InterimCase& c : cases) {
    // A new call for each case, so that the control index checked at the end starts over and isn't
    // carried on from the previous record.
    RuleCall rc;
    Auth("DevUserAuthentic_InterSV", 1)(rc);
    // The record counts as the source of the controls once loaded is set. From then on userAuth[0]
    // also decides the kind of user, so it is set to 1 to get the RecipientUser head that the
    // cases expect.
    PerJob().loaded = 1;
    PerJob().userAuth[0] = 1;
    FillInterim(PerJob().middleServer, c.count, c.controls);
    EXPECT_EQ(Joined(rc.Keys("UserAuthentication")), head + c.keys + " Interim_ScreenID") << c.count;
    // The formatters find the current control by the index, which ends past the last one.
    EXPECT_EQ(rc.pdev.interimControlIndex, c.count > 10 ? 10 : c.count);
  }
  // Puts the shared flag back for whatever runs next in the same process. The checks in the loop
  // are EXPECTs, so this line is reached even when a case fails.
  PerJob().loaded = 0;
}

// Without per-job values the printer's setting is read; an unreadable one counts no controls and
// leaves the job's record alone.
TEST_F(GroupRules, InterimScreenWithoutPerJobValues) {
  // With loaded at 0 the kind of user comes from the block, where Auth has put 1; that is why
  // RecipientUser still leads the list.
  RuleCall rc;
  Auth("DevUserAuthentic_InterSV", 1)(rc);
  PerJob().loaded = 0;
  // Fills the job's record with three controls on purpose, although loaded says it isn't in use.
  // If the rules read it anyway, control keys would appear between Interim_ControlCount and
  // Interim_ScreenID, and the comparison below would fail.
  FillInterim(PerJob().middleServer, 3, {{2, 0}, {3, 0}, {6, 0}});
  EXPECT_EQ(Joined(rc.Keys("UserAuthentication")),
            "RecipientUser Interim_SelectType_Flex Interim_ControlCount Interim_ScreenID");
  // A count still at 3 shows that the failed read of the printer's setting didn't overwrite or
  // clear the job's record on the way.
  EXPECT_EQ(reinterpret_cast<InterimUiRecord*>(PerJob().middleServer)->count, 3);
}

// Looks at the context handed over with a key and not just at the key's name. It therefore
// dispatches the group directly and reads the recording, where keys and contexts are parallel
// lists with one entry per chosen key.
TEST_F(GroupRules, InterimKeysCarryTheRecordAsContext) {
  RuleCall rc;
  Auth("DevUserAuthentic_InterSV", 1)(rc);
  PerJob().loaded = 1;
  PerJob().userAuth[0] = 1;
  FillInterim(PerJob().middleServer, 1, {{2, 0}});
  rc.call.colorPairs = nullptr;
  rc.keepPairs = true;
  // Value-initialised, so everything but the name is zero and the name is what identifies the
  // group. The name field needs room for 19 bytes, 18 letters and the terminator.
  JobCommandGroup bare{};
  std::strcpy(bare.name, "UserAuthentication");
  // Has to exist before the dispatch. The dispatch isn't given it as an argument; the keys reach
  // it through the recording seam while it is alive.
  KeyRecording recording;
  DispatchJobCommandGroup(rc.call, bare, 0);
  // The loop below indexes contexts with positions from keys, so differing lengths have to end the
  // test here instead of reading out of range.
  ASSERT_EQ(recording.keys.size(), recording.contexts.size());
  ASSERT_EQ(recording.keys.front(), "RecipientUser");
  EXPECT_EQ(recording.contexts.front(), nullptr);
  // Starts at 1 because RecipientUser, the first key, carries no context. By the rules checked
  // above, one control of kind 2 gives seven keys, so six of them must carry the address of the
  // job's own record, not of a copy.
  for (size_t i = 1; i < recording.keys.size(); ++i)
    EXPECT_EQ(recording.contexts[i], PerJob().middleServer) << recording.keys[i];
  PerJob().loaded = 0;
}

// Country holds a Windows language identifier, in which the primary language sits in the low ten
// bits and the sublanguage above them. Lookup goes by the whole value: 1033 is 1 * 1024 + 9 and
// gives DrvLanguageEnglishUSA, while plain 9 gives DrvLanguageUSA. Likewise 2052, which is 2 *
// 1024 + 4, has a key, but 4 alone has none. Reducing the value to its primary language would
// break these rows.
TEST_F(GroupRules, DriverLanguageOfTheModel) {
  const std::pair<LONG, const char*> languages[] = {
      {1033, "DrvLanguageEnglishUSA"}, {9, "DrvLanguageUSA"},        {1, "DrvLanguageArabic"},
      {17, "DrvLanguageJapanese"},     {80, "DrvLanguageMongolian"}, {2070, "DrvLanguagePortuguese_pt"},
      {2052, "DrvLanguageChinese"},    {41, "DrvLanguagePersian"},   {4, nullptr},
      {23, nullptr},                   {40, nullptr},                {0, nullptr}};
  for (const auto& l : languages) {
    RuleCall rc;
    rc.sw.Country = l.first;
    // A value without a language key leaves a gap and not a replacement: OsType32bit, DrvVersion
    // and EnterLang stay in place and in the same order.
    std::string expected = l.second ? std::string("OsType32bit DrvVersion ") + l.second + " EnterLang"
                                    : "OsType32bit DrvVersion EnterLang";
    EXPECT_EQ(Joined(rc.Keys("NonUI2")), expected) << l.first;
  }
  // The shipped model is an English one.
  RuleCall shipped;
  // Country isn't touched here. The expected key is the one the table above gives for 9, not the
  // one for 1033.
  EXPECT_EQ(Joined(shipped.Keys("NonUI2")), "OsType32bit DrvVersion DrvLanguageUSA EnterLang");
}

// The paper rows turn on which field supplies the size. With nOutPaperSize 357 the output follows
// the page: scale 100 gives PageOutPaperAuto, and scale 80 does so too if nPaperSize is also 357,
// but with nPaperSize 9 it gives PageOutPaperSize. With 2359 the size comes from InTrayPPFValue
// when its index isn't 0, so paper 256 there gives the custom key; index 0 makes it behave like
// 357. OutPaperSize rows set the private and the public size to the same value, so they don't tell
// the two apart.
TEST_F(GroupRules, PaperTraysAndMedia) {
  // FullBleed needs both model switches, and tests a bit: nFullBleed 2 is off and 3 is on. Page
  // sizes are in tenths of a millimetre, so A4 is 2100 by 2970. MediaPrepunched takes its answer
  // from the paper profile when EntryPaperType is 2. When it is 1, source 7 reads PTInfoAuto and
  // other sources look for the PTInfoEach entry whose nValue equals nDefaultSource, which is how
  // source 3 finds its record in slot 4. Print position 2 means the back edge, or the top edge
  // once the postcard setting is on.
  Run({
      {"Orientation", [](RuleCall& r) { r.doc.nOrientation = 2; }, "Landscape"},
      {"Orientation", [](RuleCall& r) { r.doc.nOrientation = 1; }, "Portrait"},
      {"OutPaperSize", [](RuleCall& r) { r.doc.nPaperSize = 600; r.publicDM.dmPaperSize = 600; }, "OutPaperCustomM"},
      {"OutPaperSize", [](RuleCall& r) { r.doc.nPaperSize = 256; r.publicDM.dmPaperSize = 256; }, "OutPaperCustomM"},
      {"OutPaperSize", [](RuleCall& r) { r.doc.nPaperSize = 9; r.publicDM.dmPaperSize = 9; }, "OutPaperSize"},
      // A size that no paper row has resolves to 0 and still writes the size key.
      {"OutPaperSize", [](RuleCall& r) { r.doc.nPaperSize = 2000; r.publicDM.dmPaperSize = 2000; }, "OutPaperSize"},
      {"PageOutPaper", [](RuleCall& r) { r.doc.nOutPaperSize = 357; r.doc.nScale = 100; }, "PageOutPaperAuto"},
      {"PageOutPaper", [](RuleCall& r) { r.doc.nOutPaperSize = 357; r.doc.nScale = 80; r.doc.nPaperSize = 9; }, "PageOutPaperSize"},
      {"PageOutPaper", [](RuleCall& r) { r.doc.nOutPaperSize = 357; r.doc.nScale = 80; r.doc.nPaperSize = 357; }, "PageOutPaperAuto"},
      {"PageOutPaper", [](RuleCall& r) { r.doc.nOutPaperSize = 4097; }, "PageOutPaperCustomM"},
      {"PageOutPaper", [](RuleCall& r) { r.doc.nOutPaperSize = 700; }, "PageOutPaperCustomM"},
      {"PageOutPaper", [](RuleCall& r) { r.doc.nOutPaperSize = 8; }, "PageOutPaperSize"},
      {"PageOutPaper", [](RuleCall& r) { r.doc.nOutPaperSize = 2359; r.doc.InTrayPPFValue.nPPFIndex = 3; r.doc.InTrayPPFValue.nPPFPaper = 256; }, "PageOutPaperCustomM"},
      {"PageOutPaper", [](RuleCall& r) { r.doc.nOutPaperSize = 2359; r.doc.InTrayPPFValue.nPPFIndex = 0; r.doc.nScale = 100; }, "PageOutPaperAuto"},
      {"PageOutPaper", [](RuleCall& r) { r.doc.nOutPaperSize = 2359; r.doc.InTrayPPFValue.nPPFIndex = 0; r.doc.nScale = 90; r.doc.nPaperSize = 8; }, "PageOutPaperSize"},
      {"FullBleed", [](RuleCall& r) { r.sw.FullBleed = 0; r.sw.FullBleedDepend = 1; r.doc.nFullBleed = 1; }, ""},
      {"FullBleed", [](RuleCall& r) { r.sw.FullBleed = 1; r.sw.FullBleedDepend = 0; r.doc.nFullBleed = 1; }, ""},
      // Only the lowest bit asks for full bleed; an A4 page fits the printable area of A3.
      {"FullBleed", [](RuleCall& r) { r.sw.FullBleed = 1; r.sw.FullBleedDepend = 1; r.doc.nFullBleed = 2; }, "FullBleedOFF"},
      {"FullBleed", [](RuleCall& r) { r.sw.FullBleed = 1; r.sw.FullBleedDepend = 1; r.doc.nFullBleed = 3; r.doc.nPaperSize = 9; r.doc.sizPaper_cx = 2100; r.doc.sizPaper_cy = 2970; r.doc.nOutPaperSize = 8; r.doc.nScale = 100; }, "FullBleedON"},
      // A page larger than the output paper's printable area is not printed to the edge.
      {"FullBleed", [](RuleCall& r) { r.sw.FullBleed = 1; r.sw.FullBleedDepend = 1; r.doc.nFullBleed = 1; r.doc.nPaperSize = 8; r.doc.sizPaper_cx = 2970; r.doc.sizPaper_cy = 4200; r.doc.nOutPaperSize = 9; r.doc.nScale = 100; }, "FullBleedOFF"},
      {"ES_FullBleed_PostCard", [](RuleCall& r) { r.sw.FullBleed_PostCard = 1; r.doc.bFullBleed_PostCard = 1; }, "FullBleed_PostcardON"},
      {"ES_FullBleed_PostCard", [](RuleCall& r) { r.sw.FullBleed_PostCard = 1; r.doc.bFullBleed_PostCard = 0; }, "FullBleed_PostcardOFF"},
      {"ES_FullBleed_PostCard", [](RuleCall& r) { r.sw.FullBleed_PostCard = 0; }, ""},
      {"PrintPositionSetting", [](RuleCall& r) { r.sw.PrintPosition = 1; r.sw.FullBleed_PostCard = 1; r.doc.bFullBleed_PostCard = 1; r.doc.nPrintPosition = 2; }, "PrnPos_TopEdge"},
      {"PrintPositionSetting", [](RuleCall& r) { r.sw.PrintPosition = 1; r.doc.bFullBleed_PostCard = 0; r.doc.nPrintPosition = 1; }, "PrnPos_Center"},
      {"PrintPositionSetting", [](RuleCall& r) { r.sw.PrintPosition = 1; r.doc.bFullBleed_PostCard = 0; r.doc.nPrintPosition = 2; }, "PrnPos_BackEdge"},
      {"PrintPositionSetting", [](RuleCall& r) { r.sw.PrintPosition = 1; r.doc.bFullBleed_PostCard = 0; r.doc.nPrintPosition = 5; }, "PrnPos_TopEdge"},
      {"PrintPositionSetting", [](RuleCall& r) { r.sw.PrintPosition = 0; }, ""},
      {"InTray", Set, "InTray"},
      {"MediaType", Set, "MediaType"},
      {"MediaType_cb", Set, "MediaType_XPS"},
      {"MediaWeight", Set, "MediaWeight"},
      {"MediaColor", Set, "MediaColor"},
      {"MediaPrepunched", [](RuleCall& r) { r.sw.MediaTypeDetail = 0; }, ""},
      {"MediaPrepunched", [](RuleCall& r) { r.sw.MediaTypeDetail = 1; r.sw.EntryPaperType = 2; r.doc.InTrayPPFValue.nPPFIndex = 1; r.doc.InTrayPPFValue.nPPFHole = 1; }, "Punch_ON"},
      {"MediaPrepunched", [](RuleCall& r) { r.sw.MediaTypeDetail = 1; r.sw.EntryPaperType = 1; r.doc.nDefaultSource = 7; r.doc.PTInfoAuto.nPaperPrePunched = 1; }, "Punch_ON"},
      {"MediaPrepunched", [](RuleCall& r) { r.sw.MediaTypeDetail = 1; r.sw.EntryPaperType = 1; r.doc.nDefaultSource = 3; r.doc.PTInfoEach[4].nValue = 3; r.doc.PTInfoEach[4].nPaperPrePunched = 1; }, "Punch_ON"},
      // A tray that no record carries is not punched.
      {"MediaPrepunched", [](RuleCall& r) { r.sw.MediaTypeDetail = 1; r.sw.EntryPaperType = 1; r.doc.nDefaultSource = 999; r.doc.PTInfoAuto.nPaperPrePunched = 1; }, "Punch_OFF"},
  });
}

// Some groups combine fields that look independent. Collate is on if either the private or the
// public setting is. JobOffset looks at bCollate first: with it off, bOffset_SortOn 1 gives
// SheetsOffset, and with it on, CopiesOffset. If sorting is off, bOffset_SortOnSheetsCopies
// decides between both keys, CopiesOffset first, and SheetsOffset alone. Layout falls back on the
// booklet and adhesive-binding fields when bLayout is 0.
TEST_F(GroupRules, LayoutBindingAndSorting) {
  // n is a code and not the number of pages per sheet: 1 to 5 stand for 2up, 4up, 6up, 9up and
  // 16up. Codes 7 and 8 expect no key, and neither does a valid code while bNup is 0.
  auto nup = [](int on, int n) { return [on, n](RuleCall& r) { r.doc.bNup = (uint8_t)on; r.doc.nNup = (uint8_t)n; }; };
  // Several codes share an edge: 0 and 4 give the left, 1, 5 and 16 the right, 2, 6 and 17 the
  // top, 3 and 7 the bottom. Code 14 isn't in these rows because its result depends on paper and
  // orientation; the automatic binding test covers it.
  auto binding = [](int e) { return [e](RuleCall& r) { r.doc.nBinding = (uint8_t)e; }; };
  // Model switches don't all work the same way round. ImageShiftPrint at 1 suppresses the
  // ImageShift group, Rotate180 has to be 2 and not just nonzero, and SeparatePagePrint gives
  // WithHeaderPageOFF when SeparatePagePrint_Driver is 0. ImgShiftPOD_Precision appears with
  // nDuplex 3 and ImageShiftType 2, while the row with nDuplex 1 has just the ON or OFF key after
  // the driver key. PaperProfile with EntryPaperType 2 and index 0 gives nothing, even though
  // EntryPaperName is 1.
  Run({
      {"Nup", nup(1, 8), ""}, {"Nup", nup(1, 4), "9up"}, {"Nup", nup(1, 1), "2up"}, {"Nup", nup(1, 2), "4up"},
      {"Nup", nup(1, 3), "6up"}, {"Nup", nup(1, 5), "16up"}, {"Nup", nup(0, 4), ""}, {"Nup", nup(1, 7), ""},
      {"BindingEdge", binding(4), "LeftBinding"}, {"BindingEdge", binding(16), "RightBinding"},
      {"BindingEdge", binding(17), "TopBinding"}, {"BindingEdge", binding(1), "RightBinding"},
      {"BindingEdge", binding(5), "RightBinding"}, {"BindingEdge", binding(2), "TopBinding"},
      {"BindingEdge", binding(6), "TopBinding"}, {"BindingEdge", binding(3), "BottomBinding"},
      {"BindingEdge", binding(7), "BottomBinding"}, {"BindingEdge", binding(0), "LeftBinding"},
      {"Duplex", [](RuleCall& r) { r.doc.nDuplex = 0; }, "DuplexON"},
      {"Duplex", [](RuleCall& r) { r.doc.nDuplex = 1; }, "DuplexOFF"},
      {"Duplex", [](RuleCall& r) { r.doc.nDuplex = 3; r.sw.BookletPrint = 0; }, "DuplexOFF"},
      {"Duplex", [](RuleCall& r) { r.doc.nDuplex = 4; r.sw.BookletPrint = 1; }, "DuplexON"},
      {"Layout", [](RuleCall& r) { r.doc.bLayout = 1; r.doc.nLayoutMode = 5; }, "TwoRepeatR_D"},
      {"Layout", [](RuleCall& r) { r.doc.bLayout = 1; r.doc.nLayoutMode = 7; }, "LayoutRpt4in1"},
      {"Layout", [](RuleCall& r) { r.doc.bLayout = 1; r.doc.nLayoutMode = 0; }, "LayoutNormal2in1"},
      {"Layout", [](RuleCall& r) { r.doc.bLayout = 0; r.doc.nDuplex = 3; r.sw.BookletPrint = 0; }, "LayoutBooklet4in1"},
      {"Layout", [](RuleCall& r) { r.doc.bLayout = 0; r.doc.nDuplex = 3; r.sw.BookletPrint = 1; r.doc.bMusenToji = 0; }, "LayoutNormal"},
      {"Layout", [](RuleCall& r) { r.doc.bLayout = 0; r.doc.nDuplex = 3; r.sw.BookletPrint = 1; r.doc.bMusenToji = 1; }, "LayoutAdhesive"},
      {"Rotate180", [](RuleCall& r) { r.sw.Rotate180 = 1; r.doc.bRotate180 = 1; }, ""},
      {"Rotate180", [](RuleCall& r) { r.sw.Rotate180 = 2; r.doc.bRotate180 = 1; }, "Rotate180_ON"},
      {"Rotate180", [](RuleCall& r) { r.sw.Rotate180 = 2; r.doc.bRotate180 = 0; }, "Rotate180_OFF"},
      {"Chapter", [](RuleCall& r) { r.doc.bChapterMode = 1; r.doc.szChapterPage[0] = u'3'; }, "ChapterON"},
      {"Chapter", [](RuleCall& r) { r.doc.bChapterMode = 1; r.doc.szChapterPage[0] = 0; }, "ChapterOFF"},
      {"ImageShift", [](RuleCall& r) { r.sw.ImageShiftPrint = 1; r.doc.bImgShift = 1; }, ""},
      {"ImageShift", [](RuleCall& r) { r.sw.ImageShiftPrint = 0; r.doc.bImgShift = 0; }, "ImageShiftOFF"},
      {"ImageShift", [](RuleCall& r) { r.sw.ImageShiftPrint = 0; r.doc.bImgShift = 1; r.sw.ImageShift_SwitchSetup = 1; r.doc.nImgShiftSetting = 1; }, "ImgShiftMFP_Printer"},
      {"ImageShift", [](RuleCall& r) { r.sw.ImageShiftPrint = 0; r.doc.bImgShift = 1; r.sw.ImageShift_SwitchSetup = 1; r.doc.nImgShiftSetting = 0; }, "ImgShiftMFP_Driver"},
      {"ImageShift", [](RuleCall& r) { r.sw.ImageShiftPrint = 0; r.doc.bImgShift = 1; r.sw.ImageShift_SwitchSetup = 0; r.sw.ImageShiftType = 2; r.doc.nDuplex = 3; r.doc.ImgShiftFronSide.bImgShiftPOD_Precision = 1; },
       "ImgShiftMFP_Driver ImgShiftPOD_Precision ImgShiftPOD_Precision_ON"},
      {"ImageShift", [](RuleCall& r) { r.sw.ImageShiftPrint = 0; r.doc.bImgShift = 1; r.sw.ImageShift_SwitchSetup = 0; r.sw.ImageShiftType = 2; r.doc.nDuplex = 1; r.doc.bMusenToji = 1; r.doc.ImgShiftFronSide.bImgShiftPOD_Precision = 0; },
       "ImgShiftMFP_Driver ImgShiftPOD_Precision_OFF"},
      {"ImageShift", [](RuleCall& r) { r.sw.ImageShiftPrint = 0; r.doc.bImgShift = 1; r.sw.ImageShift_SwitchSetup = 0; r.sw.ImageShiftType = 1; r.doc.nDuplex = 3; }, "ImgShiftMFP_Driver"},
      {"Collate", [](RuleCall& r) { r.doc.bCollate = 0; r.publicDM.dmCollate = 1; }, "CollateON"},
      {"Collate", [](RuleCall& r) { r.doc.bCollate = 1; r.publicDM.dmCollate = 0; }, "CollateON"},
      {"Collate", [](RuleCall& r) { r.doc.bCollate = 0; r.publicDM.dmCollate = 0; }, "CollateOFF"},
      {"JobOffset", [](RuleCall& r) { r.doc.bJobOffset = 0; }, "JobOffsetOFF"},
      {"JobOffset", [](RuleCall& r) { r.doc.bJobOffset = 1; r.doc.bCollate = 0; r.doc.bOffset_SortOn = 1; }, "JobOffsetON SheetsOffset"},
      {"JobOffset", [](RuleCall& r) { r.doc.bJobOffset = 1; r.doc.bCollate = 1; r.doc.bOffset_SortOn = 1; }, "JobOffsetON CopiesOffset"},
      {"JobOffset", [](RuleCall& r) { r.doc.bJobOffset = 1; r.doc.bCollate = 1; r.doc.bOffset_SortOn = 0; r.doc.bOffset_SortOnSheetsCopies = 1; }, "JobOffsetON CopiesOffset SheetsOffset"},
      {"JobOffset", [](RuleCall& r) { r.doc.bJobOffset = 1; r.doc.bCollate = 1; r.doc.bOffset_SortOn = 0; r.doc.bOffset_SortOnSheetsCopies = 0; }, "JobOffsetON SheetsOffset"},
      {"TrayChain", [](RuleCall& r) { r.doc.nDefaultSource = 7; }, "TrayChainYES"},
      {"TrayChain", [](RuleCall& r) { r.doc.nDefaultSource = 1001; }, "TrayChainNO"},
      {"TrayMapping", Set, "TrayMappingOFF"},
      {"WithHeaderPage", [](RuleCall& r) { r.sw.SeparatePagePrint = 1; r.sw.SeparatePagePrint_Driver = 0; }, "WithHeaderPageOFF"},
      {"WithHeaderPage", [](RuleCall& r) { r.sw.SeparatePagePrint = 1; r.sw.SeparatePagePrint_Driver = 1; }, ""},
      {"WithHeaderPage", [](RuleCall& r) { r.sw.SeparatePagePrint = 0; r.sw.SeparatePagePrint_Driver = 0; }, ""},
      {"PaperOption1", [](RuleCall& r) { r.sw.PaperOption1 = 1; r.doc.bPaperOption1 = 1; }, "PaperOption1ON"},
      {"PaperOption1", [](RuleCall& r) { r.sw.PaperOption1 = 0; r.doc.bPaperOption1 = 1; }, ""},
      {"UserMediaName", Set, "UserMediaName"},
      {"PaperProfile", [](RuleCall& r) { r.sw.EntryPaperType = 2; r.doc.InTrayPPFValue.nPPFIndex = 4; }, "PaperProfile"},
      {"PaperProfile", [](RuleCall& r) { r.sw.EntryPaperType = 2; r.doc.InTrayPPFValue.nPPFIndex = 0; r.sw.EntryPaperName = 1; }, ""},
      {"PaperProfile", [](RuleCall& r) { r.sw.EntryPaperType = 1; r.sw.EntryPaperName = 1; }, "UserMediaName"},
      {"PaperProfile", [](RuleCall& r) { r.sw.EntryPaperType = 1; r.sw.EntryPaperName = 0; }, ""},
  });
}

// The automatic binding edge follows the paper and the sheet: a landscape page on a paper without
// the edge flag binds at the top; a model with feed directions binds by the feed.
TEST_F(GroupRules, AutomaticBindingEdgeFollowsTheSheet) {
  // One call serves all four checks, and each step changes just what differs from the step before.
  // The order matters: the later checks rely on the portrait orientation and the paper set
  // earlier.
  RuleCall rc;
  // 14 asks for the automatic edge. The rows with fixed codes give the same edge whatever the
  // paper, while this one is worked out from the fields set below.
  rc.doc.nBinding = 14;
  rc.doc.nDuplex = 2;
  // With N-up and layout both off, a sheet holds one page, so the page's orientation is also that
  // of the sheet.
  rc.doc.bNup = 0;
  rc.doc.bLayout = 0;
  rc.doc.nOrientation = 2;
  rc.doc.nPaperSize = 9;
  // 357 makes the output paper follow the page, so paper 9 is the one whose edge flag counts here.
  rc.doc.nOutPaperSize = 357;
  rc.sw.FeedDirection = 0;
  EXPECT_EQ(Joined(rc.Keys("BindingEdge")), "TopBinding");
  // Portrait on the same paper moves the edge from top to left, which shows that orientation
  // decides while the model has no feed direction.
  rc.doc.nOrientation = 1;
  EXPECT_EQ(Joined(rc.Keys("BindingEdge")), "LeftBinding");
  // With the feed direction of the model, a short-edge feed binds a portrait sheet at the top.
  rc.sw.FeedDirection = 1;
  // Feed direction 1 is the short-edge feed and 2 the long-edge feed, as the PPSFeedDirection_SEF
  // and PPSFeedDirection_LEF keys of the cover rows show. Orientation stays portrait from here on,
  // so the change from top to left comes from the feed alone.
  rc.doc.nFeedDirection = 1;
  EXPECT_EQ(Joined(rc.Keys("BindingEdge")), "TopBinding");
  rc.doc.nFeedDirection = 2;
  EXPECT_EQ(Joined(rc.Keys("BindingEdge")), "LeftBinding");
}

// Finish and Staple read the same two fields but name the result differently. Mode 3 gives
// FinishLeft1Point and OneStapleLeftTop, mode 8 gives CenterStaple and TwoStaplesCenter, and mode
// 2 counts as no staple in both, even with bStaple set. Changing how a mode is read means checking
// the rows of both groups.
TEST_F(GroupRules, FinishingCoversAndInserts) {
  auto staple = [](int on, int mode) { return [on, mode](RuleCall& r) { r.doc.bStaple = (uint8_t)on; r.doc.nStapleMode = (uint8_t)mode; }; };
  // Sets bPunch itself, so HolePunchOFF from code 16 is the result of the code and not of the
  // flag. The row with punching off is written out by hand for that reason.
  auto punch = [](int n) { return [n](RuleCall& r) { r.doc.bPunch = 1; r.doc.nPunchNum = (uint8_t)n; }; };
  // Clears bCenterStapleFold because that flag chooses a fold by itself: with bFolding 0 and the
  // flag set, the group expects FoldCntrFoldIn instead of FoldingOFF. Leaving it to the defaults
  // would make fold(0, 3) depend on them.
  auto fold = [](int on, int mode) { return [on, mode](RuleCall& r) { r.doc.bFolding = (uint8_t)on; r.doc.nFoldingMode = (uint8_t)mode; r.doc.bCenterStapleFold = 0; }; };
  // The FeedDirection group stands in for Folding on models without feed directions: with the
  // switch at 0, folding mode 5 gives LetterFoldIn, and no folding gives nothing. Inserter trays
  // 1001 to 1003 map to tray keys 1 to 3. PIFrontPage appears from a count of 2, not 1, and
  // PIBackPage stays out while its cover is off, whatever the count. CenterErase compares with 1,
  // so 2 is off.
  Run({
      {"Finish", staple(1, 8), "CenterStaple"}, {"Finish", staple(1, 2), "FinishNone"},
      {"Finish", staple(1, 3), "FinishLeft1Point"}, {"Finish", staple(1, 4), "FinishRight1Point"},
      {"Finish", staple(1, 6), "FinishAny2Point"}, {"Finish", staple(1, 7), "FinishAny2Point"},
      {"Finish", [](RuleCall& r) { r.doc.bStaple = 0; r.doc.bCenterStapleFold = 1; }, "CenterStaple"},
      {"Finish", [](RuleCall& r) { r.doc.bStaple = 0; r.doc.bCenterStapleFold = 0; }, "FinishNone"},
      // Staple keys are the model's option keys, found by the option's value.
      {"Staple", staple(0, 5), "StapleOFF"}, {"Staple", staple(1, 5), "TwoStaplesLeft"},
      {"Staple", staple(1, 8), "TwoStaplesCenter"}, {"Staple", staple(1, 3), "OneStapleLeftTop"},
      {"Staple", staple(1, 2), "StapleOFF"},
      {"HolePunch", punch(16), "HolePunchOFF"}, {"HolePunch", punch(6), "TwoHoles"}, {"HolePunch", punch(9), "ThreeHoles"},
      {"HolePunch", punch(3), "FourHoles"}, {"HolePunch", punch(15), "StreamHoles"},
      {"HolePunch", [](RuleCall& r) { r.doc.bPunch = 0; r.doc.nPunchNum = 2; }, "HolePunchOFF"},
      {"Trim", [](RuleCall& r) { r.doc.bTrim = 1; }, "TrimON"},
      {"OutputTray", Set, "OutputTray"},
      {"OutputOrder", [](RuleCall& r) { r.doc.nOutputMode = 1; }, "FaceDownNOne"},
      {"OutputOrder", [](RuleCall& r) { r.doc.nOutputMode = 3; }, "FaceUpOneN"},
      {"OutputOrder", [](RuleCall& r) { r.doc.nOutputMode = 0; }, "FaceDownOneN"},
      {"PaperArrangement", [](RuleCall& r) { r.sw.PaperArrangement = 0; }, ""},
      {"TabPaperEjection", [](RuleCall& r) { r.sw.TabPaperEjection = 1; r.doc.nTabPaperEjection = 2; }, "TabPaperEjectionON"},
      {"PileMode", [](RuleCall& r) { r.doc.bPileMode = 1; }, "PileModeON"},
      {"CenterErase", [](RuleCall& r) { r.doc.bCenterErase = 2; }, "CenterEraseOFF"},
      {"CenterErase", [](RuleCall& r) { r.doc.bCenterErase = 1; }, "CenterEraseON"},
      {"GlossyMode", [](RuleCall& r) { r.sw.GlossyMode = 1; r.doc.bGlossyMode = 1; }, "GlossyModeON"},
      {"Folding", fold(1, 0), "HalfFoldIn"}, {"Folding", fold(1, 3), "FoldCntrFoldIn"}, {"Folding", fold(1, 17), "Z_Fold"},
      {"Folding", fold(1, 18), "HalfFoldIn"}, {"Folding", fold(1, 10), "DParallelFoldOut"}, {"Folding", fold(0, 3), "FoldingOFF"},
      {"Folding", [](RuleCall& r) { r.doc.bFolding = 0; r.doc.bCenterStapleFold = 1; }, "FoldCntrFoldIn"},
      {"FeedDirection", [](RuleCall& r) { r.sw.FeedDirection = 0; r.doc.bFolding = 1; r.doc.nFoldingMode = 5; }, "LetterFoldIn"},
      {"FeedDirection", [](RuleCall& r) { r.sw.FeedDirection = 0; r.doc.bFolding = 0; }, ""},
      {"FeedDirection", [](RuleCall& r) { r.sw.FeedDirection = 1; r.doc.bFolding = 1; }, "FeedDirection"},
      {"PIFrontCover", [](RuleCall& r) { r.doc.CoverMFP_bPIFCover = 0; }, "PIFrontCoverOFF"},
      {"PIFrontCover", [](RuleCall& r) { r.doc.CoverMFP_bPIFCover = 1; r.doc.CoverMFP_nPIFCoverTray = 1003; }, "PIFTray3"},
      {"PIFrontCover", [](RuleCall& r) { r.doc.CoverMFP_bPIFCover = 1; r.doc.CoverMFP_nPIFCoverTray = 1001; }, "PIFTray1"},
      {"PIBackCover", [](RuleCall& r) { r.doc.CoverMFP_bPIBCover = 1; r.doc.CoverMFP_nPIBCoverTray = 1002; }, "PIBTray2"},
      {"PIFrontPage", [](RuleCall& r) { r.doc.CoverMFP_bPIFCover = 1; r.doc.CoverMFP_nPIFCoverNum = 1; }, ""},
      {"PIFrontPage", [](RuleCall& r) { r.doc.CoverMFP_bPIFCover = 1; r.doc.CoverMFP_nPIFCoverNum = 2; }, "PIFrontPage"},
      {"PIBackPage", [](RuleCall& r) { r.doc.CoverMFP_bPIBCover = 0; r.doc.CoverMFP_nPIBCoverNum = 3; }, ""},
      {"OHP_Interleave", [](RuleCall& r) { r.doc.bOHP = 1; r.sw.OHPPrint = 1; r.doc.nOHPMode = 1; }, "OHP_InterleaveOFF"},
      {"OHP_Interleave", [](RuleCall& r) { r.doc.bOHP = 1; r.sw.OHPPrint = 0; r.doc.nOHPMode = 2; }, "Duplicate_OHPInt"},
      {"TABImageShift", [](RuleCall& r) { r.doc.bTABImageShift = 1; }, "TABImageShift_ON"},
      {"Tandem", Set, "TandemOFF"},
      {"DivideFinish", [](RuleCall& r) { r.doc.bPageLoop = 1; }, "DivideFinish"},
      {"DivideFinish", [](RuleCall& r) { r.doc.bPageLoop = 0; }, ""},
  });
}

// Cover keys come in a fixed order: the mode, then a media name or profile if one applies, the
// cover itself, its paper size, and the feed direction. The size and the feed come from the same
// place where a profile is used. With FCoverPPFValue index 2, its paper 256 gives
// FrontCoverCustomPaperSize and its feed 2 gives PPSFeedDirection_LEF, although the helper left
// the document's own feed at 0.
TEST_F(GroupRules, CoversAndPerfectBinding) {
  // Builds a front-cover row from a state that adds no optional key, so a row names just what it
  // is about. Unlike Auth and dt, it calls more without testing it, and calling an empty
  // std::function throws, so a row must pass a real function.
  auto front = [](std::function<void(RuleCall&)> more) {
    return [more](RuleCall& r) {
      r.doc.bFrontCover = 1;
      // A value of 1 expects FrontCoverOFF even with bFrontCover set, as the second row shows, so
      // the switch must be 0 for the other rows to reach the cover keys.
      r.sw.FCoverPrint = 0;
      r.sw.EntryPaperType = 1;
      r.sw.EntryPaperName = 0;
      // Index 0 means no profile for the cover and for the input tray. The size then comes from
      // nOutPaperSize or the page, and the feed from nFeedDirection, whose 0 below gives
      // PPSFeedDirection_AUTO.
      r.doc.FCoverPPFValue.nPPFIndex = 0;
      r.doc.InTrayPPFValue.nPPFIndex = 0;
      r.doc.nFeedDirection = 0;
      more(r);
    };
  };
  // With nOutPaperSize 2359 the size and feed come from the input tray's profile if its index
  // isn't 0; otherwise the page's own size is used, here 256, and the feed is automatic. A
  // perfect-binding cover profile index of 510 leaves out PBPaperProfile but keeps PBPaperSize,
  // while index 5 gives both. The cover's media name is written for tray 8 and not for tray 9.
  Run({
      {"FrontCover", [](RuleCall& r) { r.doc.bFrontCover = 0; }, "FrontCoverOFF"},
      {"FrontCover", [](RuleCall& r) { r.doc.bFrontCover = 1; r.sw.FCoverPrint = 1; }, "FrontCoverOFF"},
      // Mode 2 has no key of its own: the OFF key, then the rest of the rule.
      {"FrontCover", front([](RuleCall& r) { r.doc.nFrontCoverMode = 2; r.doc.nOutPaperSize = 8; }),
       "FrontCoverOFF FrontCover FrontCoverPaperSize PPSFeedDirection_AUTO"},
      {"FrontCover", front([](RuleCall& r) { r.doc.nFrontCoverMode = 5; r.doc.nOutPaperSize = 357; r.doc.nPaperSize = 256; r.doc.nFeedDirection = 1; r.sw.EntryPaperName = 1; }),
       "Print_Fcover_PJL FrontCoverUserMediaName FrontCover FrontCoverCustomPaperSize PPSFeedDirection_SEF"},
      {"FrontCover", front([](RuleCall& r) { r.doc.nFrontCoverMode = 6; r.sw.EntryPaperType = 2; r.sw.FCover_PaperProfile = 1; r.doc.FCoverPPFValue.nPPFIndex = 2; r.doc.FCoverPPFValue.nPPFPaper = 256; r.doc.FCoverPPFValue.nPPFFeedDirection = 2; }),
       "PrintGlossy_Fcover_PJL FCover_PaperProfile FrontCover FrontCoverCustomPaperSize PPSFeedDirection_LEF"},
      {"FrontCover", front([](RuleCall& r) { r.doc.nFrontCoverMode = 4; r.doc.nOutPaperSize = 2359; r.doc.InTrayPPFValue.nPPFIndex = 1; r.doc.InTrayPPFValue.nPPFPaper = 256; r.doc.InTrayPPFValue.nPPFFeedDirection = 2; }),
       "Blank_Fcover_PJL FrontCover FrontCoverCustomPaperSize PPSFeedDirection_LEF"},
      {"FrontCover", front([](RuleCall& r) { r.doc.nFrontCoverMode = 4; r.doc.nOutPaperSize = 2359; r.doc.nPaperSize = 256; }),
       "Blank_Fcover_PJL FrontCover FrontCoverCustomPaperSize PPSFeedDirection_AUTO"},
      {"BackCover", [](RuleCall& r) { r.doc.bBackCover = 1; r.sw.BCoverPrint = 0; r.doc.nBackCoverMode = 5; r.sw.EntryPaperType = 2; r.sw.BCover_PaperProfile = 1; r.doc.BCoverPPFValue.nPPFIndex = 0; r.doc.InTrayPPFValue.nPPFIndex = 0; r.doc.nOutPaperSize = 8; r.doc.nFeedDirection = 2; },
       "Print_Bcover_PJL BackCover BackCoverPaperSize PPSFeedDirection_LEF"},
      {"PerfectBindMode", [](RuleCall& r) { r.doc.bPerfectBinding = 0; }, "PBMode_OFF"},
      {"PerfectBindMode", [](RuleCall& r) { r.doc.bPerfectBinding = 1; r.doc.nCoverMode = 3; r.sw.EntryPaperType = 2; r.sw.PBCoverSize = 1; r.doc.PBCoverPPFValue.nPPFIndex = 510; },
       "PBMode_ON PBPaperSize"},
      {"PerfectBindMode", [](RuleCall& r) { r.doc.bPerfectBinding = 1; r.doc.nCoverMode = 1; r.sw.EntryPaperType = 2; r.sw.PBCoverSize = 1; r.doc.PBCoverPPFValue.nPPFIndex = 5; },
       "PBMode_ExceptNin1 PBPaperProfile PBPaperSize"},
      {"PerfectBindMode", [](RuleCall& r) { r.doc.bPerfectBinding = 1; r.doc.nCoverMode = 4; r.sw.EntryPaperType = 1; r.sw.EntryPaperName = 1; r.doc.nCoverTray = 8; },
       "PBMode_ON PBUserMediaName"},
      {"PerfectBindMode", [](RuleCall& r) { r.doc.bPerfectBinding = 1; r.doc.nCoverMode = 4; r.sw.EntryPaperType = 1; r.sw.EntryPaperName = 1; r.doc.nCoverTray = 9; },
       "PBMode_ON"},
      {"PBCoverGlossyMode", [](RuleCall& r) { r.doc.bPerfectBinding = 0; }, ""},
      {"PBCoverGlossyMode", [](RuleCall& r) { r.doc.bPerfectBinding = 1; r.doc.bCoverGlossyMode = 1; }, "PBCoverGlossyModeON"},
  });
}

// Two values select which groups speak at all: ZVPJLVer, called set here, and the dialog type.
// DateStamp answers for set 1, while DPE_DateTime answers for set 2, or for set 1 with dialog 3.
// So dt(1, 1) gives no DPE_DateTime key and dt(1, 3) gives DPE_DateTimeON.
TEST_F(GroupRules, DateTimeAndPageNumbers) {
  // Turns both the date and the page number on, so a row that expects no key shows that the set,
  // the dialog or a switch excluded it. Rows about the OFF state clear the flag through more.
  auto dt = [](LONG set, LONG dlg, std::function<void(RuleCall&)> more) {
    return [=](RuleCall& r) {
      r.sw.ZVPJLVer = set;
      r.sw.DateTimePage_DlgType = dlg;
      r.doc.DateTimePageNo_bDateTime = 1;
      r.doc.DateTimePageNo_bPageNo = 1;
      // Runs after the base values so that a row can override them; nullptr means the base state
      // is the whole case.
      if (more) more(r);
    };
  };
  // Off isn't handled alike everywhere: with the date off, DPE_DateTime writes its OFF key but
  // DateFormat writes nothing. DPE_PageNumber off gives nothing for dt(1, 1) and an OFF key for
  // dt(1, 3). Dialog 2 has DPE_PageNumSkipPages in place of DPE_PageNumber. Codes without an entry
  // of their own differ too: date position 10 gives DPE_DateTimeTopLeft, but time format 3 gives
  // no key. DateTimePageColor 0 silences the date colour for dialog 3.
  Run({
      {"DateStamp", dt(2, 1, nullptr), ""},
      {"DateStamp", dt(1, 1, [](RuleCall& r) { r.sw.HeaderFooterNumber = 1; r.doc.bHeadFooter = 0; }), "DateStampNone"},
      {"DateStamp", dt(1, 1, [](RuleCall& r) { r.sw.HeaderFooterNumber = 1; r.doc.bHeadFooter = 1; r.doc.DateTimePageNo_nDT_PagetoPrint = 2; }), "DateStampFrntCvr"},
      {"DateStamp", dt(1, 1, [](RuleCall& r) { r.sw.HeaderFooterNumber = 0; r.sw.HeaderFooterNumber_Number = 1; r.doc.DateTimePageNo_nDT_PagetoPrint = 1; }), "DateStampAllPages"},
      {"DateStamp", dt(1, 1, [](RuleCall& r) { r.sw.HeaderFooterNumber = 0; r.sw.HeaderFooterNumber_Number = 0; }), "DateStampNone"},
      {"DPE_DateTime", dt(1, 1, nullptr), ""},
      {"DPE_DateTime", dt(1, 3, nullptr), "DPE_DateTimeON"},
      {"DPE_DateTime", dt(2, 1, [](RuleCall& r) { r.doc.DateTimePageNo_bDateTime = 0; }), "DPE_DateTimeOFF"},
      {"DateFormat", dt(2, 1, [](RuleCall& r) { r.doc.DPE_DateTime_wDateFormat = 3; }), "DateFormat_DDMYYYY"},
      {"DateFormat", dt(2, 1, [](RuleCall& r) { r.doc.DPE_DateTime_wDateFormat = 9; }), "DateFormat_YYMMDD"},
      {"DateFormat", dt(2, 1, [](RuleCall& r) { r.doc.DateTimePageNo_bDateTime = 0; }), ""},
      {"TimeFormat", dt(2, 1, [](RuleCall& r) { r.doc.DPE_DateTime_bTimeFormat = 1; r.doc.DPE_DateTime_wTimeFormat = 3; }), ""},
      {"TimeFormat", dt(2, 1, [](RuleCall& r) { r.doc.DPE_DateTime_bTimeFormat = 1; r.doc.DPE_DateTime_wTimeFormat = 2; }), "TimeFormat_HHMM"},
      {"TimeFormat", dt(2, 1, [](RuleCall& r) { r.doc.DPE_DateTime_bTimeFormat = 0; }), "TimeFormatOFF"},
      {"DateTimeFont", dt(2, 1, [](RuleCall& r) { r.sw.DateTimeFont = 1; r.doc.DateTimePageNo_nDT_Font = 2; }), "DateTimeFont_Ming"},
      {"DateTimeFont", dt(2, 1, [](RuleCall& r) { r.sw.DateTimeFont = 0; }), ""},
      {"DateTimeFontSize", dt(2, 1, [](RuleCall& r) { r.sw.DateTimeFontSize = 1; r.doc.DateTimePageNo_nDT_FontSize = 4; }), "DateTimeFontSize_14pt"},
      {"DateTimeFontSize", dt(2, 1, [](RuleCall& r) { r.sw.DateTimeFontSize = 1; r.doc.DateTimePageNo_nDT_FontSize = 0; }), "DateTimeFontSize_8pt"},
      {"DPE_DateTimeDate", dt(2, 1, nullptr), "DPE_DateTimeDate"},
      {"DPE_DateTimeTime", dt(1, 3, nullptr), ""},
      {"DPE_DateTimePagetoPrint", dt(1, 3, [](RuleCall& r) { r.doc.DateTimePageNo_nDT_PagetoPrint = 2; }), "DPE_DateTime1stPageOnly"},
      {"DPE_DateTimePagetoPrint", dt(1, 1, nullptr), ""},
      {"DPE_DateTimePosition", dt(2, 1, [](RuleCall& r) { r.doc.DateTimePageNo_nDT_Position = 10; }), "DPE_DateTimeTopLeft"},
      {"DPE_DateTimePosition", dt(2, 1, [](RuleCall& r) { r.doc.DateTimePageNo_nDT_Position = 5; }), "DPE_DateTimeCenter"},
      {"DPE_DateTimePosition", dt(2, 1, [](RuleCall& r) { r.doc.DateTimePageNo_nDT_Position = 9; }), "DPE_DateTimeBottomRight"},
      {"DPE_DateTimeColor", dt(2, 3, [](RuleCall& r) { r.sw.DateTimePageColor = 0; }), ""},
      {"DPE_DateTimeColor", dt(2, 3, [](RuleCall& r) { r.sw.DateTimePageColor = 1; r.doc.DateTimePageNo_nDT_Color = 6; }), "DPE_DateTimeMagenta"},
      {"DPE_DateTimeColor", dt(2, 1, [](RuleCall& r) { r.doc.DateTimePageNo_nDT_Color = 2; }), "DPE_DateTimeRed"},
      {"DPE_DateTimeColor", dt(1, 1, nullptr), ""},
      {"PageStamp", dt(1, 1, [](RuleCall& r) { r.doc.bHeadFooter = 0; }), ""},
      {"PageStamp", dt(2, 1, [](RuleCall& r) { r.doc.bHeadFooter = 0; }), "PageStampNone"},
      {"PageStamp", dt(2, 1, [](RuleCall& r) { r.doc.bHeadFooter = 1; r.doc.bPageStamp = 1; r.doc.nPageStampMode = 2; }), "PageStampNoCvr"},
      {"PageStamp", dt(2, 1, [](RuleCall& r) { r.doc.bHeadFooter = 1; r.doc.bPageStamp = 1; r.doc.nPageStampMode = 0; }), "PageStampAllPages"},
      {"DPE_PageNumSkipPages", dt(2, 2, [](RuleCall& r) { r.doc.DateTimePageNo_nPN_PrintCover = 2; }), "DPE_PageNumSkip1stLast"},
      {"DPE_PageNumSkipPages", dt(2, 1, nullptr), ""},
      {"DPE_PageNumber", dt(2, 1, [](RuleCall& r) { r.doc.DateTimePageNo_bPN_PrintCoverCK = 1; r.doc.DateTimePageNo_nPN_PrintCover = 2; }), "DPE_PageNumPrintBCover"},
      {"DPE_PageNumber", dt(2, 3, [](RuleCall& r) { r.doc.DateTimePageNo_bPN_PrintCoverCK = 1; r.doc.DateTimePageNo_nPN_PrintCover = 1; }), "DPE_PageNumPrintFBCover"},
      {"DPE_PageNumber", dt(2, 1, [](RuleCall& r) { r.doc.DateTimePageNo_bPN_PrintCoverCK = 0; }), "DPE_PageNumPrintNotCover"},
      {"DPE_PageNumber", dt(1, 1, [](RuleCall& r) { r.doc.DateTimePageNo_bPageNo = 0; }), ""},
      {"DPE_PageNumber", dt(1, 3, [](RuleCall& r) { r.doc.DateTimePageNo_bPageNo = 0; }), "DPE_PageNumberOFF"},
      {"DPE_PageNumber", dt(2, 2, nullptr), ""},
      {"DPE_PageNumPosition", dt(2, 1, [](RuleCall& r) { r.doc.DateTimePageNo_nPN_PrintNumPos = 8; }), "DPE_PageNumBottom"},
      {"DPE_PageNumColor", dt(2, 1, [](RuleCall& r) { r.doc.DateTimePageNo_nPN_PrintNumColor = 8; }), "DPE_PageNumBlack"},
      // The page-number colour of the fourth dialog does not look at the date colour switch.
      {"DPE_PageNumColor", dt(1, 3, [](RuleCall& r) { r.sw.DateTimePageColor = 0; r.doc.DateTimePageNo_nPN_PrintNumColor = 7; }), "DPE_PageNumCyan"},
      {"DPE_PN_PageNumFormat", dt(2, 1, [](RuleCall& r) { r.sw.PageNumberType = 2; r.doc.DateTimePageNo_bPN_PageNumFormat = 3; }), "DPE_PN_PageNum_-n-"},
      {"DPE_PN_PageNumFormat", dt(2, 1, [](RuleCall& r) { r.sw.PageNumberType = 2; r.doc.DateTimePageNo_bPN_PageNumFormat = 0; }), "DPE_PN_PageNum_Pn"},
      {"DPE_PN_PageNumFormat", dt(2, 1, [](RuleCall& r) { r.sw.PageNumberType = 1; }), ""},
      {"DPE_PN_Font", dt(2, 1, [](RuleCall& r) { r.sw.DPE_PN_Font = 1; r.doc.DateTimePageNo_nPN_Font = 1; }), "DPE_PN_Font_Gothic"},
      {"DPE_PN_FontSize", dt(2, 1, [](RuleCall& r) { r.sw.DPE_PN_FontSize = 1; r.doc.DateTimePageNo_nPN_FontSize = 3; }), "DPE_PN_FontSize_12pt"},
      {"DPE_PN_ChapterNum", dt(2, 1, [](RuleCall& r) { r.sw.DPE_PN_ChapterNum = 1; r.sw.PageNumberType = 2; }), "DPE_PN_ChapterNum"},
      {"DPE_PN_ChapterNum", dt(2, 1, [](RuleCall& r) { r.sw.DPE_PN_ChapterNum = 1; r.sw.PageNumberType = 1; }), ""},
  });
}

// Crop marks list the position, then the corner type and length if the position has corners, the
// offsets, the imposition and the duplex key. Position 2 has no corner keys; position 1 with
// corner type 0 gives CM_CornerType_1. Numbering picks its fields by switch: bHeadFooter and
// nNumberingType if HeaderFooterNumber is 1, the DateTimePageNo fields for dialog 3, and for
// dialog 2 HeaderFooterNumber_Number decides whether the numbering fields count.
TEST_F(GroupRules, NumberingCropMarksCopyProtectionAndHeaders) {
  // Starts from copy protection in use with the stamp as its single item, under the rule set
  // passed as set. A row then adds, removes or replaces items through more.
  auto cp = [](LONG set, std::function<void(RuleCall&)> more) {
    return [=](RuleCall& r) {
      r.sw.ZVPJLVer = set;
      r.doc.bCopyProtect = 1;
      // Copy protection needs something to print: with bStamp 0 and the other items cleared, the
      // first CopyProtect row expects CopyProtectOFF although bCopyProtect is 1. The stamp
      // therefore stays on in the base, and the date, serial, distribution and job numbers are
      // cleared so that a row can switch on one at a time.
      r.doc.bStamp = 1;
      r.doc.bTimeDate = 0;
      r.doc.bSerialNo = 0;
      r.doc.bDistributionNumber = 0;
      r.doc.bJobNumber = 0;
      if (more) more(r);
    };
  };
  // Passed to cp as its last step, so it undoes the bCopyProtect set there and keeps the rest. It
  // shows how the rule sets differ: CP_DateTime gives CP_DateTimeOFF for set 1 and nothing for set
  // 2.
  auto off = [](RuleCall& r) { r.doc.bCopyProtect = 0; };
  auto tombo = [](std::function<void(RuleCall&)> more) {
    // The switch and the document flag must both be on, as the first two Tombo rows show: without
    // the switch there is no key, and without the flag there is TomboOFF. Layout and duplex start
    // at 0 so that imposition is a matter of the row. more is called untested and must not be
    // empty.
    return [more](RuleCall& r) { r.sw.CropMark = 1; r.doc.bCropMark = 1; r.doc.bLayout = 0; r.doc.bCM_WithDuplex = 0; more(r); };
  };
  // For an imposed layout, imposition value 1 gives the sheet key and 0 the page key. Background
  // patterns without an entry give the first one, so 9 becomes CPE_CP_Pattern1 while 5 keeps its
  // number. bDigit counts as a flag: 5 gives StartNumberRequireDigit just as a 1 would be expected
  // to. An unprinted header writes HFE_HeadDistNumOFF, but an unprinted footer leaves
  // HFE_FootStartNum out entirely. Position 9 of the footer falls to HFE_FooterLeft.
  Run({
      {"Numbering", [](RuleCall& r) { r.sw.HeaderFooterNumber = 1; r.doc.bHeadFooter = 1; r.doc.bNumbering = 1; r.doc.nNumberingType = 1; }, "WatermarkNumber"},
      {"Numbering", [](RuleCall& r) { r.sw.HeaderFooterNumber = 1; r.doc.bHeadFooter = 0; }, "NumberingNone"},
      {"Numbering", [](RuleCall& r) { r.sw.HeaderFooterNumber = 0; r.sw.DateTimePage_DlgType = 3; r.doc.DateTimePageNo_bNumbering = 1; r.doc.DateTimePageNo_nNM_PagetoPrint = 1; }, "NumberingFrntCvr"},
      {"Numbering", [](RuleCall& r) { r.sw.HeaderFooterNumber = 0; r.sw.DateTimePage_DlgType = 2; r.sw.HeaderFooterNumber_Number = 1; r.doc.bNumbering = 1; r.doc.nNumberingType = 0; r.doc.nNumberingMode = 0; }, "NumberingAllPages"},
      {"Numbering", [](RuleCall& r) { r.sw.HeaderFooterNumber = 0; r.sw.DateTimePage_DlgType = 2; r.sw.HeaderFooterNumber_Number = 0; }, "NumberingNone"},
      {"DPE_NumberingPosition", [](RuleCall& r) { r.doc.DateTimePageNo_bNumbering = 1; r.doc.DateTimePageNo_nNM_Position = 3; }, "DPE_NumberingTopRight"},
      {"NME2_Style", [](RuleCall& r) { r.doc.DateTimePageNo_bNumbering = 1; r.doc.DateTimePageNo_nNM_Style = 4; }, "NME2_Style_NperTOTAL"},
      {"NME2_FontSize", [](RuleCall& r) { r.doc.DateTimePageNo_bNumbering = 1; r.doc.DateTimePageNo_nNM_FontSize = 2; }, "NME2_FontSize_36pt"},
      {"NME2_FontSize", [](RuleCall& r) { r.doc.DateTimePageNo_bNumbering = 0; }, ""},
      {"Tombo", [](RuleCall& r) { r.sw.CropMark = 0; r.doc.bCropMark = 1; }, ""},
      {"Tombo", [](RuleCall& r) { r.sw.CropMark = 1; r.doc.bCropMark = 0; }, "TomboOFF"},
      {"Tombo", tombo([](RuleCall& r) { r.doc.nCM_Position = 2; r.doc.nCM_WithImposition = 2; }),
       "CM_Position_Center CM_OffsetX CM_OffsetY CM_WithImposition_Page CM_WithDuplexOFF"},
      {"Tombo", tombo([](RuleCall& r) { r.doc.nCM_Position = 3; r.doc.nCM_CornerType = 3; r.doc.nCM_WithImposition = 1; r.doc.bLayout = 1; r.doc.nLayoutMode = 6; r.doc.bCM_WithDuplex = 1; }),
       "CM_Position_CornerCenter CM_CornerType_3 CM_CornerLength CM_OffsetX CM_OffsetY CM_WithImposition_Sheet CM_WithDuplexON"},
      {"Tombo", tombo([](RuleCall& r) { r.doc.nCM_Position = 1; r.doc.nCM_CornerType = 0; r.doc.nCM_WithImposition = 0; r.doc.bLayout = 1; r.doc.nLayoutMode = 4; }),
       "CM_Position_Corner CM_CornerType_1 CM_CornerLength CM_OffsetX CM_OffsetY CM_WithImposition_Page CM_WithDuplexOFF"},
      {"CopyProtect", cp(2, [](RuleCall& r) { r.doc.bStamp = 0; }), "CopyProtectOFF"},
      {"CopyProtect", cp(2, nullptr), "CopyProtectON"},
      {"CP_Pattern", [](RuleCall& r) { r.sw.ZVPJLVer = 1; r.doc.bCopyProtect = 0; }, "CP_PatternON"},
      {"CP_Pattern", [](RuleCall& r) { r.sw.ZVPJLVer = 2; r.doc.bCopyProtect = 0; }, ""},
      {"CPE_CompositeMethod", cp(1, nullptr), ""},
      {"CPE_CompositeMethod", cp(2, [](RuleCall& r) { r.doc.bCompositeMethod = 1; }), "CPE_CopyProtect"},
      {"CPE_CompositeMethod", cp(2, [](RuleCall& r) { r.doc.bCompositeMethod = 0; }), "CPE_Stamp"},
      {"CP_PatternIndex", cp(2, nullptr), "CP_PatternIndex"},
      {"CP_PatternIndex", cp(2, off), ""},
      {"CP_DateTime", cp(1, off), "CP_DateTimeOFF"},
      {"CP_DateTime", cp(2, off), ""},
      {"CP_DateTime", cp(2, [](RuleCall& r) { r.doc.bTimeDate = 1; }), "CP_DateTimeON"},
      {"StartNumber", cp(2, [](RuleCall& r) { r.doc.bDistributionNumber = 1; r.doc.bDigit = 0; }), "StartNumber8DigitFix"},
      {"StartNumber", cp(2, [](RuleCall& r) { r.doc.bDistributionNumber = 1; r.doc.bDigit = 5; }), "StartNumberRequireDigit"},
      {"StartNumber", cp(1, [](RuleCall& r) { r.doc.bDistributionNumber = 1; }), ""},
      {"CP_StampText", cp(1, off), "CP_StampTextOFF"},
      {"CP_StampText", cp(2, nullptr), "CP_StampTextON"},
      {"CPE_CP_Pattern", cp(1, [](RuleCall& r) { r.doc.bCompositeMethod = 1; r.doc.nBackPattern = 5; r.sw.CopyProtect = 1; }), "CPE_CP_Pattern5"},
      {"CPE_CP_Pattern", cp(1, [](RuleCall& r) { r.doc.bCompositeMethod = 1; r.doc.nBackPattern = 9; r.sw.CopyProtect = 1; }), "CPE_CP_Pattern1"},
      {"CPE_CP_Pattern", cp(1, [](RuleCall& r) { r.doc.bCompositeMethod = 1; r.sw.CopyProtect = 2; r.doc.nCSE_CopyProtectOp = 4; }), ""},
      {"CPE_CP_Pattern", cp(2, [](RuleCall& r) { r.doc.bCompositeMethod = 1; }), ""},
      {"CopyProtect_op", cp(2, [](RuleCall& r) { r.doc.nCSE_CopyProtectOp = 4; }), "CP_RepeatableStamp"},
      {"CopyProtect_op", cp(2, [](RuleCall& r) { r.doc.nCSE_CopyProtectOp = 0; }), "CP_CopyGuard"},
      {"CSE_Password", cp(2, [](RuleCall& r) { r.doc.nCSE_CopyProtectOp = 2; }), "CSE_Password"},
      {"CSE_Password", cp(2, [](RuleCall& r) { r.doc.nCSE_CopyProtectOp = 3; }), ""},
      {"HeaderFooter", [](RuleCall& r) { r.sw.ZVPJLVer = 1; r.doc.bHeadFooter = 1; }, ""},
      {"HeaderFooter", [](RuleCall& r) { r.sw.ZVPJLVer = 2; r.doc.bHeadFooter = 1; }, "HeaderFooterON"},
      {"HFE_SelectDevSetting", [](RuleCall& r) { r.sw.ZVPJLVer = 2; r.doc.bHeadFooter = 1; }, "HFE_SelectDevSetting"},
      {"HFE_HeadDistNum", [](RuleCall& r) { r.sw.ZVPJLVer = 2; r.doc.bHeadFooter = 1; r.doc.bHFE_PrintHeader = 1; r.doc.bHFE_Digit = 1; }, "HFE_HeadDistNumNumOnly"},
      {"HFE_HeadDistNum", [](RuleCall& r) { r.sw.ZVPJLVer = 2; r.doc.bHeadFooter = 1; r.doc.bHFE_PrintHeader = 0; }, "HFE_HeadDistNumOFF"},
      {"HFE_FootDistNum", [](RuleCall& r) { r.sw.ZVPJLVer = 2; r.doc.bHeadFooter = 1; r.doc.bHFE_PrintFooter = 1; r.doc.bHFE_Digit = 0; }, "HFE_FootDistNumFixed"},
      {"HFE_HeadStartNum", [](RuleCall& r) { r.sw.ZVPJLVer = 2; r.doc.bHeadFooter = 1; r.doc.bHFE_PrintHeader = 1; }, "HFE_HeadStartNum"},
      {"HFE_FootStartNum", [](RuleCall& r) { r.sw.ZVPJLVer = 2; r.doc.bHeadFooter = 1; r.doc.bHFE_PrintFooter = 0; }, ""},
      {"HFE_PagetoPrint", [](RuleCall& r) { r.sw.ZVPJLVer = 2; r.doc.bHeadFooter = 1; r.doc.nHFE_PagetoPrint = 1; }, "HFE_PagetoPrintFirstPage"},
      {"HFE_TextColor", [](RuleCall& r) { r.sw.ZVPJLVer = 2; r.doc.bHeadFooter = 1; r.doc.nHFE_TextColor = 5; }, "HFE_TextColorYellow"},
      {"HFE_HeaderPosition", [](RuleCall& r) { r.sw.ZVPJLVer = 1; r.doc.bHeadFooter = 1; r.doc.nHFE_HeaderPos = 3; }, "HFE_HeaderRight"},
      {"HFE_FooterPosition", [](RuleCall& r) { r.sw.ZVPJLVer = 1; r.doc.bHeadFooter = 1; r.doc.nHFE_FooterPos = 9; }, "HFE_FooterLeft"},
      {"HFE_FooterPosition", [](RuleCall& r) { r.doc.bHeadFooter = 0; }, ""},
      {"Watermark", [](RuleCall& r) { r.doc.bWmk = 0; }, "WatermarkOFF"},
      {"Watermark", [](RuleCall& r) { r.doc.bWmk = 1; },
       "WatermarkON WatermarkText WatermarkFont WatermarkColor WatermarkPlacement WatermarkPages"},
  });
}

}  // namespace
