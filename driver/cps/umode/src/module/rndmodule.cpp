// Attach and detach of the job ticket generator and the library's lock.
#include "rndmodule.h"

#include <cstring>

#include "docdefaults.h"
#include "jobcommands.h"
#include "perpagewriter.h"
#include "templateexpand.h"
#include "uicipher.h"
#include "valueformatters.h"
#include "vendorname.h"
#include "winnls.h"
#include "winspool.h"
#include "winsync.h"
#include "wstr.h"

// Builds the generator's shared state at attach and takes it down at detach. RenderAttach stores
// the module handle first, because the folder of the data files is found through it, then loads
// the device data and the command templates and registers two callbacks. RenderDetach unregisters
// those before it frees the data. Render() returns the one static state object and takes no lock,
// so code that uses it should run under a RenderLock.
RenderModule& Render() {
  static RenderModule module;
  return module;
}

namespace {

CRITICAL_SECTION& LockObject() {
  // A static object with a destructor: created on first use, deleted when the library goes.
  struct Holder {
    CRITICAL_SECTION cs;
    Holder() { InitializeCriticalSection(&cs); }
    ~Holder() { DeleteCriticalSection(&cs); }
  };
  static Holder holder;
  return holder.cs;
}

typedef int (*DefaultPaperKeyProc)(LPSTR buffer, int length, DriverDataFile* file);

// The key of the user's default paper from the user-interface library, or "" without it.
std::string DefaultPaperKeyFromUi(const std::u16string& folder, DriverDataFile* file) {
  std::u16string path = folder + u"QXVUIPRC.DLL";
  HMODULE ui = LoadLibraryW(path.c_str());
  // No library, no such export and a call that returns 0 all end in the same empty key, which
  // later selects the model's first paper.
  if (!ui) return {};
  std::string key;
  auto proc = reinterpret_cast<DefaultPaperKeyProc>(GetProcAddress(ui, "Prc_GetDefaultInPaperKey"));
  if (proc) {
    CHAR buffer[32] = {};
    // The length is bounded, so a full buffer without a terminator is not read past its end. The
    // key is copied before the library is freed.
    if (proc(buffer, 32, file)) key.assign(buffer, strnlen(buffer, 31));
  }
  FreeLibrary(ui);
  return key;
}

// The paper id of the "PaperSize" row with the key, or of the model's first (default) row.
bool FindPaperSizeRow(const FeatureRecord* record, const std::string& key, LONG* paper) {
  if (!record || !record->PaperSizeList) return false;
  const PaperSizeRow* rows = record->PaperSizeList;
  if (!key.empty()) {
    for (const PaperSizeRow* r = rows; r->head.key[0]; ++r) {
      // Case is ignored here. A key that matches no row falls through to the first row, as an
      // empty key does.
      if (strcasecmp(r->head.key, key.c_str()) == 0) {
        *paper = r->head.value;
        return true;
      }
    }
  }
  // An empty first key means an empty table: `paper` stays unset and the result is false.
  if (!rows[0].head.key[0]) return false;
  *paper = rows[0].head.value;
  return true;
}

}  // namespace

// A thread may enter a critical section it already holds, so nested RenderLocks on one thread do
// not block; each one leaves once.
RenderLock::RenderLock() { EnterCriticalSection(&LockObject()); }
RenderLock::~RenderLock() { LeaveCriticalSection(&LockObject()); }

std::u16string RenderModuleFolder() {
  WCHAR self[MAX_PATH] = {};
  HMODULE instance = Render().instance;
  DWORD n = instance ? GetModuleFileNameW(instance, self, MAX_PATH) : 0;
  // A length of MAX_PATH means the path was cut, so it is not used and the driver directory serves
  // instead.
  if (n > 0 && n < MAX_PATH) {
    std::u16string path(self, n);
    size_t cut = path.find_last_of(u"\\/");
    // The separator is kept so that callers can append a file name directly; the fallback below
    // ends in one as well.
    if (cut != std::u16string::npos) return path.substr(0, cut + 1);
  }
  WCHAR dir[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof(dir), &needed))
    return {};
  return std::u16string(dir) + u"\\3\\";
}

// Loads all of the device data, not just the key. The feature record has to come first, since the
// paper, the defaults and the device options are read with it; if it is missing, nothing after it
// is loaded and the result is 0.
int GetDefaultInputPaperKey() {
  RenderModule& m = Render();
  std::u16string folder = RenderModuleFolder();
  std::u16string path = folder + u"QXVDDPRC.QDT";
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  if (!file) return 0;
  m.perPageEditLines = ReadPerPageEditLines(file);
  m.perPageEditLinesRead = true;
  m.record = LoadFeatureRecord(file);
  if (!m.record) {
    CloseDriverDataFile(file);
    return 0;
  }
  // -1 stands for no default paper and remains if the table has no rows.
  m.defaultPaper = -1;
  m.defaultPaperKey = DefaultPaperKeyFromUi(folder, file);
  LONG paper = 0;
  if (FindPaperSizeRow(m.record, m.defaultPaperKey, &paper)) m.defaultPaper = paper;
  LoadDocDModeDefaults(file, m.record, 0, m.defaultPaperKey.empty() ? nullptr : m.defaultPaperKey.c_str());
  // The tray media defaults of the default device-option block come with the device options.
  m.deviceOptions = LoadDeviceOptionTable(file, m.record, &DefaultDevOption());
  LoadDevOptionDefaults(file, m.defaultPaperKey.empty() ? nullptr : m.defaultPaperKey.c_str(), m.record,
                        &DefaultDevOption());
  LoadVendorName(file, m.vendorName);
  m.colorSettings = LoadColorSettingCommands(file);
  LoadUiEncryptionSettings(file);
  CloseDriverDataFile(file);
  return 1;
}

void FreeDeviceData() {
  RenderModule& m = Render();
  FreeFeatureRecord(m.record);
  FreeDeviceOptionTable(m.deviceOptions);
  FreeColorSettingCommands(m.colorSettings);
  // The pointers are cleared because readers such as GetFeatureSwitchByKind test the record for
  // null, and a freed one would pass that test.
  m.record = nullptr;
  m.deviceOptions = nullptr;
  m.colorSettings = nullptr;
}

void LoadJobCommandTemplates() {
  RenderModule& m = Render();
  if (m.templatesLoaded) return;
  // Set before the file is opened, so a missing file is not tried again until
  // FreeJobCommandTemplates resets the flag.
  m.templatesLoaded = true;
  std::u16string path = RenderModuleFolder() + u"QXVPJLMC.QDT";
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  if (!file) return;
  LoadJobCommandTemplatesFrom(file, &m.templates);
  CloseDriverDataFile(file);
}

void FreeJobCommandTemplates() {
  RenderModule& m = Render();
  FreeJobCommandTemplatesOf(&m.templates);
  m.templates.damage.clear();
  m.templates.encKeyId = 1;
  m.templates.modelId = 0;
  m.templatesLoaded = false;
}

void RenderAttach(HMODULE instance) {
  RenderLock lock;
  Render().instance = instance;
  GetDefaultInputPaperKey();
  LoadJobCommandTemplates();
  SetPlaceholderFormatter(FormatUiPlaceholder);
  SetEmbeddedGroupHandler(1, WritePerPageSettings);
}

void RenderDetach() {
  RenderLock lock;
  SetPlaceholderFormatter(nullptr);
  SetEmbeddedGroupHandler(1, nullptr);
  FreeJobCommandTemplates();
  FreeDeviceData();
}
