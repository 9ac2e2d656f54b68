/*
 * Takes a print job through its start: it checks the overlay form, asks the pop-ups, and leaves
 * the answers in the printer's per-user registry key for the job ticket generator. RunPrintStart
 * drives the sequence and hands its outcome back in PrintStartResult, including a lock that the
 * caller keeps until the generator has read the values. InvokeWpfDocEvent is the separate second
 * half: it loads the generator, lets it rewrite the ticket and cancels the job if a secret had to
 * be left out. The job's private block is the shared state, changed in place by the steps and read
 * by the later ones. Nearly all early exits happen before the job identity is written, and they
 * leave `identified` false.
 */
#include "docevent_steps.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "authstore.h"
#include "comref.h"
#include "devmodecheck.h"
#include "featurerecord.h"
#include "formfilerequest.h"
#include "jobidentifier.h"
#include "keywordtables.h"
#include "oempdevjob.h"
#include "pdlbinding.h"
#include "pluginmodule.h"
#include "printstart.h"
#include "ptdocument.h"
#include "userkey.h"
#include "wingdi.h"
#include "winnls.h"
#include "winuser.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

constexpr DWORD kNameChars = 260;
constexpr DWORD kAuthCapabilitySize = 64;
// Two minutes. A wait that runs out does not end the event; it leaves the lock object with Held()
// false.
constexpr DWORD kLockWaitMs = 120000;
// Counted in bytes, unlike kNameChars: 520 bytes are 260 wide characters, the room for one listed
// form path.
constexpr DWORD kFormNameBytes = 520;

typedef void* (*VxlkCreateProc)();
typedef int (*VxlkDeleteProc)(void*);
typedef int (*GetAuthCapabilityProc)(HANDLE, LPCWSTR, void*, DevOption*, BYTE*, DWORD);
typedef int (*CheckFormFileProc)(HANDLE, const DocDMode*, const DevOption*);
typedef int (*GetFormFileNameProc)(FormFileDialogRequest*);
typedef int (*FileNameSettingProc)(void*);
typedef ULONG (*WpfDocEventProc)(IUnknown*, PDEVOBJ, DWORD);
typedef HRESULT (*JobCommandErrorProc)(LPWSTR, DWORD);
typedef int (*BdcSetNotifyPrintProc)(const char*, const char*);

// Owns one reference to a module, or none when null. Copying is ruled out because two owners would
// free the same reference twice.
struct LibraryHandle {
  explicit LibraryHandle(HMODULE h) : module(h) {}
  ~LibraryHandle() {
    if (module) FreeLibrary(module);
  }
  LibraryHandle(const LibraryHandle&) = delete;
  LibraryHandle& operator=(const LibraryHandle&) = delete;
  HMODULE module;
};

// Closes the key on scope exit, so the steps below can return at any failed write without leaving
// it open.
struct RegKey {
  ~RegKey() {
    if (key) RegCloseKey(key);
  }
  HKEY key = nullptr;
};

bool OpenPrinterUserKey(HANDLE printer, RegKey* key) { return ::OpenPrinterUserKey(printer, &key->key); }

