// The process-wide state of the job ticket generator: what attach reads once (the model, the
// device options, the colour-setting commands, the cipher settings, the job-command templates)
// and the library's lock, which every export holds while it uses that state.
#pragma once

#include <string>

#include "deviceoptions.h"
#include "featurerecord.h"
#include "jobcmdtemplates.h"
#include "oempdevjob.h"
#include "prcomoem.h"
#include "windows.h"

#define OEMPDEV_SIZE 704
#define OEMPDEV_HOOK_SLOTS 27

// The per-device state on DEVOBJ::pdevOEM, zero-filled by the caller before each call. In
// memory only: the hooks, the list copy and the handle are native pointers, so the record is
// laid out in the documented field order and padded to the 704 bytes the caller allocates.
struct OemPdev {
  void* hooks[OEMPDEV_HOOK_SLOTS];
  WCHAR documentName[200];
  LONG documentPages;
  LONG documentStarted;
  LONG jobId;
  LONG pageCounter;
  LONG nupKind;
  LONG lastDocumentPages;
  LONG sheetCount;
  LONG firstPageOrientation;
  LONG frontBackFlag;
  LONG pageTotal;
  LONG lastPageTotal;
  void* perPageList;
  HANDLE escapeHandle;
  LONG faceCount;
  LONG suppressDrawing;
  SHORT interimControlIndex;
  SHORT interimFlag;
};
static_assert(sizeof(OemPdev) <= OEMPDEV_SIZE, "OemPdev must fit the caller's 704 bytes");
// Callers that name the job use the shared view of these fields.
static_assert(offsetof(OemPdev, documentName) == offsetof(OemPdevJobFields, documentName) &&
              offsetof(OemPdev, jobId) == offsetof(OemPdevJobFields, jobId) &&
              OEMPDEV_HOOK_SLOTS == kOemPdevHookSlots);

// Colour-setting commands: one group per colour mode, each with key/value pairs. Names, keys and
// values are cut to 31 characters. In memory only (pair pointers native).
struct ColorSettingPair {
  CHAR key[32];
  CHAR value[32];
};
static_assert(sizeof(ColorSettingPair) == 64);
struct ColorSettingGroup {
  CHAR name[32];
  ColorSettingPair* pairs;  // ended by an all-zero pair; null when they could not be read
};

struct RenderModule {
  HMODULE instance = nullptr;
  FeatureRecord* record = nullptr;
  DeviceOptionTable* deviceOptions = nullptr;
  ColorSettingGroup* colorSettings = nullptr;  // ended by an all-zero group
  JobCommandTemplates templates;
  bool templatesLoaded = false;
  LONG defaultPaper = -1;
  std::string defaultPaperKey;
  WCHAR vendorName[256] = u"TERVANE";
  // The per-page line count of the entry removal, read at attach from the open data file.
  bool perPageEditLinesRead = false;
  LONG perPageEditLines = 0;
};

RenderModule& Render();

// The library's lock over the state above: a static object, so it exists before the first export
// and is gone with the library, leaving nothing behind at unload.
class RenderLock {
 public:
  RenderLock();
  ~RenderLock();
  RenderLock(const RenderLock&) = delete;
  RenderLock& operator=(const RenderLock&) = delete;
};

// Attach and detach, in their order.
void RenderAttach(HMODULE instance);
void RenderDetach();
// The attach-time load of the device data; 1 when the data file was read.
int GetDefaultInputPaperKey();
void FreeDeviceData();
// Loads the templates once per process (later calls return at once).
void LoadJobCommandTemplates();
void FreeJobCommandTemplates();

// Folder of this library with its trailing separator, or the printer-driver directory + "\3\".
std::u16string RenderModuleFolder();

// Reads "ColorSettingCommand" of an open device data file; null when absent.
ColorSettingGroup* LoadColorSettingCommands(DriverDataFile* file);
void FreeColorSettingCommands(ColorSettingGroup* groups);
// Index of the first pair whose key equals name, or of the terminating pair.
int FindColorSettingPair(const ColorSettingPair* pairs, LPCSTR name);

