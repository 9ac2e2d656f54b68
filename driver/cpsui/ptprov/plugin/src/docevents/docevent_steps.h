// The print-start sequence both document-event paths run at the start of a job (event 7 on the
// XPS path, event 13 on the GDI path): the checks and pop-ups, the job identity and the per-job
// values in the per-printer per-user key that the job ticket generator reads back.
#pragma once

#include <memory>
#include <vector>

#include "deviceoptions.h"
#include "msxml6.h"
#include "privatedevmode.h"
#include "windows.h"
#include "winspool.h"

// Private escapes to the job's device context.
constexpr int kEscapeAuthenticationCancelled = 0x40002;  // no data
constexpr int kEscapeUserSettingSecurity = 0x40010;      // the private block
constexpr int kEscapeDocumentName = 0x40015;             // the block's document-name field

// Answers of a pop-up.
constexpr int kPopupConfirmed = 1;
constexpr int kPopupCancelled = 2;

// What the print-start operations of the authentication dialogs and the preview work on.
struct PrintStartContext {
  HANDLE printer;
  HDC dc;
  DocDMode* block;
  DevOption* devOption;
  const BYTE* authCapability;  // 64 bytes
  HMODULE uiLibrary;
  void* session;  // the device-link session, null without one
};

// The print-start operations of the authentication dialogs and the preview, bound to the UI
// plug-in's own at first use. A null entry is an operation that is not there: the events then go
// on as for a job with no prompt and no preview.
struct PrintStartOperations {
  int (*runAuthentication)(const PrintStartContext& context);          // 1, 2 or no prompt
  int (*promptUserSettingSecurity)(const PrintStartContext& context);  // sends escape 0x40010 itself
  BOOL (*isUserSettingSecurityNeeded)(const PrintStartContext& context);
  BOOL (*isEncryptionKeyNeeded)(const PrintStartContext& context);
  void (*storeEncryptionKeyValues)(const PrintStartContext& context);
  void (*storeOptionIdList)(const PrintStartContext& context);
  BOOL (*isPreviewInstalled)();
  void (*launchPreview)(HANDLE printer, const JOB_INFO_2W* job);
  // The document-name prompt over the block's szJobDocumentName (the job's name on entry): 1 with
  // the name confirmed, 2 cancelled, 0 not shown. Unbound, QXVUIPRC's pop-up is asked for.
  int (*promptDocumentName)(const PrintStartContext& context);
};
PrintStartOperations& PrintStartBindings();

// The copy of the printer's device options that the events of the process share, refilled at
// each document event (the defaults when the printer has none of the right size).
DevOption& EventDevOption();
void ReadDevOptionPrinterData(HANDLE printer, DevOption* out);

// WpfDocEventFlags: 0x30, 0x0C more when the secure-print pop-up answered 1 or 2, then 3 more
// when the authentication prompt answered 1, or 1 more when it answered 2.
DWORD WpfDocEventFlags(int authentication, int securePrint);

// The job's information (level 2) in its own buffer; empty when it cannot be read.
struct JobInformation {
  std::vector<BYTE> buffer;
  const JOB_INFO_2W* info() const { return buffer.empty() ? nullptr : reinterpret_cast<const JOB_INFO_2W*>(buffer.data()); }
};
// false when the block cannot be allocated; `info` stays empty when the job reports no data.
bool ReadJobInformation(HANDLE printer, DWORD jobId, JobInformation* job);
// The private block inside the job's DEVMODE: on systems from 6.0 with a service pack (or a
// server) on, the DEVMODE must first pass the private-part check; null when there is none.
DocDMode* GetJobPrivateBlock(HANDLE printer, DEVMODEW* devMode);
// The block found with any size word, when its whole 11,312 bytes lie inside the driver-extra
// area (a block cut short is not read past its end); null otherwise.
DocDMode* FindWholePrivateBlock(DEVMODEW* devMode);

struct PrintStartJob {
  // What both paths know of every job: its printer, device context, id, spooler record and block.
  PrintStartJob(HANDLE printer, HDC dc, DWORD jobId, const JOB_INFO_2W* job, DocDMode* block)
      : printer(printer), dc(dc), jobId(jobId), job(job), block(block) {}
  HANDLE printer;
  HDC dc;  // where the escapes go
  DWORD jobId;
  const JOB_INFO_2W* job;
  DocDMode* block;
  bool overlayCreation = false;
  bool preview = false;        // the job shows a preview: no authentication or secure-print pop-up
  bool gdi = false;            // the GDI path: no ticket, the output method stays on a cancel
  IXMLDOMDocument2* ticket = nullptr;  // the XPS path's ticket (output method, overlay names)
};

// The printer-and-user lock around the hand-over of the per-job values to the generator.
class DocEventJobLock {
 public:
  explicit DocEventJobLock(HANDLE printer);
  ~DocEventJobLock();
  DocEventJobLock(const DocEventJobLock&) = delete;
  DocEventJobLock& operator=(const DocEventJobLock&) = delete;
  bool Held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};
struct PrintStartResult {
  bool identified = false;  // the job identity was written: the per-job values follow
  int authentication = 0;   // the prompts' answers (0: not shown)
  int securePrint = 0;
  int documentName = 0;
  WCHAR jobId[27] = {};
  char jobIdA[27] = {};
  // Held from the job identity on; the caller lets go once the generator has read the values.
  std::unique_ptr<DocEventJobLock> lock;
};

// Steps 9 to 22 of the job start: from loading the user-interface library to the per-job values.
// What ends the sequence early leaves `identified` false.
void RunPrintStart(const PrintStartJob& job, PrintStartResult* result);

// Whether the option selected for a private feature keyword is named `text` (false also without
// the feature); false when the ticket cannot be read.
bool TicketOptionEquals(IXMLDOMDocument2* ticket, const WCHAR* keyword, const WCHAR* text, bool* equal);

// The generator's status for a secret the user gave that it could not encipher (or read back)
// and so left out of the ticket. An empty secret left out has a status of its own.
constexpr HRESULT kGeneratorSecretNotEnciphered = (HRESULT)0x80071770;

// The generator's rewrite of the ticket at the start of a document, with the job named. Answers
// what the generator reports it left out (S_OK: nothing); a secret the user gave left out cancels
// the job, which must not print without it.
HRESULT InvokeWpfDocEvent(DocDMode* block, HANDLE printer, IXMLDOMDocument2* ticket, DWORD flags, DWORD jobId,
                          const WCHAR* documentName);

// Cancels the job on a printer handle of its own opened by the printer's name. A reason becomes
// the job's status text first, so that whoever reads the job (the program that printed it, the
// job list) learns why it ended.
void CancelPrintJob(HANDLE printer, DWORD jobId, const WCHAR* reason = nullptr);

// The lock's name for a printer and a user: no backslash, so it names one object.
void DocEventLockName(const WCHAR* printer, const WCHAR* user, WCHAR* name, DWORD count);