LSTATUS WriteText(HKEY key, LPCWSTR name, const WCHAR* text) {
  // REG_SZ data is sized in bytes with its terminator: "AB" is stored as (2 + 1) * 2 = 6 bytes.
  // The text must not be null, since wcslen reads it.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        (DWORD)((wcslen(text) + 1) * sizeof(WCHAR)));
}
LSTATUS WriteDword(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}
LSTATUS WriteBinary(HKEY key, LPCWSTR name, const void* data, DWORD size) {
  return RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

// The device-link session of one event: QXVUIPRC's entries bound for the process and a session
// made with them. Without the device-link entries there is no session and no prompt.
class UiLibrarySession {
 public:
  UiLibrarySession() : library_(LoadUiLibrary()) {
    BindUiProcedureEntries(library_.module);
    if (auto create = reinterpret_cast<VxlkCreateProc>(Plugin().ui.VXLKCom_Create)) session_ = create();
  }
  // This body runs before library_ is destroyed, so the delete entry is called while the library's
  // reference is still held.
  ~UiLibrarySession() {
    if (session_)
      if (auto del = reinterpret_cast<VxlkDeleteProc>(Plugin().ui.VXLKCom_Delete)) del(session_);
  }
  UiLibrarySession(const UiLibrarySession&) = delete;
  UiLibrarySession& operator=(const UiLibrarySession&) = delete;

 private:
  LibraryHandle library_;
  void* session_ = nullptr;
};

// The device link for the authentication capability: absent (QXVUIPRC has none of its entries),
// failed (the entries are there but no session could be made) or bound.
class DeviceLinkBinder {
 public:
  enum State { kAbsent, kFailed, kBound };
  State BindAuthCapability(HMODULE given) {
    // A reference of its own is preferred. The caller's module is only borrowed, and owns_ records
    // the difference so that a borrowed module is never freed here.
    library_ = LoadUiLibrary();
    owns_ = library_ != nullptr;
    if (!library_) library_ = given;
    if (!library_) return kFailed;
    create_ = reinterpret_cast<VxlkCreateProc>(GetProcAddress(library_, "VXLKCom_Create"));
    delete_ = reinterpret_cast<VxlkDeleteProc>(GetProcAddress(library_, "VXLKCom_Delete"));
    capability_ = reinterpret_cast<GetAuthCapabilityProc>(GetProcAddress(library_, "Bidi_PrintStart_GetAuthCapability"));
    // Only the lack of all three entries counts as absent, which lets the job go on. With create
    // and delete present but no capability entry, the next test answers kFailed and RunPrintStart
    // stops.
    if (!create_ && !delete_ && !capability_) {
      Release();
      return kAbsent;
    }
    // The tests short-circuit, so a session is made only once all three entries are known, and
    // Release always has the means to delete it.
    if (!create_ || !delete_ || !capability_ || !(session_ = create_())) {
      Release();
      return kFailed;
    }
    return kBound;
  }
  // Good for one call: it clears capability_, so a second call would ask nothing. delete_ is kept
  // for Release, so the caller must keep the module loaded by a reference of its own; in
  // RunPrintStart `ui` does that, being declared before the binder and destroyed after it.
  void GetAuthCapability(HANDLE printer, LPCWSTR printerName, DevOption* devOption, BYTE* buffer) {
    if (capability_) capability_(printer, printerName, session_, devOption, buffer, kAuthCapabilitySize);
    // The library is freed at once; the session stays until the binder is released.
    if (owns_ && library_) FreeLibrary(library_);
    library_ = nullptr;
    owns_ = false;
    capability_ = nullptr;
  }
  void* Session() const { return session_; }
  // The session goes before the library whose code deletes it. Clearing the fields makes a second
  // call harmless, which matters because the destructor calls this again after an explicit
  // Release.
  void Release() {
    if (session_ && delete_) delete_(session_);
    if (owns_ && library_) FreeLibrary(library_);
    session_ = nullptr;
    library_ = nullptr;
    owns_ = false;
    create_ = nullptr;
    delete_ = nullptr;
    capability_ = nullptr;
  }
  ~DeviceLinkBinder() { Release(); }

 private:
  HMODULE library_ = nullptr;
  bool owns_ = false;
  VxlkCreateProc create_ = nullptr;
  VxlkDeleteProc delete_ = nullptr;
  GetAuthCapabilityProc capability_ = nullptr;
  void* session_ = nullptr;
};

bool MiddleServerInForce(const DevOption& devOption) {
  return IsDeviceOptionSet(&devOption, Plugin().deviceOptions, "DevUserAuthentication", "DevUserAuthentic_InterSV") !=
         FALSE;
}

// The middle server's update count against the one last seen: a change drops the stored user.
void MiddleServerBookkeeping(HANDLE printer, DocDMode* block, const DevOption& devOption, BYTE authType,
                             DWORD lastCount) {
  const LPCWSTR vendor = Plugin().vendorName;
  const bool middle = MiddleServerInForce(devOption);
  if (authType == 4 && middle) {
    DWORD count = 0;
    // A count that cannot be read proves no change, so the stored user is then kept.
    if (ReadMiddleServerUpdateCount(printer, vendor, &count) && count != lastCount) {
      block->bRecipientUser = 0;
      WriteAuthUserType(printer, vendor, 0);
      WriteMiddleServerLastUpdateCount(printer, vendor, count);
    }
  } else if ((authType == 4) != middle) {
    block->bRecipientUser = 0;
    WriteAuthUserType(printer, vendor, 0);
    // Storing the present count makes it the baseline, so that the next job does not take it for a
    // change. It starts at zero in case the read supplies nothing.
    DWORD count = 0;
    ReadMiddleServerUpdateCount(printer, vendor, &count);
    WriteMiddleServerLastUpdateCount(printer, vendor, count);
  }
}

// Wide text cut to `chars` - 1 characters and terminated, the rest of the field zero.
void CopyWide(WCHAR* to, size_t chars, const WCHAR* from, size_t fromChars) {
  std::memset(to, 0, chars * sizeof(WCHAR));
  // With `chars` 13 the index stops at 11: twelve characters are copied and element 12 keeps its
  // zero. The copy also stops at the source's terminator, so a source shorter than `fromChars` is
  // not read past its end.
  for (size_t i = 0; i + 1 < chars && i < fromChars && from[i]; ++i) to[i] = from[i];
}

void BuildUserAuthRecord(const DocDMode& b, UserAuthRecord* r) {
  // The record is stored as raw bytes over its whole size, so padding and unused field ends must
  // be zero and not leftover stack contents.
  std::memset(r, 0, sizeof *r);
  r->userKind = b.bRecipientUser;
  std::memcpy(r->userName, b.szRecipientUserName, sizeof r->userName);
  // Passwords are copied as fixed-size bytes with their length beside them, because a zero byte
  // need not end them. The block's field must be at least as large as the record's.
  std::memcpy(r->userPass, b.byRecipientPassword, sizeof r->userPass);
  r->userPassLen = b.nRecipientPasswordLen;
  CopyWide(r->departmentName, 13, b.szDepartmentName, 13);
  std::memcpy(r->departmentPass, b.byDepartmentPassword, sizeof r->departmentPass);
  r->departmentPassLen = b.nDepartmentPasswordLen;
  r->authServerNumber = (int16_t)b.nServerSetting;
  CopyWide(r->treeOrDomain, 81, b.szTreeDomainName, 81);
  CopyWide(r->expenseCode, 9, b.szExpenseCode, 9);
  std::memcpy(r->expenseCodePass, b.byExpenseCodePassword, sizeof r->expenseCodePass);
  r->expenseCodePassLen = b.nExpenseCodePasswordLen;
}

// Follows the same pattern as BuildUserAuthRecord: zero the whole record, cut the text to fit, and
// carry the password as bytes with a length.
void BuildUserSettingRecord(const DocDMode& b, PersonalInfoRecord* r) {
  std::memset(r, 0, sizeof *r);
  CopyWide(r->securePrintId, 17, b.szSecurePrintId, 17);
  std::memcpy(r->securePrintPass, b.bySecPassword, sizeof r->securePrintPass);
  r->securePrintPassLen = b.nSecPasswordLen;
}

// The ticket's option of a paper-group keyword, stored into the block where the keyword lives.
void StoreTicketOutputMethod(DocDMode* block, const char* keyword, IXMLDOMDocument2* ticket) {
  if (!ticket || !block) return;
  CPTDocument doc(ticket);
  Bstr name;
  std::u16string wide = Utf8ToUtf16(keyword);
  if (doc.GetSelectedOptionName(u"", wide.c_str(), name.Out()) != S_OK || !name.Get()) return;
  std::string option = Utf16ToUtf8(name.Get()).substr(0, 63);
  const KeywordGroupTables& paper = kKeywordGroupTables[0];
  const KeywordOptionRow* rows = paper.options;
  const KeywordOptionRow* found = nullptr;
  // The table is a flat list: a row marked kKeywordFeatureRow opens a keyword, its options follow
  // until the next such row, and a null name ends everything. The inner loop must stop at the next
  // keyword, or an option of the same name elsewhere could match.
  for (size_t i = 0; rows[i].name && !found; ++i) {
    if (rows[i].value != kKeywordFeatureRow || std::strcmp(rows[i].name, keyword) != 0) continue;
    for (size_t j = i + 1; rows[j].name && rows[j].value != kKeywordFeatureRow; ++j)
      if (option == rows[j].name) {
        found = &rows[j];
        break;
      }
    break;
  }
  if (!found) return;
  for (const KeywordLocationRow* l = paper.locations; l->keyword; ++l) {
    if (std::strcmp(l->keyword, keyword) != 0) continue;
    // A location is used only if it is 1 to 4 bytes wide and lies wholly inside DocDMode;
    // otherwise the write would reach past the block or past `bytes`.
    if (l->offset < 0 || l->size <= 0 || l->size > 4 || (size_t)(l->offset + l->size) > sizeof(DocDMode)) return;
    const uint32_t value = (uint32_t)found->value;
    // Low byte first, so that a narrower field gets the low part: the value 0x0102 with size 2 is
    // stored as 02 01.
    BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    std::memcpy(reinterpret_cast<BYTE*>(block) + l->offset, bytes, (size_t)l->size);
    return;
  }
}

// The old entry is removed before the new one is appended, so the keyword does not stand in the
// ticket twice. The first failure is returned and the remaining steps are skipped.
HRESULT ReplaceTicketString(IXMLDOMDocument2* ticket, const WCHAR* keyword, const WCHAR* text) {
  CPTDocument doc(ticket);
  HRESULT hr = doc.RemoveKeyword(keyword);
  if (FAILED(hr)) return hr;
  ComRef<IXMLDOMElement> init;
  hr = doc.CreateStringParameterInit(keyword, text, init.Out());
  if (FAILED(hr)) return hr;
  return doc.AppendToRoot(init.Get());
}

std::u16string OverlayFormRefusal(IXMLDOMDocument2* ticket) {
  std::u16string path;
  if (ticket) {
    // The path only improves the wording. A ticket that throws must not stop the cancel that uses
    // this text, so the general phrase is used instead.
    try {
      CPTDocument doc(ticket);
      LONG kind = 0;
      Bstr text;
      if (doc.GetParameterValue(u"", u"JobZVdmOverlayFileName", &kind, text.Out()) == S_OK && text.Get())
        path = text.Get();
    } catch (const CXDException&) {
      path.clear();
    }
  }
  const std::u16string form = path.empty() ? u"the overlay form the job prints with" : u"the overlay form " + path;
  return form + u" is not one of the printer's forms, or its file cannot be read as a form";
}

bool CheckOverlayFormFile(HMODULE ui, HANDLE printer, const DocDMode* block, const DevOption* devOption) {
  auto check = reinterpret_cast<CheckFormFileProc>(GetProcAddress(ui, "CheckFormFile"));
  // A library without the check counts as a pass; only an answer of 0 refuses the form.
  return !check || check(printer, block, devOption) != 0;
}

// The document-name pop-up: 1 confirmed (the name reaches the device context and "JOBNAME"),
// 2 cancelled, 0 not shown, or the registry error of a failed write. Whenever the job asks for the
// pop-up, "JOBNAME" is written: the confirmed name, or else the job's own, never an earlier job's.
int AskDocumentName(const PrintStartContext& context, const JOB_INFO_2W* job) {
  DocDMode* block = context.block;
  const FeatureRecord* record = Plugin().record;
  // Both the feature record and the job's own flag must ask for the pop-up; otherwise nothing is
  // written, "JOBNAME" included.
  if (!record || !record->PopupDocNameDlg || !block->bPopupDocNameDlg) return 0;
  const WCHAR* own = job && job->pDocument ? job->pDocument : u"";
  // The field is filled before the prompt because the prompt works over it: it finds the job's
  // name there and leaves the user's in its place.
  CopyWide(block->szJobDocumentName, kNameChars, own, kNameChars);
  int answer = 0;
  // A bound prompt takes precedence; the library's export is looked up only when none is bound.
  if (auto bound = PrintStartBindings().promptDocumentName) {
    answer = bound(context);
  } else if (auto popup = context.uiLibrary ? reinterpret_cast<FileNameSettingProc>(
                                                  GetProcAddress(context.uiLibrary, "Popup_FileNameSettingDlg"))
                                            : nullptr) {
    // The pop-up comes with the authentication dialogs: without it the job goes on unprompted.
    HANDLE handle = context.printer;
    struct {
      DocDMode* block;
      HANDLE* printer;
    } request{block, &handle};
    answer = popup(&request);
  }
  WCHAR name[kNameChars];
  if (answer == kPopupConfirmed) {
    // The escape sends the whole fixed-size field, not just the text up to its terminator.
    ExtEscape(context.dc, kEscapeDocumentName, (int)sizeof block->szJobDocumentName,
              reinterpret_cast<LPCSTR>(block->szJobDocumentName), 0, nullptr);
    CopyWide(name, kNameChars, block->szJobDocumentName, kNameChars);
  } else {
    CopyWide(name, kNameChars, own, kNameChars);
  }
  RegKey key;
  // This error shares the return value with the answers. It is 5, and RunPrintStart acts only on
  // 2, so a key that cannot be opened does not cancel the job.
  if (!OpenPrinterUserKey(context.printer, &key)) return (int)ERROR_ACCESS_DENIED;
  LSTATUS status = WriteText(key.key, u"JOBNAME", name);
  return status == ERROR_SUCCESS ? answer : (int)status;
}

// The overlay form the job creates: chosen by the user, named in the ticket and in the user's
// form list. false ends the event (a cancelled choice also cancels the job).
bool OverlayFormStep(const PrintStartJob& job, HMODULE ui, const WCHAR* printerName, const WCHAR* driverName,
                     const DevOption& devOption) {
  auto choose = reinterpret_cast<GetFormFileNameProc>(GetProcAddress(ui, "GetFormFileName"));
  if (!choose) return false;
  auto request = std::make_unique<FormFileDialogRequest>();
  std::memset(request.get(), 0, sizeof *request);
  request->mode = kFormDialogCreate;
  request->company = Plugin().vendorName;
  request->printerName = printerName;
  request->driverName = driverName;
  request->owner = GetActiveWindow();
  // Shared mode needs both the job's request and the device option; the shared folder is filled in
  // only then.
  request->sharedMode = job.block->nOverlay_Switch_op == OVERLAY_HOST_CREATE_SHARE && devOption.nOverlayShared != 0;
  if (request->sharedMode) CopyWide(request->sharedFolder, MAX_PATH, devOption.szServerFormFolder, 260);
  if (!choose(request.get())) {
    CancelPrintJob(job.printer, job.jobId);
    return false;
  }
  // The GDI path has no ticket, so there the choice is passed on through the registry values
  // alone.
  if (job.ticket) {
    ReplaceTicketString(job.ticket, u"JobZVdmOverlayFileName", request->path);
    ReplaceTicketString(job.ticket, u"JobZVdmOverlayOverlayName", request->formName);
  }
  RegKey key;
  if (!OpenPrinterUserKey(job.printer, &key)) return false;
  DWORD count = 0, type = 0, size = sizeof count;
  // A missing or malformed count is taken as 0: the search below is skipped and the new form
  // becomes "Form1".
  if (RegQueryValueExW(key.key, u"FormCount", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof count)
    count = 0;
  bool listed = false;
  for (DWORD i = 1; i <= count && !listed; ++i) {
    // 520 / 2 + 1 gives 261 zeroed characters while the query may fill only 260. Registry text can
    // come back without a terminator, and the spare element ends it for the comparison.
    WCHAR name[32], value[kFormNameBytes / sizeof(WCHAR) + 1] = {};
    StringCchPrintfW(name, 32, u"Form%d", (int)i);
    DWORD bytes = kFormNameBytes;
    if (RegQueryValueExW(key.key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) == ERROR_SUCCESS &&
        type == REG_SZ)
      listed = lstrcmpiW(value, request->path) == 0;
  }
  if (!listed && !request->sharedMode) {
    WCHAR name[32];
    StringCchPrintfW(name, 32, u"Form%d", (int)(count + 1));
    // The entry is written before the count. With three forms listed, "Form4" is stored and then
    // the count 4; if the second write fails, the count still covers only entries that exist.
    if (WriteText(key.key, name, request->path) != ERROR_SUCCESS ||
        WriteDword(key.key, u"FormCount", count + 1) != ERROR_SUCCESS)
      return false;
  }
  // These name the form for this job, so they are written even when the list already held it or
  // the form is shared.
  return WriteText(key.key, u"CreateFormPath_XPS", request->path) == ERROR_SUCCESS &&
         WriteText(key.key, u"CreateFormName_XPS", request->formName) == ERROR_SUCCESS;
}

// QXVBDCNT beside the plug-in is told the job's identifier and the printer's narrow name.
void CallBdcSetNotifyPrint(HANDLE printer, const char* jobIdA) {
  DWORD needed = 0;
  // This first call has no buffer and only asks for the size; the second one fills it.
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (!needed) return;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 1, info.data(), needed, &needed)) return;
  const WCHAR* wide = reinterpret_cast<const PRINTER_INFO_1W*>(info.data())->pName;
  char name[kNameChars] = {};
  // One byte less than the buffer is offered, so the last byte stays zero whatever the conversion
  // writes.
  if (wide) WideCharToMultiByte(CP_ACP, 0, wide, -1, name, kNameChars - 1, nullptr, nullptr);
  WCHAR path[MAX_PATH];
  if (!ModuleSiblingPath(u"QXVBDCNT.DLL", path, MAX_PATH)) return;
  LibraryHandle library(LoadLibraryW(path));
  if (!library.module) return;
  if (auto notify = reinterpret_cast<BdcSetNotifyPrintProc>(GetProcAddress(library.module, "BdcSetNotifyPrint")))
    notify(jobIdA, name);
}

