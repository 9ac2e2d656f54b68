// The job-command assembly at ticket conversion: OutputPJL_StartCommand's per-call set-up, the walk
// over the "PJL_StartCommand" groups in the file's order with its dispatch, and the close. The
// group rules themselves live in grouprules.h and the rule files beside it.
#pragma once

#include <string>
#include <vector>

#include "deviceoptions.h"
#include "featurerecord.h"
#include "msxml6.h"
#include "jobcmdtemplates.h"
#include "objidl.h"
#include "prcomoem.h"
#include "privatedevmode.h"
#include "rndmodule.h"
#include "windows.h"

#define USER_AUTH_RECORD_BYTES 903
#define INTERIM_RECORD_BYTES 4472
#define USER_SETTING_INFO_BYTES 940
#define SECURE_PASSWORD_BYTES 73

// What one call works from: the caller's device object and blocks, the model, the printer's device
// options and the colour-mode pairs of the job's colour mode.
struct JobCommandCall {
  PDEVOBJ devobj = nullptr;
  DWORD formatterArg = 0;
  IUnknown* ticket = nullptr;
  IStream* stream = nullptr;
  OemPdev* pdev = nullptr;
  HANDLE printer = nullptr;
  const DEVMODEW* publicDM = nullptr;
  DocDMode* doc = nullptr;
  const FeatureRecord* record = nullptr;         // null: the data file was unreadable, no switch is on
  const DeviceOptionTable* options = nullptr;
  DevOption devOption{};
  bool hardSecurity = false;
  // The document-event rewrite runs the rule (OutputPJL_WPFDocEvent), not the conversion.
  bool docEvent = false;
  const ColorSettingPair* colorPairs = nullptr;  // null: no group of the colour mode's name
  // The group being visited.
  const char* group = "";
  JobCommandRow* rows = nullptr;

  // The model's switches; all zero without a model.
  const FeatureRecord& Switches() const;
  // Option D = V of the device-option copy.
  bool Option(LPCSTR option, LPCSTR value) const;
  // The colour-table key of the group name: "" without pairs or without a pair of that name.
  std::string ColorTableKey(LPCSTR name) const;
  // Expands one key of the current group; an empty key writes nothing.
  void Key(LPCSTR key, void* context = nullptr);
  void Key(const std::string& key, void* context = nullptr) { Key(key.c_str(), context); }
};

// The values this export keeps for the rest of the process (until the next call): the per-job
// user-authentication and middle-server records and the current per-page list.
struct PerJobValues {
  LONG loaded = 0;
  BYTE userAuth[USER_AUTH_RECORD_BYTES] = {};
  BYTE middleServer[INTERIM_RECORD_BYTES] = {};
  void* currentPerPageList = nullptr;
};
PerJobValues& PerJob();

// The colour-mode name of nColorMatch ("Color_Auto" for 0 and every value outside 1 to 9).
LPCSTR ColorModeName(LONG colorMatch);
// The pairs of the first colour-setting group of that name, or null.
const ColorSettingPair* FindColorModePairs(const ColorSettingGroup* groups, LPCSTR name);

// Handlers of the groups "Embeded_1" to "Embeded_10"; handler 1 writes the per-page settings.
typedef void (*EmbeddedGroupHandler)(PDEVOBJ devobj, int groupIndex, DWORD formatterArg, IUnknown* ticket,
                                     IStream* stream);
#define EMBEDDED_GROUP_HANDLERS 10
// Replaces handler n (1 to 10); null restores the built-in one. Answers the handler it replaced.
EmbeddedGroupHandler SetEmbeddedGroupHandler(int n, EmbeddedGroupHandler handler);

// Called with each group name as the walk visits it (before its keys); null stops. For tracing.
typedef void (*GroupVisitRecorder)(LPCSTR group, void* user);
void SetGroupVisitRecorder(GroupVisitRecorder recorder, void* user);

// Removes the generator's earlier entries from a PrintTicket or a PrintCapabilities document.
void DeletePrintTicketEntries(IXMLDOMDocument2* ticket);
// The per-page line count the removal uses, as the data file's feature settings give it: the
// leading number of the file's first "PPS_LVEditLines" entry, 0 when it is not listed or not a
// number. The attach reads it from the file it has open; a removal without one reads the file.
LONG ReadPerPageEditLines(DriverDataFile* file);
void DeleteCapabilitiesEntries(IXMLDOMDocument2* capabilities);

// Set-up steps 2 to 10 of a call over a device object whose private block is set; the stream is
// left to the caller.
void PrepareJobCommandCall(JobCommandCall& call);
// Step 9: the per-job values of the printer's per-user key, read into PerJob() and the private block.
void LoadPerJobUserValues(JobCommandCall& call);
// Visits one group of the table (the walk's dispatch); exceptions stay inside.
void DispatchJobCommandGroup(JobCommandCall& call, const JobCommandGroup& group, int groupIndex);
// The groups of EmitColorGroup: the names beginning "XPS_" and nine others.
bool IsColorGroupName(LPCSTR name);
void EmitColorGroup(JobCommandCall& call, LPCSTR name, JobCommandRow* rows);

// The whole export: set-up, walk, close. Answers S_OK when every entry was written, else the
// status of what was left out (jobcmdfailures.h: a secret that could not be enciphered, a ticket
// refused); the failures name what.
int OutputPJLStartCommand(PDEVOBJ devobj, DWORD formatterArg, IUnknown* ticket);