// Value of the leading decimal digits of text, saturating at the largest LONG; no digit (or null) gives 0.
LONG ParseDecimalDigits(LPCSTR text);
// The switch for a small kind number (only the low byte counts); any other kind answers 1.
LONG GetFeatureSwitchByKind(LONG kind);

// Wide to code page and to UTF-8 into a destination of size bytes (cleared first, terminated
// when shorter).
int WideToCodePage(LPCWSTR text, int length, LPSTR dest, int size, UINT codePage);
int WideToUtf8(LPCWSTR text, int length, LPSTR dest, int size);

int GetJobDocumentName(HANDLE printer, DWORD jobId, LPWSTR dest, DWORD size);
int GetJobUserName(HANDLE printer, DWORD jobId, LPWSTR dest, DWORD size);
// The name the spooler's own account goes by: "SYSTEM" or "system", exactly.
bool IsSpoolerAccountName(const std::u16string& name);
// The calling thread's user, or the job's owner when the thread runs as the spooler's "system"
// account; encoding 1 UTF-8, 2 code page, otherwise nothing. Answers 1.
int GetUserNameText(HANDLE printer, LPSTR dest, int size, int encoding, DWORD jobId);
int GetHostNameText(HANDLE printer, int size, LPSTR dest, int encoding);

// "Software\<vendor>\<driver>\<printer>" for the printer; empty when a name is missing.
std::u16string PrinterUserKeyPath(HANDLE printer);
// While one lives, the calling thread reads the path of `printer` once and reuses it: within one
// job-command call the printer's driver and name stay as they are, and every value placeholder
// asks for the path again.
class UserKeyPathScope {
 public:
  explicit UserKeyPathScope(HANDLE printer);
  ~UserKeyPathScope();
  UserKeyPathScope(const UserKeyPathScope&) = delete;
  UserKeyPathScope& operator=(const UserKeyPathScope&) = delete;
  // The path of `printer` kept by the innermost scope of this thread; null when none keeps it.
  static const std::u16string* Kept(HANDLE printer);

 private:
  HANDLE printer_;
  bool known_ = false;
  std::u16string path_;
  UserKeyPathScope* outer_;
};
int ReadEncryptionKeyRegistry(HANDLE printer, DWORD jobId, SHORT* check, BYTE* keyData, SHORT* keyLength);
int LoadEncryptionKeyIntoDevOption(PDEVOBJ devobj, DevOption* devOption);
int ReadOptionIdList(PDEVOBJ devobj, DevOption* devOption);
// Printer data "DevOption" into a zero-filled block; 1 when read.
int ReadDevOptionPrinterData(DevOption* buffer, HANDLE printer);
// The user's stored personal information of the printer into the call's private block. Answers 0.
int LoadJobPersonalInfo(PDEVOBJ devobj);
// Copies the user's inter-sheet list numbered by the private block's CoverMFP.nPerPageList (1 to
// 10) into one zero-filled global block (header, then the entries, the header's entry pointer
// moved into the block) and hangs it on the OemPdev, replacing an earlier copy; entries marked as
// in conflict are left out. A missing list gives an empty copy. 1 when copied, else 0 (no list
// number in range, no printer names, or memory short).
int CopyUserInterSheetList(PDEVOBJ devobj);
// Frees the OemPdev's list copy, if any, and clears the pointer.
void FreeUserInterSheetListCopy(OemPdev* pdev);
// The per-user state a job's commands start from: clears the OemPdev list copy, then copies the
// user's inter-sheet list and loads the personal information into the private block.
void LoadJobUserState(PDEVOBJ devobj);
// The local date as "YYYYMMDD", in the API form only (0 and nothing written otherwise).
int FormatCurrentDate(PDEVOBJ devobj, BOOL api, BOOL utf8, LPSTR out, int capacity);