void WritePerJobValues(const PrintStartJob& job, const PrintStartResult& r) {
  RegKey key;
  if (!OpenPrinterUserKey(job.printer, &key)) return;
  bool authWritten = false, settingWritten = false;
  if (r.authentication == kPopupConfirmed) {
    UserAuthRecord record;
    BuildUserAuthRecord(*job.block, &record);
    authWritten = WriteBinary(key.key, u"UserAuth", &record, sizeof record) == ERROR_SUCCESS;
    auto middle = std::make_unique<InterimUiRecord>();
    std::memset(middle.get(), 0, sizeof *middle);
    // Cleared again because a failed read may have filled part of the record; the value is then
    // stored as zeros.
    if (!ReadInterimUiTmp(job.printer, Plugin().vendorName, middle.get())) std::memset(middle.get(), 0, sizeof *middle);
    authWritten = (WriteBinary(key.key, u"UserAuth_MiddleServer", middle.get(), sizeof *middle) == ERROR_SUCCESS) ||
                  authWritten;
  }
  WriteDword(key.key, u"UserAuthSet", authWritten ? 1 : 0);
  // A job without its own values must not leave an earlier job's secrets behind.
  if (!authWritten) {
    RegDeleteValueW(key.key, u"UserAuth");
    RegDeleteValueW(key.key, u"UserAuth_MiddleServer");
  }
  // Judged apart from the authentication. With answers 1 and 0 and the writes succeeding,
  // UserAuthSet becomes 1, UserSettingSet becomes 0 and UserSettingInfo is deleted.
  if (r.securePrint == kPopupConfirmed) {
    PersonalInfoRecord record;
    BuildUserSettingRecord(*job.block, &record);
    settingWritten = WriteBinary(key.key, u"UserSettingInfo", &record, sizeof record) == ERROR_SUCCESS;
  }
  WriteDword(key.key, u"UserSettingSet", settingWritten ? 1 : 0);
  if (!settingWritten) RegDeleteValueW(key.key, u"UserSettingInfo");
}

}  // namespace

