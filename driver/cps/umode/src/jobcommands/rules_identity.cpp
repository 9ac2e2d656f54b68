// Group rules of the job's identity, the output method (normal, secure, proof, hold, box and disk
// storage), the user authentication with the middle server's interim input screen, the account
// track and the two fixed groups of the job header and the driver's identity.
#include <cstring>
#include <memory>
#include <new>

#include "authrecords.h"
#include "authstore.h"
#include "grouprules.h"

namespace {

using rules::Pick;
using rules::ValueKey;

// Chooses the command keys for a job's identity, output method, authentication and account. Rules
// read the document, the model's switches and the device options from the JobCommandCall and pass
// keys in sequence to Key; the table at the end links them to group names and key lists. Most look
// at the call alone, but UserAuthentication also asks the per-job values, which outrank the
// document, and hands over to InterimScreen when a middle server is in use. InterimScreen keeps
// its current control index in the device data while it passes the keys of one control after
// another.
void NonUI1(JobCommandCall& c) {
  for (const char* k : {"StartJob", "Comment", "UserName", "ZVCOE", "DriverJobId_XPS", "StringCodeSet", "DateStamp"})
    c.Key(k);
}
const char* const kNonUI1Keys[] = {"StartJob",       "Comment",       "UserName",  "ZVCOE",
                                   "DriverJobId_XPS", "StringCodeSet", "DateStamp", nullptr};

void JobName(JobCommandCall& c) { c.Key("JobNameAuto"); }
const char* const kJobNameKeys[] = {"JobNameAuto", nullptr};

// Only version 1 leaves the key out; any other value of the switch passes it.
void ZvDriver(JobCommandCall& c) {
  if (c.Switches().ZVPJLVer != 1) c.Key("ZvDriver");
}
const char* const kZvDriverKeys[] = {"ZvDriver", nullptr};

// Value 0 is a real row here, so the end of the table has to be recognised by its null key. The
// numbers differ from those of kOutputMethod: SaveBox is 5 here but 7 there, so the tables cannot
// be merged.
const ValueKey kRetention[] = {{0, "NormalPrint"}, {1, "StoreJob"},        {2, "PrintHold"},      {3, "SecurePrint"},
                               {4, "ProofPrint"},  {5, "SaveBox"},         {6, "SaveBoxAndPrint"}, {0, nullptr}};
void JobRetention(JobCommandCall& c) {
  LONG method = c.doc->nOutputMethod;
  // A method above 6 has no row and hands an empty string to Key.
  c.Key(Pick(kRetention, method, ""));
  // The second secure-print entry follows the printer's own setting, whatever the model says.
  if (method == 3 && c.devOption.nHardSecurityMode == 0) c.Key("SecurePrint2");
}
const char* const kJobRetentionKeys[] = {"NormalPrint", "StoreJob", "PrintHold",       "SecurePrint", "SecurePrint2",
                                         "ProofPrint",  "SaveBox",  "SaveBoxAndPrint", nullptr};

const ValueKey kOutputMethod[] = {{0, "NormalPrint"},   {7, "SaveBox"},        {8, "SaveBoxAndPrint"},
                                  {9, "WaitMode"},      {10, "ProofAndPrint"}, {11, "TouchAndPrint"},
                                  {12, "ProofAndPrint_1stSheet"}, {13, "HoldPrint"}, {14, "SpoolPrint"},
                                  {15, "SaveHDD"},      {16, "SaveHDDAndPrint"}, {0, nullptr}};
// Secure print is handled first and has no row in the table, as it can pass up to three keys. The
// other methods pass one key, and the two disk methods may add a second.
void OutputMethod(JobCommandCall& c) {
  LONG method = c.doc->nOutputMethod;
  if (method == 3) {
    c.Key("SecurePrint");
    if (c.Switches().SecurePrintId) c.Key("SecurePrintId");
    // hardSecurity leaves out the password key but keeps the rest of the group. UserAuthentication
    // and AccountTrack treat their passwords the same way.
    if (!c.hardSecurity) c.Key("SecPassword");
    return;
  }
  c.Key(Pick(kOutputMethod, method, ""));
  // Method 16 with the HDDSave switch and bHDDSave at 1 passes SaveHDDAndPrint and then
  // HDDController. Any other value of bHDDSave gives HDDEngine.
  if ((method == 15 || method == 16) && c.Switches().HDDSave)
    c.Key(c.doc->bHDDSave == 1 ? "HDDController" : "HDDEngine");
}
const char* const kOutputMethodKeys[] = {"NormalPrint",   "SecurePrint",   "SecurePrintId", "SecPassword",
                                         "SaveBox",       "SaveBoxAndPrint", "WaitMode",    "ProofAndPrint",
                                         "TouchAndPrint", "ProofAndPrint_1stSheet", "HoldPrint", "SpoolPrint",
                                         "SaveHDD",       "SaveHDDAndPrint", "HDDController", "HDDEngine", nullptr};

// Only the two box methods, 7 and 8, have keys here. An empty box number drops BoxNum, but
// BoxFileName is still passed.
void BoxHold(JobCommandCall& c) {
  LONG method = c.doc->nOutputMethod;
  if (method != 7 && method != 8) return;
  if (c.doc->szBoxNum[0]) c.Key("BoxNum");
  c.Key("BoxFileName");
}
const char* const kBoxHoldKeys[] = {"BoxNum", "BoxFileName", nullptr};

void HostName(JobCommandCall& c) { c.Key("HostName"); }
const char* const kHostNameKeys[] = {"HostName", nullptr};

void EmailNotify(JobCommandCall& c) { c.Key(c.doc->bEmailNotify ? "EmailNotifyON" : "EmailNotifyOFF"); }
const char* const kEmailNotifyKeys[] = {"EmailNotifyON", "EmailNotifyOFF", nullptr};

// MultiDepartmentMng suppresses the key even when account tracking is set.
void AccessNumber(JobCommandCall& c) {
  if (c.Switches().AccountTrackSetting && !c.Switches().MultiDepartmentMng) c.Key("AccessNumber");
}
const char* const kAccessNumberKeys[] = {"AccessNumber", nullptr};

// The interim input screen: every key with the record as the formatters' context.
void InterimScreen(JobCommandCall& c) {
  PerJobValues& perJob = PerJob();
  // The record is laid over the per-job buffer without a copy, so a change to the structure must
  // also suit whatever fills that buffer.
  auto* perJobRecord = reinterpret_cast<InterimUiRecord*>(perJob.middleServer);
  // Owns the record read for this call and frees it on return, so the pointer given to Key is good
  // only until then.
  std::unique_ptr<InterimUiRecord> own;
  InterimUiRecord* record = perJobRecord;
  // The job's own record wins; the printer's setting is read only without one, into a record of
  // this call (the process-wide one, zeroed, when memory is short), so it never overwrites the
  // job's.
  if (!perJob.loaded) {
    // The nothrow form returns null when memory is short, and the test below depends on that to
    // reach the shared record.
    own.reset(new (std::nothrow) InterimUiRecord());
    if (own) record = own.get();
    else std::memset(perJobRecord, 0, sizeof(*perJobRecord));
    ReadInterimUi(c.printer, Render().vendorName, record);
  }
  c.Key("Interim_SelectType_Flex", record);
  c.Key("Interim_ControlCount", record);
  // Both fields outlive the call, and the loop leaves the index at the count. Without the reset a
  // second job would start behind the last control and skip them all.
  c.pdev->interimControlIndex = 0;
  c.pdev->interimFlag = 0;
  // The count comes with the record and may exceed the array, so it is capped at kInterimEntries.
  // A zero or negative count skips the loop, and only the keys around it are passed.
  int count = record->count < kInterimEntries ? record->count : kInterimEntries;
  // Kinds 1, 5, 9 and 10 share the string key. Kind 4 is missing because it needs several keys and
  // is handled in the loop.
  static const ValueKey kByType[] = {{1, "Interim_String"},  {5, "Interim_String"}, {9, "Interim_String"},
                                     {10, "Interim_String"}, {2, "Interim_Numeric"}, {3, "Interim_Toggle"},
                                     {6, "Interim_Select"},  {0, nullptr}};
  static const char* const kDateForm1[] = {"Interim_Year", "Interim_Month", "Interim_Day", "Interim_Hour",
                                           "Interim_Minute", nullptr};
  static const char* const kDateForm2[] = {"Interim_Year", "Interim_Month", "Interim_Day", nullptr};
  static const char* const kDateForm3[] = {"Interim_Hour", "Interim_Minute", nullptr};
  static const char* const kDateForm4[] = {"Interim_Year",   "Interim_Month",        "Interim_Day",
                                           "Interim_Hour",   "Interim_Minute",       "Interim_TimeZoneHour",
                                           "Interim_TimeZoneMinute", nullptr};
  static const char* const* const kDateForms[] = {kDateForm1, kDateForm2, kDateForm3, kDateForm4};
  // Each control passes its ID, its type and then its value keys, all while the index points at
  // it.
  while (c.pdev->interimControlIndex < count) {
    const InterimUiEntry& control = record->entries[c.pdev->interimControlIndex];
    c.Key("Interim_ControlID", record);
    c.Key("Interim_ControlType", record);
    if (control.kind == 4) {
      // The first byte of the value selects the date form: 3 takes kDateForms[2] and passes hour
      // and minute. A form of 0 or above 4 passes no date keys, so that control ends after its
      // type.
      BYTE form = control.value[0];
      if (form >= 1 && form <= 4)
        for (const char* const* k = kDateForms[form - 1]; *k; ++k) c.Key(*k, record);
    } else {
      c.Key(Pick(kByType, control.kind, ""), record);
    }
    // Has to come last, since the keys above belong to the control at the current index.
    ++c.pdev->interimControlIndex;
  }
  c.Key("Interim_ScreenID", record);
}

// Works in three stages, each returning early: authentication off, public user, then recipient
// user. Only the last looks at which server does the checking.
void UserAuthentication(JobCommandCall& c) {
  bool middle = c.Option("DevUserAuthentication", "DevUserAuthentic_InterSV");
  // A middle server whose InterimAuthenticSetting is 0 is treated like disabled authentication.
  bool disabled = c.Option("DevUserAuthentication", "DevUserAuthentic_Dis") ||
                  (middle && c.Switches().InterimAuthenticSetting == 0);
  LONG method = c.doc->nOutputMethod;
  if (c.Switches().UserAuthentication_M != 1 || disabled) {
    // The conversion leaves the entry out for the methods that hold the job at the device; the
    // document-event rewrite only for secure print, wait mode and proof print.
    bool withheld = method == 3 || method == 9 || method == 10 || (!c.docEvent && (method == 12 || method == 13));
    // Method 12, for example, passes nothing in the conversion but passes this key in the
    // document-event rewrite. Methods 3, 9 and 10 pass nothing in either.
    if (!withheld) c.Key("UserAuthenticationOFF");
    return;
  }
  // Loaded per-job values replace the document's choice completely. Any kind other than 1 means
  // the public user.
  BYTE kind = PerJob().loaded ? PerJob().userAuth[0] : c.doc->bRecipientUser;
  if (kind != 1) {
    c.Key("PublicUser");
    if (!c.hardSecurity) c.Key("PublicUserPassword");
    c.Key("UserAuthSVType_None");
    return;
  }
  c.Key("RecipientUser");
  // With a middle server the name and password keys are left out; the controls of the interim
  // screen follow instead.
  if (!middle) {
    c.Key("RecipientUserName");
    if (!c.hardSecurity) c.Key("RecipientPassword");
  }
  // The options are tried in this order and the first that holds decides. If none does, no server
  // key is passed.
  if (c.Option("DevUserAuthentication", "DevUserAuthentic_Engin")) {
    c.Key("UserAuthSVType_None");
  } else if (c.Option("DevUserAuthentication", "DevUserAuthentic_GeneralSV")) {
    c.Key("UserAuthSVType_Numb");
    c.Key("ServerSetting");
  } else if (middle) {
    InterimScreen(c);
  }
}
const char* const kUserAuthenticationKeys[] = {
    "UserAuthenticationOFF", "PublicUser",          "PublicUserPassword",  "UserAuthSVType_None",
    "RecipientUser",         "RecipientUserName",   "RecipientPassword",   "UserAuthSVType_Numb",
    "ServerSetting",         "Interim_SelectType_Flex", "Interim_ControlCount", "Interim_ControlID",
    "Interim_ControlType",   "Interim_String",      "Interim_Numeric",     "Interim_Toggle",
    "Interim_Year",          "Interim_Month",       "Interim_Day",         "Interim_Hour",
    "Interim_Minute",        "Interim_TimeZoneHour", "Interim_TimeZoneMinute", "Interim_Select",
    "Interim_ScreenID",      nullptr};

void AccountTrack(JobCommandCall& c) {
  // Only the explicit disabled option stops the group; any other state of DevAccountTrack passes
  // the department keys.
  if (c.Option("DevAccountTrack", "DevAccountTrack_Dis")) return;
  c.Key("DepartmentName");
  if (!c.hardSecurity) c.Key("DepartmentPassword");
}
const char* const kAccountTrackKeys[] = {"DepartmentName", "DepartmentPassword", nullptr};

// The driver's language by the model's Windows language identifier.
const ValueKey kLanguages[] = {
    {1, "DrvLanguageArabic"},        {2, "DrvLanguageBulgarian"},     {3, "DrvLanguageCatalan"},
    {5, "DrvLanguageCzech"},         {6, "DrvLanguageDanish"},        {7, "DrvLanguageGerman"},
    {8, "DrvLanguageGreek"},         {9, "DrvLanguageUSA"},           {10, "DrvLanguageSpanish"},
    {11, "DrvLanguageFinnish"},      {12, "DrvLanguageFrench"},       {13, "DrvLanguageHebrew"},
    {14, "DrvLanguageHungarian"},    {15, "DrvLanguageIcelandic"},    {16, "DrvLanguageItalian"},
    {17, "DrvLanguageJapanese"},     {18, "DrvLanguageKorean"},       {19, "DrvLanguageDutch"},
    {20, "DrvLanguageNorwegian"},    {21, "DrvLanguagePolish"},       {22, "DrvLanguagePortuguese"},
    {24, "DrvLanguageRomanian"},     {25, "DrvLanguageRussian"},      {26, "DrvLanguageCroatian"},
    {27, "DrvLanguageSlovak"},       {29, "DrvLanguageSwedish"},      {30, "DrvLanguageThai"},
    {31, "DrvLanguageTurkish"},      {32, "DrvLanguageUrdu"},         {33, "DrvLanguageIndonesian"},
    {34, "DrvLanguageUkrainian"},    {35, "DrvLanguageBelarusian"},   {36, "DrvLanguageSlovenian"},
    {37, "DrvLanguageEstonian"},     {38, "DrvLanguageLatvian"},      {39, "DrvLanguageLithuanian"},
    {41, "DrvLanguagePersian"},      {42, "DrvLanguageVietnamese"},   {54, "DrvLanguageAfrikaans"},
    {57, "DrvLanguageHindi"},        {58, "DrvLanguageMaltese"},      {62, "DrvLanguageMalay"},
    {80, "DrvLanguageMongolian"},    {1028, "DrvLanguageChinese_tw"}, {1033, "DrvLanguageEnglishUSA"},
    {1046, "DrvLanguagePortuguese_br"}, {2052, "DrvLanguageChinese"}, {2057, "DrvLanguageEnglishUK"},
    {2070, "DrvLanguagePortuguese_pt"}, {0, nullptr}};

// The language is looked up by the whole identifier, without reducing it to its primary part. 1033
// gives DrvLanguageEnglishUSA and 7 gives DrvLanguageGerman, but 1031 has no row and passes an
// empty string.
void NonUI2(JobCommandCall& c) {
  c.Key("OsType32bit");
  c.Key("DrvVersion");
  c.Key(Pick(kLanguages, c.Switches().Country, ""));
  c.Key("EnterLang");
}
// Collects the keys from kLanguages itself, so a new language needs only its row there. The fixed
// keys repeat those of NonUI2 and must change with them.
void NonUI2Keys(const FeatureRecord*, const ColorSettingGroup*, LPCSTR, std::vector<std::string>* keys) {
  keys->push_back("OsType32bit");
  keys->push_back("DrvVersion");
  for (const ValueKey* l = kLanguages; l->key; ++l) keys->push_back(l->key);
  keys->push_back("EnterLang");
}

// NonUI2 has no fixed list and depends on its function alone; the other groups have fixed lists
// and no function.
const GroupRule kRules[] = {
    {"NonUI1", NonUI1, kNonUI1Keys, nullptr},
    {"JobName", JobName, kJobNameKeys, nullptr},
    {"ZvDriver", ZvDriver, kZvDriverKeys, nullptr},
    {"JobRetention", JobRetention, kJobRetentionKeys, nullptr},
    {"OutputMethod", OutputMethod, kOutputMethodKeys, nullptr},
    {"BoxHold", BoxHold, kBoxHoldKeys, nullptr},
    {"HostName", HostName, kHostNameKeys, nullptr},
    {"EmailNotify", EmailNotify, kEmailNotifyKeys, nullptr},
    {"AccessNumber", AccessNumber, kAccessNumberKeys, nullptr},
    {"UserAuthentication", UserAuthentication, kUserAuthenticationKeys, nullptr},
    {"AccountTrack", AccountTrack, kAccountTrackKeys, nullptr},
    {"NonUI2", NonUI2, nullptr, NonUI2Keys},
};

}  // namespace

// The size is worked out from the array, so added rows are counted without further change.
GroupRuleTable IdentityGroupRules() { return {kRules, sizeof(kRules) / sizeof(kRules[0])}; }
