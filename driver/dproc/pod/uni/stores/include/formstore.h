// Overlay forms outside the sheets: the header of an overlay form file (.QFM), the per-user list
// of form files (host overlays) with the shared-folder scan, the per-user list of forms kept in
// the printer (printer overlays) merged with the device's own list, and the lookups the form
// check export makes.
//
// The form-file list lives in the registry ("FormCount", "Form%d" from 1, "SharedFormCount")
// under the user's store key, or on Windows NT 4.0 in the printer's section of ZVFORM.INI in the
// Windows folder. The stored order is the shared forms, then the user's own, so a position of
// the combined list names the value "Form<position + 1>".
#pragma once

#include "devicerecords.h"
#include "formfileheader.h"
#include "privatedevmode.h"
#include "windows.h"
#include "winreg.h"

struct FeatureRecord;

constexpr DWORD kFormHeaderV1Size = 96;
constexpr DWORD kMaxStoredForms = 1000;  // "FormCount" above this is taken as this many

// 1 when the file opens for shared reading and its header is valid ("QFM3"; version 1 with 96
// bytes, the UTF-16 name then zero; version 2 with 224 bytes); the buffer holds the header.
int ReadFormFileHeader(LPCWSTR path, FormFileHeader* header);
// The name a reader shows: the 8-bit name (ANSI code page) when not empty, else the UTF-16 one.
void GetFormFileDisplayName(const FormFileHeader& header, LPWSTR name, DWORD count);

// Whether the model's overlays are form files ("Overlay_DlgType" "SoftOverlay" or
// "SoftAndPrinter2Overlay", a FormFileList) rather than forms kept in the printer (a FormList).
BOOL ModelUsesFormFiles(const FeatureRecord* record);

enum FormStoreKind : int { kFormStoreRegistry = 0, kFormStoreIni = 1 };

// In memory only (native pointers).
struct FormFileEntry {
  WCHAR* path;  // owned, any length
  FormFileHeader header;
  FormFileEntry* prev;
  FormFileEntry* next;
  int shared;  // 0 own list, 1 shared list
};

struct FormFileList {
  FormStoreKind kind;
  HKEY key;                // registry kind
  WCHAR iniPath[MAX_PATH]; // INI kind: <Windows folder>\ZVFORM.INI
  WCHAR section[MAX_PATH]; // INI kind: the printer name as given
  FormFileEntry* first;
  FormFileEntry* last;
  FormFileEntry* sharedFirst;
  FormFileEntry* sharedLast;
};

// Whether the form stores are the NT 4.0 INI file (platform NT, major version 4).
BOOL FormStoreUsesIni();
// "<Windows folder>\ZVFORM.INI"; FALSE when it does not fit MAX_PATH.
BOOL GetZvFormIniPath(LPWSTR path, DWORD count);

FormFileList* LoadFormFileList(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName);
void FreeFormFileList(FormFileList* list);
FormFileEntry* GetFormFileListHead(const FormFileList* list);
FormFileEntry* GetSharedFormFileListHead(const FormFileList* list);
FormFileEntry* AddFormFileEntry(FormFileList* list, LPCWSTR path);
FormFileEntry* AddSharedFormFileEntry(FormFileList* list, LPCWSTR path);
int RemoveFormFileEntry(FormFileList* list, FormFileEntry* entry);
void ClearSharedFormFiles(FormFileList* list);
DWORD ScanFormFolder(FormFileList* list, LPCWSTR folder);
DWORD SaveSharedFormFileList(FormFileList* list);
int SaveFormFileList(FormFileList* list);

// The value "Form<position + 1>" of the printer's form-file store; FALSE when absent or empty.
BOOL ReadStoredFormPath(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName, LONG position, LPWSTR path,
                        DWORD count);
// The stored "SharedFormCount" (0 when absent).
DWORD ReadSharedFormCount(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName);
int IsSharedFormPosition(HANDLE printer, LONG position);
// The stored path of a position, emptied unless it lies in the shared folder while that is on
// (or either folder text is shorter than 2 characters). 0 when nothing is stored there.
int GetFormFilePathAt(const DocDMode* block, const DevOption* devOption, HANDLE printer, LONG position, LPWSTR path);
int CheckFormFileAt(const DocDMode* block, const DevOption* devOption, HANDLE printer, LONG position);

// Printer overlays.
struct FormListEntry {
  CHAR fileName[41];
  CHAR formName[64];
  LONG onDevice;
  LONG registered;
  FormListEntry* prev;
  FormListEntry* next;
  LONG location;  // value of an "OvlForm_Location" option
};

struct FormList {
  HKEY key;
  FormListEntry* first;
  FormListEntry* last;
};

FormList* LoadFormList(LPCWSTR company, LPCWSTR printerName, LPCWSTR driverName);
void FreeFormList(FormList* list);
FormListEntry* GetFormListHead(const FormList* list);
FormListEntry* FindFormListEntry(const FormList* list, LPCSTR fileName, LONG location);
FormListEntry* AddFormListEntry(FormList* list, LPCSTR fileName, LONG location);
int RemoveFormListEntry(FormList* list, FormListEntry* entry);
void PruneDeviceOnlyForms(FormList* list);
int SaveFormList(FormList* list);

// What the device merge asks of the device services (QXVDDPRC's entries by default).
struct FormDeviceSource {
  BOOL (*isModelOk)(LPCSTR address);
  DeviceOverlayList* (*overlayRequest)(LPCSTR address, LONG storageKind);
  void (*freeOverlayInfo)(void* block);
  // The printer's address as 8-bit text; FALSE when it has none.
  BOOL (*printerAddress)(LPCWSTR printerName, LPSTR buffer, DWORD size);
};
// QXVDDPRC's entries as bound at attach (any of them may be null).
FormDeviceSource DefaultFormDeviceSource();
// Locations come from the dialog model's "OvlForm_Location" list (GetOvlFormLocationValue).
void RefreshFormListFromDevice(FormList* list, LPCWSTR printerName, const FormDeviceSource& source);
int GetOverlayFormLocationName(const FeatureRecord* record, LONG location, LPWSTR text, DWORD count);

// The form check with the model given (CheckFormFile uses the library's): 1 when the job may go
// on, 0 when a chosen form is shared while the shared folder is off, has no stored value, or is a
// file of the shared folder that is missing or not a form file.
int CheckFormFileFor(const FeatureRecord* record, HANDLE printer, const DocDMode* block, const DevOption* devOption);