// The return value tells whether the ticket could be read, `*equal` whether the names match.
// `*equal` is left untouched on false, so look at it only after true.
bool TicketOptionEquals(IXMLDOMDocument2* ticket, const WCHAR* keyword, const WCHAR* text, bool* equal) {
  if (!ticket) return false;
  CPTDocument doc(ticket);
  Bstr name;
  if (FAILED(doc.GetSelectedOptionName(u"", keyword, name.Out()))) return false;
  *equal = name.Get() && wcscmp(name.Get(), text) == 0;
  return true;
}

// One object for the whole process: a reference kept from an earlier event shows whatever the
// latest refill put there.
DevOption& EventDevOption() {
  static DevOption copy;
  return copy;
}

void ReadDevOptionPrinterData(HANDLE printer, DevOption* out) {
  DWORD type = 0, needed = 0;
  // Success alone is not enough: a shorter record would leave the end of `*out` stale, so the size
  // must match exactly or the defaults replace everything.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOption"), &type, reinterpret_cast<BYTE*>(out),
                      sizeof(DevOption), &needed) != ERROR_SUCCESS ||
      needed != sizeof(DevOption))
    *out = DefaultDevOption();
}

// The table is made on the first call and returned by reference, so an entry changed by a caller
// stays changed for later events.
PrintStartOperations& PrintStartBindings() {
  static PrintStartOperations operations = DefaultPrintStartOperations();
  return operations;
}

DWORD WpfDocEventFlags(int authentication, int securePrint) {
  // Authentication 1 with secure print 2 gives 0x30 + 0x0C + 3 = 0x3F; authentication 2 with no
  // secure-print prompt gives 0x31.
  DWORD flags = 0x30;
  if (securePrint == kPopupConfirmed || securePrint == kPopupCancelled) flags += 0x0C;
  if (authentication == kPopupConfirmed) flags += 3;
  else if (authentication == kPopupCancelled) flags += 1;
  return flags;
}

bool ReadJobInformation(HANDLE printer, DWORD jobId, JobInformation* job) {
  job->buffer.clear();
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed == 0) return true;
  std::vector<BYTE> buffer;
  try {
    buffer.assign(needed, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The swap happens only on success, so the buffer holds a whole record or nothing, as when the
  // job's data grew between the two calls. The record's strings are pointers into this same
  // storage, which a swap keeps valid and a copy would not follow.
  if (GetJobW(printer, jobId, 2, buffer.data(), needed, &needed)) job->buffer.swap(buffer);
  return true;
}

DocDMode* GetJobPrivateBlock(HANDLE printer, DEVMODEW* devMode) {
  if (!devMode) return nullptr;
  OSVERSIONINFOEXW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version))) return nullptr;
  // Version 5.1 and a 6.0 workstation without a service pack skip the validity check; a 6.0
  // server, 6.0 with a service pack and 6.1 must pass it.
  const bool early = version.dwMajorVersion < 6 ||
                     (version.dwMajorVersion == 6 && version.dwMinorVersion == 0 &&
                      version.wProductType == VER_NT_WORKSTATION && version.wServicePackMajor == 0);
  if (!early && !IsDevModePrivatePartValid(printer, devMode)) return nullptr;
  return FindWholePrivateBlock(devMode);
}

DocDMode* FindWholePrivateBlock(DEVMODEW* devMode) {
  const BYTE* found = FindPrivateBlockAnySize(devMode);
  if (!found) return nullptr;
  // The driver-extra area starts dmSize bytes into the DEVMODE. A block found 100 bytes into it
  // needs dmDriverExtra to be at least 100 + sizeof(DocDMode).
  const BYTE* area = reinterpret_cast<const BYTE*>(devMode) + devMode->dmSize;
  if ((size_t)(found - area) + sizeof(DocDMode) > devMode->dmDriverExtra) return nullptr;
  return reinterpret_cast<DocDMode*>(const_cast<BYTE*>(found));
}

void CancelPrintJob(HANDLE printer, DWORD jobId, const WCHAR* reason) {
  WCHAR name[kNameChars] = {};
  if (!GetPrinterNameOfHandle(printer, name, kNameChars)) return;
  HANDLE own = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name, &own, &defaults)) return;
  if (reason && reason[0]) {
    // The zeroed Position is JOB_POSITION_UNSPECIFIED, so setting the text does not move the job
    // in the queue.
    JOB_INFO_1W info{};
    info.JobId = jobId;
    info.pStatus = const_cast<LPWSTR>(reason);
    // The text and the cancel in one call: nobody sees the job cancelled without its reason.
    if (SetJobW(own, jobId, 1, reinterpret_cast<LPBYTE>(&info), JOB_CONTROL_CANCEL)) {
      ClosePrinter(own);
      return;
    }
  }
  // Reached without a reason, and also when the call with the text was refused: the job is still
  // cancelled, only without its explanation.
  SetJobW(own, jobId, 0, nullptr, JOB_CONTROL_CANCEL);
  ClosePrinter(own);
}

void DocEventLockName(const WCHAR* printer, const WCHAR* user, WCHAR* name, DWORD count) {
  std::u16string text = std::u16string(Plugin().vendorName) + u"_JOBSTART_" + (user ? user : u"") + u"_" +
                        (printer ? printer : u"");
  // Windows reads a backslash in an object name as the end of a namespace prefix. For user "ann"
  // and printer "\\srv\p1" the name ends in "_JOBSTART_ann_!!srv!p1".
  for (auto& c : text)
    if (c == u'\\') c = u'!';  // a printer name holds no "!", so the name stays one printer's
  lstrcpynW(name, text.c_str(), (int)count);
}

DocEventJobLock::DocEventJobLock(HANDLE printer) {
  WCHAR printerName[kNameChars] = {}, user[kNameChars] = {}, name[2 * kNameChars + 64];
  DWORD length = kNameChars;
  GetPrinterNameOfHandle(printer, printerName, kNameChars);
  if (!GetUserNameW(user, &length)) user[0] = 0;
  DocEventLockName(printerName, user, name, sizeof name / sizeof name[0]);
  // Ownership is not claimed at creation because that request is ignored when the mutex already
  // exists; the wait below takes it in both cases.
  mutex_ = CreateMutexW(nullptr, FALSE, name);
  if (!mutex_) return;
  DWORD wait = WaitForSingleObject(mutex_, kLockWaitMs);
  // An abandoned mutex also belongs to the waiter: its earlier owner ended without releasing it.
  held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

DocEventJobLock::~DocEventJobLock() {
  // Only a held mutex is released, as after a timed-out wait it belongs to someone else. Ownership
  // is per thread, so the lock must be destroyed on the thread that created it.
  if (held_) ReleaseMutex(mutex_);
  if (mutex_) CloseHandle(mutex_);
}

HRESULT InvokeWpfDocEvent(DocDMode* block, HANDLE printer, IXMLDOMDocument2* ticket, DWORD flags, DWORD jobId,
                          const WCHAR* documentName) {
  // Stands in for the device structure the generator expects: all zero but for the job's id and
  // document name. The assertion keeps the fields written here inside the 704 bytes.
  alignas(void*) BYTE pdev[704];
  static_assert(sizeof(OemPdevJobFields) <= sizeof pdev);
  std::memset(pdev, 0, sizeof pdev);
  auto* fields = reinterpret_cast<OemPdevJobFields*>(pdev);
  fields->jobId = (LONG)jobId;
  if (documentName) lstrcpynW(fields->documentName, documentName, (int)kOemPdevDocumentNameChars);
  DEVOBJ devObj;
  std::memset(&devObj, 0, sizeof devObj);
  devObj.pdevOEM = pdev;
  devObj.hPrinter = printer;
  devObj.pOEMDM = block;
  WCHAR path[MAX_PATH + 32];
  // No generator path, or a library without the rewrite entry, means nothing to do and is S_OK; a
  // library that will not load is E_FAIL.
  if (!JobTicketGeneratorPath(path, MAX_PATH + 32)) return S_OK;
  LibraryHandle generator(LoadLibraryW(path));
  if (!generator.module) return E_FAIL;
  auto rewrite = reinterpret_cast<WpfDocEventProc>(GetProcAddress(generator.module, "OutputPJL_WPFDocEvent"));
  if (!rewrite) return S_OK;
  {
    // The inner braces end the keeper's life right after the rewrite, before the generator is
    // asked for its status.
    DModeChecksumKeeper checksum(block);
    rewrite(ticket, &devObj, flags);
  }
  // A generator without the error export reports nothing.
  auto error = reinterpret_cast<JobCommandErrorProc>(GetProcAddress(generator.module, "GetJobCommandError"));
  WCHAR reason[kNameChars] = {};
  const HRESULT status = error ? error(reason, kNameChars) : S_OK;
  if (status == kGeneratorSecretNotEnciphered) {
    const std::u16string text = u"a secret setting cannot be sent enciphered: " + std::u16string(reason);
    CancelPrintJob(printer, jobId, reason[0] ? text.c_str() : u"a secret setting cannot be sent enciphered");
  }
  return status;
}

void RunPrintStart(const PrintStartJob& job, PrintStartResult* result) {
  PluginModule& m = Plugin();
  const LPCWSTR vendor = m.vendorName;
  WCHAR printerName[kNameChars] = {}, driverName[kNameChars] = {};
  GetPrinterNameOfHandle(job.printer, printerName, kNameChars);
  GetPrinterDriverName(job.printer, driverName, kNameChars);
  UiLibrarySession session;

  // This reference lasts to the end of the function and serves the form check, the pop-ups and the
  // overlay dialog.
  LibraryHandle ui(LoadUiLibrary());
  if (!ui.module) return;
  DevOption& devOption = EventDevOption();
  ReadDevOptionPrinterData(job.printer, &devOption);
  // Comes before the pop-ups, so a job with a refused form ends without a question to the user. It
  // needs the device options just read.
  if (!CheckOverlayFormFile(ui.module, job.printer, job.block, &devOption)) {
    CancelPrintJob(job.printer, job.jobId, OverlayFormRefusal(job.ticket).c_str());
    return;
  }

  DWORD lastCount = 0;
  if (!ReadMiddleServerLastUpdateCount(job.printer, vendor, &lastCount)) lastCount = 0;
  LoadPersonalInfo(job.printer, vendor, job.block, MiddleServerInForce(devOption), 0, nullptr, m.record, &devOption,
                   m.deviceOptions);
  BYTE authType = 0;
  ReadAuthType(job.printer, vendor, &authType);

  // Stays all zero when the device link is absent, and the operations still receive it.
  BYTE capability[kAuthCapabilitySize] = {};
  DeviceLinkBinder binder;
  DeviceLinkBinder::State link = binder.BindAuthCapability(ui.module);
  if (link == DeviceLinkBinder::kFailed) return;
  if (link == DeviceLinkBinder::kBound) binder.GetAuthCapability(job.printer, printerName, &devOption, capability);

  if (m.record && m.record->InterimAuthenticSetting) {
    auto interim = std::make_unique<InterimUiRecord>();
    if (ReadInterimUi(job.printer, vendor, interim.get())) WriteInterimUiTmp(job.printer, vendor, interim.get());
  }
  // Has to follow LoadPersonalInfo, which works on the same block, and precede the prompts, so
  // that a dropped user is already gone when they look at the block.
  MiddleServerBookkeeping(job.printer, job.block, devOption, authType, lastCount);

  const PrintStartOperations& ops = PrintStartBindings();
  PrintStartContext context{job.printer, job.dc, job.block, &devOption, capability, ui.module, binder.Session()};
  bool cancel = false;
  // Overlay creation skips the pop-ups here. A preview skips only authentication and secure print:
  // both answers stay 0, which is not a cancel, so the document name may still be asked.
  if (!job.overlayCreation) {
    if (!job.preview) {
      if (ops.runAuthentication) result->authentication = ops.runAuthentication(context);
      binder.Release();
      if (result->authentication == kPopupConfirmed && ops.isEncryptionKeyNeeded && ops.storeEncryptionKeyValues &&
          ops.isEncryptionKeyNeeded(context))
        ops.storeEncryptionKeyValues(context);
      if (result->authentication != kPopupCancelled) {
        // Must precede the secure-print prompt, which gets the block and not the ticket.
        if (!job.gdi) StoreTicketOutputMethod(job.block, "JobZVdmOutputMethod", job.ticket);
        if (ops.promptUserSettingSecurity) result->securePrint = ops.promptUserSettingSecurity(context);
        if (result->securePrint == kPopupCancelled) {
          if (!job.gdi) job.block->nOutputMethod = 0;
          cancel = true;
        }
      }
    }
    if (result->authentication != kPopupCancelled && result->securePrint != kPopupCancelled) {
      result->documentName = AskDocumentName(context, job.job);
      if (result->documentName == kPopupCancelled) cancel = true;
    }
  }
  // Runs for every job that gets this far, cancelled ones too.
  if (ops.storeOptionIdList) ops.storeOptionIdList(context);
  if (job.overlayCreation && !job.preview &&
      !OverlayFormStep(job, ui.module, printerName, driverName, devOption))
    return;

  // Taken after the dialogs, so time the user spends on them does not use up another job's wait.
  // It leaves the function in the result and covers the values written from here on.
  result->lock = std::make_unique<DocEventJobLock>(job.printer);
  MakeJobIdText(result->jobId, result->jobIdA);
  {
    RegKey key;
    if (!OpenPrinterUserKey(job.printer, &key) || WriteText(key.key, u"JOBID", result->jobId) != ERROR_SUCCESS) {
      // Without its identity the job has no values to hand over, so the lock is let go at once and
      // not left to the caller.
      result->lock.reset();
      return;
    }
  }
  CallBdcSetNotifyPrint(job.printer, result->jobIdA);
  result->identified = true;
  if (result->authentication == kPopupCancelled) ExtEscape(job.dc, kEscapeAuthenticationCancelled, 0, nullptr, 0, nullptr);
  // `cancel` covers the secure-print and document-name prompts only, so the authentication answer
  // is tested beside it.
  if (cancel || result->authentication == kPopupCancelled) CancelPrintJob(job.printer, job.jobId);
  // Also runs for a cancelled job: its answer is not 1, so the flag is set to 0 and the values of
  // an earlier job are deleted.
  WritePerJobValues(job, *result);
}
